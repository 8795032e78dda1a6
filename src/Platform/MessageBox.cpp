#include "MessageBox.h"

#include <SDL.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

#if defined(__linux__)
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include "MessageBoxText.h"
#include "TextCodec.h"

namespace platform {

namespace {

MessageBoxFunction gBox;

// The first argument that starts the binary as a box process.
constexpr const char* kBoxMode = "--message-box";

// Set once main has offered the box mode: only then can the program's own
// binary be started to show a box.
bool gBoxModeOffered = false;

// Whether the video driver in use (or, before video starts, the one asked
// for) has no window system: SDL's box would reach for a display the game
// never opened, and can crash doing so.
bool WithoutWindowSystem() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) driver = SDL_getenv("SDL_VIDEODRIVER");
  return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

void ShowSdlBox(Uint32 Flags, const char* Caption, const char* Text) {
  if (SDL_ShowSimpleMessageBox(Flags, Caption, Text, nullptr) != 0)
    std::fprintf(stderr, "(message box not shown: %s)\n", SDL_GetError());
}

template <typename Number>
bool ParseNumber(const char* Text, Number& Out) {
  const char* end = Text + std::strlen(Text);
  const auto [at, error] = std::from_chars(Text, end, Out);
  return error == std::errc() && at == end;
}

#if defined(__linux__)
// The box is shown by the game's own binary, started afresh in its box mode:
// a process that opens a display connection of its own and shares nothing
// else with the game. (A child forked from the running game would inherit
// its X connection, and the box's requests on it would break the game's
// own, which Xlib answers by ending the game; and the game's other threads
// may hold locks that such a child could never take.) The box process leads
// a process group of its own, since SDL shows the box from a further child:
// the whole group ends when the game ends, however it ends, and on a SIGTERM
// to any of them or to the game while the box is open. A box left behind by
// a killed game would sit on the desktop with nobody to answer it.

volatile std::sig_atomic_t gTermWhileBox = 0;

void EndBoxGroup(int) {
  std::signal(SIGTERM, SIG_DFL);
  kill(0, SIGTERM);
}

void NoteTerm(int) {
  gTermWhileBox = 1;
}

// Starts the box process: its id, or -1 when it cannot be started.
pid_t StartBoxProcess(Uint32 Flags, const std::string& Caption, const std::string& Text) {
  static char kSelf[] = "/proc/self/exe";
  std::string mode = kBoxMode, flags = std::to_string(Flags), game = std::to_string(getpid());
  std::string caption = Caption, text = Text;
  std::array<char*, 7> argv{kSelf,          mode.data(), flags.data(), game.data(),
                            caption.data(), text.data(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  // A group of its own; no signal blocked or handled as the game has them.
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, reset;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigemptyset(&reset);
  for (const int s : {SIGTERM, SIGINT, SIGPIPE}) sigaddset(&reset, s);
  posix_spawnattr_setsigdefault(&attributes, &reset);
  // Nothing of the game's open files but the terminal: no display
  // connection, no lock of the single-instance guard.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t box = -1;
  const int failed = posix_spawn(&box, kSelf, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed == 0) return box;
  std::fprintf(stderr, "(message box process not started: %s)\n", std::strerror(failed));
  return -1;
}

// Waits for the box's process; a SIGTERM to the game meanwhile closes the
// box.
void WaitForBox(pid_t Box) {
  bool forwarded = false;
  for (;;) {
    // Also a signal that came before the wait began.
    if (gTermWhileBox && !forwarded) {
      kill(-Box, SIGTERM);
      forwarded = true;
    }
    if (waitpid(Box, nullptr, 0) >= 0 || errno != EINTR) break;
  }
}

// Shows the box from the box process, or from this one when that cannot be
// started. A SIGTERM that came while the box was open is handled afterwards
// as the game handles it at any other time.
void ShowBox(Uint32 Flags, const std::string& Caption, const std::string& Text) {
  struct sigaction note {
  }, previous{};
  note.sa_handler = NoteTerm;
  sigemptyset(&note.sa_mask);
  gTermWhileBox = 0;
  // Before the start, so that a signal sent at once is not lost.
  sigaction(SIGTERM, &note, &previous);
  const pid_t box = gBoxModeOffered ? StartBoxProcess(Flags, Caption, Text) : -1;
  if (box > 0) WaitForBox(box);
  sigaction(SIGTERM, &previous, nullptr);
  // SDL's own box starts a helper process of its own and leaves this
  // process's connection alone, but does not end with a killed game.
  if (box <= 0) ShowSdlBox(Flags, Caption.c_str(), Text.c_str());
  if (gTermWhileBox) raise(SIGTERM);
}

// The box process: it ends with the game that started it, and its SIGTERM
// takes SDL's helper with it.
bool FollowTheGame(const char* Game) {
  pid_t game = 0;
  if (!ParseNumber(Game, game)) return false;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The game may have ended before the request took hold.
  if (getppid() != game) return false;
  struct sigaction end {};
  end.sa_handler = EndBoxGroup;
  sigemptyset(&end.sa_mask);
  sigaction(SIGTERM, &end, nullptr);
  return true;
}
#else
void ShowBox(Uint32 Flags, const std::string& Caption, const std::string& Text) {
  ShowSdlBox(Flags, Caption.c_str(), Text.c_str());
}

bool FollowTheGame(const char*) {
  return true;
}
#endif

void RealMessageBox(const std::string& Text, const std::string& Caption, MessageIcon Icon) {
  const std::string caption = textcodec::Cp1251ToUtf8(Caption);
  // The text also goes to the terminal, in one line as the log has it: a box
  // may not show on every display.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), textcodec::Cp1251ToUtf8(Text).c_str());
  if (WithoutWindowSystem()) return;
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if (Icon == MessageIcon::Warning) flags = SDL_MESSAGEBOX_WARNING;
  if (Icon == MessageIcon::Error) flags = SDL_MESSAGEBOX_ERROR;
  // The box does not break its lines itself: laid out while the text is
  // still one byte a character.
  ShowBox(flags, caption, textcodec::Cp1251ToUtf8(LayOutBoxText(Text)));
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

bool RunAsMessageBox(int argc, char** argv) {
  gBoxModeOffered = true;
  if (argc != 6 || std::strcmp(argv[1], kBoxMode) != 0) return false;
  // Caption and text come as UTF-8, as the game's box passes them on.
  Uint32 flags = 0;
  if (ParseNumber(argv[2], flags) && FollowTheGame(argv[3])) ShowSdlBox(flags, argv[4], argv[5]);
  return true;
}

}  // namespace platform
