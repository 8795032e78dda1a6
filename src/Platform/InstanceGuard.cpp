/*
 * Locks a file so that one process at a time holds the guard. Acquire drops an earlier lock, opens
 * and checks the file, and stores the descriptor only once flock succeeds; Release closes it but
 * leaves the file in place.
 */
#include "InstanceGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

InstanceGuard::Result InstanceGuard::Acquire(const std::string& Folder, const std::string& Name) {
  Release();
  FErrorText.clear();
  FPath = Folder;
  if (!FPath.empty() && FPath.back() != '/') FPath += '/';
  FPath += Name + ".lock";
  const int fd = ::open(FPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    FErrorText = std::strerror(errno);
    return Result::Failed;
  }
  struct stat st {};
  // Checks the descriptor, not the path, so it is the opened file that is judged.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    FErrorText = "Lock file " + FPath + " is not a regular file of this user";
    ::close(fd);
    return Result::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, as close may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::AlreadyRunning;
    FErrorText = std::strerror(err);
    return Result::Failed;
  }
  FFd = fd;
  return Result::Acquired;
}

void InstanceGuard::Release() {
  if (FFd < 0) return;
  ::flock(FFd, LOCK_UN);
  ::close(FFd);
  // Makes a second Release do nothing.
  FFd = -1;
}

std::string RuntimeFolder() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || dir[0] != '/') return std::string();
  struct stat st {};
  if (::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  return dir;
}

}  // namespace platform
