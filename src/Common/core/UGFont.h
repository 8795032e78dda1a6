// Fonts: text drawing with per-character colours and extents. Two kinds of
// font resource share the five operations of TGFont: image fonts, whose
// glyphs are cells of one sprite of a sequence pool (sizes in screen units),
// and system fonts, a font face rasterised at a size (sizes in back-buffer
// pixels).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLink.h"
#include "SystemFont.h"
#include "UGResource.h"
#include "UGTexture.h"

class TGSprite;

// Colour i is character i's; characters beyond the array take its last
// entry; an empty array is white.
using TGColorArray = std::vector<uint32_t>;

class TGFont : public TGResource {
 public:
  static const TGResourceClass Class;
  const TGResourceClass& ClassType() const override { return Class; }

  TGFont(const TGResContextRec& Context, const IGXMLNodePtr& Node) : TGResource(Context, Node) {}
  explicit TGFont(const TGResContextRec& Context) : TGResource(Context) {}

  virtual void Draw(const std::string& Text, const TGColorArray& Colors, double X, double Y,
                    double Scale) = 0;
  virtual void TextExtent(const std::string& Text, double& Width, double& Height) = 0;
  virtual bool HasChar(char C) = 0;
  virtual double MaxCharWidth() = 0;
  virtual double Height() = 0;
  // The width TextExtent gives Line + C, where Width is the one it gives
  // Line: for wrapping text as it grows. The base measures the whole line
  // again; a font whose widths add up glyph by glyph takes one glyph's time.
  virtual double AppendedWidth(const std::string& Line, double Width, char C);

  // One colour, left-aligned, scale 1.
  void DrawText(const std::string& Text, uint32_t Color, double X, double Y);
  // Centred on (X, Y); Round snaps the corner to whole units.
  void DrawCentered(const std::string& Text, uint32_t Color, double X, double Y, bool Round);
  // Align 0 left at X, 1 centred in BoxWidth, 2 right-aligned in BoxWidth.
  void DrawAligned(const std::string& Text, const TGColorArray& Colors, double X, double Y, double BoxWidth,
                   int32_t Align, double Scale);

  // Character I's colour of Colors.
  static uint32_t ColorOf(const TGColorArray& Colors, size_t I);
};

namespace UGFont {

// Image-font glyphs are drawn with linear filtering while this is set (the
// few drawers that set it reset it right after their drawing).
extern bool ImageFontFiltering;

}  // namespace UGFont

// A font face at a size in points, drawn from a glyph texture made through
// the device and made again after each device reset.
class TGSysFont : public TGFont {
 public:
  static const TGResourceClass Class;
  const TGResourceClass& ClassType() const override { return Class; }

  enum : uint32_t { kBold = 1, kItalic = 2 };

  // Reads "Face", "Size", "Bold" and "Italic".
  TGSysFont(const TGResContextRec& Context, const IGXMLNodePtr& Node);
  TGSysFont(const TGResContextRec& Context, uint32_t Flags, int32_t Size, const std::string& Face,
            const std::string& Id);

  void Draw(const std::string& Text, const TGColorArray& Colors, double X, double Y, double Scale) override;
  void TextExtent(const std::string& Text, double& Width, double& Height) override;
  bool HasChar(char) override { return true; }
  double MaxCharWidth() override;
  double Height() override;

  const sysfont::SystemFont& Face() const { return *FFont; }
  const IGTexturePtr& Texture() const { return FTexture; }

 private:
  void Init(uint32_t Flags, int32_t Size, const std::string& Face);
  void RestoreDeviceObjects();
  void InvalidateDeviceObjects() { FTexture.reset(); }

  std::unique_ptr<sysfont::SystemFont> FFont;
  IGTexturePtr FTexture;
  DeviceLink FLink;
};

// One glyph of an image font: the band X .. X + Width of the font sprite,
// with extra space before and after it (screen units).
struct TGGlyph {
  uint8_t Char = 0;
  double LeftIndent = 0, RightIndent = 0;
  double X = 0, Width = 0;
};

// Extra space Delta (screen units) between C1 and a following C2.
struct TGKernPair {
  uint8_t C1 = 0, C2 = 0;
  double Delta = 0;
};

// A bitmap font: the glyphs are cells side by side in frame 0 of the
// sequence SeqId of a loaded sequence pool.
class TGImageFont : public TGFont {
 public:
  static const TGResourceClass Class;
  const TGResourceClass& ClassType() const override { return Class; }

  // Reads "Chars", "Widths" or "Cuts", the "Indent" and "Pair" children and
  // "MaxCharWidth".
  TGImageFont(const TGResContextRec& Context, const IGXMLNodePtr& Node);
  TGImageFont(const TGResContextRec& Context, bool MixedCase, std::vector<TGGlyph> Glyphs,
              const std::string& SeqId, const std::string& Id);

  void Draw(const std::string& Text, const TGColorArray& Colors, double X, double Y, double Scale) override;
  void TextExtent(const std::string& Text, double& Width, double& Height) override;
  double AppendedWidth(const std::string& Line, double Width, char C) override;
  bool HasChar(char C) override;
  double MaxCharWidth() override { return FMaxCharWidth; }
  double Height() override { return FHeight; }

  // Frame 0 of SeqId in the first sequence pool that has it.
  TGSprite& GetSprite() const;
  const TGGlyph& FindGlyph(char C) const;
  double Kerning(char C1, char C2) const;

  std::string SeqId;
  std::vector<TGGlyph> Glyphs;
  std::vector<TGKernPair> Pairs;

 private:
  void Create(bool MixedCase);
  const TGGlyph* GlyphOf(uint8_t C) const { return FGlyphOf[C] < 0 ? nullptr : &Glyphs[size_t(FGlyphOf[C])]; }

  double FMaxCharWidth = 0, FHeight = 0;
  int32_t FGlyphOf[256];  // the first glyph of each character, or -1
};
