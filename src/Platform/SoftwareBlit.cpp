/*
 * Converts pixels between packed 16- and 32-bit layouts and stretches rectangles from one surface
 * to another. Channel masks become shift-and-width descriptions, and 0xAARRGGBB is the common form
 * between two differing layouts. The copy validates and clips once, then walks the destination and
 * looks up a source pixel for each position, so enlarging leaves no holes. Nothing is kept between
 * calls, and the pixel memory stays the caller's.
 */
#include "SoftwareBlit.h"

#include <bit>
#include <cstring>

namespace softblit {

namespace {

struct Channel {
  uint32_t Mask;
  int32_t Shift;
  int32_t Bits;
};

Channel ChannelOf(uint32_t Mask) {
  // For a zero mask countr_zero gives 32, and shifting a 32-bit value that far is undefined, so an
  // absent channel gets width 0, which Widen and Narrow test first. Other masks must be one
  // unbroken run of bits, because the bit count is taken as the width.
  if (Mask == 0) return {0, 0, 0};
  return {Mask, std::countr_zero(Mask), std::popcount(Mask)};
}

// The channel's value widened to 8 bits by repeating its bits.
uint32_t Widen(const Channel& C, uint32_t Pixel, uint32_t Missing) {
  if (C.Bits == 0) return Missing;
  uint32_t V = (Pixel & C.Mask) >> C.Shift;
  if (C.Bits >= 8) return (V >> (C.Bits - 8)) & 0xFF;
  uint32_t R = V << (8 - C.Bits);
  // Each pass doubles the filled bits: the 5-bit value 10110 starts as 10110000 and becomes
  // 10110101, while a 1-bit channel takes three passes from 0x80 to 0xFF. A full channel thus
  // widens to exactly 255.
  for (int32_t Filled = C.Bits; Filled < 8; Filled *= 2) R |= R >> Filled;
  return R & 0xFF;
}

uint32_t Narrow(const Channel& C, uint32_t V8) {
  if (C.Bits == 0) return 0;
  const uint32_t V = C.Bits >= 8 ? V8 << (C.Bits - 8) : V8 >> (8 - C.Bits);
  return (V << C.Shift) & C.Mask;
}

struct Layout {
  Channel A, R, G, B;
  explicit Layout(const ChannelMasks& M)
      : A(ChannelOf(M.Alpha)), R(ChannelOf(M.Red)), G(ChannelOf(M.Green)), B(ChannelOf(M.Blue)) {}
  uint32_t ToArgb(uint32_t P) const {
    return Widen(A, P, 0xFF) << 24 | Widen(R, P, 0) << 16 | Widen(G, P, 0) << 8 | Widen(B, P, 0);
  }
  uint32_t FromArgb(uint32_t C) const {
    return Narrow(A, C >> 24) | Narrow(R, (C >> 16) & 0xFF) | Narrow(G, (C >> 8) & 0xFF) |
           Narrow(B, C & 0xFF);
  }
};

// memcpy lets P be unaligned; a 16-bit pixel comes back with its upper half zero, so the masks
// work alike for both depths.
uint32_t ReadPixel(const uint8_t* P, int32_t BitCount) {
  if (BitCount == 16) {
    uint16_t V;
    std::memcpy(&V, P, 2);
    return V;
  }
  uint32_t V;
  std::memcpy(&V, P, 4);
  return V;
}

void WritePixel(uint8_t* P, int32_t BitCount, uint32_t V) {
  if (BitCount == 16) {
    const uint16_t W = uint16_t(V);
    std::memcpy(P, &W, 2);
  } else {
    std::memcpy(P, &V, 4);
  }
}

uint32_t Mix(uint32_t S, uint32_t D, uint32_t A) {
  uint32_t Out = 0;
  for (int32_t Shift = 0; Shift < 32; Shift += 8) {
    const uint32_t Sc = (S >> Shift) & 0xFF, Dc = (D >> Shift) & 0xFF;
    // Adding 127 rounds to the nearest value: 255 over 0 at A = 128 gives 32767 / 255 = 128. The
    // alpha byte is mixed like the colours.
    Out |= ((Sc * A + Dc * (255 - A) + 127) / 255) << Shift;
  }
  return Out;
}

bool Usable(const Surface& S) {
  return S.Bits != nullptr && (S.BitCount == 16 || S.BitCount == 32) && S.Width > 0 && S.Height > 0;
}

bool SameMasks(const ChannelMasks& A, const ChannelMasks& B) {
  return A.Alpha == B.Alpha && A.Red == B.Red && A.Green == B.Green && A.Blue == B.Blue;
}

}  // namespace

int32_t BitsPerPixel(PixelLayout L) {
  return (L == PixelLayout::A8R8G8B8 || L == PixelLayout::X8R8G8B8) ? 32 : 16;
}

ChannelMasks MasksOf(PixelLayout L) {
  switch (L) {
    case PixelLayout::A8R8G8B8:
      return {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
    case PixelLayout::A4R4G4B4:
      return {0xF000, 0x0F00, 0x00F0, 0x000F};
    case PixelLayout::A1R5G5B5:
      return {0x8000, 0x7C00, 0x03E0, 0x001F};
    case PixelLayout::X8R8G8B8:
      return {0, 0x00FF0000, 0x0000FF00, 0x000000FF};
    case PixelLayout::X1R5G5B5:
      return {0, 0x7C00, 0x03E0, 0x001F};
    case PixelLayout::R5G6B5:
      return {0, 0xF800, 0x07E0, 0x001F};
  }
  return {};
}

Surface DescribeMemory(void* Bits, int32_t Pitch, PixelLayout L, int32_t Width, int32_t Height) {
  Surface S;
  S.Width = Width;
  S.Height = Height;
  S.BitCount = BitsPerPixel(L);
  S.Pitch = Pitch;
  S.Bits = static_cast<uint8_t*>(Bits);
  S.Masks = MasksOf(L);
  return S;
}

uint32_t ToArgb(const ChannelMasks& Masks, uint32_t Pixel) {
  return Layout(Masks).ToArgb(Pixel);
}
uint32_t FromArgb(const ChannelMasks& Masks, uint32_t Argb) {
  return Layout(Masks).FromArgb(Argb);
}

void Blit(const Surface& Source, const Surface& Dest, const Rect& SR, uint32_t ColorKey, bool UseKey,
          uint8_t Alpha, BlitMode Mode, const Rect& DR) {
  if (!Usable(Source) || !Usable(Dest)) return;
  const int64_t SW = int64_t(SR.Right) - SR.Left, SH = int64_t(SR.Bottom) - SR.Top;
  const int64_t DW = int64_t(DR.Right) - DR.Left, DH = int64_t(DR.Bottom) - DR.Top;
  if (SW <= 0 || SH <= 0 || DW <= 0 || DH <= 0) return;
  if (SR.Left < 0 || SR.Top < 0 || SR.Right > Source.Width || SR.Bottom > Source.Height) return;
  const int32_t X0 = DR.Left < 0 ? 0 : DR.Left, Y0 = DR.Top < 0 ? 0 : DR.Top;
  const int32_t X1 = DR.Right > Dest.Width ? Dest.Width : DR.Right;
  const int32_t Y1 = DR.Bottom > Dest.Height ? Dest.Height : DR.Bottom;
  if (X0 >= X1 || Y0 >= Y1) return;

  const Layout SL(Source.Masks), DL(Dest.Masks);
  const uint32_t SourceRgb = Source.Masks.Red | Source.Masks.Green | Source.Masks.Blue;
  // The key is narrowed to the source layout so that it is compared at the precision the pixels
  // have: 0xFF00FF becomes 0xF81F in R5G6B5. Alpha bits are masked out on both sides.
  const uint32_t KeyBits = SL.FromArgb(ColorKey) & SourceRgb;
  const bool Raw = SameMasks(Source.Masks, Dest.Masks) && Source.BitCount == Dest.BitCount && Alpha == 255;
  const int32_t SBytes = Source.BitCount / 8, DBytes = Dest.BitCount / 8;

  for (int32_t Y = Y0; Y < Y1; ++Y) {
    // Measured from the unclipped DR.Top, so clipping doesn't shift the picture: 2 rows stretched
    // over 4 from Top = -2 start at source row 1. The offset stays below DH, which keeps SY inside
    // SR.
    const int32_t SY = SR.Top + int32_t((int64_t(Y) - DR.Top) * SH / DH);
    const uint8_t* SRow = Source.Bits + int64_t(SY) * Source.Pitch;
    uint8_t* DRow = Dest.Bits + int64_t(Y) * Dest.Pitch;
    for (int32_t X = X0; X < X1; ++X) {
      const int32_t SX = SR.Left + int32_t((int64_t(X) - DR.Left) * SW / DW);
      const uint32_t P = ReadPixel(SRow + int64_t(SX) * SBytes, Source.BitCount);
      if (UseKey && (P & SourceRgb) == KeyBits) continue;
      uint8_t* DP = DRow + int64_t(X) * DBytes;
      uint32_t Out;
      if (Raw) {
        Out = P;
      } else {
        uint32_t Argb = SL.ToArgb(P);
        if (Alpha != 255) Argb = Mix(Argb, DL.ToArgb(ReadPixel(DP, Dest.BitCount)), Alpha);
        Out = DL.FromArgb(Argb);
      }
      // Must follow the conversion and precede the write, since it takes the alpha bits still in
      // the destination. With no alpha mask it changes nothing.
      if (Mode == BlitMode::CopyKeepDestAlpha)
        Out = (Out & ~Dest.Masks.Alpha) | (ReadPixel(DP, Dest.BitCount) & Dest.Masks.Alpha);
      WritePixel(DP, Dest.BitCount, Out);
    }
  }
}

}  // namespace softblit
