/*
 * Reads, writes, copies and lists files through POSIX calls. The writers first ask a process-wide
 * fault hook, then push their bytes through one loop that copes with short writes. AtomicWriteFile
 * and CopyToNewFile finish and flush the content before it gets its final name, so the order
 * write, fsync, rename or link must stay. The temporary names, the file lock and
 * RemoveStaleTemporaries work together to clear what a killed atomic write left. Failures that
 * raise go through Fail, which throws, so open descriptors are closed first.
 */
#include "FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fileio {

namespace {

// Takes the error number as an argument because callers close descriptors before calling, and
// close may change errno.
[[noreturn]] void Fail(const std::string& What, const std::string& Path, int Err) {
  throw FileError(What + " \"" + Path + "\". " + std::strerror(Err));
}

// write may accept only part of the data: of 10 bytes with 6 taken, the next round offers the last
// 4. On false, errno still holds the reason, and callers must save it before another system call.
bool WriteAll(int Fd, std::string_view Bytes) {
  size_t done = 0;
  while (done < Bytes.size()) {
    const ssize_t n = ::write(Fd, Bytes.data() + done, Bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A function-local static is built on first use, so the hook exists even for code that runs during
// static initialisation.
WriteFaultFunction& WriteFault() {
  static WriteFaultFunction fault;
  return fault;
}

// The errno a test has made the next write of Path fail with, or 0.
int InjectedFault(const std::string& Path) {
  // Calling an empty std::function throws, hence the test before the call.
  const WriteFaultFunction& fault = WriteFault();
  return fault ? fault(Path) : 0;
}

// Matches what mkostemp puts in place of "XXXXXX": exactly six ASCII letters or digits.
bool IsTemporarySuffix(std::string_view S) {
  return S.size() == 6 && std::all_of(S.begin(), S.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

// Changes ASCII letters only and ignores the locale, so bytes of other alphabets compare exactly.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Hands back the previous hook, so a test can restore it by passing it in again.
WriteFaultFunction SetWriteFault(WriteFaultFunction Fault) {
  WriteFaultFunction old = std::move(WriteFault());
  WriteFault() = std::move(Fault);
  return old;
}

void RemoveStaleTemporaries(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : FolderOf(Path);
  const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  for (const FolderEntry& e : ListEntries(folder)) {
    // The 7 is the dot plus six suffix characters: for "save.dat" (8) only names of 15 characters
    // qualify, such as "save.dat.aB3x9Z". The length test comes first and keeps the index of the
    // dot in range.
    if (!e.IsFile || e.Name.size() != name.size() + 7 || e.Name.compare(0, name.size(), name) != 0 ||
        e.Name[name.size()] != '.' || !IsTemporarySuffix(std::string_view(e.Name).substr(name.size() + 1)))
      continue;
    // A write in progress holds its file locked (another game starting on
    // the same data folder); only a file nobody holds is a left-over.
    const std::string full = folder + "/" + e.Name;
    const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // LOCK_NB makes flock fail at once when another descriptor holds the lock, instead of waiting
    // for that write to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(full.c_str());
    ::close(fd);
  }
}

void AtomicWriteFile(const std::string& Path, std::string_view Bytes, const RenameFunction& Rename) {
  if (const int injected = InjectedFault(Path)) Fail("Cannot create file", Path, injected);
  RemoveStaleTemporaries(Path);
  // The temporary file sits in the folder of Path because rename cannot move a file across file
  // systems. mkostemp overwrites the X characters in place, so temp then holds the real name.
  std::string temp = Path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) Fail("Cannot create file", Path, errno);
  // Held until the file has its final name: tells a game starting beside
  // this one that the temporary file is no left-over.
  ::flock(fd, LOCK_EX);
  int err = 0;
  // The flush must come before the rename; otherwise a crash could leave the new name on content
  // that never reached the disk.
  if (!WriteAll(fd, Bytes) || ::fsync(fd) != 0) err = errno;
  if (!err) {
    const int rc = Rename ? Rename(temp.c_str(), Path.c_str()) : ::rename(temp.c_str(), Path.c_str());
    // A replacement Rename may fail with errno at zero; EIO keeps err non-zero so the failure is
    // still reported.
    if (rc != 0) err = errno ? errno : EIO;
  }
  ::close(fd);  // after fsync a failing close loses nothing
  if (err) {
    ::unlink(temp.c_str());
    Fail("Cannot write file", Path, err);
  }
  // Make the new name itself durable; a failure here loses nothing.
  const int dir = ::open(FolderOf(Path).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::optional<std::string> ReadWholeFile(const std::string& Path) {
  // Opening a folder for reading succeeds here; it is the first read that fails, with EISDIR, and
  // raises the error.
  const int fd = ::open(Path.c_str(), O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    Fail("Cannot open file", Path, errno);
  }
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      Fail("Cannot read file", Path, err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

std::string ReadExistingFile(const std::string& Path) {
  std::optional<std::string> s = ReadWholeFile(Path);
  // ReadWholeFile returns nothing for ENOENT and ENOTDIR alike; both are reported here as ENOENT.
  if (!s) Fail("Cannot open file", Path, ENOENT);
  return std::move(*s);
}

bool FileReader::Open(const std::string& Path) {
  if (FFd >= 0) ::close(FFd);
  // Cleared before opening, so a reader whose Open fails has size 0 and nothing left, even if it
  // held another file before.
  FSize = FPos = 0;
  FFd = ::open(Path.c_str(), O_RDONLY);
  if (FFd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    Fail("Cannot open file", Path, errno);
  }
  struct stat st {};
  if (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(FFd);
    FFd = -1;
    Fail("Cannot read file", Path, err);
  }
  FSize = static_cast<uint64_t>(st.st_size);
  return true;
}

FileReader::~FileReader() {
  if (FFd >= 0) ::close(FFd);
}

// A request beyond the end is refused before any byte is read, and moving FPos to FSize makes
// Left() zero. With a 10-byte file, Read of 4 leaves 6; Read of 8 then returns false and leaves 0.
// If the read fails midway, To may already be partly filled.
bool FileReader::Read(void* To, size_t N) {
  if (FFd < 0 || N > Left()) {
    FPos = FSize;
    return false;
  }
  auto* to = static_cast<char*>(To);
  while (N > 0) {
    const ssize_t n = ::read(FFd, to, N);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FPos = FSize;
      return false;
    }
    to += n;
    N -= static_cast<size_t>(n);
    FPos += static_cast<uint64_t>(n);
  }
  return true;
}

// Truncates Path in place, so a failure can leave it empty or partial; AtomicWriteFile is the one
// that keeps the old content.
void WriteWholeFile(const std::string& Path, std::string_view Bytes) {
  if (const int injected = InjectedFault(Path)) Fail("Cannot create file", Path, injected);
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("Cannot create file", Path, errno);
  const bool ok = WriteAll(fd, Bytes);
  const int err = errno;
  // close runs whether or not the write succeeded, and an earlier write error takes precedence
  // over one from close.
  if (::close(fd) != 0 || !ok) Fail("Cannot write file", Path, ok ? errno : err);
}

namespace {

// Copies the rest of From into To; 0 or the errno of the failing call.
int CopyBlocks(int From, int To) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(From, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (!WriteAll(To, std::string_view(buf, static_cast<size_t>(n)))) return errno;
  }
}

// An unnamed file in Folder (it vanishes with its last descriptor), or -1
// where the file system has no such files.
int OpenUnnamed(const std::string& Folder) {
  // O_TMPFILE needs write access in the flags. O_EXCL must stay out, since it would forbid giving
  // the file a name later.
  return ::open(Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
}

// Gives the unnamed file Fd the name To; fails with EEXIST when To exists.
int NameUnnamed(int Fd, const std::string& To) {
  const std::string self = "/proc/self/fd/" + std::to_string(Fd);
  // The /proc entry is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the file behind it
  // and not the entry itself.
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, To.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // No /proc: the descriptor itself, where the process may do that.
  return ::linkat(Fd, "", AT_FDCWD, To.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

}  // namespace

bool CopyToNewFile(const std::string& From, const std::string& To) {
  if (const int injected = InjectedFault(To)) Fail("Cannot create file", To, injected);
  const int in = ::open(From.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail("Cannot open file", From, errno);
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    // fstat sets errno only when it fails, so EINVAL serves when a non-regular file leaves it at
    // zero.
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno ? errno : EINVAL;
    ::close(in);
    Fail("Cannot read file", From, err);
  }
  // The copy is written unnamed, or under a temporary name where the file
  // system cannot do that, and linked to To only once it is whole: a link
  // never replaces an existing name.
  std::string temp;
  int out = OpenUnnamed(FolderOf(To));
  if (out < 0) {
    temp = To + ".XXXXXX";
    out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
      const int err = errno;
      ::close(in);
      Fail("Cannot create file", To, err);
    }
  }
  int err = CopyBlocks(in, out);
  ::close(in);
  if (!err && ::fsync(out) != 0) err = errno;
  // link fails with EEXIST where rename would replace To, which is what protects an existing file.
  if (!err) err = temp.empty() ? NameUnnamed(out, To) : (::link(temp.c_str(), To.c_str()) == 0 ? 0 : errno);
  ::close(out);
  // After a successful link the file has two names; removing the temporary one leaves To intact.
  if (!temp.empty()) ::unlink(temp.c_str());
  if (err == EEXIST) return false;
  if (err) Fail("Cannot write file", To, err);
  const int dir = ::open(FolderOf(To).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool MaskMatches(std::string_view Mask, std::string_view Name) {
  // Only the exact mask "*.*" is special, so that names without a dot match; "a*.*" still requires
  // one.
  if (Mask == "*.*") Mask = "*";
  // Iterative wildcard match with one back-tracking point for the last "*".
  size_t m = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < Name.size()) {
    if (m < Mask.size() && (Mask[m] == '?' || Lower(Mask[m]) == Lower(Name[n]))) {
      ++m;
      ++n;
    } else if (m < Mask.size() && Mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last "*" takes one more character and matching resumes after it. For
      // "a*bc" against "abbc", the star first takes nothing, "b" fits but "c" meets the second
      // "b"; the star then takes the first "b" and "bc" fits.
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < Mask.size() && Mask[m] == '*') ++m;
  return m == Mask.size();
}

std::vector<FolderEntry> ListEntries(const std::string& Folder) {
  std::vector<FolderEntry> out;
  DIR* d = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!d) return out;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string full = Folder + "/" + name;
    FolderEntry fe;
    fe.Name = name;
    struct stat ls {};
    // An entry removed since readdir returned it is skipped.
    if (::lstat(full.c_str(), &ls) != 0) continue;
    struct stat st = ls;
    if (S_ISLNK(ls.st_mode) && ::stat(full.c_str(), &st) != 0) st = ls;  // a dangling link
    // Uses the link's own mode while IsFile uses the target's, so a link to a folder has both
    // flags false.
    fe.IsFolder = S_ISDIR(ls.st_mode);
    fe.IsFile = S_ISREG(st.st_mode);
    fe.Mode = static_cast<uint32_t>(st.st_mode);
    fe.Size = static_cast<uint64_t>(st.st_size);
    fe.ModifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    fe.ModifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    out.push_back(std::move(fe));
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.Name < b.Name; });
  return out;
}

bool FileExists(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExists(const std::string& Path) {
  struct stat st {};
  return ::lstat(Path.c_str(), &st) == 0;
}

// Backslashes are replaced first because POSIX paths treat them as ordinary characters.
// "..\maps\a.dat" against "/game/data" gives "/game/maps/a.dat". An empty Base means the current
// folder, and a relative one is resolved against it.
std::string AbsolutePath(const std::string& Path, const std::string& Base) {
  std::string p = Path;
  std::replace(p.begin(), p.end(), '\\', '/');
  std::filesystem::path fp(p);
  if (fp.is_relative()) {
    std::string b = Base;
    std::replace(b.begin(), b.end(), '\\', '/');
    std::filesystem::path base = b.empty() ? std::filesystem::current_path() : std::filesystem::path(b);
    if (base.is_relative()) base = std::filesystem::current_path() / base;
    fp = base / fp;
  }
  // The normal form can keep a trailing "/", which is trimmed below except for the root itself.
  std::string out = fp.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string FolderOf(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  // "." rather than an empty string, so the result can be opened directly as a folder.
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return Path.substr(0, slash);
}

}  // namespace fileio
