// The folder side of sequence pools: "SeqDir" paths, sorted folder scans
// with their "_a" partners, and the ".gfx" archive written from a folder and
// read back in its place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CoreErrors.h"
#include "FileIO.h"
#include "ImageFixtures.h"
#include "TestSupport.h"
#include "UGSeqPool.h"
#include "UGUtils.h"

namespace fs = std::filesystem;

namespace {

// Tests run inside their folder: archives name their images by paths
// relative to the working folder, "gfx/...".
using testsupport::ErrorOf;
using testsupport::InFolder;

std::vector<uint32_t> Fill(int32_t W, int32_t H, const std::function<uint32_t(int32_t, int32_t)>& F) {
  std::vector<uint32_t> px;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) px.push_back(F(x, y));
  return px;
}

// gfx/ui/ with a strip and its "_a" partner (other case), a picture with a
// magenta key, a PNG with its own alpha, a text file, a dot-file and a
// sub-folder.
void MakeFixture(const fs::path& Root) {
  const fs::path ui = Root / "gfx" / "ui";
  fs::create_directories(ui / "sub");
  using testsupport::WriteBytes;
  WriteBytes(
      (ui / "walk.4.png").string(),
      testsupport::WritePngFixture(
          16, 4, Fill(16, 4, [](int x, int y) { return 0xFF000000u | uint32_t(x * 16 << 16 | y * 60); }),
          false));
  WriteBytes(
      (ui / "WALK_A.4.png").string(),
      testsupport::WritePngFixture(
          16, 4, Fill(16, 4, [](int x, int) { return x % 4 == 0 ? 0xFF000000u : 0xFFFFFFFFu; }), false));
  WriteBytes((ui / "key.png").string(),
             testsupport::WritePngFixture(
                 5, 5, Fill(5, 5, [](int x, int y) { return x == 2 && y == 2 ? 0xFF00FF00u : 0xFFFF00FFu; }),
                 false));
  WriteBytes((ui / "btn.png").string(),
             testsupport::WritePngFixture(
                 4, 2, Fill(4, 2, [](int x, int) { return uint32_t(x * 64) << 24 | 0x123456u; }), true));
  std::ofstream(ui / "readme.txt") << "not art";
  WriteBytes((ui / ".hidden.png").string(), {1, 2, 3});
  WriteBytes((ui / "sub" / "inner.png").string(), {1, 2, 3});
}

struct Snapshot {
  std::string Name;
  std::vector<std::vector<uint8_t>> Color, Alpha;
  bool operator==(const Snapshot&) const = default;
};

std::vector<Snapshot> ReadAll(const TGSeqDirRec& Dir, bool WriteArchive) {
  std::vector<Snapshot> out;
  UGSeqPool::ReadDirImages(Dir, WriteArchive, [&](TGSeqImageRec& img) {
    Snapshot s;
    s.Name = img.Name;
    for (int32_t i = 0; i < img.Color->FrameCount(); ++i) s.Color.push_back(img.Color->Frame(i).Pixels);
    if (img.Alpha)
      for (int32_t i = 0; i < img.Alpha->FrameCount(); ++i) s.Alpha.push_back(img.Alpha->Frame(i).Pixels);
    out.push_back(std::move(s));
  });
  return out;
}

TGSeqDirRec UiDir(bool AutoMask) {
  TGSeqDirRec d;
  d.Root = "gfx/";
  d.Path = "ui/";
  d.AutoMask = AutoMask;
  return d;
}

TEST(SeqDirTest, PathsGetOneSlashAndEmptyStaysEmpty) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"gfx", "gfx/"}, {"gfx/", "gfx/"}, {"gfx\\", "gfx/"}, {"menu\\icons", "menu/icons/"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(UGSeqPool::AddSlash(in), out) << in;

  TGSeqDirRec d = UGSeqPool::ReadSeqDir(UGXML::LoadXML(R"(<SeqDir Path="ui"/>)"));
  EXPECT_EQ(d.Root, "");  // relative to the working folder, never "/ui/"
  EXPECT_EQ(d.Path, "ui/");
  EXPECT_TRUE(d.GenerateGFX);
  EXPECT_FALSE(d.AutoMask || d.DontPack || d.OneMap);
  d.Root = "gfx/";
  d.Path = "menu/icons/";
  EXPECT_EQ(UGSeqPool::ArchiveName(d), "gfx/menu-icons.gfx");
  d.Path = "";
  EXPECT_EQ(UGSeqPool::ArchiveName(d), "gfx.gfx");
}

TEST(SeqDirTest, ScanListsFilesOnlySortedAndFindsAlphaPartnersInAnyCase) {
  const fs::path root = testsupport::MakeTempDir("seqscan");
  MakeFixture(root);
  const auto files = UGSeqPool::ScanFolder((root / "gfx" / "ui").string() + "/");
  EXPECT_EQ(files,
            (std::vector<std::string>{"WALK_A.4.png", "btn.png", "key.png", "readme.txt", "walk.4.png"}));
  EXPECT_EQ(UGSeqPool::FindAlphaFile("walk.4.png", files), "WALK_A.4.png");
  EXPECT_EQ(UGSeqPool::FindAlphaFile("WALK_A.4.png", files), "WALK_A.4.png");  // itself an alpha image
  EXPECT_EQ(UGSeqPool::FindAlphaFile("key.png", files), "");
  EXPECT_EQ(UGSeqPool::FindAlphaFile("btn.png", {"btn_a.txt", "btn_a.gif"}), "btn_a.gif");
  EXPECT_EQ(UGSeqPool::SequenceName("ui/", "Walk.4.png"), "ui/walk");
}

TEST(SeqDirTest, FolderImagesComeBackIdenticalFromTheirArchive) {
  const fs::path root = testsupport::MakeTempDir("seqarchive");
  MakeFixture(root);
  InFolder in(root);
  const std::vector<Snapshot> fromFolder = ReadAll(UiDir(true), true);
  ASSERT_EQ(fromFolder.size(), 3u);
  EXPECT_EQ(fromFolder[0].Name, "ui/btn");
  EXPECT_EQ(fromFolder[0].Alpha.size(), 1u);  // its own alpha channel
  EXPECT_EQ(fromFolder[1].Name, "ui/key");
  ASSERT_EQ(fromFolder[1].Alpha.size(), 1u);               // AutoMask from magenta
  EXPECT_EQ(fromFolder[1].Alpha[0][(2 * 5 + 2) * 3], 51);  // one opaque pixel of five taps
  EXPECT_EQ(fromFolder[2].Name, "ui/walk");
  EXPECT_EQ(fromFolder[2].Color.size(), 4u);
  EXPECT_EQ(fromFolder[2].Alpha.size(), 4u);  // from WALK_A.4.png
  EXPECT_TRUE(fs::exists("gfx/ui/key_a.jpg"));
  ASSERT_TRUE(fs::exists("gfx/ui.gfx"));

  // The archive stands in for a folder without files.
  fs::remove_all("gfx/ui");
  fs::create_directories("gfx/ui/only-folders");
  const std::vector<Snapshot> fromArchive = ReadAll(UiDir(true), true);
  EXPECT_EQ(fromArchive, fromFolder);
}

TEST(SeqDirTest, AMaskThatCannotBeSavedStaysInMemory) {
  const fs::path root = testsupport::MakeTempDir("seqreadonly");
  MakeFixture(root);
  fs::create_directories(root / "gfx/ui/key_a.jpg");  // the mask's name is taken: the save fails
  InFolder in(root);
  const std::vector<Snapshot> images = ReadAll(UiDir(true), false);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[1].Alpha.size(), 1u);
  EXPECT_FALSE(fs::exists("gfx/ui.gfx"));  // not asked to write the archive
}

TEST(SeqDirTest, APathTooLongForAnArchiveRecordMattersOnlyWhereTheArchiveIsWritten) {
  const fs::path root = testsupport::MakeTempDir("seqlong");
  InFolder in(root);
  TGSeqDirRec dir;
  dir.Root = "gfx/";
  dir.Path = std::string(150, 'p') + "/";
  const std::string name = std::string(120, 'n') + ".png";
  fs::create_directories(root / "gfx" / dir.Path);
  testsupport::WriteBytes((root / "gfx" / dir.Path / name).string(),
                          testsupport::WritePngFixture(2, 2, std::vector<uint32_t>(4, 0xFF102030u), false));
  EXPECT_EQ(ReadAll(dir, false).size(), 1u);
  EXPECT_THROW(ReadAll(dir, true), std::out_of_range);
}

TEST(SeqDirTest, MissingFolderAddsNothingAndBadArchivesRaiseClearly) {
  const fs::path root = testsupport::MakeTempDir("seqbad");
  InFolder in(root);
  EXPECT_TRUE(ReadAll(UiDir(false), true).empty());

  // A whole archive (WALK_A: two records; btn: colour, alpha, size, bytes);
  // a size record beyond the bytes left, a size that is no number.
  MakeFixture(root);
  ReadAll(UiDir(false), true);
  const std::string whole = fileio::ReadExistingFile("gfx/ui.gfx");
  std::string tooLong = whole;
  tooLong.replace(256 * 4, 8, "99999999");
  try {
    UGSeqPool::ReadArchiveImages(tooLong, UiDir(false), "gfx/ui.gfx", [](TGSeqImageRec&) {});
    FAIL() << "no error";
  } catch (const TMyException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("TGSeqPool.LoadDir: Archive \"gfx/ui.gfx\" is truncated", 0), 0u)
        << e.what();
  }
  std::string badSize = whole;
  badSize[256 * 4] = 'x';
  EXPECT_THROW(UGSeqPool::ReadArchiveImages(badSize, UiDir(false), "a", [](TGSeqImageRec&) {}), TMyException);
  // Bytes without the end record (cut short, zeros, nothing, a file of
  // another kind) are no archive; the error names the file.
  for (const std::string& bytes :
       {whole.substr(0, 256 * 5 + 10), std::string(512, '\0'), std::string(), std::string("\x89PNG\r\n")})
    EXPECT_EQ(ErrorOf([&] {
                UGSeqPool::ReadArchiveImages(bytes, UiDir(false), "gfx/ui.gfx", [](TGSeqImageRec&) {});
              }),
              "TGSeqPool.LoadDir: \"gfx/ui.gfx\" is not a gfx archive");
  // An archive ends at its end record or at a record that is no art path.
  int count = 0;
  TGGfxWriter ends;
  ends.WriteRecord("data/x.png");
  ends.WriteRecord("");
  ends.WriteRecord(UGSeqPool::kEndOfArchive);
  UGSeqPool::ReadArchiveImages(ends.Data(), UiDir(false), "a", [&](TGSeqImageRec&) { ++count; });
  UGSeqPool::ReadArchiveImages(ends.Data().substr(512), UiDir(false), "a", [&](TGSeqImageRec&) { ++count; });
  EXPECT_EQ(count, 0);

  TGGfxWriter w;
  EXPECT_NO_THROW(w.WriteRecord(std::string(256, 'x')));
  EXPECT_THROW(w.WriteRecord(std::string(257, 'x')), std::out_of_range);
}

}  // namespace
