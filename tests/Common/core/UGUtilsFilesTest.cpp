// Per-user folders, settings files, the folder stamp and the text codecs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "CoreErrors.h"
#include "TestSupport.h"
#include "UGUtils.h"

using namespace UGUtils;
namespace fs = std::filesystem;

namespace {

using testsupport::ErrorOf;
using testsupport::WriteFile;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // A null value removes the variable. The old value is copied into a string before the change,
  // because the pointer from getenv may not stay valid after setenv or unsetenv.
  ScopedEnv(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (FOld)
      setenv(FName, FOld->c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* FName;
  // Empty means that the variable was not set, which differs from being set to an empty string.
  // The destructor needs this to choose between setting and unsetting.
  std::optional<std::string> FOld;
};

}  // namespace

TEST(UGUtilsFiles, HexCodec) {
  struct Row {
    std::string bytes, hex;
  };
  // The low half of each byte is written first, so 0xAB becomes BA and 0x1F becomes F1. The length
  // 2 is given explicitly because the zero byte would otherwise end the string.
  const Row rows[] = {{"", ""}, {std::string("\x00\xAB", 2), "00BA"}, {"\x1F", "F1"}, {"\xFF\x10", "FF01"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hex);
    EXPECT_EQ(StrToHex(r.bytes), r.hex);
    EXPECT_EQ(HexToStr(r.hex), r.bytes);
  }
  // Refused are odd lengths, lower-case digits and characters that are no hex digits, including a
  // space or a sign.
  for (const char* bad : {"0", "00B", "0a", "ba", "G0", "0 ", "-1"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ErrorOf([&] { HexToStr(bad); }), "HexToStr failed");
  }
}

TEST(UGUtilsFiles, StrHash32) {
  struct Row {
    std::string s;
    uint32_t hash;
  };
  // The text is taken in groups of four bytes, lowest byte first, and the groups are combined by
  // XOR. The e of abcde forms a group of its own, 0x65, and two equal groups cancel to 0. The last
  // row shows that bytes from 0x80 up count as unsigned.
  const Row rows[] = {
      {"", 0},
      {"a", 0x61},
      {"abc", 0x00636261},
      {"abcd", 0x64636261},
      {"abcde", 0x64636261 ^ 0x65},
      {"abcdabcd", 0},
      {std::string("\xFF\0\0\0\0\0\0\x80", 8), 0x800000FF},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.s);
    EXPECT_EQ(StrHash32(r.s), r.hash);
  }
}

TEST(UGUtilsFiles, ZlibRoundTripAndCorruptInput) {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += static_cast<char>(i * 7 % 251);
  for (const std::string& s : {std::string(), std::string("x"), std::string(512, 'a'), big}) {
    const std::string z = ZCompress(s);
    // Even empty input gives at least six bytes: two of zlib header and four of checksum.
    ASSERT_GE(z.size(), 6u);
    EXPECT_EQ(static_cast<uint8_t>(z[0]), 0x78);  // zlib header, fastest level
    EXPECT_EQ(static_cast<uint8_t>(z[1]), 0x01);
    EXPECT_EQ(ZDecompress(z), s);
  }
  const std::string z = ZCompress(big);
  std::string flipped = z;
  flipped[z.size() / 2] ^= 0x55;
  // The third input loses three of the four checksum bytes at its end, and the last one has bits
  // changed in the middle. Both begin like a good stream, so a check of the header alone would not
  // catch them.
  for (const std::string& bad :
       {std::string(), std::string("not zlib"), z.substr(0, z.size() - 3), flipped}) {
    EXPECT_THROW(ZDecompress(bad), EZDecompressionError);
  }
}

TEST(UGUtilsFiles, ScrambleIsItsOwnInverse) {
  // 600 bytes cover the table more than twice, so the repeat after 256 bytes is visible within one
  // string.
  std::string s(600, '\0');
  Scramble(s);
  EXPECT_NE(s, std::string(600, '\0'));
  EXPECT_EQ(s.substr(0, 255), s.substr(256, 255));  // the table repeats every 256 bytes
  Scramble(s);
  EXPECT_EQ(s, std::string(600, '\0'));
}

TEST(UGUtilsFiles, GameDataPathFollowsTheDataHome) {
  const fs::path home = testsupport::MakeTempDir("datahome");
  {
    ScopedEnv xdg("XDG_DATA_HOME", (home / "xdg").c_str());
    EXPECT_FALSE(IsWin9x());
    // A lookup makes nothing; the start-up makes the folder.
    const std::string p = GameDataPath();
    EXPECT_EQ(p, (home / "xdg").string() + "/Vostrel/Zorvex7/");
    EXPECT_FALSE(fs::exists(home / "xdg"));
    EXPECT_EQ(MakeGameDataPath(), p);
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // DataSubFolder also creates the folder and returns its path with a closing slash. A backslash
    // counts as a separator, so A\B makes two levels.
    EXPECT_EQ(DataSubFolder("Settings"), p + "Settings/");
    EXPECT_EQ(DataSubFolder("A\\B"), p + "A/B/");
    EXPECT_TRUE(fs::is_directory(p + "A/B"));
    EXPECT_EQ(CacheDir(), p + "cache/");
    EXPECT_TRUE(fs::is_directory(p + "cache"));
  }
  {
    // A relative XDG_DATA_HOME is passed over as if it were not set, and the path is built from
    // HOME instead.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
    ScopedEnv h("HOME", home.c_str());
    EXPECT_EQ(GameDataPath(), home.string() + "/.local/share/Vostrel/Zorvex7/");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv h("HOME", nullptr);
    EXPECT_EQ(ErrorOf([] { GameDataPath(); }), "SHGetSpecialFolderPath failed! failed");
    EXPECT_EQ(ErrorOf([] { MakeGameDataPath(); }), "SHGetSpecialFolderPath failed! failed");
  }
  {
    // A plain file takes the place of the first folder to be made. The error names that folder,
    // not the full path that was wanted.
    WriteFile(home / "blocked" / "Vostrel", "a file where the folder should be");
    ScopedEnv xdg("XDG_DATA_HOME", (home / "blocked").c_str());
    EXPECT_EQ(ErrorOf([] { MakeGameDataPath(); }),
              "GameDataPath: Failed to create directory " + (home / "blocked").string() + "/Vostrel/");
  }
}

TEST(UGUtilsFiles, SettingsFiles) {
  // The colon, slash and backslash are dropped, not replaced, so different names can lead to the
  // same file.
  EXPECT_EQ(SafeFileName("folder:gfx/ui\\x"), "foldergfxuix");
  EXPECT_EQ(LoadTextFile("Keys", "Missing"), "");
  // The value has a zero byte, a byte over 0x7F and a line end, all of which must come back
  // unchanged. The length 9 keeps the text after the zero byte.
  const std::string value("bytes\0\xFF\r\n", 9);
  SaveTextFile("Keys", "folder:gfx", value);
  EXPECT_EQ(LoadTextFile("Keys", "foldergfx"), value);  // the colon does not take part in the name
  SaveTextFile("Keys", "foldergfx", "new");
  EXPECT_EQ(LoadTextFile("Keys", "folder:gfx"), "new");
  SaveTextFile("Keys", "Empty", "");
  EXPECT_EQ(LoadTextFile("Keys", "Empty"), "");
  // Only the stored files remain: no temporary files are left behind.
  int files = 0;
  for (const auto& e : fs::directory_iterator(DataSubFolder("Keys"))) {
    (void)e;
    ++files;
  }
  // Three saves leave two files, because folder:gfx and foldergfx share one. Loading the missing
  // name created none.
  EXPECT_EQ(files, 2);
}

TEST(UGUtilsFiles, ListFolderAndStamp) {
  // The comic pictures are left out by their path relative to the game's
  // folder, so this test lists from the fixture's folder.
  const fs::path root = testsupport::MakeTempDir("stamp");
  const fs::path oldCwd = fs::current_path();
  fs::current_path(root);
  // The destructor restores the working folder even when a failed ASSERT leaves the test early;
  // later tests in the same process would otherwise run from the fixture's folder.
  struct Restore {
    fs::path dir;
    ~Restore() { fs::current_path(dir); }
  } restore{oldCwd};
  const std::string p = "gfx";
  WriteFile(root / "gfx" / "b.png", "12345");
  WriteFile(root / "gfx" / "a" / "x.jpg", "1");
  WriteFile(root / "gfx" / "A.GFX", "listed: endings are case-sensitive");
  WriteFile(root / "gfx" / "c.gfx", "");
  WriteFile(root / "gfx" / "d.msh", "");
  WriteFile(root / "gfx" / "e.x", "");
  WriteFile(root / "gfx" / "f.X", "");
  WriteFile(root / "gfx" / ".x", "hidden");
  WriteFile(root / "gfx" / ".hidden", "");
  WriteFile(root / "gfx" / "ui" / "comixscreens" / "page.jpg", "");
  WriteFile(root / "gfx" / "ui" / "menu.png", "");
  fs::create_directory_symlink(root / "gfx", root / "gfx" / "loop");  // never entered

  const std::string listing = ListFolder(p);
  // The comma ends the path field, so a search for the folder a cannot match the entry a/x.jpg.
  const auto pos = [&](const std::string& name) { return listing.find(p + "/" + name + ","); };
  // Names are sorted by byte value, which puts capitals first, and the contents of a folder come
  // straight after the folder's own entry.
  EXPECT_LT(pos("A.GFX"), pos("a"));
  EXPECT_LT(pos("a"), pos("a/x.jpg"));
  EXPECT_LT(pos("a/x.jpg"), pos("b.png"));
  EXPECT_LT(pos("b.png"), pos("loop"));
  EXPECT_LT(pos("loop"), pos("ui"));
  EXPECT_LT(pos("ui"), pos("ui/comixscreens"));
  EXPECT_NE(pos("ui/menu.png"), std::string::npos);
  for (const char* gone :
       {"c.gfx", "d.msh", "e.x", "f.X", ".x", ".hidden", "ui/comixscreens/page.jpg", "loop/b.png"}) {
    SCOPED_TRACE(gone);
    EXPECT_EQ(pos(gone), std::string::npos);
  }
  struct stat st {};
  ASSERT_EQ(stat((p + "/b.png").c_str(), &st), 0);
  // An entry consists of path, mode, size and modification time in seconds, parted by commas. The
  // 5 is the length of the text 12345.
  EXPECT_NE(listing.find(p + "/b.png," + IntToStr(st.st_mode) + ",5," + IntToStr(st.st_mtim.tv_sec) + "\\n"),
            std::string::npos);
  // A folder's line is followed by backslash, n and its own listing.
  ASSERT_EQ(stat((p + "/a").c_str(), &st), 0);
  EXPECT_NE(listing.find(p + "/a," + IntToStr(st.st_mode) + "," + IntToStr(static_cast<int32_t>(st.st_size)) +
                         "," + IntToStr(st.st_mtim.tv_sec) + "\\n\\n" + p + "/a/x.jpg,"),
            std::string::npos);
  EXPECT_EQ(listing.find('\n'), std::string::npos);  // backslash and n, never a line break
  EXPECT_EQ(ListFolder("gfx/ui/comixscreens"), "");
  EXPECT_NE(ListFolder("./gfx/ui/comixscreens"), "");  // the comparison is exact
  EXPECT_EQ(ListFolder(p + "/missing"), "");

  const uint32_t stamp = FolderStamp(p);
  EXPECT_EQ(stamp, StrHash32(listing));
  WriteFile(root / "gfx" / "g.gfx", "generated archives do not count");
  EXPECT_EQ(FolderStamp(p), stamp);
  // The new text is one byte longer, so the size in the listing changes even if the modification
  // time stays within the same second.
  WriteFile(root / "gfx" / "a" / "x.jpg", "12");
  EXPECT_NE(FolderStamp(p), stamp);
}

TEST(UGUtilsFiles, DeleteFilesUnlinksMatchingFilesOnly) {
  const fs::path root = testsupport::MakeTempDir("delete");
  WriteFile(root / "cache" / "one.bun", "");
  WriteFile(root / "cache" / "TWO.BUN", "");
  WriteFile(root / "cache" / ".three.bun", "");
  WriteFile(root / "cache" / "keep.txt", "");
  // The folder's name matches the pattern as well, yet neither the folder nor the matching file
  // inside it may be removed.
  WriteFile(root / "cache" / "sub.bun" / "inner.bun", "");
  WriteFile(root / "target" / "precious.bun", "");
  fs::create_directory_symlink(root / "target", root / "cache" / "link.bun");
  // The pattern ignores case and also matches names that start with a dot.
  DeleteFiles((root / "cache").string(), "*.bun");
  EXPECT_FALSE(fs::exists(root / "cache" / "one.bun"));
  EXPECT_FALSE(fs::exists(root / "cache" / "TWO.BUN"));
  EXPECT_FALSE(fs::exists(root / "cache" / ".three.bun"));
  EXPECT_FALSE(fs::is_symlink(root / "cache" / "link.bun"));  // the link itself goes ...
  EXPECT_TRUE(fs::exists(root / "target" / "precious.bun"));  // ... what it points to stays
  EXPECT_TRUE(fs::exists(root / "cache" / "keep.txt"));
  EXPECT_TRUE(fs::exists(root / "cache" / "sub.bun" / "inner.bun"));
  DeleteFiles((root / "missing").string(), "*");  // ignored
  DeleteFiles((root / "cache").string(), "*.*");
  EXPECT_FALSE(fs::exists(root / "cache" / "keep.txt"));
  EXPECT_TRUE(fs::is_directory(root / "cache" / "sub.bun"));
}

TEST(UGUtilsFiles, GlobalLockIsRecursiveAndExclusive) {
  GlobalLock();
  // A lock that is not recursive would block this thread here for good.
  GlobalLock();
  bool entered = false;
  std::thread other([&] {
    GlobalLock();
    entered = true;
    GlobalUnlock();
  });
  GlobalUnlock();
  // The other thread can enter only after this second call, since each lock needs its own unlock.
  GlobalUnlock();
  // Joining first makes it correct to read entered, a plain bool written by the other thread.
  other.join();
  EXPECT_TRUE(entered);
}
