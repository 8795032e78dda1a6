// The game's message boxes on a real X display, closed on Return: the game is
// started on a private Xvfb server, the test waits for the box's window and
// presses Return on it with a synthetic key event. Nothing waits for a
// person; these are the only real boxes of the test suite. A fatal error's
// box ends the game once closed; after a warning, or a box shown with the
// game's window open, the game goes on by itself. Killed with its box open,
// the game leaves no box behind. With the offscreen video driver beside that
// display the game shows no box: the error goes to stderr and the game ends.
// (Here too, as it starts the game the same way: the game under a file-size
// limit.)
#include <gtest/gtest.h>

#if ZV_HAVE_X11
// The game's headers come before Xlib, whose macros (KeyPress, ...) clash
// with the form's names.
#include "LoaderPictures.h"
#include "TestSupport.h"
#include "UGGameForm.h"
// (kept apart so that sorting keeps them first)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A child process with its stdout and stderr read through a pipe.
struct Child {
  pid_t Pid = -1;
  int Out = -1;
  std::string Text;

  Child(const std::vector<std::string>& Argv, const std::vector<std::string>& Env, int KeepFd = -1) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return;
    Pid = fork();
    if (Pid == 0) {
      dup2(p[1], 1);
      dup2(p[1], 2);
      if (KeepFd >= 0) fcntl(KeepFd, F_SETFD, 0);
      for (const std::string& e : Env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(p[1]);
    Out = p[0];
    fcntl(Out, F_SETFL, O_NONBLOCK);
  }
  void Drain() {
    char buf[4096];
    ssize_t n;
    while ((n = read(Out, buf, sizeof buf)) > 0) Text.append(buf, size_t(n));
  }
  // The exit status, or -1 while it runs.
  int Poll() {
    int status = 0;
    Drain();
    if (waitpid(Pid, &status, WNOHANG) != Pid) return -1;
    Drain();
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ~Child() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    if (Out >= 0) close(Out);
  }
};

// Which of the top-level windows named after the game a look-up wants: the
// game's own (its loading window and its main window, which bear SDL's
// class hint), or a box (which bears none).
enum class Owner { Game, Box };

bool HasClassHint(Display* D, Window W) {
  XClassHint hint{};
  if (!XGetClassHint(D, W, &hint)) return false;
  const bool named = hint.res_class && hint.res_class[0];
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return named;
}

// The top-level windows of Owner whose name is Title: the shown ones, or
// with Hidden all of them.
std::vector<Window> Windows(Display* D, const std::string& Title, Owner Of, bool Hidden = false) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  std::vector<Window> found;
  if (!XQueryTree(D, DefaultRootWindow(D), &root, &parent, &kids, &n)) return found;
  for (unsigned i = 0; i < n; ++i) {
    XTextProperty name{};
    // WM_NAME may be a UTF-8 string: compare its bytes.
    if (XGetWMName(D, kids[i], &name) && name.value) {
      XWindowAttributes a{};
      if (std::string(reinterpret_cast<const char*>(name.value), name.nitems) == Title &&
          XGetWindowAttributes(D, kids[i], &a) && (Hidden || a.map_state == IsViewable) &&
          HasClassHint(D, kids[i]) == (Of == Owner::Game))
        found.push_back(kids[i]);
      XFree(name.value);
    }
  }
  if (kids) XFree(kids);
  return found;
}

// The shown top-level window of Owner whose name is Title, or 0 (the game's
// main window carries the same name as its boxes).
Window FindWindow(Display* D, const std::string& Title, Owner Of = Owner::Box) {
  const std::vector<Window> shown = Windows(D, Title, Of);
  return shown.empty() ? 0 : shown[0];
}

// The game's main window once the loading is over, or 0: the main window is
// made first, hidden, and shown once the loading window beside it is gone.
Window MainWindow(Display* D, const std::string& Title) {
  return Windows(D, Title, Owner::Game, true).size() == 1 ? FindWindow(D, Title, Owner::Game) : 0;
}

void PressReturn(Display* D, Window W) {
  XEvent e{};
  e.xkey.display = D;
  e.xkey.window = W;
  e.xkey.root = DefaultRootWindow(D);
  e.xkey.same_screen = True;
  e.xkey.keycode = XKeysymToKeycode(D, XK_Return);
  e.xkey.type = KeyPress;
  XSendEvent(D, W, True, KeyPressMask, &e);
  e.xkey.type = KeyRelease;
  XSendEvent(D, W, True, KeyReleaseMask, &e);
  XFlush(D);
}

// Waits for Fd to become readable, at most Ms milliseconds.
bool WaitReadable(int Fd, int Ms) {
  pollfd p{Fd, POLLIN, 0};
  return poll(&p, 1, Ms) > 0;
}

const char* const kXvfb = "/usr/bin/Xvfb";
const std::string& kTitle = UGGameForm::kTitle;

using Clock = std::chrono::steady_clock;

// Starts a private server on a free display number, which it writes to the
// pipe; the display's name, or "" when it did not start. Its screen holds
// the game's whole window, so that the window can be read back.
std::string StartServer(std::unique_ptr<Child>& Server) {
  int dfd[2];
  if (pipe2(dfd, O_CLOEXEC) != 0) return "";
  Server =
      std::make_unique<Child>(std::vector<std::string>{kXvfb, "-displayfd", std::to_string(dfd[1]),
                                                       "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                              std::vector<std::string>{}, dfd[1]);
  close(dfd[1]);
  std::string number;
  char c = 0;
  while (WaitReadable(dfd[0], 20000) && read(dfd[0], &c, 1) == 1 && c != '\n') number += c;
  close(dfd[0]);
  return number.empty() ? "" : ":" + number;
}

// The window's pixels as the server shows them (the game's GL window under
// Xvfb is drawn into the server's memory); empty when it cannot be read.
std::vector<uint32_t> WindowPixels(Display* D, Window W) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(D, W, &a)) return {};
  XImage* image = XGetImage(D, W, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<uint32_t> pixels;
  pixels.reserve(size_t(a.width) * size_t(a.height));
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) pixels.push_back(uint32_t(XGetPixel(image, x, y)));
  XDestroyImage(image);
  return pixels;
}

// Where a shown window lies on the screen, in the root window's coordinates
// (as xwininfo gives it).
struct Placement {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

Placement PlacementOf(Display* D, Window W) {
  Placement at;
  XWindowAttributes a{};
  Window child = 0;
  if (!XGetWindowAttributes(D, W, &a) ||
      !XTranslateCoordinates(D, W, DefaultRootWindow(D), 0, 0, &at.Left, &at.Top, &child))
    return at;
  at.Width = a.width;
  at.Height = a.height;
  return at;
}

// How many processes show a box for the game Game: the box process and
// SDL's helper beside it, found by their command line ("--message-box",
// the box's flags, the game's id, ...).
int BoxProcesses(pid_t Game) {
  int n = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
    std::ifstream in(e.path() / "cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
    if (args.size() > 3 && args[1] == "--message-box" && args[3] == std::to_string(Game)) ++n;
  }
  return n;
}

// The game started on a private X display, as from a desktop menu (SDL's X
// driver), with Home as its per-user folder.
struct GameOnX {
  std::unique_ptr<Child> Server;
  Display* D = nullptr;
  std::unique_ptr<Child> Run;
  int Code = -1;  // the game's exit status, once it has ended

  GameOnX(const std::vector<std::string>& Argv, const fs::path& Home) {
    const std::string display = StartServer(Server);
    if (display.empty() || !(D = XOpenDisplay(display.c_str()))) return;
    // Windows come and go while the tree is walked (the loading window is
    // made and destroyed): a vanished window is not an error of the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // Under the leak checker the game's boxes end in SDL's X box, which
    // leaves blocks of the X libraries it loads and unloads; they are not
    // the game's.
    Run = std::make_unique<Child>(
        Argv, std::vector<std::string>{"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                       "XDG_DATA_HOME=" + Home.string(), "XDG_RUNTIME_DIR=" + Home.string(),
                                       "ASAN_OPTIONS=detect_leaks=0"});
  }
  ~GameOnX() {
    Run.reset();
    if (D) XCloseDisplay(D);
  }
  bool Running() {
    if (Run && Code < 0) Code = Run->Poll();
    return Run && Code < 0;
  }
  // Waits while the game runs, at most Seconds, for Done; whether it came.
  bool WaitUntil(const std::function<bool()>& Done, int Seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(Seconds);
    while (Clock::now() < deadline) {
      if (Done()) return true;
      if (!Running()) return false;
      WaitReadable(Run->Out, 50);
    }
    return false;
  }
  // The box shown once the game has written Text to its terminal, or 0.
  Window WaitForBox(const std::string& Text, int Seconds) {
    Window box = 0;
    WaitUntil([&] { return Run->Text.find(Text) != std::string::npos && (box = FindWindow(D, kTitle)); },
              Seconds);
    return box;
  }
  // Presses Return on the box until it is gone; a key sent while the box is
  // still settling may be missed. Whether it went.
  bool CloseBox(Window Box) {
    auto next_press = Clock::now();
    const auto gone = [&] {
      if (!FindWindow(D, kTitle)) return true;
      if (Clock::now() >= next_press) {
        PressReturn(D, Box);
        next_press += std::chrono::milliseconds(500);
      }
      return false;
    };
    return WaitUntil(gone, 60) || gone();
  }
  // The game's exit status once it has ended, at most Seconds on; -1 while
  // it still runs.
  int WaitForEnd(int Seconds) {
    WaitUntil([] { return false; }, Seconds);
    return Code;
  }
  // Why a wait came to nothing.
  std::string Failure() {
    if (!D) return "no X server: " + (Server ? Server->Text : std::string());
    return Running() ? "the game still runs:\n" + Run->Text
                     : "the game ended with " + std::to_string(Code) + ":\n" + Run->Text;
  }
};

std::string Game() {
  return std::string(ZV_BINARY_DIR) + "/zorvex7";
}

// A data folder whose core configuration is broken at line 3; the loading
// window and the game configuration come first, and are whole.
fs::path BrokenData(const std::string& Name) {
  const fs::path data = testsupport::MakeTempDir(Name);
  testsupport::WriteFile(data / "CoreConfig.xml", "<CoreConfig>\n<Broken>\n</CoreConfig>\n");
  testsupport::WriteFile(data / "GameConfig.xml", "<GameConfig/>\n");
  testsupport::WriteLoaderPictures(data);
  testsupport::WriteFile(data / "fastload", "");
  return data;
}

// A copy of the shipped data that loads without the loading window's pauses.
fs::path ShippedData(const std::string& Name) {
  const fs::path data = testsupport::CopyOfShippedData(Name);
  testsupport::WriteFile(data / "fastload", "");
  return data;
}

// The game over the broken data, up to the moment its error box shows.
struct GameWithFatalBox : GameOnX {
  Window Box = 0;
  explicit GameWithFatalBox(const std::string& Name)
      : GameOnX({Game(), "--data", BrokenData(Name).string()}, testsupport::MakeTempDir(Name + "home")) {
    Box = WaitForBox("TGConfigProcessor.Create", 60);
  }
};

// Waits up to a minute for a game over the broken data to end without a
// box: it names the configuration's error and ends with a failure code.
void ExpectTheConfigurationErrorAndEnd(Child& Run) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  int code = -1;
  while ((code = Run.Poll()) < 0 && Clock::now() < deadline) WaitReadable(Run.Out, 50);
  EXPECT_EQ(code, 1) << Run.Text;
  EXPECT_NE(Run.Text.find(kTitle + ": TGConfigProcessor.Create: "), std::string::npos) << Run.Text;
}

// Nothing in the game's output says that it lost its display.
void ExpectTheDisplayKept(const std::string& Text) {
  EXPECT_EQ(Text.find("X connection"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("message box not shown"), std::string::npos) << Text;
}

}  // namespace

TEST(FatalBoxOnX, ABrokenConfigurationShowsTheBoxWhichClosesOnReturn) {
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(fs::exists(Game()));
  // The box appears, and Return closes it, which ends the game.
  GameWithFatalBox g("brokenbox");
  ASSERT_NE(g.Box, 0u) << g.Failure();
  g.CloseBox(g.Box);
  EXPECT_EQ(g.WaitForEnd(60), 1) << g.Failure();
  const std::string& text = g.Run->Text;
  EXPECT_NE(text.find(kTitle + ": TGConfigProcessor.Create: "), std::string::npos) << text;
  EXPECT_NE(text.find("CoreConfig.xml, line 3: "), std::string::npos) << text;
  ExpectTheDisplayKept(text);
}

// The box does not outlive the game: killed outright, or sent a SIGTERM,
// while its box is open, the game takes the box and its processes with it.
TEST(FatalBoxOnX, TheBoxEndsWithTheGame) {
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(fs::exists(Game()));
  for (const int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    GameWithFatalBox g("killedbox");
    ASSERT_NE(g.Box, 0u) << g.Failure();
    const pid_t game = g.Run->Pid;
    ASSERT_GT(BoxProcesses(game), 0);
    kill(game, signal);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while ((g.Running() || FindWindow(g.D, kTitle) || BoxProcesses(game)) && Clock::now() < deadline)
      WaitReadable(g.Run->Out, 50);
    EXPECT_NE(g.Code, -1) << "the game still runs";
    EXPECT_EQ(FindWindow(g.D, kTitle), 0u) << "the box is still shown";
    EXPECT_EQ(BoxProcesses(game), 0) << "a process of the box is left";
  }
}

TEST(FatalBoxOnX, WithTheOffscreenDriverBesideADisplayTheErrorGoesToStderr) {
  // The game draws offscreen although a display is there: no box can show,
  // so the error is written out and the game ends, never crashing in the box.
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(fs::exists(Game()));
  std::unique_ptr<Child> server;
  const std::string display = StartServer(server);
  ASSERT_FALSE(display.empty()) << server->Text;
  const fs::path data = BrokenData("offscreenbox");
  Child run({Game(), "--data", data.string()},
            {"DISPLAY=" + display, "SDL_VIDEODRIVER=offscreen", "ASAN_OPTIONS=detect_leaks=0"});
  ExpectTheConfigurationErrorAndEnd(run);
  // No attempt at a box at all.
  EXPECT_EQ(run.Text.find("message box not shown"), std::string::npos) << run.Text;
}

// A damaged profile file is kept aside with a warning box; once the player
// has closed it the game plays on as if there had been no box: its window
// keeps drawing and follows the mouse (the game draws its own cursor where
// the pointer is) for as long as it runs, and a SIGTERM later ends it as a
// quit does, with the profiles saved. The per-user folder lies as deep as
// under a real home: the box names the kept copy's whole path, and it still
// fits the screen, all of it on it.
TEST(BoxOnX, TheGamePlaysOnAfterTheWarningOfADamagedProfileFile) {
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(fs::exists(Game()));
  const fs::path home =
      testsupport::MakeTempDir("warnboxhome") / "alexandra.kowalczyk-smith" / ".local" / "share";
  const fs::path settings = home / "Vostrel" / "Zorvex7" / "Settings";
  const std::string copy = (settings / "Data.bad").string();
  ASSERT_GE(copy.size(),
            std::string_view("/home/alexandra.kowalczyk-smith/.local/share/Vostrel/Zorvex7/Settings/Data.bad")
                .size());
  const std::string damaged = "0302FFzz#not a profile stream";
  testsupport::WriteFile(settings / "Data", damaged);
  GameOnX g({Game(), "--data", ShippedData("warnbox").string()}, home);
  const Window box = g.WaitForBox("The player profiles are damaged", 120);
  ASSERT_NE(box, 0u) << g.Failure();
  const Placement at = PlacementOf(g.D, box);
  const Screen* screen = DefaultScreenOfDisplay(g.D);
  EXPECT_GT(at.Width, 0);
  EXPECT_GE(at.Left, 0);
  EXPECT_GE(at.Top, 0);
  EXPECT_LE(at.Left + at.Width, WidthOfScreen(screen)) << "the box is " << at.Width << " pixels wide";
  EXPECT_LE(at.Top + at.Height, HeightOfScreen(screen)) << "the box is " << at.Height << " pixels high";
  // The terminal has the text in one line, the path whole.
  EXPECT_NE(g.Run->Text.find("The original file is kept as " + copy + ".\n"), std::string::npos)
      << g.Run->Text;
  ASSERT_TRUE(g.CloseBox(box)) << g.Failure();

  // The loading goes on once the box is closed; then, for eight seconds, a new
  // picture for most moves of the pointer.
  ASSERT_TRUE(g.WaitUntil([&] { return MainWindow(g.D, kTitle) != 0; }, 120)) << g.Failure();
  int pictures = 0, moves = 0;
  size_t last = 0;
  auto next_look = Clock::now();
  const auto until = Clock::now() + std::chrono::seconds(8);
  g.WaitUntil(
      [&] {
        if (Clock::now() >= until) return true;
        if (Clock::now() < next_look) return false;
        next_look += std::chrono::milliseconds(500);
        const Window window = MainWindow(g.D, kTitle);
        if (!window) return false;
        const std::vector<uint32_t> pixels = WindowPixels(g.D, window);
        const size_t hash =
            std::hash<std::string_view>()({reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4});
        if (!pixels.empty() && hash != last) ++pictures;
        last = hash;
        ++moves;
        XWarpPointer(g.D, None, window, 0, 0, 0, 0, 100 + 60 * (moves % 10), 150 + 30 * (moves % 10));
        XFlush(g.D);
        return false;
      },
      20);
  ASSERT_TRUE(g.Running()) << g.Failure();
  EXPECT_GE(moves, 10);
  EXPECT_GE(pictures, moves / 2) << "the window does not draw";

  kill(g.Run->Pid, SIGTERM);
  EXPECT_EQ(g.WaitForEnd(60), 0) << g.Failure();
  ExpectTheDisplayKept(g.Run->Text);
  // The recovered list was saved in place of the damaged file, which is kept.
  std::ifstream saved(settings / "Data", std::ios::binary), kept(settings / "Data.bad", std::ios::binary);
  EXPECT_NE(std::string(std::istreambuf_iterator<char>(saved), {}), damaged);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged);
}

// A box shown with the game's window open, its GL context and its threads
// running: the settings that cannot be saved at the quit (no file can grow
// under a file-size limit of 0). Once it is closed the game ends by itself,
// with its own failure code, not by losing its display.
TEST(BoxOnX, TheBoxOfSettingsNotSavedAtTheQuitLeavesTheGameToEndByItself) {
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(fs::exists(Game()));
  GameOnX g(
      {"/bin/sh", "-c", "ulimit -f 0 && exec \"$0\" --data \"$1\"", Game(), ShippedData("quitbox").string()},
      testsupport::MakeTempDir("quitboxhome"));
  ASSERT_TRUE(g.WaitUntil([&] { return MainWindow(g.D, kTitle) != 0; }, 120)) << g.Failure();
  kill(g.Run->Pid, SIGTERM);
  const Window box = g.WaitForBox("The settings and player profiles could not be saved", 120);
  ASSERT_NE(box, 0u) << g.Failure();
  ASSERT_TRUE(g.CloseBox(box)) << g.Failure();
  EXPECT_EQ(g.WaitForEnd(60), 1) << g.Failure();
  ExpectTheDisplayKept(g.Run->Text);
}

// Under a file-size limit of 0 every write of the game to a file fails:
// the game reports what it could not do and ends with its own status, not
// killed by the limit's signal (SIGXFSZ) without a word.
TEST(FileSizeLimit, WritesPastTheLimitFailAsOnAFullDisk) {
  ASSERT_TRUE(fs::exists(Game()));
  const fs::path data = BrokenData("sizelimit");
  Child run({"/bin/sh", "-c", "ulimit -f 0 && exec \"$0\" --data \"$1\"", Game(), data.string()},
            {"SDL_VIDEODRIVER=offscreen", "ASAN_OPTIONS=detect_leaks=0"});
  ExpectTheConfigurationErrorAndEnd(run);
}

#endif  // ZV_HAVE_X11
