// Whole-file access and folder scans over POSIX, in the form the game's
// units need them: atomic replacement of a file, reading a file whole,
// Windows-style name masks and sorted folder listings.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fileio {

// A file that cannot be created, written, renamed or read; the text names
// the file and the system's reason.
class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& msg) : std::runtime_error(msg) {}
};

// The rename step of AtomicWriteFile: returns 0 or sets errno, as rename(2).
using RenameFunction = std::function<int(const char* From, const char* To)>;

// Replaces Path by Bytes so that a crash or a full disk never leaves a
// half-written file: the bytes go to a new file in the same folder, are
// flushed to disk, and that file is then renamed over Path. On any failure
// the temporary file is removed, Path keeps its old content, and FileError
// is raised. Rename is the step tests replace.
void AtomicWriteFile(const std::string& Path, std::string_view Bytes, const RenameFunction& Rename = nullptr);

// Removes the temporary files that a write of Path killed half-way left
// beside it: "<Path>.XXXXXX" (six letters or digits, as AtomicWriteFile
// names them) that no live write holds. Nothing else is touched.
void RemoveStaleTemporaries(const std::string& Path);

// The test seam of the file layer's writers (AtomicWriteFile and
// WriteWholeFile): Fault is asked before each write with the target path and
// returns 0 to go on or an errno value (EACCES, ENOSPC, ENOTDIR, EROFS, ...)
// that makes the write fail as the system would. nullptr removes it; the
// function it replaces is returned.
using WriteFaultFunction = std::function<int(const std::string& Path)>;
WriteFaultFunction SetWriteFault(WriteFaultFunction Fault);

// The whole file, or nothing when it does not exist; other failures (a
// folder, no permission) raise FileError.
std::optional<std::string> ReadWholeFile(const std::string& Path);

// The whole file; a missing file raises FileError too.
std::string ReadExistingFile(const std::string& Path);

// A file read front to back straight into the caller's memory, for readers
// that place large blocks where they finally live instead of reading the
// file whole and copying it.
class FileReader {
 public:
  // Open is false when the file does not exist; other failures (a folder, no
  // permission) raise FileError.
  bool Open(const std::string& Path);
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();
  uint64_t Size() const { return FSize; }
  uint64_t Left() const { return FSize - FPos; }
  // Exactly N bytes into To; false when the file ends first (or a read
  // fails), after which nothing more is read.
  bool Read(void* To, size_t N);

 private:
  int FFd = -1;
  uint64_t FSize = 0, FPos = 0;
};

// Writes Bytes as the whole file (created or truncated); FileError on failure.
void WriteWholeFile(const std::string& Path, std::string_view Bytes);

// Copies the regular file From, a block at a time, into a new file To that
// appears whole or not at all and never takes the place of anything already
// named To: false, with nothing written, when To exists. FileError when From
// cannot be read (a folder among them) or To cannot be written; no
// temporary file is left behind. The write fault seam is asked with To.
bool CopyToNewFile(const std::string& From, const std::string& To);

// True when Name matches Mask: "*" any run of characters, "?" one character,
// letters compared without regard to case (ASCII), "*.*" matches every name.
bool MaskMatches(std::string_view Mask, std::string_view Name);

struct FolderEntry {
  std::string Name;
  bool IsFolder = false;  // a real folder, not a link to one
  bool IsFile = false;    // a regular file (links followed)
  uint32_t Mode = 0;      // the mode bits (links followed)
  uint64_t Size = 0;
  int64_t ModifiedSeconds = 0;
  int64_t ModifiedNanoseconds = 0;  // the part of the time below a second
};

// The entries of Folder except "." and "..", sorted by name (byte order);
// an unreadable or missing folder has none.
std::vector<FolderEntry> ListEntries(const std::string& Folder);

bool FileExists(const std::string& Path);  // a regular file (links followed)
bool PathExists(const std::string& Path);  // anything, a dangling link too

// Path made absolute against Base (when relative) and normalised: "\" becomes
// "/", "." and ".." parts are resolved lexically.
std::string AbsolutePath(const std::string& Path, const std::string& Base);

// The folder part of Path without the trailing "/" ("/" for the root).
std::string FolderOf(const std::string& Path);

}  // namespace fileio
