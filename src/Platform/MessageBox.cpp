#include "MessageBox.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <utility>

#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "TextCodec.h"

namespace platform {

namespace {

MessageBoxFunction gBox;

// Whether the video driver in use (or, before video starts, the one asked
// for) has no window system: SDL's box would reach for a display the game
// never opened, and can crash doing so.
bool WithoutWindowSystem() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) driver = SDL_getenv("SDL_VIDEODRIVER");
  return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

void ShowSdlBox(Uint32 Flags, const std::string& Caption, const std::string& Text) {
  if (SDL_ShowSimpleMessageBox(Flags, Caption.c_str(), Text.c_str(), nullptr) != 0)
    std::fprintf(stderr, "(message box not shown: %s)\n", SDL_GetError());
}

#if defined(__linux__)
// The box is shown by a child process of its own, in a process group of its
// own (SDL may show it from a further child): the whole group ends when
// the game ends, however it ends, and on a SIGTERM to any of them or to the
// game while the box is open. A box left behind by a killed game would sit
// on the desktop with nobody to answer it.

volatile std::sig_atomic_t gTermWhileBox = 0;

void EndBoxGroup(int) {
  std::signal(SIGTERM, SIG_DFL);
  kill(0, SIGTERM);
}

void NoteTerm(int) {
  gTermWhileBox = 1;
}

[[noreturn]] void RunBoxChild(pid_t Game, Uint32 Flags, const std::string& Caption, const std::string& Text) {
  setpgid(0, 0);
  struct sigaction end {};
  end.sa_handler = EndBoxGroup;
  sigemptyset(&end.sa_mask);
  sigaction(SIGTERM, &end, nullptr);
  std::signal(SIGINT, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The game may have ended before the request took hold.
  if (getppid() != Game) _exit(0);
  ShowSdlBox(Flags, Caption, Text);
  _exit(0);
}

// Waits for the box's process; a SIGTERM to the game meanwhile closes the
// box and is then handled as the game handles it at any other time.
void WaitForBox(pid_t Box) {
  struct sigaction note {
  }, previous{};
  note.sa_handler = NoteTerm;
  sigemptyset(&note.sa_mask);
  gTermWhileBox = 0;
  sigaction(SIGTERM, &note, &previous);
  bool forwarded = false;
  for (;;) {
    // Also a signal that came before the wait began.
    if (gTermWhileBox && !forwarded) {
      kill(-Box, SIGTERM);
      forwarded = true;
    }
    if (waitpid(Box, nullptr, 0) >= 0 || errno != EINTR) break;
  }
  sigaction(SIGTERM, &previous, nullptr);
  if (gTermWhileBox) raise(SIGTERM);
}

void ShowBox(Uint32 Flags, const std::string& Caption, const std::string& Text) {
  const pid_t game = getpid();
  const pid_t box = fork();
  if (box < 0) {
    ShowSdlBox(Flags, Caption, Text);  // no child to be had: in this process
    return;
  }
  if (box == 0) RunBoxChild(game, Flags, Caption, Text);
  // Set from both sides, so that a signal sent at once finds the group.
  setpgid(box, box);
  WaitForBox(box);
}
#else
void ShowBox(Uint32 Flags, const std::string& Caption, const std::string& Text) {
  ShowSdlBox(Flags, Caption, Text);
}
#endif

void RealMessageBox(const std::string& Text, const std::string& Caption, MessageIcon Icon) {
  const std::string text = textcodec::Cp1251ToUtf8(Text);
  const std::string caption = textcodec::Cp1251ToUtf8(Caption);
  // The text also goes to the terminal: a box may not show on every display.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  if (WithoutWindowSystem()) return;
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if (Icon == MessageIcon::Warning) flags = SDL_MESSAGEBOX_WARNING;
  if (Icon == MessageIcon::Error) flags = SDL_MESSAGEBOX_ERROR;
  ShowBox(flags, caption, text);
}

}  // namespace

void ShowMessageBox(const std::string& Text, const std::string& Caption, MessageIcon Icon) {
  if (gBox)
    gBox(Text, Caption, Icon);
  else
    RealMessageBox(Text, Caption, Icon);
}

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction Box) {
  return std::exchange(gBox, std::move(Box));
}

}  // namespace platform
