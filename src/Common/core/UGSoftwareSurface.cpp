/*
 * Describes pixel memory for the software blitter and runs stretched copies between two such
 * surfaces. A surface either owns 32-bit pixels converted from a bitmap or points into memory held
 * elsewhere, such as a locked texture page. Blit works from the descriptions alone, so both kinds
 * can serve as source or destination. A page surface holds its lock from constructor to
 * destructor, so its lifetime decides when the page is unlocked.
 */
#include "UGSoftwareSurface.h"

#include "UGTexturePack.h"

namespace {

softblit::Rect ToBlitRect(const TGRect& R) {
  return {R.Left, R.Top, R.Right, R.Bottom};
}

}  // namespace

// Moving a vector hands over its heap block, so the pixel address in the copied description stays
// valid. Other's description is cleared because those pixels now belong to this surface.
TGSoftwareSurface::TGSoftwareSurface(TGSoftwareSurface&& Other) noexcept
    : FDesc(Other.FDesc), FOwnPixels(std::move(Other.FOwnPixels)) {
  Other.FDesc = {};
}

TGSoftwareSurface& TGSoftwareSurface::operator=(TGSoftwareSurface&& Other) noexcept {
  FDesc = Other.FDesc;
  FOwnPixels = std::move(Other.FOwnPixels);
  Other.FDesc = {};
  return *this;
}

TGSoftwareSurface TGSoftwareSurface::CreateFromBitmap(const TGBitmap& Bitmap, bool AlphaFromBlue) {
  TGSoftwareSurface S;
  S.FOwnPixels.resize(size_t(Bitmap.Width) * size_t(Bitmap.Height));
  for (int32_t Y = 0; Y < Bitmap.Height; ++Y) {
    const uint8_t* P = Bitmap.Row(Y);
    uint32_t* Out = S.FOwnPixels.data() + size_t(Y) * size_t(Bitmap.Width);
    // The bitmap holds three bytes per pixel, red first. Bytes 0x10, 0x20, 0x30 become 0xFF102030,
    // or 0x30000000 when blue serves as alpha.
    for (int32_t X = 0; X < Bitmap.Width; ++X, P += 3)
      Out[X] = AlphaFromBlue ? uint32_t(P[2]) << 24
                             : 0xFF000000u | uint32_t(P[0]) << 16 | uint32_t(P[1]) << 8 | P[2];
  }
  S.FDesc = softblit::DescribeMemory(S.FOwnPixels.data(), Bitmap.Width * 4, softblit::PixelLayout::A8R8G8B8,
                                     Bitmap.Width, Bitmap.Height);
  return S;
}

softblit::PixelLayout TGSoftwareSurface::LayoutOf(TGPixelFormat Format) {
  static_assert(int(TGPixelFormat::pfA8R8G8B8) == int(softblit::PixelLayout::A8R8G8B8) &&
                int(TGPixelFormat::pfA4R4G4B4) == int(softblit::PixelLayout::A4R4G4B4) &&
                int(TGPixelFormat::pfA1R5G5B5) == int(softblit::PixelLayout::A1R5G5B5) &&
                int(TGPixelFormat::pfX8R8G8B8) == int(softblit::PixelLayout::X8R8G8B8) &&
                int(TGPixelFormat::pfX1R5G5B5) == int(softblit::PixelLayout::X1R5G5B5) &&
                int(TGPixelFormat::pfR5G6B5) == int(softblit::PixelLayout::R5G6B5));
  // The plain cast relies on both enumerations giving a format the same value, so a format added
  // to one needs its twin in the other and a line in the assertion.
  return softblit::PixelLayout(int32_t(Format));
}

TGSoftwareSurface TGSoftwareSurface::CreateOverMemory(void* Bits, int32_t Pitch, TGPixelFormat Format,
                                                      int32_t Width, int32_t Height) {
  TGSoftwareSurface S;
  S.FDesc = softblit::DescribeMemory(Bits, Pitch, LayoutOf(Format), Width, Height);
  return S;
}

TGRect TGSoftwareSurface::Bounds() const {
  return UGUtils::MakeRect(0, 0, FDesc.Width, FDesc.Height);
}

void TGSoftwareSurface::Blit(const TGSoftwareSurface& Source, TGSoftwareSurface& Dest,
                             const TGRect& SourceRect, uint32_t ColorKey, bool UseKey, uint8_t Alpha,
                             int32_t Mode, const TGRect& DestRect) {
  ZV_ASSERT(Mode == 1 || Mode == 12);
  const auto BlitMode = Mode == 12 ? softblit::BlitMode::CopyKeepDestAlpha : softblit::BlitMode::Copy;
  softblit::Blit(Source.FDesc, Dest.FDesc, ToBlitRect(SourceRect), ColorKey, UseKey, Alpha, BlitMode,
                 ToBlitRect(DestRect));
}

TGTextureMapSurface::TGTextureMapSurface(TGTexturePack& Pack, int32_t Page) : FPack(Pack), FPage(Page) {
  const IGTexturePtr Texture = Pack.GetPage(Page);
  TGLockedRect Locked;
  Pack.LockPage(Page, nullptr, true, Locked);
  // The row pitch is taken from the lock, since texture rows may be longer than their visible
  // pixels.
  FDesc = softblit::DescribeMemory(Locked.Bits, Locked.Pitch, LayoutOf(Texture->Format()), Texture->Width(),
                                   Texture->Height());
}

TGTextureMapSurface::~TGTextureMapSurface() {
  FPack.UnlockPage(FPage);
}
