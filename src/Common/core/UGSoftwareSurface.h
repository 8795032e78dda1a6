// Software surfaces: bitmaps and locked texture memory described as pixel
// memory of a known channel layout, and the stretching rectangle copy
// between them.
#pragma once
#include <cstdint>
#include <vector>

#include "SoftwareBlit.h"
#include "UGGraphicsFile.h"
#include "UGTexture.h"
#include "UGUtils.h"

class TGTexturePack;

class TGSoftwareSurface {
 public:
  // The bitmap copied into own 32-bit memory laid out as A8R8G8B8: opaque
  // colour, or (AlphaFromBlue) alpha equal to the blue value with colour 0.
  static TGSoftwareSurface CreateFromBitmap(const TGBitmap& Bitmap, bool AlphaFromBlue);
  // Locked texture memory (row pitch in bytes) in the channel layout of
  // Format; the memory is not owned and must outlive the surface.
  static TGSoftwareSurface CreateOverMemory(void* Bits, int32_t Pitch, TGPixelFormat Format, int32_t Width,
                                            int32_t Height);
  // The blit layout of a texture format (the two lists share their order).
  static softblit::PixelLayout LayoutOf(TGPixelFormat Format);

  TGSoftwareSurface(TGSoftwareSurface&& Other) noexcept;
  TGSoftwareSurface& operator=(TGSoftwareSurface&& Other) noexcept;
  TGSoftwareSurface(const TGSoftwareSurface&) = delete;
  TGSoftwareSurface& operator=(const TGSoftwareSurface&) = delete;
  virtual ~TGSoftwareSurface() = default;

  // (0, 0, width, height).
  TGRect Bounds() const;
  const softblit::Surface& Description() const { return FDesc; }

  // SourceRect of Source stretched into DestRect of Dest (Mode 1 copies the
  // source pixel, Mode 12 its colour keeping Dest's alpha); with UseKey the
  // pixels of ColorKey's RGB are skipped. Nothing is copied for an empty
  // rectangle or a SourceRect leaving the source; DestRect is clipped.
  static void Blit(const TGSoftwareSurface& Source, TGSoftwareSurface& Dest, const TGRect& SourceRect,
                   uint32_t ColorKey, bool UseKey, uint8_t Alpha, int32_t Mode, const TGRect& DestRect);

 protected:
  TGSoftwareSurface() = default;
  softblit::Surface FDesc;

 private:
  std::vector<uint32_t> FOwnPixels;
};

// Level 0 of a page of a texture pack, kept locked for writing while the
// surface lives and described in the page texture's format.
class TGTextureMapSurface : public TGSoftwareSurface {
 public:
  TGTextureMapSurface(TGTexturePack& Pack, int32_t Page);
  ~TGTextureMapSurface() override;
  TGTextureMapSurface(const TGTextureMapSurface&) = delete;
  TGTextureMapSurface& operator=(const TGTextureMapSurface&) = delete;

 private:
  TGTexturePack& FPack;
  int32_t FPage;
};
