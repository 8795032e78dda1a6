// System fonts on Linux: the game's configuration names Windows font faces
// ("Arial", "Tahoma", ...). This layer maps such a face through one table to
// a font file the install provides (DejaVu), rasterises the program's
// single-byte characters 32..255 (Windows-1251, looked up as Unicode) at a
// size in points with FreeType into one glyph atlas, and lays text out over
// it. Everything here is CPU side: the graphics code uploads Atlas() as a
// texture (again after every device reset; the atlas stays in memory) and
// draws one quad per entry of Layout().
//
// Sizes are whole pixels. Points convert at 96 dpi (12 pt = 16 px em), as
// the Windows fonts the configuration was tuned for.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sysfont {

// Creation style flags, combinable.
enum FontStyle : uint32_t {
  kStyleRegular = 0,
  kStyleBold = 1,
  kStyleItalic = 2,
};

// The folder of the DejaVu fonts (packages fonts-dejavu-core and -extra).
const std::filesystem::path& DefaultFontDir();

// A font file and the styling FreeType must add because the file lacks it.
struct FontFile {
  std::filesystem::path path;
  bool syntheticBold = false;
  bool syntheticItalic = false;
};

// True when the face name (compared without case) is in the face table;
// other names use the fallback face (DejaVu Sans).
bool IsKnownFace(std::string_view face);

// The file that draws a Windows face in the given style: the family's styled
// file when it exists in fontDir, else a less styled file of the family with
// the missing bold or italic made synthetically. Throws std::runtime_error
// when not even the family's regular file exists.
FontFile ResolveFace(std::string_view face, uint32_t style,
                     const std::filesystem::path& fontDir = DefaultFontDir());

// An 8-bit coverage image (0 = empty, 255 = fully inked), rows top down.
struct CoverageImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height

  CoverageImage() = default;
  CoverageImage(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  uint8_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// One character's place in the atlas and how it sits on a line.
struct GlyphMetrics {
  int32_t atlasX = 0;  // top-left of the glyph's bitmap in the atlas
  int32_t atlasY = 0;
  int32_t width = 0;  // bitmap size; 0 for blank characters
  int32_t height = 0;
  int32_t offsetX = 0;   // bitmap left relative to the pen position
  int32_t offsetY = 0;   // bitmap top relative to the line's top
  int32_t advance = 0;   // pen step to the next character
  bool present = false;  // the face has the character (else its missing-glyph box)
};

// One textured quad of laid-out text: the destination rectangle in pixels
// (x0, y0 top-left, exclusive x1, y1) and the atlas rectangle in texels.
struct GlyphQuad {
  uint8_t character = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t atlasX0 = 0, atlasY0 = 0, atlasX1 = 0, atlasY1 = 0;
};

struct TextSize {
  int32_t width = 0;
  int32_t height = 0;
};

class SystemFont {
 public:
  // A Windows face at a size in points with kStyle* flags. Throws
  // std::invalid_argument for a size outside 1..400 points and
  // std::runtime_error when the font file cannot be read.
  SystemFont(std::string_view face, double points, uint32_t style,
             const std::filesystem::path& fontDir = DefaultFontDir());
  // A given font file (with its synthetic styling) at a size in points.
  SystemFont(const FontFile& file, double points);

  static double PointsToPixels(double points) { return points * 96.0 / 72.0; }

  const FontFile& File() const { return FFile; }
  double Points() const { return FPoints; }
  // Line height (ascent + descent) and ascent, pixels.
  int32_t LineHeight() const { return FLineHeight; }
  int32_t Ascent() const { return FAscent; }

  const GlyphMetrics& Glyph(uint8_t c) const { return FGlyphs[c]; }
  // Power-of-two sized coverage atlas holding characters 32..255.
  const CoverageImage& Atlas() const { return FAtlas; }
  // The atlas as ARGB texels: white with the coverage as alpha.
  std::vector<uint32_t> AtlasArgb() const;

  // Quads of Text drawn with its first line's top-left corner at (X, Y):
  // "\n" starts a new line at X one line height lower; other characters
  // below 32 are skipped; blank characters advance without a quad.
  std::vector<GlyphQuad> Layout(std::string_view text, int32_t x, int32_t y) const;
  // The size of what Layout draws: the widest line (pen advance, or the
  // last glyph's ink when that reaches further) by one line height per line.
  // Empty text is 0 wide and one line high.
  TextSize TextExtent(std::string_view text) const;
  // Draws Text into Target at (X, Y) (Layout's placement), keeping the
  // larger coverage where glyphs meet; clipped to the target.
  void Render(std::string_view text, int32_t x, int32_t y, CoverageImage& target) const;

 private:
  void Build();

  FontFile FFile;
  double FPoints = 0;
  int32_t FLineHeight = 0;
  int32_t FAscent = 0;
  GlyphMetrics FGlyphs[256] = {};
  CoverageImage FAtlas;
};

}  // namespace sysfont
