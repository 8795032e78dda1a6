/*
 * Runs the file helpers against real temporary folders, then checks wildcard masks and path
 * arithmetic on plain strings. Each disk test makes its own folder, and two of them count its
 * entries at the end, so a leftover temporary file fails them. Errors are forced in two ways: a
 * rename function passed into the atomic save, and a write fault that is set for one copy and then
 * cleared.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "FileIO.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

TEST(FileIO, InterruptedAtomicSaveKeepsTheOldFile) {
  const fs::path dir = testsupport::MakeTempDir("atomic");
  const std::string path = (dir / "Data").string();
  fileio::AtomicWriteFile(path, "old profile");
  std::string seenTemp;
  // Takes the place of the system rename and fails as it does, with -1 and errno set. The save
  // thus breaks after the temporary file is written but before the old name is replaced.
  const auto failingRename = [&](const char* from, const char*) {
    seenTemp = from;
    EXPECT_EQ(*fileio::ReadWholeFile(from), std::string(100000, 'n'));  // the new bytes were complete
    errno = ENOSPC;
    return -1;
  };
  EXPECT_THROW(fileio::AtomicWriteFile(path, std::string(100000, 'n'), failingRename), fileio::FileError);
  EXPECT_EQ(*fileio::ReadWholeFile(path), "old profile");
  EXPECT_EQ(fs::path(seenTemp).parent_path(), dir);  // written in the same folder ...
  EXPECT_FALSE(fs::exists(seenTemp));                // ... and removed again
  fileio::AtomicWriteFile(path, "new");
  EXPECT_EQ(*fileio::ReadWholeFile(path), "new");
  // The distance between the iterators is the number of entries: Data alone may remain after one
  // failed and two good saves.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_THROW(fileio::AtomicWriteFile((dir / "no" / "such").string(), "x"), fileio::FileError);
}

TEST(FileIO, ReadingFiles) {
  const fs::path dir = testsupport::MakeTempDir("read");
  // A missing file gives an empty result here, while ReadExistingFile throws for the same path.
  EXPECT_FALSE(fileio::ReadWholeFile((dir / "none").string()));
  EXPECT_THROW(fileio::ReadWholeFile(dir.string()), fileio::FileError);  // a folder
  EXPECT_THROW(fileio::ReadExistingFile((dir / "none").string()), fileio::FileError);
  // The explicit length keeps all three bytes; built from the literal alone, the string would end
  // at the zero and hold just "a".
  fileio::WriteWholeFile((dir / "f").string(), std::string("a\0b", 3));
  EXPECT_EQ(fileio::ReadExistingFile((dir / "f").string()), std::string("a\0b", 3));
  EXPECT_TRUE(fileio::FileExists((dir / "f").string()));
  EXPECT_FALSE(fileio::FileExists(dir.string()));
}

TEST(FileIO, CopyToNewFileNeverReplacesAName) {
  const fs::path dir = testsupport::MakeTempDir("copynew");
  const std::string from = (dir / "Data").string(), to = (dir / "Data.bad").string();
  std::string bytes(200000, '\0');  // more than one block
  // The product is cut to one byte, so i = 37 gives 259, stored as 3. As 7 is odd, the pattern
  // passes through all 256 byte values, zero included.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  fileio::WriteWholeFile(from, bytes);
  ASSERT_TRUE(fileio::CopyToNewFile(from, to));
  EXPECT_EQ(fileio::ReadExistingFile(to), bytes);
  // A name that is taken, by a file or a folder, stays as it was.
  fileio::WriteWholeFile(from, "second");
  EXPECT_FALSE(fileio::CopyToNewFile(from, to));
  EXPECT_EQ(fileio::ReadExistingFile(to), bytes);
  fs::create_directory(dir / "taken");
  EXPECT_FALSE(fileio::CopyToNewFile(from, (dir / "taken").string()));
  EXPECT_TRUE(fs::is_empty(dir / "taken"));
  // A folder, or nothing, to copy from, and a write the system refuses.
  EXPECT_THROW(fileio::CopyToNewFile(dir.string(), (dir / "c1").string()), fileio::FileError);
  EXPECT_THROW(fileio::CopyToNewFile((dir / "none").string(), (dir / "c2").string()), fileio::FileError);
  // The hook returns the error number the write fails with. Passing nullptr afterwards keeps the
  // fault out of later writes.
  fileio::SetWriteFault([](const std::string&) { return ENOSPC; });
  EXPECT_THROW(fileio::CopyToNewFile(from, (dir / "c3").string()), fileio::FileError);
  fileio::SetWriteFault(nullptr);
  // Nothing but the three names, no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
  EXPECT_TRUE(fileio::PathExists((dir / "taken").string()));
  EXPECT_FALSE(fileio::PathExists((dir / "c1").string()));
}

TEST(FileIO, Masks) {
  struct Row {
    const char* mask;
    const char* name;
    bool match;
  };
  // Case is ignored both ways, and "*.*" matches even a name without a point. In "xxaxxb" each
  // star takes one "xx"; a further x after the b has no star left to take it.
  const Row rows[] = {
      {"*.xml", "a.xml", true},         {"*.xml", "A.XML", true},   {"*.XML", "a.xml", true},
      {"*.xml", "a.xmll", false},       {"*.xml", ".xml", true},    {"*", "anything", true},
      {"*.*", "noext", true},           {"a?c", "abc", true},       {"a?c", "ac", false},
      {"*a*b", "xxaxxb", true},         {"*a*b", "xxaxxbx", false}, {"", "", true},
      {"part*.xml", "Part2.xml", true}, {"abc", "abd", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.mask) + " " + r.name);
    EXPECT_EQ(fileio::MaskMatches(r.mask, r.name), r.match);
  }
}

TEST(FileIO, Paths) {
  EXPECT_EQ(fileio::AbsolutePath("sub\\x.xml", "/base/dir"), "/base/dir/sub/x.xml");
  EXPECT_EQ(fileio::AbsolutePath("../x.xml", "/base/dir/"), "/base/x.xml");
  EXPECT_EQ(fileio::AbsolutePath("/abs/./y", "/base"), "/abs/y");
  // An empty base means the current folder.
  EXPECT_EQ(fileio::AbsolutePath("z", ""), (fs::current_path() / "z").string());
  EXPECT_EQ(fileio::FolderOf("/a/b/c.xml"), "/a/b");
  // A file directly under the root yields "/", not an empty string.
  EXPECT_EQ(fileio::FolderOf("/c.xml"), "/");
}
