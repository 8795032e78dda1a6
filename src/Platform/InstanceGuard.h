// The guard that keeps a second copy of the game from running for the same
// user: an exclusive lock (flock) on a per-user file, held until Release or
// destruction. The lock vanishes with the process, so a crash never leaves a
// stale guard behind.
#pragma once
#include <string>

namespace platform {

class InstanceGuard {
 public:
  enum class Result { Acquired, AlreadyRunning, Failed };

  InstanceGuard() = default;
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;
  ~InstanceGuard() { Release(); }

  // Opens (creating it with mode 0600, never through a symbolic link)
  // Folder + "/" + Name + ".lock" and tries to lock it without waiting.
  // Failed leaves the system's reason in ErrorText.
  Result Acquire(const std::string& Folder, const std::string& Name);
  void Release();

  bool Held() const { return FFd >= 0; }
  const std::string& ErrorText() const { return FErrorText; }
  const std::string& LockPath() const { return FPath; }

 private:
  int FFd = -1;
  std::string FPath;
  std::string FErrorText;
};

// $XDG_RUNTIME_DIR when it names an existing folder by an absolute path, else "".
std::string RuntimeFolder();

}  // namespace platform
