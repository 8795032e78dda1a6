// Sequence pools as resources: built from a fixture folder, read back from
// the bundle with the same sequences, pages and pixels, rebuilt when the art
// changes or the bundle is spoilt, the ".gfx" archive standing in for the
// folder, dynamic pools, and the pixel-format names.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "CoreErrors.h"
#include "DeviceRigs.h"
#include "FileIO.h"
#include "ImageFixtures.h"
#include "TestSupport.h"
#include "UGBaseAppData.h"
#include "UGCoreClasses.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGSeqPool.h"
#include "UGUtils.h"
#include "UGXML.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint32_t> Fill(int32_t W, int32_t H, const std::function<uint32_t(int32_t, int32_t)>& F) {
  std::vector<uint32_t> px;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) px.push_back(F(x, y));
  return px;
}

void Png(const fs::path& P, int32_t W, int32_t H, const std::function<uint32_t(int32_t, int32_t)>& F,
         bool Alpha = false) {
  fs::create_directories(P.parent_path());
  testsupport::WriteBytes(P.string(), testsupport::WritePngFixture(W, H, Fill(W, H, F), Alpha));
}

// gfx/art: a strip of four frames with its "_a" partner, a picture with a
// magenta key (AutoMask), a picture placed on a page of its own; gfx/own: a
// picture with its own texture; alt/art: a second "art/big" (equal name).
void MakeArt(const fs::path& Root, uint32_t Tint = 0) {
  Png(Root / "gfx/art/walk.4.png", 32, 8,
      [&](int x, int y) { return (0xFF000000u | uint32_t((x * 8) << 16 | y * 30)) ^ Tint; });
  Png(Root / "gfx/art/walk_a.4.png", 32, 8, [](int x, int) { return x % 8 < 4 ? 0xFFFFFFFFu : 0xFF000000u; });
  Png(Root / "gfx/art/key.png", 6, 6,
      [](int x, int y) { return x > 1 && y > 1 ? 0xFF30C050u : 0xFFFF00FFu; });
  Png(Root / "gfx/art/big.png", 20, 20,
      [](int x, int y) { return 0xFF000000u | uint32_t(x * 12 << 8 | y * 12); });
  Png(
      Root / "gfx/own/pic.png", 16, 16,
      [](int x, int y) { return uint32_t(x * 16) << 24 | uint32_t(y * 16); }, true);
  Png(Root / "alt/art/big.png", 10, 10, [](int, int) { return 0xFF0000FFu; });
}

std::string Config(const std::string& PoolAttrs, bool GenerateGFX = false) {
  return std::string("<CoreConfig GenerateGFX=\"") + (GenerateGFX ? "1" : "0") +
         "\" RegistryKey=\"PoolTest\">"
         "<Resource Id=\"Art\" Type=\"SeqPool\" PixelFormat=\"A8R8G8B8\" TextureWidth=\"64\" "
         "TextureHeight=\"64\" " +
         PoolAttrs +
         ">"
         "<SeqDir Root=\"gfx\" Path=\"art\" AutoMask=\"1\"/>"
         "<SeqDir Root=\"gfx\" Path=\"own\" DontPack=\"1\"/>"
         "<SeqDir Root=\"alt\" Path=\"art\"/>"
         "<SeqDir Root=\"gfx\" Path=\"missing\"/>"
         "<SeqAttribute Id=\"ART/WALK\" Aligned=\"1\"/>"
         "</Resource><ResourceSet Name=\"S\"><Include ResType=\"SeqPool\"/></ResourceSet></CoreConfig>";
}

struct Rig : testsupport::RecordingRig {
  IGXMLNodePtr Cfg;
  std::unique_ptr<TGResManager> Res;
  std::vector<std::string> Progress;

  explicit Rig(const std::string& Xml) : Cfg(UGXML::LoadXML(Xml)) {
    UGCoreClasses::RegisterClasses();
    Dev->Initialize({});
  }
  TGSeqPool& Load(bool Abort = false) {
    Activate(Abort);
    return Res->GetSeqPool("Art");
  }
  void Activate(bool Abort) {
    Res.reset();
    TGResContextRec ctx;
    ctx.Device = Dev.get();
    ctx.Config = Cfg;
    ctx.OnProgress = [this](const std::string& T, int32_t P) {
      Progress.push_back(T + " " + UGUtils::IntToStr(P));
    };
    Res = std::make_unique<TGResManager>(ctx);
    Res->Set32Bit(true);
    Res->SetAbort(Abort);
    Res->SetResourceSet("S");
  }
};

// Everything a pool holds: names, frames with their fragments, and the
// pixels of every page (the pool's and the own packs').
struct PoolSnapshot {
  std::vector<std::string> Names;
  std::vector<std::vector<TGSpriteFragment>> Frames;
  std::vector<std::vector<uint8_t>> Pages;
  bool operator==(const PoolSnapshot&) const = default;
};

std::vector<uint8_t> PagePixels(IGTexture& T) {
  TGLockedRect l;
  T.Lock(nullptr, false, 0, l);
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < T.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(l.Bits) + size_t(y) * size_t(l.Pitch);
    out.insert(out.end(), row, row + T.Width() * 4);
  }
  T.Unlock();
  return out;
}

PoolSnapshot Snap(const TGSeqPool& Pool) {
  PoolSnapshot s;
  for (int32_t p = 0; p < Pool.Pack->PageCount(); ++p) s.Pages.push_back(PagePixels(*Pool.Pack->GetPage(p)));
  for (const auto& seq : Pool.Sequences) {
    s.Names.push_back(seq->Name);
    for (const auto& f : seq->Frames) {
      s.Frames.push_back(f->Fragments);
      if (f->OwnsPack) s.Pages.push_back(PagePixels(*f->Pack->GetPage(0)));
    }
  }
  return s;
}

class SeqPoolTest : public testing::Test {
 protected:
  fs::path Dir = testsupport::MakeTempDir("seqpool");
  testsupport::InFolder In{Dir};
  void SetUp() override { UGUtils::DeleteFiles(UGUtils::CacheDir(), "*.*"); }
};

}  // namespace

TEST_F(SeqPoolTest, BuiltFromTheFolderThenReadBackFromItsBundle) {
  MakeArt(Dir);
  Rig rig(Config(""));
  TGSeqPool& pool = rig.Load();
  const PoolSnapshot built = Snap(pool);
  EXPECT_EQ(built.Names, (std::vector<std::string>{"art/big", "art/big", "art/key", "art/walk", "own/pic"}));
  EXPECT_EQ(pool.FindSeq("art/walk_a"), nullptr);  // a partner gives no sequence
  EXPECT_EQ(pool.FindSeq("ART/Walk")->FrameCount(), 4);
  // Equal names: the first folder's is found.
  EXPECT_EQ(pool.FindSeq("art/big")->GetFrame(0).Width, 20);
  // Aligned: each frame in one piece, opening a page of its own; the
  // own-texture folder's sprite carries its pack.
  std::vector<int32_t> pages;
  for (const auto& f : pool.FindSeq("art/walk")->Frames) {
    ASSERT_EQ(f->FragmentCount(), 1);
    pages.push_back(f->Fragments[0].Page);
  }
  EXPECT_EQ(pages, (std::vector<int32_t>{1, 2, 3, 4}));  // big and key share page 0
  EXPECT_TRUE(pool.FindSeq("own/pic")->GetFrame(0).OwnsPack);
  // The magenta key made a mask, saved beside the picture.
  EXPECT_TRUE(fs::exists("gfx/art/key_a.jpg"));
  EXPECT_EQ(rig.Progress.front(), "First Time Initialization: Extracting \"gfx/art\" 0");
  EXPECT_EQ(rig.Progress.size(), 4u);

  const std::string bundle = pool.GetBundleFileName();
  EXPECT_EQ(bundle, UGUtils::CacheDir() + "_Art.32.bun");
  ASSERT_TRUE(fs::exists(bundle));
  EXPECT_FALSE(fs::exists("gfx/art.gfx"));  // no archive without the root's GenerateGFX

  // The next start reads the bundle alone: no folder is read.
  rig.Progress.clear();
  EXPECT_EQ(Snap(rig.Load()), built);
  EXPECT_TRUE(rig.Progress.empty());
  EXPECT_EQ(rig.Res->GetSeq("art/big").GetFrame(0).Width, 20);
}

TEST_F(SeqPoolTest, ChangedArtEmptiesTheCacheAndTheBundleIsBuiltAgain) {
  MakeArt(Dir);
  Rig rig(Config(""));
  TGBaseAppData root(rig.Cfg);
  rig.Load();            // AutoMask saves its mask into the art
  root.CheckGfxCache();  // the first start stores the stamp (and empties the cache)
  const PoolSnapshot first = Snap(rig.Load());
  const std::string bundle = rig.Res->GetSeqPool("Art").GetBundleFileName();
  root.CheckGfxCache();
  EXPECT_TRUE(fs::exists(bundle)) << "unchanged art keeps the cache";

  Png(Dir / "gfx/art/walk.4.png", 32, 8, [](int, int) { return 0xFF102030u; });
  root.CheckGfxCache();
  EXPECT_FALSE(fs::exists(bundle));
  const PoolSnapshot second = Snap(rig.Load());
  EXPECT_TRUE(fs::exists(bundle));
  EXPECT_EQ(second.Names, first.Names);
  EXPECT_NE(second.Pages, first.Pages);
}

TEST_F(SeqPoolTest, ASpoiltBundleIsDeletedAndThePoolBuiltAgain) {
  MakeArt(Dir);
  Rig rig(Config(""));
  const std::string bundle = rig.Load().GetBundleFileName();
  fs::remove(bundle);  // built again with the mask AutoMask saved
  const PoolSnapshot built = Snap(rig.Load());
  const std::string whole = fileio::ReadExistingFile(bundle);
  for (const std::string& spoilt :
       {whole.substr(0, whole.size() / 2), whole + "x", std::string("\x04junk", 5)}) {
    fileio::WriteWholeFile(bundle, spoilt);
    EXPECT_EQ(Snap(rig.Load()), built);
    EXPECT_EQ(fileio::ReadExistingFile(bundle), whole);
  }
}

TEST_F(SeqPoolTest, AStaleBundleIsBuiltAgain) {
  // The archive of "gfx/missing" (which has no folder) made from Name.
  const auto archive = [](const std::string& Name, uint32_t Colour) {
    Png(fs::path("gfx/missing") / Name, 4, 4, [=](int, int) { return Colour; });
    TGSeqDirRec dir;
    dir.Root = "gfx/";
    dir.Path = "missing/";
    UGSeqPool::ReadDirImages(dir, true, [](TGSeqImageRec&) {});
    fs::remove_all("gfx/missing");
  };
  const std::string extraDir = "<SeqDir Root=\"gfx\" Path=\"extra\"/></Resource>";
  struct Row {
    const char* change;
    std::function<std::string()> apply;  // changes the art; gives the configuration
    bool rebuilt;
    const char* found;  // a sequence the pool then holds
  };
  const Row rows[] = {
      {"nothing", [] { return Config(""); }, false, "missing/one"},
      {"a SeqDir added to the pool",
       [&] {
         Png(Dir / "gfx/extra/more.png", 4, 4, [](int, int) { return 0xFF00FF00u; });
         std::string c = Config("");
         return c.replace(c.find("</Resource>"), 11, extraDir);
       },
       true, "extra/more"},
      {"a pool attribute changed",
       [] {
         std::string c = Config("");
         return c.replace(c.find("TextureWidth=\"64\""), 17, "TextureWidth=\"128\"");
       },
       true, "missing/one"},
      {"an archive replaced",
       [&] {
         archive("two.png", 0xFF0000FFu);
         return Config("");
       },
       true, "missing/two"},
      {"a file added",
       [&] {
         Png(Dir / "gfx/art/new.png", 4, 4, [](int, int) { return 0xFF111111u; });
         return Config("");
       },
       true, "art/new"},
      {"a file touched",
       [&] {
         fs::last_write_time(Dir / "gfx/art/big.png",
                             fs::last_write_time(Dir / "gfx/art/big.png") + std::chrono::seconds(5));
         return Config("");
       },
       true, "art/big"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    fs::remove_all("gfx");
    fs::remove_all("alt");
    UGUtils::DeleteFiles(UGUtils::CacheDir(), "*.*");
    MakeArt(Dir);
    archive("one.png", 0xFFFF0000u);
    {
      Rig first(Config(""));
      first.Load();  // built and saved
      Rig second(Config(""));
      second.Load();
      ASSERT_TRUE(second.Progress.empty());  // read from its bundle
    }
    const std::string cfg = row.apply();
    Rig rig(cfg);
    EXPECT_NE(rig.Load().FindSeq(row.found), nullptr);
    EXPECT_EQ(!rig.Progress.empty(), row.rebuilt);
    // Built again, the bundle serves the next start.
    Rig next(cfg);
    EXPECT_NE(next.Load().FindSeq(row.found), nullptr);
    EXPECT_TRUE(next.Progress.empty());
  }
}

TEST_F(SeqPoolTest, TheArchiveStandsInForTheFolderWhenGenerationIsOn) {
  MakeArt(Dir);
  Rig rig(Config("NoCache=\"1\"", true));
  const PoolSnapshot built = Snap(rig.Load());
  EXPECT_FALSE(fs::exists(rig.Res->GetSeqPool("Art").GetBundleFileName()));  // NoCache
  ASSERT_TRUE(fs::exists("gfx/art.gfx"));
  ASSERT_TRUE(fs::exists("gfx/own.gfx"));
  // The folders hold nothing but sub-folders now: the archives are read.
  for (const char* d : {"gfx/art", "gfx/own"}) {
    fs::remove_all(d);
    fs::create_directories(std::string(d) + "/sub");
  }
  EXPECT_EQ(Snap(rig.Load()), built);
  // With the abort flag and NoCache the pool still builds while it generates.
  EXPECT_EQ(Snap(rig.Load(true)), built);
}

TEST_F(SeqPoolTest, ADynamicPoolKeepsOnlyTheSequencesItIsAskedFor) {
  MakeArt(Dir);
  Rig rig(Config("Dynamic=\"1\""));
  EXPECT_EQ(rig.Load().SeqCount(), 5);  // no bundle yet: built whole and saved
  TGSeqPool& pool = rig.Load();
  EXPECT_EQ(pool.SeqCount(), 0);
  pool.LoadBundle(pool.GetBundleFileName());
  EXPECT_EQ(pool.SeqCount(), 0);
  const std::vector<std::string> names{"art/walk", "OWN/PIC"};
  pool.LoadBundle(pool.GetBundleFileName(), &names);
  EXPECT_EQ(Snap(pool).Names, (std::vector<std::string>{"art/walk", "own/pic"}));
  EXPECT_EQ(pool.FindSeq("art/walk")->GetFrame(3).Width, 8);
}

TEST_F(SeqPoolTest, AbortGivesUpOnlyWhenTheBundleExists) {
  MakeArt(Dir);
  Rig rig(Config(""));
  rig.Activate(true);  // no bundle: built and saved although aborting
  EXPECT_EQ(rig.Res->Count(), 1);
  rig.Activate(true);
  EXPECT_EQ(rig.Res->Count(), 0);
}

TEST(SeqPoolFormatTest, PixelFormatNames) {
  EXPECT_EQ(TGSeqPool::StrToPixelFormat("A4R4G4B4"), TGPixelFormat::pfA4R4G4B4);
  EXPECT_EQ(TGSeqPool::StrToPixelFormat("X8R8G8B8"), TGPixelFormat::pfX8R8G8B8);
  EXPECT_EQ(TGSeqPool::StrToPixelFormat("R5G6B5"), TGPixelFormat::pfR5G6B5);
  for (const char* bad : {"a8r8g8b8", "X1R5G5B5", ""})
    EXPECT_EQ(testsupport::ErrorOf([&] { TGSeqPool::StrToPixelFormat(bad); }),
              std::string("TGSeqPool.StrToPixelFormat: Invalid pixel format: \"") + bad + "\"");
}
