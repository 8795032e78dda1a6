/*
 * Checks the PNG, JPEG and GIF decoders on files that fixture writers build in memory from known
 * pixels. The usual path is to make pixels, encode them, decode the result and compare, exactly
 * for PNG and GIF and within a tolerance for JPEG. Some files get four extra bytes at the end, so
 * that the count of bytes used can be told apart from the size of the buffer. The last two tests
 * turn to refusals: cut, damaged or oversized input must raise ImageError.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ImageFile.h"
#include "ImageFixtures.h"

using namespace imagefile;
using testsupport::GifFixtureImage;

namespace {

// A small picture with distinct pixels: 0xAARRGGBB.
std::vector<uint32_t> Pattern(int32_t W, int32_t H, bool Alpha) {
  // At X = 3, Y = 2 with alpha this gives alpha 134, red 90, green 100 and blue 45, that is
  // 0x865A642D. In the 7 x 5 picture the largest red, green and blue are 180, 200 and 90, so no
  // channel runs into its neighbour.
  std::vector<uint32_t> P;
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X)
      P.push_back((Alpha ? uint32_t((X * 40 + Y * 7) & 0xFF) << 24 : 0xFF000000u) | uint32_t(X * 30) << 16 |
                  uint32_t(Y * 50) << 8 | uint32_t((X + Y) * 9));
  return P;
}

// Adds four bytes that belong to no image, so a decoder that reports the whole buffer as used
// gives a count four too high.
std::vector<uint8_t> WithTail(std::vector<uint8_t> Bytes) {
  Bytes.insert(Bytes.end(), {'T', 'A', 'I', 'L'});
  return Bytes;
}

}  // namespace

TEST(ImageFile, PngDecodesExactlyWithAndWithoutAlpha) {
  const auto Pix = Pattern(7, 5, true);
  for (bool Alpha : {false, true}) {
    const auto File = WithTail(testsupport::WritePngFixture(7, 5, Pix, Alpha));
    size_t Used = 0;
    const PngImage Img = DecodePng(File.data(), File.size(), &Used);
    EXPECT_EQ(Used, File.size() - 4) << "the file ends at its IEND chunk";
    ASSERT_EQ(Img.Colour.Width, 7);
    ASSERT_EQ(Img.Colour.Height, 5);
    EXPECT_EQ(Img.HasAlpha, Alpha);
    for (int32_t Y = 0; Y < 5; ++Y)
      for (int32_t X = 0; X < 7; ++X) {
        const uint32_t C = Pix[size_t(Y * 7 + X)];
        // Get returns the colour with an empty top byte, so the alpha is masked off the source
        // pixel before comparing.
        EXPECT_EQ(Img.Colour.Get(X, Y), C & 0xFFFFFF);
        if (Alpha) {
          EXPECT_EQ(Img.Alpha[size_t(Y * 7 + X)], C >> 24);
        }
      }
  }
}

TEST(ImageFile, PngPaletteTransparencyBecomesAlpha) {
  // Row 0 is red and fully transparent, row 1 half-transparent green and red. The green must come
  // back as full 0x00FF00 beside alpha 128, not darkened by it.
  const std::vector<uint32_t> Pix = {0xFFFF0000, 0x00000000, 0x8000FF00, 0xFFFF0000};
  const auto File = testsupport::WritePngFixture(2, 2, Pix, true, true);
  const PngImage Img = DecodePng(File.data(), File.size());
  ASSERT_TRUE(Img.HasAlpha);
  EXPECT_EQ(Img.Alpha, (std::vector<uint8_t>{255, 0, 128, 255}));
  EXPECT_EQ(Img.Colour.Get(0, 0), 0xFF0000u);
  EXPECT_EQ(Img.Colour.Get(0, 1), 0x00FF00u);
}

TEST(ImageFile, JpegDecodesCloseToItsSource) {
  // Two flat blocks; the decoder's smooth chroma upsampling may blur their edge a little.
  const int32_t W = 32, H = 16;
  // All pixels start in the right-hand colour, then columns 0 to 15 are overwritten. Blocks 16
  // wide keep the edge on a JPEG block boundary even when chroma is stored at half width.
  std::vector<uint32_t> Pix(size_t(W * H), 0x2080C0);
  for (int32_t I = 0; I < W * H; ++I)
    if (I % W < 16) Pix[size_t(I)] = 0xF0F0F0;
  const auto File = WithTail(testsupport::WriteJpegFixture(W, H, Pix));
  size_t Used = 0;
  const Bitmap B = DecodeJpeg(File.data(), File.size(), &Used);
  EXPECT_EQ(Used, File.size() - 4);
  ASSERT_EQ(B.Width, W);
  ASSERT_EQ(B.Height, H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const uint32_t Want = Pix[size_t(Y * W + X)], Got = B.Get(X, Y);
      // The channels are compared one at a time, because a small error in red would be a huge
      // difference in the packed value.
      for (int Shift : {0, 8, 16})
        ASSERT_NEAR(int((Got >> Shift) & 0xFF), int((Want >> Shift) & 0xFF), 24) << X << "," << Y;
    }
  // A second lossy pass moves the pixels again, so only the width is checked here.
  const auto Again = EncodeJpeg(B, 90);
  EXPECT_EQ(DecodeJpeg(Again.data(), Again.size()).Width, W);
}

TEST(ImageFile, GifFramesAccumulateOnMagenta) {
  const std::vector<uint32_t> Pal = {0x000000, 0xFF0000, 0x0000FF, 0x00FF00};
  // The first four numbers are left, top, width and height, then come the palette indices and the
  // transparent index, -1 for none.
  GifFixtureImage A{0, 0, 2, 1, {1, 3}, 3};   // index 3 transparent: stays magenta
  GifFixtureImage B{1, 1, 2, 1, {2, 2}, -1};  // drawn over frame A's canvas
  const auto File = WithTail(testsupport::WriteGifFixture(3, 2, Pal, {A, B}));
  size_t Used = 0;
  const auto Frames = DecodeGif(File.data(), File.size(), &Used);
  EXPECT_EQ(Used, File.size() - 4);
  ASSERT_EQ(Frames.size(), 2u);
  const uint32_t M = kMagenta;
  const std::vector<uint32_t> Want0 = {0xFF0000, M, M, M, M, M};
  // Frame B covers (1,1) and (2,1), which are entries 4 and 5 of the 3-wide canvas. Entry 0 keeps
  // the red of frame A.
  const std::vector<uint32_t> Want1 = {0xFF0000, M, M, M, 0x0000FF, 0x0000FF};
  for (int32_t I = 0; I < 6; ++I) {
    EXPECT_EQ(Frames[0].Get(I % 3, I / 3), Want0[size_t(I)]) << I;
    EXPECT_EQ(Frames[1].Get(I % 3, I / 3), Want1[size_t(I)]) << I;
  }
}

TEST(ImageFile, CorruptAndTruncatedFilesRaise) {
  const auto Pix = Pattern(16, 16, true);
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> Files = {
      {"png", testsupport::WritePngFixture(16, 16, Pix, true)},
      {"jpg", testsupport::WriteJpegFixture(16, 16, Pix)},
      {"gif",
       testsupport::WriteGifFixture(16, 16, {0, 0xFFFFFF}, {{0, 0, 16, 16, std::vector<uint8_t>(256, 1)}})}};
  // The result is dropped, since only the throw matters. A kind without a line here would decode
  // nothing and so never throw.
  const auto Decode = [](const std::string& Kind, const std::vector<uint8_t>& B) {
    if (Kind == "png") DecodePng(B.data(), B.size());
    if (Kind == "jpg") DecodeJpeg(B.data(), B.size());
    if (Kind == "gif") DecodeGif(B.data(), B.size());
  };
  for (const auto& [Kind, File] : Files) {
    // The whole file must decode first, so that a later throw can be put down to the damage.
    ASSERT_NO_THROW(Decode(Kind, File)) << Kind;
    // The cuts run from an empty file to one lacking its last byte, so a missing end marker counts
    // as an error even when the pixels are there.
    for (size_t Len : {size_t(0), size_t(5), File.size() / 3, File.size() / 2, File.size() - 1}) {
      const std::vector<uint8_t> Cut(File.begin(), File.begin() + std::ptrdiff_t(Len));
      EXPECT_THROW(Decode(Kind, Cut), ImageError) << Kind << " cut to " << Len;
    }
    std::vector<uint8_t> Flipped = File;
    // Starting at byte 20 keeps the file signature, so the decoder recognises the format and has
    // to notice the damage further in.
    for (size_t I = 20; I < Flipped.size(); I += 7) Flipped[I] ^= 0x5A;
    EXPECT_THROW(Decode(Kind, Flipped), ImageError) << Kind << " with flipped bytes";
  }
}

TEST(ImageFile, SizeLimitIsCheckedBeforeDecoding) {
  // One side exactly at the limit and one a single pixel over it.
  for (int32_t W : {8192, 8193}) {
    const bool Ok = W <= kMaxImageSide;
    const auto Png = testsupport::WritePngFixture(W, 1, std::vector<uint32_t>(size_t(W), 0xFF102030), false);
    const auto Jpg = testsupport::WriteJpegFixture(W, 1, std::vector<uint32_t>(size_t(W), 0x102030));
    // The GIF's image is 1 x 1 and only its screen is W wide, so both the limit and the frame's
    // width must follow the screen.
    const auto Gif = testsupport::WriteGifFixture(W, 1, {0, 1}, {{0, 0, 1, 1, {1}}});
    if (Ok) {
      EXPECT_EQ(DecodePng(Png.data(), Png.size()).Colour.Width, W);
      EXPECT_EQ(DecodeJpeg(Jpg.data(), Jpg.size()).Width, W);
      EXPECT_EQ(DecodeGif(Gif.data(), Gif.size())[0].Width, W);
    } else {
      EXPECT_THROW(DecodePng(Png.data(), Png.size()), ImageError);
      EXPECT_THROW(DecodeJpeg(Jpg.data(), Jpg.size()), ImageError);
      EXPECT_THROW(DecodeGif(Gif.data(), Gif.size()), ImageError);
    }
  }
  // A 65535 x 65535 GIF screen with a 1 x 1 image: refused before any canvas exists.
  auto Huge = testsupport::WriteGifFixture(1, 1, {0, 1}, {{0, 0, 1, 1, {1}}});
  // Bytes 6 to 9 follow the six-byte GIF signature and hold the screen's width and height, 16 bits
  // each.
  Huge[6] = Huge[7] = Huge[8] = Huge[9] = 0xFF;
  EXPECT_THROW(DecodeGif(Huge.data(), Huge.size()), ImageError);

  struct Case {
    int64_t W, H;
    int32_t Channels;
    bool Ok;
  };
  for (const Case& C :
       {Case{1, 1, 3, true}, Case{8192, 8192, 4, true}, Case{0, 5, 3, false}, Case{5, -1, 3, false},
        Case{8193, 1, 1, false}, Case{int64_t(1) << 40, int64_t(1) << 40, 4, false}}) {
    // The product is formed only for accepted sizes: 2^40 x 2^40 does not fit in 64 bits, so
    // CheckedImageBytes has to refuse the sides before it multiplies. The largest accepted case is
    // 8192 x 8192 x 4 = 268435456 bytes.
    if (C.Ok)
      EXPECT_EQ(CheckedImageBytes(C.W, C.H, C.Channels), size_t(C.W * C.H * C.Channels));
    else
      EXPECT_THROW(CheckedImageBytes(C.W, C.H, C.Channels), ImageError);
  }
}
