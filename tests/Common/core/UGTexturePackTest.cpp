// The texture pack on the recording back end: page sizes, placement across
// pages, replay, the stream form with the pixels of every level, crafted bad
// streams and the bitmap dump of the pages.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DeviceRigs.h"
#include "RenderDeviceRecording.h"
#include "TestSupport.h"
#include "UGGraphicsDevice.h"
#include "UGTexturePack.h"
#include "UGUtils.h"
#include "ValueStream.h"

namespace {

// The device is initialised in the constructor, so a test can build packs on it at once. Tests
// declare the rig before their packs, which makes C++ destroy the packs first and the device after
// them.
struct Rig : testsupport::RecordingRig {
  Rig() { Dev->Initialize({}); }
};

using testsupport::AnyErrorOf;

// Fills every level of every page with bytes that depend on page, level and
// position.
void Scribble(TGTexturePack& Pack) {
  for (int32_t p = 0; p < Pack.PageCount(); ++p) {
    IGTexture& T = *Pack.GetPage(p);
    for (int32_t l = 0; l < T.LevelCount(); ++l) {
      TGLockedRect L;
      T.Lock(nullptr, true, l, L);
      auto* b = static_cast<uint8_t*>(L.Bits);
      // The value wraps modulo 256. Page 1, level 2, byte 3 gives 21 + 31 + 26 = 78. The page and
      // level terms make a swapped page or level show up when two streams are compared. The loop
      // runs over the full pitch, so row padding, if there is some, gets known bytes too.
      for (int32_t i = 0; i < L.Pitch * T.GetMipHeight(l); ++i) b[i] = uint8_t(i * 7 + p * 31 + l * 13);
      T.Unlock();
    }
  }
}

// Gives the pack's whole saved form as bytes, so a test can compare two packs by comparing two
// strings instead of going through their fields.
std::string Stream(const TGTexturePack& Pack) {
  valuestream::ValueWriter W;
  Pack.WriteToStream(W);
  return W.Take();
}

}  // namespace

TEST(TexturePackTest, PageSizeTable) {
  Rig rig;
  struct Case {
    int32_t W, H, TW, TH;
  };
  // Each side goes up to the next power of two, so 300 becomes 512 and 3 becomes 4, while 1 and
  // 1024 stay. A zero height makes the page 256 x 256 even when the width is 300.
  const Case cases[] = {
      {300, 200, 512, 256}, {300, 0, 256, 256}, {0, 0, 256, 256}, {1, 3, 1, 4}, {1024, 1024, 1024, 1024}};
  for (const Case& c : cases) {
    TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, c.W, c.H, false, false);
    EXPECT_EQ(pack.TextureWidth, c.TW) << c.W << "x" << c.H;
    EXPECT_EQ(pack.TextureHeight, c.TH) << c.W << "x" << c.H;
    // Construction opens no page; the first placement does that.
    EXPECT_EQ(pack.PageCount(), 0);
  }
  // 1024 is accepted in the table above and 1025 is refused here. One side over the limit is
  // enough, whatever the other side is.
  for (auto [w, h] : {std::pair{2000, 10}, std::pair{10, 1025}})
    EXPECT_EQ(
        AnyErrorOf([&] { TGTexturePack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, w, h, false, false); }),
        "TGTexturePack.Create: TextureSize too large");
  // The two packs differ only in the sixth argument. With false, one pixel is kept free along each
  // edge, so 256 x 128 leaves 254 x 126; with true the border is 0 and the full page can be used.
  TGTexturePack bordered(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 128, false, false);
  TGTexturePack plain(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 128, true, false);
  EXPECT_EQ(bordered.UsableSize().X, 254);
  EXPECT_EQ(bordered.UsableSize().Y, 126);
  EXPECT_EQ(plain.UsableSize().X, 256);
  EXPECT_EQ(plain.Border, 0);
}

TEST(TexturePackTest, PlacementAcrossPages) {
  Rig rig;
  TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 256, 256, false, false);
  TGRect r;
  int32_t page = -1;
  // 255 is one more than the usable 254, so no page could ever hold it. The request must fail
  // before a page is opened, which the count of 0 confirms.
  EXPECT_EQ(AnyErrorOf([&] { pack.NewRect(255, 10, false, r, page); }), "TGTexturePack.NewRect failed");
  EXPECT_EQ(pack.PageCount(), 0);

  pack.NewRect(254, 254, false, r, page);  // fills page 0
  EXPECT_EQ(page, 0);
  // The largest possible request starts at the border offset (1, 1) and ends at 255, which leaves
  // the last pixel column and row free.
  EXPECT_EQ(r, UGUtils::MakeRect(1, 1, 255, 255));
  pack.NewRect(10, 10, false, r, page);  // no room left on page 0
  EXPECT_EQ(page, 1);
  pack.NewRect(10, 10, false, r, page);  // beside it on page 1
  EXPECT_EQ(page, 1);
  // The first 10 x 10 place on this page covers x from 1 to 11. A gap of two pixels follows, so
  // the second one starts at 13 and ends at 23.
  EXPECT_EQ(r, UGUtils::MakeRect(13, 1, 23, 11));
  pack.NewRect(10, 10, true, r, page);  // a page of its own although page 1 has room
  EXPECT_EQ(page, 2);
  EXPECT_EQ(r, UGUtils::MakeRect(1, 1, 11, 11));

  ASSERT_EQ(pack.Placements.size(), 4u);
  // NewPage is set on the placements that opened a page: the first, the second and the fourth. The
  // third shared page 1 with the second.
  const bool opened[] = {true, true, false, true};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(pack.Placements[i].NewPage, opened[i]) << i;
  // The cursor advances with each new placement too. It therefore stands at the end of the record,
  // and the next request is placed afresh instead of being replayed.
  EXPECT_EQ(pack.ReplayCursor, 4);
  EXPECT_EQ(pack.GetPage(2)->Width(), 256);
  EXPECT_THROW(pack.GetPage(3), std::out_of_range);
  EXPECT_THROW(pack.GetPage(-1), std::out_of_range);
}

TEST(TexturePackTest, StreamRoundTripKeepsEveryByteAndReplays) {
  struct Case {
    TGPixelFormat Format;
    bool Mips;
    int32_t Levels;
  };
  // With mips, a 128 x 64 page has 8 levels, since the longer side halves from 128 down to 1. The
  // other case has a 16-bit format and a single level, so both the pixel size and the level count
  // vary.
  for (const Case c : {Case{TGPixelFormat::pfA4R4G4B4, false, 1}, Case{TGPixelFormat::pfA8R8G8B8, true, 8}}) {
    Rig rig;
    TGTexturePack pack(*rig.Dev, false, c.Format, 128, 64, false, c.Mips);
    TGRect r;
    int32_t page;
    // The usable area is 126 x 62. The first two sizes share page 0 and the third fills page 1
    // completely, so 30 x 10 has to go back to page 0. The order thus makes replay switch between
    // pages.
    const std::pair<int32_t, int32_t> sizes[] = {{100, 40}, {20, 20}, {126, 62}, {30, 10}};
    std::vector<std::pair<TGRect, int32_t>> placed;
    for (auto [w, h] : sizes) {
      pack.NewRect(w, h, false, r, page);
      placed.emplace_back(r, page);
    }
    ASSERT_EQ(pack.PageCount(), 2);
    ASSERT_EQ(pack.GetPage(1)->LevelCount(), c.Levels);
    Scribble(pack);
    const std::string bytes = Stream(pack);

    valuestream::ValueReader reader(bytes);
    auto back = TGTexturePack::CreateFromStream(*rig.Dev, reader);
    // The reader must stop exactly at the end of what was written; bytes left over would mean that
    // the writing and reading sides disagree about the layout.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(back->ReplayCursor, 0);
    EXPECT_EQ(back->Format, c.Format);
    EXPECT_EQ(Stream(*back), bytes) << int(c.Format);  // pixels of every level included

    // Asked again in the same order, the pack gives the same places; a page
    // whose first placement is replayed gets a fresh texture.
    const IGTexturePtr before0 = back->GetPage(0), before1 = back->GetPage(1);
    for (size_t i = 0; i < placed.size(); ++i) {
      back->NewRect(1, 1, false, r, page);  // the sizes are not compared
      EXPECT_EQ(r, placed[i].first) << i;
      EXPECT_EQ(page, placed[i].second) << i;
    }
    // The pointers taken before the replay keep the old textures alive. A new texture therefore
    // cannot reuse an old address and compare equal by accident.
    EXPECT_NE(back->GetPage(0), before0);
    EXPECT_NE(back->GetPage(1), before1);
    // Past the record it places on the restored allocators.
    pack.NewRect(40, 8, false, r, page);
    // Both packs have now gone through four placements and get the same fifth request. Equal
    // answers show that the free space was restored along with the record.
    TGRect r2;
    int32_t page2;
    back->NewRect(40, 8, false, r2, page2);
    EXPECT_EQ(r2, r);
    EXPECT_EQ(page2, page);
  }
}

TEST(TexturePackTest, RenderTargetPagesComeBackManaged) {
  Rig rig;
  TGTexturePack pack(*rig.Dev, true, TGPixelFormat::pfA8R8G8B8, 64, 64, false, false);
  TGRect r;
  int32_t page;
  pack.NewRect(10, 10, false, r, page);
  EXPECT_TRUE(std::dynamic_pointer_cast<TGTexture>(pack.GetPage(0))->RenderTarget());
  const std::string bytes = Stream(pack);
  valuestream::ValueReader reader(bytes);
  auto back = TGTexturePack::CreateFromStream(*rig.Dev, reader);
  // The pack's own flag survives the stream, but the page rebuilt from the stored pixels is an
  // ordinary texture. Code that draws into pages must not rely on the flag alone after loading.
  EXPECT_TRUE(back->RenderTarget);
  EXPECT_FALSE(std::dynamic_pointer_cast<TGTexture>(back->GetPage(0))->RenderTarget());
}

namespace {

// A one-page 64 x 64 pack stream in A8R8G8B8 without mips, with what the
// test wants written in its texture record.
struct Crafted {
  // The defaults describe a stream that loads, so a test changes one field and knows which check
  // it meets. They depend on each other: the pitch 256 is 64 pixels of 4 bytes, and the allocator
  // width 62 is 64 less the border 2.
  int32_t Format = 0, Border = 2, Width = 64, Height = 64, Pages = 1, SecondPages = 1;
  int32_t EntryPage = 0;
  TGRect EntryRect = UGUtils::MakeRect(1, 1, 11, 11);
  int32_t Levels = 1, Pitch = 256, AllocatorWidth = 62;
  // Writes the fields in the order in which CreateFromStream reads them. A change to the stream
  // layout has to be made here as well.
  std::string Bytes() const {
    valuestream::ValueWriter w;
    w.WriteInteger(Format);
    w.WriteInteger(Border);
    w.WriteBoolean(false);
    w.WriteBoolean(false);
    w.WriteInteger(Width);
    w.WriteInteger(Height);
    TGRectAllocator alloc(AllocatorWidth, 62, 4, 2);
    w.WriteInteger(Pages);
    // At most one allocator is written, whatever count was announced. A false count such as
    // 2000000000 can so be tested without building a huge stream.
    for (int32_t i = 0; i < std::min(Pages, 1); ++i) alloc.WriteToStream(w);
    w.WriteInteger(1);
    w.WriteBoolean(true);
    w.WriteInteger(EntryPage);
    // The stream holds the rectangle as top, left, right, bottom, which is not the left, top,
    // right, bottom order of MakeRect.
    w.WriteInteger(EntryRect.Top);
    w.WriteInteger(EntryRect.Left);
    w.WriteInteger(EntryRect.Right);
    w.WriteInteger(EntryRect.Bottom);
    // The page count comes a second time, ahead of the textures, and has to equal the first one.
    w.WriteInteger(SecondPages);
    for (int32_t i = 0; i < std::min(SecondPages, 1); ++i) {
      alloc.WriteToStream(w);
      w.WriteInteger(Levels);
      w.WriteInteger(Pitch);
      // The pixel block is always 64 rows of 256 bytes, 16384 in all, and does not follow Pitch or
      // Levels. Changing those fields alters only what the stream claims.
      w.WriteRaw(std::string(size_t(64 * 256), '\x5A'));
    }
    return w.Take();
  }
};

// Returns the message of the error raised while loading, or an empty string when the stream loads.
std::string ReadError(const std::string& bytes) {
  Rig rig;
  return AnyErrorOf([&] {
    valuestream::ValueReader reader(bytes);
    TGTexturePack::CreateFromStream(*rig.Dev, reader);
  });
}

}  // namespace

TEST(TexturePackTest, CraftedStreamsGiveTheirErrors) {
  // The unchanged stream has to load first; otherwise the cases below could fail for a reason
  // other than the field they change.
  EXPECT_EQ(ReadError(Crafted{}.Bytes()), "");
  struct Case {
    Crafted Stream;
    std::string Error;
  };
  auto with = [](auto change) {
    Crafted c;
    change(c);
    return c;
  };
  // The two bad sizes fail for different reasons: 48 is small enough but no power of two, while
  // 4096 is a power of two but too large. Of the bad rectangles, one ends at 65 on a page 64 wide,
  // and the other has its left side 9 beyond its right side 3.
  const Case cases[] = {
      {with([](Crafted& c) { c.Levels = 0; }), "TTexturePack.ReadTexture: mips count is < 1"},
      {with([](Crafted& c) { c.Levels = -3; }), "TTexturePack.ReadTexture: mips count is < 1"},
      {with([](Crafted& c) { c.Levels = 2; }), "TTexturePack.ReadTexture: bad mips count"},
      {with([](Crafted& c) { c.Pitch = 128; }), "TTexturePack.ReadTexture: bad pitch"},
      {with([](Crafted& c) { c.Format = 6; }), "TGTexturePack.CreateFromStream: bad pixel format 6"},
      {with([](Crafted& c) { c.Border = 7; }), "TGTexturePack.CreateFromStream: bad border 7"},
      {with([](Crafted& c) { c.Width = 48; }), "TGTexturePack.CreateFromStream: bad texture size 48x64"},
      {with([](Crafted& c) { c.Height = 4096; }), "TGTexturePack.CreateFromStream: bad texture size 64x4096"},
      {with([](Crafted& c) { c.EntryPage = 1; }), "TGTexturePack.CreateFromStream: placement on page 1 of 1"},
      {with([](Crafted& c) { c.EntryPage = -1; }),
       "TGTexturePack.CreateFromStream: placement on page -1 of 1"},
      {with([](Crafted& c) { c.EntryRect = UGUtils::MakeRect(1, 1, 65, 11); }),
       "TGTexturePack.CreateFromStream: placement outside its page"},
      {with([](Crafted& c) { c.EntryRect = UGUtils::MakeRect(9, 1, 3, 11); }),
       "TGTexturePack.CreateFromStream: placement outside its page"},
      {with([](Crafted& c) { c.SecondPages = 2; }), "TGTexturePack.CreateFromStream: page counts differ"},
      {with([](Crafted& c) { c.AllocatorWidth = 200; }),
       "TGTexturePack.CreateFromStream: allocator of page 0 does not match the page"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.Stream.Bytes()), c.Error);

  // A page count beyond the bytes left is refused before anything is read.
  EXPECT_NE(ReadError(with([](Crafted& c) { c.Pages = 2000000000; }).Bytes()).find("Invalid count"),
            std::string::npos);
  // Cut anywhere, the stream raises a clear error.
  const std::string good = Crafted{}.Bytes();
  // Cuts at every length below 400, starting with the empty stream, and then at steps of 997,
  // which keeps the run through the long pixel block short. The complete stream is not among the
  // cuts.
  for (size_t n = 0; n < good.size(); n += (n < 400 ? 1 : 997))
    EXPECT_NE(ReadError(good.substr(0, n)), "") << n;
}

TEST(TexturePackTest, ExportMapsWritesBitmaps) {
  Rig rig;
  TGTexturePack pack(*rig.Dev, false, TGPixelFormat::pfA8R8G8B8, 4, 2, true, false);
  TGRect r;
  int32_t page;
  // This request fills the 4 x 2 page, which has no border. It also opens page 0, which must exist
  // before it can be locked.
  pack.NewRect(4, 2, false, r, page);
  TGLockedRect l;
  pack.LockPage(0, nullptr, true, l);
  auto* px = static_cast<uint32_t*>(l.Bits);
  px[0] = 0x80112233u;                        // top left
  // Pitch counts bytes, so dividing by 4 gives the pixels per row. One row plus 3 is the last
  // pixel of the second row.
  px[size_t(l.Pitch / 4) + 3] = 0xFF445566u;  // bottom right
  pack.UnlockPage(0);
  const auto dir = testsupport::MakeTempDir("pack-export");
  pack.ExportMaps((dir / "maps").string());
  // ExportMaps takes a path prefix, not a folder, and adds a two-digit page number and the ending.
  std::ifstream f(dir / "maps00.bmp", std::ios::binary);
  const std::string bmp((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // A bitmap has 14 bytes of file header and 40 of info header, then here 4 x 2 pixels of 4 bytes:
  // 86 in all.
  ASSERT_EQ(bmp.size(), 54u + 4 * 2 * 4);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // Copies the bytes because offsets such as 18 and 22 are not aligned for a 32-bit read.
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bmp.data() + at, 4);
    return v;
  };
  // Width and height are at offsets 18 and 22. The bit count at 28 is a 16-bit field, so the upper
  // half of the value read there is masked off.
  EXPECT_EQ(u32(18), 4u);
  EXPECT_EQ(u32(22), 2u);
  EXPECT_EQ(u32(28) & 0xFFFF, 32u);
  EXPECT_EQ(u32(54 + 3 * 4), 0xFF445566u);  // rows bottom-up
  EXPECT_EQ(u32(54 + 4 * 4), 0x80112233u);

  // A page that cannot be written is logged and the next one still written.
  pack.NewRect(4, 2, false, r, page);
  ASSERT_EQ(page, 1);
  // A folder that already has the name of the file makes opening that file for writing fail.
  std::filesystem::create_directory(dir / "blocked00.bmp");
  std::vector<std::string> log;
  UGUtils::SetLogSink([&](const std::string& T) { log.push_back(T); });
  EXPECT_NO_THROW(pack.ExportMaps((dir / "blocked").string()));
  // The sink holds a reference to the local log, so it has to be removed before the test returns.
  UGUtils::SetLogSink(nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"TGTexturePack.ExportMaps: Cannot create file " +
                                          (dir / "blocked00.bmp").string()});
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "blocked01.bmp"));

  TGTexturePack small(*rig.Dev, false, TGPixelFormat::pfR5G6B5, 4, 2, true, false);
  small.NewRect(4, 2, false, r, page);
  // An unsupported page format raises an error to the caller, unlike a file that cannot be
  // created, which is only logged.
  EXPECT_EQ(AnyErrorOf([&] { small.ExportMaps((dir / "x").string()); }), "TGTexturePack.ExportMaps failed");
}
