// The program's entry: the data folder, the single-instance guard, the main
// form and its message loop.
#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "DataFolder.h"
#include "InstanceGuard.h"
#include "MessageBox.h"
#include "ODELibraryGuard.h"
#include "UGGameForm.h"
#include "UGUtils.h"
#include "UGameForm.h"

namespace {

// The guard's name, after the file mapping the game has always used.
constexpr const char* kInstanceName = "ZorvexTrindleFM";

// $XDG_RUNTIME_DIR, else the per-user data folder.
std::string GuardFolder() {
  std::string folder = platform::RuntimeFolder();
  if (folder.empty()) folder = UGUtils::GameDataPath();
  return folder;
}

void Box(const std::string& Text, platform::MessageIcon Icon) {
  platform::ShowMessageBox(Text, UGGameForm::kTitle, Icon);
}

// Creates the main form and runs the loop; the form, and with it the
// application root, is destroyed (and has stored the settings) on return.
int RunGame() {
  try {
    return UGameForm::RunGame();
  } catch (const std::exception& E) {
    // The window system failed before the start-up began.
    Box(E.what(), platform::MessageIcon::Error);
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The game's own message boxes are shown by this binary started afresh.
  if (platform::RunAsMessageBox(argc, argv)) return 0;
  // A write past a file-size limit (ulimit -f) fails as a full disk does,
  // through the same error path that keeps the old file and says so,
  // instead of ending the game without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Every file of the game is addressed from the data folder.
  const std::optional<std::string> data = platform::FindDataFolder(args, platform::ExecutableFolder());
  if (!data || !platform::EnterFolder(*data)) {
    Box("The game data folder was not found (start the game with --data FOLDER)",
        platform::MessageIcon::Error);
    return 1;
  }

  // The per-user folder is made once, here; everything later only looks it up.
  try {
    UGUtils::MakeGameDataPath();
  } catch (const TMyException& E) {
    Box(E.what(), platform::MessageIcon::Error);
    return 1;
  }

  platform::InstanceGuard guard;
  platform::InstanceGuard::Result guarded = platform::InstanceGuard::Result::Failed;
  std::string reason;
  try {
    guarded = guard.Acquire(GuardFolder(), kInstanceName);
    reason = guard.ErrorText();
  } catch (const TMyException& E) {
    reason = E.what();
  }
  if (guarded == platform::InstanceGuard::Result::AlreadyRunning) {
    Box("One instance of application is already running", platform::MessageIcon::Warning);
    return 0;
  }
  if (guarded == platform::InstanceGuard::Result::Failed)
    Box("CreateFileMapping failed with: " + reason, platform::MessageIcon::Warning);

  UGUtils::Log("App started");
  int code = 1;
  {
    // The physics library lives as long as the game: every world is gone
    // when the form returns. An ODE error that cannot be raised as an
    // exception ends the game as a fatal error does.
    ODELibraryGuard physics([](const std::string& Text) {
      Box(Text, platform::MessageIcon::Error);
      std::_Exit(1);
    });
    code = RunGame();
  }
  // Released only now: a second copy must not start before this one has
  // stored its settings and profiles.
  guard.Release();
  SDL_Quit();
  return code;
}
