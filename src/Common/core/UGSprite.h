// Sprites and sequences, the unit of all 2D art. A sprite is one image cut
// into fragments, each a rectangle of the image placed on a page of a
// texture pack; it copies its pixels into the pages once and draws itself as
// one textured quad per fragment. A sequence is a named list of sprites: the
// frames of an animation or a single picture. Sizes other units see are
// screen units (pixels divided by the device's ViewportScale).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UGDeviceState.h"
#include "UGGraphicsFile.h"
#include "UGTexturePack.h"
#include "UGUtils.h"

class TGGraphicsDevice;

namespace valuestream {
class ValueReader;
class ValueWriter;
}  // namespace valuestream

// One fragment; also its stream form: nine little-endian 32-bit integers.
struct TGSpriteFragment {
  int32_t Top, Left, Right, Bottom;                  // in the sprite, pixels
  int32_t PageTop, PageLeft, PageRight, PageBottom;  // on the page, texels
  int32_t Page;                                      // page index in the pack
  bool operator==(const TGSpriteFragment&) const = default;
};
static_assert(sizeof(TGSpriteFragment) == 36);
using TGSpriteFragments = std::vector<TGSpriteFragment>;

namespace UGSprite {
// The colour every sprite drawing is modulated with; 0xFFFFFFFF (-1) is none.
extern uint32_t GlobalSpriteColor;
constexpr uint32_t kNoSpriteColor = 0xFFFFFFFFu;
}  // namespace UGSprite

class TGSprite {
 public:
  // A sprite in a pack of its own without border, one page of the next
  // powers of two (OneMap: the sprite in one piece).
  static std::unique_ptr<TGSprite> Create(TGGraphicsDevice& Device, int32_t Width, int32_t Height,
                                          TGPixelFormat Format, bool OneMap, bool RenderTarget, bool Mips);
  // A sprite in a shared pack (OneMap: in one piece on a page of its own).
  static std::unique_ptr<TGSprite> CreateInPack(TGTexturePack& Pack, int32_t Width, int32_t Height,
                                                bool OneMap);
  // A drawable surface of render-target tiles in a pack of its own.
  static std::unique_ptr<TGSprite> CreateRenderTarget(TGGraphicsDevice& Device, int32_t Width, int32_t Height,
                                                      int32_t TextureWidth, int32_t TextureHeight,
                                                      TGPixelFormat Format);
  // Reads what WriteToStream wrote; a sprite without its own pack lives in
  // Pack. A stream that does not hold a sound sprite raises TMyException.
  static std::unique_ptr<TGSprite> CreateFromStream(TGGraphicsDevice& Device,
                                                    valuestream::ValueReader& Reader, TGTexturePack* Pack);
  virtual ~TGSprite();
  TGSprite(const TGSprite&) = delete;
  TGSprite& operator=(const TGSprite&) = delete;

  virtual void WriteToStream(valuestream::ValueWriter& Writer) const;

  // Writes the pixels into the pages: Colour, with Alpha's blue channel as
  // alpha when given; magenta pixels are left out. Unbordered (own packs)
  // shifts each page rectangle one texel up and left and makes the mips;
  // otherwise the edge pixels are also stretched into the border ring.
  void LoadBitmaps(const TGBitmap& Colour, const TGBitmap* Alpha, bool Unbordered);

  double GetWidth() const;
  double GetHeight() const;
  TGFloatRect GetRect() const;
  int32_t FragmentCount() const { return int32_t(Fragments.size()); }
  // Raises std::out_of_range for an index outside the fragments.
  TGSpriteFragment GetFragment(int32_t Index) const;

  // The general drawing: the part of the sprite inside Clip (sprite screen
  // units) with its top-left corner at (X, Y), scaled per screen axis and
  // rotated by Angle radians about Pivot. Nothing is drawn when Color's
  // alpha is 0.
  void Draw(const TGVector2& Pivot, const TGVector2& Scale, float X, float Y, float Angle,
            const TGFloatRect& Clip, uint32_t Color, uint8_t Blend);
  void DrawAt(float X, float Y, uint32_t Color, uint8_t Blend);
  void DrawClipped(const TGFloatRect& Clip, float X, float Y, uint32_t Color, uint8_t Blend);
  void DrawRotated(const TGVector2& Pivot, const TGVector2& Scale, float X, float Y, float Angle,
                   uint32_t Color, uint8_t Blend);
  // Sprite pixel (x, y) at Origin + (x AxisX + y AxisY - (0.5, 0.5)) / ViewportScale.
  void DrawQuad(const TGVector2& Origin, const TGVector2& AxisX, const TGVector2& AxisY, uint32_t Color,
                uint8_t Blend);

  TGTexturePack* Pack = nullptr;
  bool OwnsPack = false;
  TGSpriteFragments Fragments;
  int32_t Width = 0, Height = 0;

 protected:
  TGSprite() = default;

 private:
  void CreateFragments(bool OneMap);
  void AdoptPack(std::unique_ptr<TGTexturePack> Own);
  // The fragments' parts inside the pixel rectangle Clip, with the clip's
  // top-left pixel at Origin.
  void DrawFragments(const TGVector2& Origin, const TGVector2& AxisX, const TGVector2& AxisY,
                     const TGRect& Clip, uint32_t Color, uint8_t Blend);

  std::unique_ptr<TGTexturePack> FOwnPack;
};

class TGSequence {
 public:
  explicit TGSequence(std::string AName) : Name(std::move(AName)) {}
  // Reads what WriteToStream wrote; frames without their own pack live in Pack.
  static std::unique_ptr<TGSequence> CreateFromStream(TGGraphicsDevice& Device,
                                                      valuestream::ValueReader& Reader, TGTexturePack* Pack);
  void WriteToStream(valuestream::ValueWriter& Writer) const;

  void AddFrame(std::unique_ptr<TGSprite> Sprite) { Frames.push_back(std::move(Sprite)); }
  int32_t FrameCount() const { return int32_t(Frames.size()); }
  // Raises std::out_of_range for an index outside the frames.
  TGSprite& GetFrame(int32_t Index) const;
  // Frame 0's size in screen units.
  double GetWidth() const;
  double GetHeight() const;

  std::string Name;
  std::vector<std::unique_ptr<TGSprite>> Frames;
};
