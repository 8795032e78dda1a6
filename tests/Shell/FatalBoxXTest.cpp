// The box of a fatal error appears on an X display and closes on Return: the
// game is started on a private Xvfb server with a broken configuration, the
// test waits for the box's window, presses Return on it with a synthetic key
// event and expects the game to end with the error text on stderr. Nothing
// waits for a person; the one real box of the test suite is this one. And
// with the offscreen video driver beside that display the game shows no
// box: the error goes to stderr and the game ends. Killed with its box
// open, the game leaves no box behind. (Here too, as it starts the game
// the same way: the game under a file-size limit.)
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
#include <memory>
#include <string>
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

// The shown top-level window whose name is Title, or 0 (the game's own
// window carries the same name but is still hidden).
Window FindWindow(Display* D, const std::string& Title) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(D, DefaultRootWindow(D), &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XTextProperty name{};
    // WM_NAME may be a UTF-8 string: compare its bytes.
    if (XGetWMName(D, kids[i], &name) && name.value) {
      XWindowAttributes a{};
      if (std::string(reinterpret_cast<const char*>(name.value), name.nitems) == Title &&
          XGetWindowAttributes(D, kids[i], &a) && a.map_state == IsViewable)
        found = kids[i];
      XFree(name.value);
    }
  }
  if (kids) XFree(kids);
  return found;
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

// Starts a private server on a free display number, which it writes to the
// pipe; the display's name, or "" when it did not start.
std::string StartServer(std::unique_ptr<Child>& Server) {
  int dfd[2];
  if (pipe2(dfd, O_CLOEXEC) != 0) return "";
  Server = std::make_unique<Child>(std::vector<std::string>{kXvfb, "-displayfd", std::to_string(dfd[1]),
                                                            "-nolisten", "tcp", "-screen", "0", "640x480x24"},
                                   std::vector<std::string>{}, dfd[1]);
  close(dfd[1]);
  std::string number;
  char c = 0;
  while (WaitReadable(dfd[0], 20000) && read(dfd[0], &c, 1) == 1 && c != '\n') number += c;
  close(dfd[0]);
  return number.empty() ? "" : ":" + number;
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

// The game started on a private X display over a broken configuration, as
// from a desktop menu (SDL's X driver), up to the moment its error box shows.
struct GameWithBox {
  std::unique_ptr<Child> Server;
  Display* D = nullptr;
  std::unique_ptr<Child> Run;
  Window Box = 0;
  int Code = -1;  // the game's exit status, once it has ended

  explicit GameWithBox(const std::string& Name) {
    const std::string display = StartServer(Server);
    if (display.empty() || !(D = XOpenDisplay(display.c_str()))) return;
    // Windows come and go while the tree is walked (the game's own window is
    // made and destroyed): a vanished window is not an error of the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // Under the leak checker the game's run ends in SDL's X box, which leaves
    // blocks of the X libraries it loads and unloads; they are not the game's.
    Run = std::make_unique<Child>(
        std::vector<std::string>{Game(), "--data", BrokenData(Name).string()},
        std::vector<std::string>{"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"});
    // The loading window bears the same title: the box is looked for once the
    // game has reported the error, when the loading window is gone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Box && (Code = Run->Poll()) < 0 && std::chrono::steady_clock::now() < deadline) {
      if (Run->Text.find("TGConfigProcessor.Create") != std::string::npos)
        Box = FindWindow(D, UGGameForm::kTitle);
      if (!Box) WaitReadable(Run->Out, 50);
    }
  }
  ~GameWithBox() {
    Run.reset();
    if (D) XCloseDisplay(D);
  }
  // Why no box is shown.
  std::string Failure() const {
    if (!D) return "no X server: " + (Server ? Server->Text : std::string());
    return "no box; the game ended with " + std::to_string(Code) + ":\n" + Run->Text;
  }
  static std::string Game() { return std::string(ZV_BINARY_DIR) + "/zorvex7"; }
};

// Waits up to a minute for a game over the broken data to end without a
// box: it names the configuration's error and ends with a failure code.
void ExpectTheConfigurationErrorAndEnd(Child& Run) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int code = -1;
  while ((code = Run.Poll()) < 0 && std::chrono::steady_clock::now() < deadline) WaitReadable(Run.Out, 50);
  EXPECT_EQ(code, 1) << Run.Text;
  EXPECT_NE(Run.Text.find(UGGameForm::kTitle + ": TGConfigProcessor.Create: "), std::string::npos)
      << Run.Text;
}

}  // namespace

TEST(FatalBoxOnX, ABrokenConfigurationShowsTheBoxWhichClosesOnReturn) {
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(fs::exists(GameWithBox::Game()));
  // The box appears ...
  GameWithBox g("brokenbox");
  ASSERT_NE(g.Box, 0u) << g.Failure();
  Child& run = *g.Run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int code = -1;
  // ... and Return closes it, which ends the game. A key sent while the box
  // is still settling may be missed, so it is sent again until the game ends.
  auto next_press = std::chrono::steady_clock::now();
  while ((code = run.Poll()) < 0 && std::chrono::steady_clock::now() < deadline) {
    if (std::chrono::steady_clock::now() >= next_press) {
      PressReturn(g.D, g.Box);
      next_press += std::chrono::milliseconds(500);
    }
    WaitReadable(run.Out, 50);
  }
  EXPECT_EQ(code, 1) << run.Text;
  EXPECT_NE(run.Text.find(UGGameForm::kTitle + ": TGConfigProcessor.Create: "), std::string::npos)
      << run.Text;
  EXPECT_NE(run.Text.find("CoreConfig.xml, line 3: "), std::string::npos) << run.Text;
  EXPECT_EQ(run.Text.find("message box not shown"), std::string::npos) << run.Text;
}

// The box does not outlive the game: killed outright, or sent a SIGTERM,
// while its box is open, the game takes the box with it.
TEST(FatalBoxOnX, TheBoxEndsWithTheGame) {
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(fs::exists(GameWithBox::Game()));
  for (const int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    GameWithBox g("killedbox");
    ASSERT_NE(g.Box, 0u) << g.Failure();
    Child& run = *g.Run;
    Display* d = g.D;
    int code = -1;
    kill(run.Pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((code < 0 || FindWindow(d, UGGameForm::kTitle)) && std::chrono::steady_clock::now() < deadline) {
      if (code < 0) code = run.Poll();
      WaitReadable(run.Out, 50);
    }
    EXPECT_NE(code, -1) << "the game still runs";
    EXPECT_EQ(FindWindow(d, UGGameForm::kTitle), 0u) << "the box is still shown";
  }
}

TEST(FatalBoxOnX, WithTheOffscreenDriverBesideADisplayTheErrorGoesToStderr) {
  // The game draws offscreen although a display is there: no box can show,
  // so the error is written out and the game ends, never crashing in the box.
  const std::string game = GameWithBox::Game();
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(fs::exists(game));
  std::unique_ptr<Child> server;
  const std::string display = StartServer(server);
  ASSERT_FALSE(display.empty()) << server->Text;
  const fs::path data = BrokenData("offscreenbox");
  Child run({game, "--data", data.string()},
            {"DISPLAY=" + display, "SDL_VIDEODRIVER=offscreen", "ASAN_OPTIONS=detect_leaks=0"});
  ExpectTheConfigurationErrorAndEnd(run);
  // No attempt at a box at all.
  EXPECT_EQ(run.Text.find("message box not shown"), std::string::npos) << run.Text;
}

// Under a file-size limit of 0 every write of the game to a file fails:
// the game reports what it could not do and ends with its own status, not
// killed by the limit's signal (SIGXFSZ) without a word.
TEST(FileSizeLimit, WritesPastTheLimitFailAsOnAFullDisk) {
  const std::string game = GameWithBox::Game();
  ASSERT_TRUE(fs::exists(game));
  const fs::path data = BrokenData("sizelimit");
  Child run({"/bin/sh", "-c", "ulimit -f 0 && exec \"$0\" --data \"$1\"", game, data.string()},
            {"SDL_VIDEODRIVER=offscreen", "ASAN_OPTIONS=detect_leaks=0"});
  ExpectTheConfigurationErrorAndEnd(run);
}

#endif  // ZV_HAVE_X11
