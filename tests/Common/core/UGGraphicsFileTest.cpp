/*
 * Checks how image files become strips of equal frames, and what is then done with them. Small
 * PNG, JPEG and GIF fixtures are written to a temporary directory and loaded through
 * CreateByExtension, which goes by the extension and takes the frame count from the name. Loaded
 * or hand-made strips are then saved, blitted, or wrapped in the mask and dither filters, which
 * offer frames in the same way as a file. The error box is a global hook, so each test swaps in a
 * recorder and restores the old one at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ImageFixtures.h"
#include "TestSupport.h"
#include "UGGraphicsFile.h"
#include "UGSoftwareSurface.h"

namespace {

// At namespace scope because RecordBox is a free function with no test object to write to. SetUp
// empties it, so no test sees another's boxes.
std::vector<std::pair<std::string, std::string>> gBoxes;

void RecordBox(const std::string& Title, const std::string& Text) {
  gBoxes.emplace_back(Title, Text);
}

class GraphicsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    gBoxes.clear();
    FSaved = UGGraphicsFile::ErrorBox;
    UGGraphicsFile::ErrorBox = RecordBox;
    FDir = testsupport::MakeTempDir("gfx");
  }
  // The hook outlives the test, so it has to go back even when the test failed; TearDown runs in
  // that case too.
  void TearDown() override { UGGraphicsFile::ErrorBox = FSaved; }
  std::string Path(const std::string& Name) const { return (FDir / Name).string(); }
  UGGraphicsFile::TMessageBoxFunc FSaved = nullptr;
  std::filesystem::path FDir;
};

// A W x H strip whose pixel (x, y) is (x, y, 7), opaque unless Alpha.
std::vector<uint32_t> Strip(int32_t W, int32_t H, bool Alpha) {
  std::vector<uint32_t> P;
  // Rows go top to bottom. Each coordinate has to fit in one channel, so neither side may exceed
  // 256.
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X)
      P.push_back((Alpha ? uint32_t(X) << 24 : 0xFF000000u) | uint32_t(X) << 16 | uint32_t(Y) << 8 | 7);
  return P;
}

// Needs at least one row, and every row at least as long as the first, since the width comes from
// Rows[0] and the indexing is unchecked. Any character other than '.' counts as opaque.
TGBitmap FromRows(const std::vector<std::string>& Rows) {
  // '#' opaque grey, '.' magenta
  TGBitmap B(int32_t(Rows[0].size()), int32_t(Rows.size()));
  for (int32_t Y = 0; Y < B.Height; ++Y)
    for (int32_t X = 0; X < B.Width; ++X)
      B.Set(X, Y, Rows[size_t(Y)][size_t(X)] == '.' ? imagefile::kMagenta : 0x808080);
  return B;
}

}  // namespace

TEST_F(GraphicsFileTest, NamesAndFrameStrips) {
  struct Case {
    const char* Name;
    bool Image;
    int32_t Frames;
  };
  // The frame count is the text between the first point and the next, when that is a whole number;
  // otherwise it is 1. In "gfx/ui.3/b.png" that text is "3/b", so 1, while "gfx/v.3.x/b.png" gives
  // 3. A negative number is passed on as it is. Case does not matter in the extension, but "jpeg"
  // and "bmp" are not accepted.
  const Case Cases[] = {
      {"a.png", true, 1},
      {"a.4.png", true, 4},
      {"a.x.png", true, 1},
      {"gfx/star.8.png", true, 8},
      {"gfx/ui.v2/star.8.png", true, 1},  // the first point of the whole path counts
      {"gfx/ui.3/b.png", true, 1},
      {"gfx/v.3.x/b.png", true, 3},
      {"A.JPG", true, 1},
      {"b.jpeg", false, 1},
      {"c.Gif", true, 1},
      {"d.bmp", false, 1},
      {"noext", false, 1},
      {"e.12.jpg", true, 12},
      {"f..png", true, 1},
      {"g.-2.png", true, -2},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(TGGraphicsFile::IsGraphicsFile(C.Name), C.Image) << C.Name;
    EXPECT_EQ(TGGraphicsFile::FrameCountFromName(C.Name), C.Frames) << C.Name;
  }
  try {
    // The file does not exist, yet the error is about the extension: an unknown kind is refused
    // with its own message.
    TGGraphicsFile::CreateByExtension(Path("b.jpeg"), false, nullptr);
    FAIL();
  } catch (const TMyException& E) {
    EXPECT_STREQ(E.what(), "TGGraphicsFile.CreateByExtension failed");
  }
}

TEST_F(GraphicsFileTest, EachFormatLoadsAsFrames) {
  // a.4.png of width 256 gives four frames 64 wide; its alpha is split alike.
  testsupport::WriteBytes(Path("a.4.png"), testsupport::WritePngFixture(256, 2, Strip(256, 2, true), true));
  auto Png = TGGraphicsFile::CreateByExtension(Path("a.4.png"), false, nullptr);
  ASSERT_EQ(Png->FrameCount(), 4);
  EXPECT_EQ(Png->Frame(3).Width, 64);
  // Frame 3 starts at strip column 3 * 64 = 192, which is C0 in the red channel; row 1 gives 01 in
  // green.
  EXPECT_EQ(Png->Frame(3).Get(0, 1), 0xC00107u);
  ASSERT_TRUE(Png->Alpha());
  ASSERT_EQ(Png->Alpha()->FrameCount(), 4);
  // Column 2 * 64 + 5 = 133 had alpha 0x85, which the alpha image holds as a grey of that value.
  EXPECT_EQ(Png->Alpha()->Frame(2).Get(5, 0), 0x858585u);
  EXPECT_THROW(Png->Frame(4), std::out_of_range);
  EXPECT_THROW(Png->Frame(-1), std::out_of_range);

  // An opaque PNG has no alpha image.
  testsupport::WriteBytes(Path("b.png"), testsupport::WritePngFixture(8, 8, Strip(8, 8, false), false));
  EXPECT_FALSE(TGGraphicsFile::CreateByExtension(Path("b.png"), false, nullptr)->Alpha());

  // "JPG" in capitals is a JPEG; a two-frame strip.
  testsupport::WriteBytes(Path("c.2.JPG"),
                          testsupport::WriteJpegFixture(32, 16, std::vector<uint32_t>(512, 0x406080)));
  auto Jpg = TGGraphicsFile::CreateByExtension(Path("c.2.JPG"), false, nullptr);
  ASSERT_EQ(Jpg->FrameCount(), 2);
  EXPECT_EQ(Jpg->Frame(1).Width, 16);
  EXPECT_FALSE(Jpg->Alpha());

  // A one-image GIF is split by its name; transparency is magenta.
  const std::vector<uint32_t> Pal = {0x000000, 0x00FF00};
  testsupport::WriteBytes(Path("d.2.gif"),
                          testsupport::WriteGifFixture(4, 1, Pal, {{0, 0, 4, 1, {1, 0, 1, 1}, 0}}));
  auto Gif = TGGraphicsFile::CreateByExtension(Path("d.2.gif"), false, nullptr);
  // The four pixels have indices 1, 0 | 1, 1 with index 0 transparent, so the second pixel of
  // frame 0 is magenta and frame 1 starts green.
  ASSERT_EQ(Gif->FrameCount(), 2);
  EXPECT_EQ(Gif->Frame(0).Get(1, 0), imagefile::kMagenta);
  EXPECT_EQ(Gif->Frame(1).Get(0, 0), 0x00FF00u);
  // Several images: one frame each, whatever the name says.
  testsupport::WriteBytes(
      Path("e.5.gif"),
      testsupport::WriteGifFixture(2, 1, Pal, {{0, 0, 1, 1, {1}}, {1, 0, 1, 1, {0}}, {0, 0, 1, 1, {0}}}));
  auto Anim = TGGraphicsFile::CreateByExtension(Path("e.5.gif"), false, nullptr);
  ASSERT_EQ(Anim->FrameCount(), 3);
  // The second image covers only column 1, so the green at column 0 is carried over from the
  // first: each frame is the picture built up so far.
  EXPECT_EQ(Anim->Frame(1).Get(0, 0), 0x00FF00u);
  EXPECT_EQ(Anim->Frame(1).Get(1, 0), 0u);
  EXPECT_EQ(Anim->Frame(2).Get(0, 0), 0u);
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(GraphicsFileTest, StreamsCarryTheEncodedFiles) {
  const auto PngBytes = testsupport::WritePngFixture(4, 4, Strip(4, 4, false), false);
  const auto GifBytes = testsupport::WriteGifFixture(2, 2, {0, 0xFFFFFF}, {{0, 0, 2, 2, {0, 1, 1, 0}}});
  testsupport::WriteBytes(Path("p.png"), PngBytes);
  testsupport::WriteBytes(Path("g.gif"), GifBytes);
  // Loading from disk appends each file's bytes; decoding from the stream
  // takes them back one after the other.
  imagefile::MemoryStream Archive;
  // Appending does not move the read position, so decoding further down starts at the first byte.
  TGGraphicsFile::CreateByExtension(Path("p.png"), false, &Archive);
  TGGraphicsFile::CreateByExtension(Path("g.gif"), false, &Archive);
  ASSERT_EQ(Archive.Bytes.size(), PngBytes.size() + GifBytes.size());
  auto P = TGGraphicsFile::CreateByExtension("p.png", true, &Archive);
  // A decoder has to stop exactly at the end of its own file, because the next one starts reading
  // there.
  EXPECT_EQ(Archive.Position, PngBytes.size());
  auto G = TGGraphicsFile::CreateByExtension("g.gif", true, &Archive);
  EXPECT_EQ(Archive.Position, Archive.Bytes.size());
  EXPECT_EQ(P->Frame(0).Get(3, 2), 0x030207u);
  EXPECT_EQ(G->Frame(0).Get(1, 0), 0xFFFFFFu);
}

TEST_F(GraphicsFileTest, FailedLoadShowsTheBoxAndRaises) {
  auto Bytes = testsupport::WritePngFixture(16, 16, Strip(16, 16, false), false);
  // Half a PNG opens but fails in decoding, while the missing JPEG fails in opening. Both have to
  // end in one box naming the file, and an exception.
  Bytes.resize(Bytes.size() / 2);
  testsupport::WriteBytes(Path("broken.png"), Bytes);
  const std::string Cases[] = {Path("broken.png"), Path("missing.jpg")};
  for (const std::string& Name : Cases) {
    gBoxes.clear();
    EXPECT_THROW(TGGraphicsFile::CreateByExtension(Name, false, nullptr), std::runtime_error) << Name;
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].first, "Zorvex 7 error");
    EXPECT_EQ(gBoxes[0].second, "Failed to load " + Name);
  }
  imagefile::MemoryStream Empty;
  EXPECT_THROW(TGGraphicsFile::CreateByExtension("x.gif", true, &Empty), imagefile::ImageError);
  // One box is left from the last pass of the loop, and the empty stream adds the second.
  EXPECT_EQ(gBoxes.size(), 2u);
}

TEST_F(GraphicsFileTest, GlueAndSave) {
  TGBitmap A(2, 1), B(2, 1), C(3, 1);
  A.Fill(0xFF0000);
  B.Fill(0x0000FF);
  TGBitmap Out;
  // Bitmaps are joined left to right: columns 0 and 1 come from A, 2 and 3 from B. All have to be
  // of one size, and an empty list is an error.
  UGGraphicsFile::GlueBitmaps({&A, &B}, Out);
  ASSERT_EQ(Out.Width, 4);
  EXPECT_EQ(Out.Get(1, 0), 0xFF0000u);
  EXPECT_EQ(Out.Get(2, 0), 0x0000FFu);
  try {
    UGGraphicsFile::GlueBitmaps({&A, &C}, Out);
    FAIL();
  } catch (const TMyException& E) {
    EXPECT_STREQ(E.what(), "GlueBitmaps: Bitmaps of different sizes");
  }
  try {
    UGGraphicsFile::GlueBitmaps({}, Out);
    FAIL();
  } catch (const TMyException& E) {
    EXPECT_STREQ(E.what(), "GlueBitmaps failed");
  }
  // SaveToFile writes the strip as a JPEG that loads back with its frames.
  TGBitmap Big(32, 16);
  Big.Fill(0x808080);
  TGGraphicsFile File(Big, 2);
  File.SaveToFile(Path("m_a.2.jpg"));
  auto Back = TGGraphicsFile::CreateByExtension(Path("m_a.2.jpg"), false, nullptr);
  ASSERT_EQ(Back->FrameCount(), 2);
  // JPEG is lossy, so the grey may come back a few steps off.
  EXPECT_NEAR(int(Back->Frame(1).Get(3, 3) & 0xFF), 0x80, 3);
  // A frame count below 1 or above the width.
  EXPECT_EQ(TGGraphicsFile(Big, 0).FrameCount(), 1);
  // 33 frames in 32 columns would make a frame less than one pixel wide.
  EXPECT_THROW(TGGraphicsFile(Big, 33), TMyException);
}

TEST_F(GraphicsFileTest, MaskFromMagenta) {
  // An opaque column one pixel wide and three high: 102, 153, 102.
  TGGraphicsFile Column(FromRows({".#.", ".#.", ".#."}), 1);
  TGMaskFilter Mask(Column);
  ASSERT_EQ(Mask.FrameCount(), 1);
  EXPECT_FALSE(Mask.Alpha());
  const TGBitmap& M = Mask.Frame(0);
  // Each opaque pixel gets 51, a fifth of 255, for itself and for each opaque neighbour above,
  // below, left and right. The ends of the column have one neighbour, 2 * 51 = 102; the middle has
  // two, 153. A magenta pixel stays 0 even beside opaque ones.
  EXPECT_EQ(M.Get(1, 0), 0x666666u);
  EXPECT_EQ(M.Get(1, 1), 0x999999u);
  EXPECT_EQ(M.Get(1, 2), 0x666666u);
  EXPECT_EQ(M.Get(0, 1), 0u);
  // Interior 255, next to magenta 204, on the edge the outside taps are lost.
  TGGraphicsFile Block(FromRows({"#####", "#####", "####.", "#####"}), 1);
  TGMaskFilter BlockMask(Block);
  const TGBitmap& N = BlockMask.Frame(0);
  EXPECT_EQ(N.Get(1, 1) & 0xFF, 255u);
  EXPECT_EQ(N.Get(3, 2) & 0xFF, 204u);
  // A corner has only two neighbours inside the image, so 3 * 51 = 153.
  EXPECT_EQ(N.Get(0, 0) & 0xFF, 153u);
  EXPECT_EQ(N.Get(2, 0) & 0xFF, 204u);
}

// The "_a" image's blue channel becomes the alpha of the colour image.
TEST_F(GraphicsFileTest, AlphaImageFromAnUnderscoreAFile) {
  std::vector<uint32_t> Grey;
  // Blue values 0x10, 0x50, 0x90 and 0xD0, so each pixel ends with an alpha of its own.
  for (int32_t X = 0; X < 4; ++X) Grey.push_back(0xFF000000u | uint32_t(X * 0x404040 + 0x101010));
  testsupport::WriteBytes(Path("btn_a.png"), testsupport::WritePngFixture(4, 1, Grey, false));
  auto AlphaFile = TGGraphicsFile::CreateByExtension(Path("btn_a.png"), false, nullptr);
  TGBitmap Colour(4, 1);
  Colour.Fill(0x336699);
  auto ColourSurface = TGSoftwareSurface::CreateFromBitmap(Colour, false);
  auto AlphaSurface = TGSoftwareSurface::CreateFromBitmap(AlphaFile->Frame(0), true);
  TGSoftwareSurface::Blit(ColourSurface, AlphaSurface, AlphaSurface.Bounds(), 0xFF00FF, false, 255, 12,
                          ColourSurface.Bounds());
  const auto* Px = reinterpret_cast<const uint32_t*>(AlphaSurface.Description().Bits);
  // The blit replaces the colour but keeps the alpha already in the destination, so the alpha
  // surface has to be the target and not the source.
  EXPECT_EQ(Px[0], 0x10336699u);
  EXPECT_EQ(Px[3], 0xD0336699u);
  EXPECT_EQ(AlphaSurface.Bounds(), UGUtils::MakeRect(0, 0, 4, 1));
}

TEST_F(GraphicsFileTest, DitherTableAndWalk) {
  // Values whose bits 1 and 2 are 0, 1, 2, 3 on a row of four pixels: the
  // position counter runs 3, 2, 3, 2 on the first row (2 xor 1, ...).
  TGBitmap Row(4, 2);
  const uint32_t Values[4] = {0x404040, 0x424242, 0x444444, 0x464646};
  for (int32_t X = 0; X < 4; ++X) {
    Row.Set(X, 0, Values[X]);
    Row.Set(X, 1, Values[X]);
  }
  // Magenta marks transparency and has to come through untouched; cutting its low bits would give
  // F800F8, which no longer matches.
  Row.Set(3, 1, imagefile::kMagenta);
  TGGraphicsFile Source(Row, 1);
  TGDitherFilter Off(Source, false);
  EXPECT_EQ(Off.Frame(0), Row);
  TGDitherFilter On(Source, true);
  const TGBitmap& D = On.Frame(0);
  // Row 0 positions 3, 2, 3, 2; row 1 starts from 2 xor 2 = 0: 1, 0, 1, 0.
  const uint32_t Want0[4] = {0x404040, 0x484848, 0x404040, 0x484848};
  const uint32_t Want1[4] = {0x404040, 0x404040, 0x484848, imagefile::kMagenta};
  for (int32_t X = 0; X < 4; ++X) {
    EXPECT_EQ(D.Get(X, 0), Want0[X]) << X;
    EXPECT_EQ(D.Get(X, 1), Want1[X]) << X;
  }
  // 8 is never added at the top of the range.
  TGBitmap Top(1, 1);
  Top.Set(0, 0, 0xFEFEFE);
  TGGraphicsFile TopFile(Top, 1);
  // 0xFE cuts to 0xF8, and adding 8 would give 0x100 and spill into the next channel.
  EXPECT_EQ(TGDitherFilter(TopFile, true).Frame(0).Get(0, 0), 0xF8F8F8u);
}

TEST_F(GraphicsFileTest, DitherWrapsTheAlphaImage) {
  // The first pixel is magenta with an alpha of 0x46, which separates the two rules: its colour is
  // left alone while its alpha is still dithered.
  testsupport::WriteBytes(Path("h.png"), testsupport::WritePngFixture(2, 1, {0x46FF00FF, 0x46123456}, true));
  auto File = TGGraphicsFile::CreateByExtension(Path("h.png"), false, nullptr);
  TGDitherFilter D(*File, true);
  ASSERT_TRUE(D.Alpha());
  EXPECT_EQ(D.Frame(0).Get(0, 0), imagefile::kMagenta);
  EXPECT_EQ(D.Alpha()->Frame(0).Get(0, 0), 0x484848u);  // 0x46 at position 3
}
