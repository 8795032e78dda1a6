// The texture atlas: a list of pages, each one power-of-two texture with a
// rectangle allocator placing rectangles on it. The pack records every
// placement in order; a pack read back from its stream replays that record
// for the first placements asked of it, so that images added again in the
// same order land on the same pages at the same places. The stream form also
// carries the pixels of every mip level of every page.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UGRectAllocator.h"
#include "UGTexture.h"
#include "UGUtils.h"

class TGGraphicsDevice;

namespace valuestream {
class ValueReader;
class ValueWriter;
}  // namespace valuestream

struct TGPlacementRec {
  bool NewPage = false;  // this placement opened the page
  TGRect Rect{0, 0, 0, 0};
  int32_t Page = 0;
};

class TGTexturePack {
 public:
  struct TPage {
    IGTexturePtr Texture;
    std::unique_ptr<TGRectAllocator> Allocator;
  };

  // Width or Height 0 takes the device's default texture size; each side is
  // rounded up to a power of two and may not exceed the device's maximum.
  TGTexturePack(TGGraphicsDevice& Device, bool RenderTarget, TGPixelFormat Format, int32_t Width,
                int32_t Height, bool NoBorder, bool Mips);
  // Reads what WriteToStream wrote; a stream that does not hold a sound pack
  // raises TMyException (a short or mistagged one the stream's error).
  static std::unique_ptr<TGTexturePack> CreateFromStream(TGGraphicsDevice& Device,
                                                         valuestream::ValueReader& Reader);
  TGTexturePack(const TGTexturePack&) = delete;
  TGTexturePack& operator=(const TGTexturePack&) = delete;
  ~TGTexturePack();

  void WriteToStream(valuestream::ValueWriter& Writer) const;

  // Places a W x H rectangle (on a page of its own when NewPage), or replays
  // the next recorded placement.
  void NewRect(int32_t W, int32_t H, bool NewPage, TGRect& Rect, int32_t& Page);
  // Raises std::out_of_range for an index outside the pages.
  IGTexturePtr GetPage(int32_t Index) const;
  int32_t PageCount() const { return int32_t(Pages.size()); }
  // Level 0 of the page texture; Rect nullptr locks the whole level.
  void LockPage(int32_t Index, const TGRect* Rect, bool Write, TGLockedRect& Locked);
  void UnlockPage(int32_t Index);
  void GenerateAllMips();
  TGPoint TextureSize() const { return UGUtils::MakePoint(TextureWidth, TextureHeight); }
  // The largest rectangle one page takes.
  TGPoint UsableSize() const;
  // Every page as a 32-bit bitmap file Path + two-digit page number + ".bmp"
  // (for looking at the atlases while debugging); a page that cannot be
  // written is logged and skipped.
  void ExportMaps(const std::string& Path);

  TGGraphicsDevice& Device() const { return FDevice; }

  TGPixelFormat Format = TGPixelFormat::pfA8R8G8B8;
  int32_t Border = 2;
  bool RenderTarget = false;
  bool Mips = false;
  int32_t TextureWidth = 0, TextureHeight = 0;
  std::vector<TPage> Pages;
  std::vector<TGPlacementRec> Placements;
  int32_t ReplayCursor = 0;  // next record entry to replay; the record length while recording

 private:
  explicit TGTexturePack(TGGraphicsDevice& Device) : FDevice(Device) {}
  IGTexturePtr CreatePageTexture();
  void Record(const TGPlacementRec& Entry);
  TGPixelFormat StoredFormat() const;
  void WriteTexture(valuestream::ValueWriter& Writer, IGTexture& Texture) const;
  IGTexturePtr ReadTexture(valuestream::ValueReader& Reader);

  TGGraphicsDevice& FDevice;
};
