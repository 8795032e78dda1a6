/*
 * Locates the game's data folder from the command line or from where the executable sits, then
 * makes it the current one. FindDataFolder takes the executable's folder as an argument, so the
 * search depends only on its arguments and the file system.
 */
#include "DataFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace platform {

namespace {

bool IsFolder(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HoldsConfig(const std::string& Folder) {
  struct stat st {};
  return ::stat((Folder + "/CoreConfig.xml").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string below is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::optional<std::string> FindDataFolder(const std::vector<std::string>& Args,
                                          const std::string& ExeFolder) {
  for (size_t i = 0; i < Args.size(); ++i) {
    if (Args[i] == "--data") {
      if (i + 1 < Args.size() && IsFolder(Args[i + 1])) return Args[i + 1];
      // A "--data" without a usable folder ends the search; the folders beside the executable are
      // not tried.
      return std::nullopt;
    }
    if (Args[i].rfind("--data=", 0) == 0) {
      // 7 is the length of "--data=".
      const std::string dir = Args[i].substr(7);
      if (IsFolder(dir)) return dir;
      return std::nullopt;
    }
  }
  if (ExeFolder.empty()) return std::nullopt;
  for (const std::string& dir : {ExeFolder + "/data", ExeFolder + "/../share/zorvex7"})
    if (HoldsConfig(dir)) return dir;
  return std::nullopt;
}

bool EnterFolder(const std::string& Folder) {
  return ::chdir(Folder.c_str()) == 0;
}

}  // namespace platform
