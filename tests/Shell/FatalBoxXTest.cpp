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

}  // namespace

TEST(FatalBoxOnX, ABrokenConfigurationShowsTheBoxWhichClosesOnReturn) {
  const std::string game = std::string(ZV_BINARY_DIR) + "/zorvex7";
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(fs::exists(game));

  std::unique_ptr<Child> server;
  const std::string display = StartServer(server);
  ASSERT_FALSE(display.empty()) << server->Text;
  Display* d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr);
  // Windows come and go while the tree is walked (the game's own window is
  // made and destroyed): a vanished window is not an error of the test.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

  const fs::path data = BrokenData("brokenbox");
  // Started as from a desktop menu: on the X display, with SDL's X driver.
  // Under the leak checker the game's run ends in SDL's X box, which leaves
  // blocks of the X libraries it loads and unloads; they are not the game's.
  Child run({game, "--data", data.string()},
            {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"});

  // The box appears ...
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  Window box = 0;
  int code = -1;
  // The loading window bears the same title: the box is looked for once the
  // game has reported the error, when the loading window is gone.
  while (!box && (code = run.Poll()) < 0 && std::chrono::steady_clock::now() < deadline) {
    if (run.Text.find("TGConfigProcessor.Create") != std::string::npos)
      box = FindWindow(d, UGGameForm::kTitle);
    if (!box) WaitReadable(run.Out, 50);
  }
  ASSERT_NE(box, 0u) << "no box; the game ended with " << code << ":\n" << run.Text;
  // ... and Return closes it, which ends the game. A key sent while the box
  // is still settling may be missed, so it is sent again until the game ends.
  auto next_press = std::chrono::steady_clock::now();
  while ((code = run.Poll()) < 0 && std::chrono::steady_clock::now() < deadline) {
    if (std::chrono::steady_clock::now() >= next_press) {
      PressReturn(d, box);
      next_press += std::chrono::milliseconds(500);
    }
    WaitReadable(run.Out, 50);
  }
  EXPECT_EQ(code, 1) << run.Text;
  EXPECT_NE(run.Text.find(UGGameForm::kTitle + ": TGConfigProcessor.Create: "), std::string::npos)
      << run.Text;
  EXPECT_NE(run.Text.find("CoreConfig.xml, line 3: "), std::string::npos) << run.Text;
  EXPECT_EQ(run.Text.find("message box not shown"), std::string::npos) << run.Text;
  XCloseDisplay(d);
}

// The box does not outlive the game: killed outright, or sent a SIGTERM,
// while its box is open, the game takes the box with it.
TEST(FatalBoxOnX, TheBoxEndsWithTheGame) {
  const std::string game = std::string(ZV_BINARY_DIR) + "/zorvex7";
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(fs::exists(game));
  for (const int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    std::unique_ptr<Child> server;
    const std::string display = StartServer(server);
    ASSERT_FALSE(display.empty()) << server->Text;
    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const fs::path data = BrokenData("killedbox");
    Child run({game, "--data", data.string()},
              {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Window box = 0;
    int code = -1;
    while (!box && (code = run.Poll()) < 0 && std::chrono::steady_clock::now() < deadline) {
      if (run.Text.find("TGConfigProcessor.Create") != std::string::npos)
        box = FindWindow(d, UGGameForm::kTitle);
      if (!box) WaitReadable(run.Out, 50);
    }
    ASSERT_NE(box, 0u) << "no box; the game ended with " << code << ":\n" << run.Text;
    kill(run.Pid, signal);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((code < 0 || FindWindow(d, UGGameForm::kTitle)) && std::chrono::steady_clock::now() < deadline) {
      if (code < 0) code = run.Poll();
      WaitReadable(run.Out, 50);
    }
    EXPECT_NE(code, -1) << "the game still runs";
    EXPECT_EQ(FindWindow(d, UGGameForm::kTitle), 0u) << "the box is still shown";
    XCloseDisplay(d);
  }
}

TEST(FatalBoxOnX, WithTheOffscreenDriverBesideADisplayTheErrorGoesToStderr) {
  // The game draws offscreen although a display is there: no box can show,
  // so the error is written out and the game ends, never crashing in the box.
  const std::string game = std::string(ZV_BINARY_DIR) + "/zorvex7";
  if (!fs::exists(kXvfb)) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(fs::exists(game));
  std::unique_ptr<Child> server;
  const std::string display = StartServer(server);
  ASSERT_FALSE(display.empty()) << server->Text;
  const fs::path data = BrokenData("offscreenbox");
  Child run({game, "--data", data.string()},
            {"DISPLAY=" + display, "SDL_VIDEODRIVER=offscreen", "ASAN_OPTIONS=detect_leaks=0"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int code = -1;
  while ((code = run.Poll()) < 0 && std::chrono::steady_clock::now() < deadline) WaitReadable(run.Out, 50);
  EXPECT_EQ(code, 1) << run.Text;
  EXPECT_NE(run.Text.find(UGGameForm::kTitle + ": TGConfigProcessor.Create: "), std::string::npos)
      << run.Text;
  // No attempt at a box at all.
  EXPECT_EQ(run.Text.find("message box not shown"), std::string::npos) << run.Text;
}

// Under a file-size limit of 0 every write of the game to a file fails:
// the game reports what it could not do and ends with its own status, not
// killed by the limit's signal (SIGXFSZ) without a word.
TEST(FileSizeLimit, WritesPastTheLimitFailAsOnAFullDisk) {
  const std::string game = std::string(ZV_BINARY_DIR) + "/zorvex7";
  ASSERT_TRUE(fs::exists(game));
  const fs::path data = BrokenData("sizelimit");
  Child run({"/bin/sh", "-c", "ulimit -f 0 && exec \"$0\" --data \"$1\"", game, data.string()},
            {"SDL_VIDEODRIVER=offscreen", "ASAN_OPTIONS=detect_leaks=0"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int code = -1;
  while ((code = run.Poll()) < 0 && std::chrono::steady_clock::now() < deadline) WaitReadable(run.Out, 50);
  EXPECT_EQ(code, 1) << run.Text;
  EXPECT_NE(run.Text.find(UGGameForm::kTitle + ": TGConfigProcessor.Create: "), std::string::npos)
      << run.Text;
}

#endif  // ZV_HAVE_X11
