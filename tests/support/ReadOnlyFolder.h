// Makes a folder refuse new files for the rest of a scope, also for root
// (which ignores permission bits): mode 0500 and, where the file system
// allows it, the immutable flag. Header-only, free of GoogleTest.
#pragma once
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::filesystem::path& Dir) : FDir(Dir) {
    ::chmod(FDir.c_str(), 0500);
    SetImmutable(true);
    FWorks = !Writable();
  }
  ~ReadOnlyFolder() { Release(); }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  // Whether new files are really refused here (else the test should skip).
  bool Works() const { return FWorks; }
  // Writable again, before the scope ends.
  void Release() {
    if (FReleased) return;
    FReleased = true;
    if (FImmutable) SetImmutable(false);
    ::chmod(FDir.c_str(), 0700);
  }

 private:
  void SetImmutable(bool On) {
    const int fd = ::open(FDir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = On ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && On) FImmutable = true;
    }
    ::close(fd);
  }
  bool Writable() const {
    const std::string probe = (FDir / ".probe").string();
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
  }

  std::filesystem::path FDir;
  bool FImmutable = false;
  bool FWorks = false;
  bool FReleased = false;
};

}  // namespace testsupport
