/*
 * Runs the software blitter on tiny pixel buffers and compares the raw pixel values that come out.
 * Each buffer owns its bytes and a surface description of them; Blit works through the
 * description, while the checks read the bytes directly. Conversion between layouts is tested
 * first on its own, then stretching and clipping, rejected rectangles, the colour key with both
 * copy modes, and constant alpha. The tests share no state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SoftwareBlit.h"

using namespace softblit;

namespace {

// Pixel memory of one layout, with a pitch wider than the row.
struct Memory {
  PixelLayout Layout;
  int32_t W, H;
  std::vector<uint8_t> Bytes;
  // Describes the storage of Bytes, so Bytes must not be resized afterwards, and a copied Memory
  // would still describe the original's bytes.
  Surface S;
  Memory(PixelLayout L, int32_t Width, int32_t Height, uint32_t Fill = 0) : Layout(L), W(Width), H(Height) {
    // The 4 spare bytes expose code that steps rows by width: three 16-bit pixels take 6 bytes,
    // but the next row starts at 10.
    const int32_t Pitch = Width * BitsPerPixel(L) / 8 + 4;
    Bytes.assign(size_t(Pitch * Height), 0);
    S = DescribeMemory(Bytes.data(), Pitch, L, Width, Height);
    // Set needs the pitch and bit count from S, so filling comes after DescribeMemory. Fill is a
    // raw value in the layout, not ARGB.
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) Set(X, Y, Fill);
  }
  uint32_t Get(int32_t X, int32_t Y) const {
    const uint8_t* P = Bytes.data() + Y * S.Pitch + X * S.BitCount / 8;
    return S.BitCount == 16 ? uint32_t(P[0] | P[1] << 8)
                            : uint32_t(P[0] | P[1] << 8 | P[2] << 16 | P[3] << 24);
  }
  void Set(int32_t X, int32_t Y, uint32_t V) {
    uint8_t* P = Bytes.data() + Y * S.Pitch + X * S.BitCount / 8;
    for (int32_t I = 0; I < S.BitCount / 8; ++I) P[I] = uint8_t(V >> (8 * I));
  }
};

}  // namespace

TEST(SoftwareBlit, ConversionTable) {
  struct Case {
    PixelLayout L;
    uint32_t Argb, Pixel, Back;
  };
  // Packing keeps a channel's top bits and unpacking repeats them: in A1R5G5B5, 0x12 becomes 2 and
  // returns as 2 << 3 | 2 >> 2 = 0x10. One-bit alpha is set from 0x80 but not from 0x7F, and
  // layouts without alpha return 0xFF.
  const Case Cases[] = {
      {PixelLayout::A8R8G8B8, 0x80FF8040, 0x80FF8040, 0x80FF8040},
      {PixelLayout::A4R4G4B4, 0x80FF8040, 0x8F84, 0x88FF8844},
      {PixelLayout::A1R5G5B5, 0x80FF00FF, 0xFC1F, 0xFFFF00FF},
      {PixelLayout::A1R5G5B5, 0x7F123456, 0x08CA, 0x00103152},
      {PixelLayout::X8R8G8B8, 0x00123456, 0x00123456, 0xFF123456},
      {PixelLayout::X1R5G5B5, 0xFFFFFFFF, 0x7FFF, 0xFFFFFFFF},
      {PixelLayout::R5G6B5, 0xFF00FF00, 0x07E0, 0xFF00FF00},
      {PixelLayout::R5G6B5, 0xFF808080, 0x8410, 0xFF848284},
  };
  for (const Case& C : Cases) {
    const ChannelMasks M = MasksOf(C.L);
    EXPECT_EQ(FromArgb(M, C.Argb), C.Pixel) << int(C.L);
    EXPECT_EQ(ToArgb(M, C.Pixel), C.Back) << int(C.L);
  }
  EXPECT_EQ(BitsPerPixel(PixelLayout::X8R8G8B8), 32);
  EXPECT_EQ(BitsPerPixel(PixelLayout::R5G6B5), 16);
}

TEST(SoftwareBlit, StretchesNearestAndClipsTheDestination) {
  Memory Src(PixelLayout::A8R8G8B8, 2, 2);
  Src.Set(0, 0, 0xFF000001);
  Src.Set(1, 0, 0xFF000002);
  Src.Set(0, 1, 0xFF000003);
  Src.Set(1, 1, 0xFF000004);
  // The border ring: 2 x 2 stretched over 4 x 4 repeats the edge pixels.
  Memory Dst(PixelLayout::A8R8G8B8, 4, 4);
  Blit(Src.S, Dst.S, {0, 0, 2, 2}, 0, false, 255, BlitMode::Copy, {0, 0, 4, 4});
  const uint32_t Want[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(Dst.Get(X, Y), 0xFF000000 | Want[Y][X]) << X << "," << Y;

  // A destination rectangle hanging over the top-left corner keeps its
  // stretch: only its lower-right quarter lands.
  Memory Clip(PixelLayout::A8R8G8B8, 3, 3, 0x11111111);
  // The stretch is 4 x 4, so each source pixel covers 2 x 2. Destination (0, 0) is two pixels into
  // it and takes source (1, 1), the value 4; scaling after clipping would squeeze in all four.
  Blit(Src.S, Clip.S, {0, 0, 2, 2}, 0, false, 255, BlitMode::Copy, {-2, -2, 2, 2});
  EXPECT_EQ(Clip.Get(0, 0), 0xFF000004u);
  EXPECT_EQ(Clip.Get(1, 1), 0xFF000004u);
  EXPECT_EQ(Clip.Get(2, 0), 0x11111111u);
  EXPECT_EQ(Clip.Get(0, 2), 0x11111111u);
}

TEST(SoftwareBlit, NothingIsCopiedForEmptyOrOutsideRectangles) {
  Memory Src(PixelLayout::A8R8G8B8, 4, 4, 0xFFABCDEF);
  // Empty, inverted, then off the left, right and bottom edges. Unlike the destination, a source
  // rectangle reaching outside is not clipped: nothing is copied.
  const Rect SourceRects[] = {{0, 0, 0, 4}, {2, 2, 1, 3}, {-1, 0, 2, 2}, {0, 0, 5, 4}, {3, 3, 4, 5}};
  for (const Rect& R : SourceRects) {
    Memory Dst(PixelLayout::A8R8G8B8, 4, 4);
    Blit(Src.S, Dst.S, R, 0, false, 255, BlitMode::Copy, {0, 0, 4, 4});
    EXPECT_EQ(Dst.Get(0, 0), 0u);
    EXPECT_EQ(Dst.Get(3, 3), 0u);
  }
  const Rect DestRects[] = {{1, 1, 1, 3}, {5, 0, 9, 4}, {0, -4, 4, 0}};
  for (const Rect& R : DestRects) {
    Memory Dst(PixelLayout::A8R8G8B8, 4, 4);
    Blit(Src.S, Dst.S, {0, 0, 4, 4}, 0, false, 255, BlitMode::Copy, R);
    for (int32_t I = 0; I < 16; ++I) EXPECT_EQ(Dst.Get(I % 4, I / 4), 0u);
  }
}

TEST(SoftwareBlit, ColourKeyAndKeepAlphaAcrossFormats) {
  Memory Src(PixelLayout::A8R8G8B8, 3, 1);
  Src.Set(0, 0, 0xFFFF00FF);  // magenta: the key
  Src.Set(1, 0, 0x00FF00FF);  // magenta with another alpha: still the key (RGB only)
  Src.Set(2, 0, 0x40FF0000);

  struct Case {
    PixelLayout L;
    BlitMode Mode;
    uint32_t DestFill, Want2;
  };
  // DestFill and Want2 are raw values in the destination layout. Source alpha 0x40 becomes 4 in
  // A4R4G4B4, giving 0x4F00, while keeping the destination's 1 from 0x1234 gives 0x1F00. R5G6B5
  // has no alpha to keep.
  const Case Cases[] = {
      {PixelLayout::A8R8G8B8, BlitMode::Copy, 0x12345678, 0x40FF0000},
      {PixelLayout::A8R8G8B8, BlitMode::CopyKeepDestAlpha, 0x12345678, 0x12FF0000},
      {PixelLayout::A4R4G4B4, BlitMode::Copy, 0x1234, 0x4F00},
      {PixelLayout::A4R4G4B4, BlitMode::CopyKeepDestAlpha, 0x1234, 0x1F00},
      {PixelLayout::A1R5G5B5, BlitMode::Copy, 0x8001, 0x7C00},
      {PixelLayout::A1R5G5B5, BlitMode::CopyKeepDestAlpha, 0x8001, 0xFC00},
      {PixelLayout::R5G6B5, BlitMode::CopyKeepDestAlpha, 0x0001, 0xF800},
      {PixelLayout::X8R8G8B8, BlitMode::Copy, 0x00000001, 0x00FF0000},
  };
  for (const Case& C : Cases) {
    Memory Dst(C.L, 3, 1, C.DestFill);
    Blit(Src.S, Dst.S, {0, 0, 3, 1}, 0xFF00FF, true, 255, C.Mode, {0, 0, 3, 1});
    EXPECT_EQ(Dst.Get(0, 0), C.DestFill) << int(C.L);
    EXPECT_EQ(Dst.Get(1, 0), C.DestFill) << int(C.L);
    EXPECT_EQ(Dst.Get(2, 0), C.Want2) << int(C.L) << " mode " << int(C.Mode);
  }
  // Without the key magenta is copied like any colour.
  Memory Dst(PixelLayout::R5G6B5, 3, 1);
  Blit(Src.S, Dst.S, {0, 0, 3, 1}, 0xFF00FF, false, 255, BlitMode::Copy, {0, 0, 3, 1});
  EXPECT_EQ(Dst.Get(0, 0), 0xF81Fu);
  // A key compared in a 16-bit source's own layout.
  Memory Src16(PixelLayout::R5G6B5, 2, 1);
  // The key 0xFF00FF packs to 0xF81F in R5G6B5, so this pixel is skipped; the next is blue and
  // arrives opaque.
  Src16.Set(0, 0, 0xF81F);
  Src16.Set(1, 0, 0x001F);
  Memory Dst32(PixelLayout::A8R8G8B8, 2, 1, 0x01020304);
  Blit(Src16.S, Dst32.S, {0, 0, 2, 1}, 0xFF00FF, true, 255, BlitMode::Copy, {0, 0, 2, 1});
  EXPECT_EQ(Dst32.Get(0, 0), 0x01020304u);
  EXPECT_EQ(Dst32.Get(1, 0), 0xFF0000FFu);
}

TEST(SoftwareBlit, ConstantAlphaMixesWithTheDestination) {
  Memory Src(PixelLayout::A8R8G8B8, 1, 1, 0xFFFF0000);
  Memory Dst(PixelLayout::A8R8G8B8, 1, 1, 0xFF0000FF);
  // Red is 255 * 128 / 255 = 0x80, and blue keeps the remaining 127 parts, 0x7F.
  Blit(Src.S, Dst.S, {0, 0, 1, 1}, 0, false, 128, BlitMode::Copy, {0, 0, 1, 1});
  EXPECT_EQ(Dst.Get(0, 0), 0xFF80007Fu);
}
