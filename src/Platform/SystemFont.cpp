/*
 * Turns a face name, a style and a point size into one glyph atlas, then draws single-byte text
 * from it. ResolveFace picks the file and records which styling it lacks. The constructor runs
 * Build, which renders the characters 32..255 through FreeType, packs their bitmaps and lets the
 * FreeType objects go, so later calls work from the stored metrics and atlas alone. Layout turns
 * text into quads and Render copies coverage through those quads. TextExtent walks the text itself
 * by the same pen rules, so a change to one walk must be made in the other.
 */
#include "SystemFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

#include "TextCodec.h"

namespace sysfont {

namespace {

enum class Family { Sans, Serif, Mono };

// The files of one family: regular, bold, italic, bold italic.
struct FamilyFiles {
  Family family;
  // ResolveFace indexes this array by number: 0 regular, 1 bold, 2 italic, 3 both. Each row of
  // kFamilies must keep that order.
  std::array<const char*, 4> files;
};

constexpr FamilyFiles kFamilies[] = {
    {Family::Sans,
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {Family::Serif,
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
    {Family::Mono,
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
      "DejaVuSansMono-BoldOblique.ttf"}},
};

// The one table from Windows face names to the families the install has.
// Anything else falls back to DejaVu Sans.
struct FaceEntry {
  const char* windowsName;
  Family family;
};

constexpr FaceEntry kFaces[] = {
    {"Arial", Family::Sans},
    {"Arial Black", Family::Sans},
    {"Arial Narrow", Family::Sans},
    {"Tahoma", Family::Sans},
    {"Verdana", Family::Sans},
    {"MS Sans Serif", Family::Sans},
    {"Microsoft Sans Serif", Family::Sans},
    {"MS Shell Dlg", Family::Sans},
    {"MS Shell Dlg 2", Family::Sans},
    {"Segoe UI", Family::Sans},
    {"Trebuchet MS", Family::Sans},
    {"Lucida Sans Unicode", Family::Sans},
    {"Century Gothic", Family::Sans},
    {"Comic Sans MS", Family::Sans},
    {"Impact", Family::Sans},
    {"Helvetica", Family::Sans},
    {"System", Family::Sans},
    {"Times New Roman", Family::Serif},
    {"Times", Family::Serif},
    {"Georgia", Family::Serif},
    {"Book Antiqua", Family::Serif},
    {"Palatino Linotype", Family::Serif},
    {"Garamond", Family::Serif},
    {"MS Serif", Family::Serif},
    {"Courier New", Family::Mono},
    {"Courier", Family::Mono},
    {"Lucida Console", Family::Mono},
    {"Consolas", Family::Mono},
    {"Fixedsys", Family::Mono},
    {"Terminal", Family::Mono},
};

constexpr Family kFallbackFamily = Family::Sans;

// Ignores the locale and changes A..Z alone, so bytes from 0x80 up match by exact value.
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// A linear scan that returns a pointer into the static table, or null for an unlisted name.
// ResolveFace turns that null into the fallback family.
const FaceEntry* FindFace(std::string_view face) {
  for (const FaceEntry& e : kFaces)
    if (SameTextNoCase(e.windowsName, face)) return &e;
  return nullptr;
}

// Each of the three families has a row, so the last return is reached only by a family added
// without one, which then gets the Sans files.
const FamilyFiles& FilesOf(Family f) {
  for (const FamilyFiles& ff : kFamilies)
    if (ff.family == f) return ff;
  return kFamilies[0];
}

// Synthetic styling as FreeType's own FT_GlyphSlot_Oblique and _Embolden do:
// a shear of about 12 degrees, and a stroke of 1/24 em.
constexpr FT_Fixed kItalicShear = 0x0366A;

struct LibraryDeleter {
  void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// FreeType positions are 26.6 fixed point, 64 units to the pixel. Adding 63 before the shift
// rounds up: 64 gives 1, 65 gives 2.
int32_t CeilPixels(FT_Pos v) {
  return static_cast<int32_t>((v + 63) >> 6);
}
// The shift rounds towards minus infinity, not towards zero: -65 gives -2.
int32_t FloorPixels(FT_Pos v) {
  return static_cast<int32_t>(v >> 6);
}
// Rounds to the nearest pixel with halves going up: 95 gives 1, 96 (1.5 pixels) gives 2.
int32_t RoundPixels(FT_Pos v) {
  return static_cast<int32_t>((v + 32) >> 6);
}

// One rendered glyph before packing.
struct RenderedGlyph {
  CoverageImage bitmap;
  int32_t left = 0;  // from the pen
  int32_t top = 0;   // from the baseline, upwards
  int32_t advance = 0;
  bool present = false;
};

// Loads, styles and renders one character, then copies the result out, because the face has a
// single glyph slot that the next load overwrites. The order matters: styling works on the
// outline, and rendering replaces that outline with a bitmap.
RenderedGlyph RenderGlyph(FT_Face face, const FontFile& file, uint8_t c) {
  const char32_t cp = textcodec::Cp1251ToCodePoint(c);
  // Index 0 is the font's missing-glyph shape. It is still rendered and packed, and the present
  // flag below records the difference.
  const FT_UInt index = FT_Get_Char_Index(face, cp);
  // Embedded bitmaps are refused so that a scalable font yields an outline, which the synthetic
  // styling needs.
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
    throw std::runtime_error("Cannot load glyph " + std::to_string(c) + " of " + file.path.string());
  FT_GlyphSlot slot = face->glyph;
  FT_Pos advance = slot->advance.x;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (file.syntheticItalic) {
      // In 16.16 fixed point this adds 0x366A / 0x10000, about 0.21, of y to x. A point 10 pixels
      // above the baseline moves about 2.1 pixels right, one on the baseline stays put, and the
      // advance is unchanged.
      FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    if (file.syntheticBold) {
      // Units per em times the scale gives the em in 26.6 pixels. At 12 points that is 16 pixels
      // or 1024 units, and 1024 / 24 gives a strength of 42, about two thirds of a pixel.
      const FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
      FT_Outline_Embolden(&slot->outline, strength);
      // The stroke grows the outline by half the strength on each side:
      // move it back so the left side bearing stays, and widen the advance.
      FT_Outline_Translate(&slot->outline, strength / 2, 0);
      advance += strength;
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    throw std::runtime_error("Cannot render glyph " + std::to_string(c) + " of " + file.path.string());

  RenderedGlyph g;
  const FT_Bitmap& bm = slot->bitmap;
  g.bitmap = CoverageImage(static_cast<int32_t>(bm.width), static_cast<int32_t>(bm.rows));
  for (int32_t y = 0; y < g.bitmap.height; ++y) {
    // A negative pitch marks rows stored bottom up, so the row is counted from the other end: with
    // 5 rows, y 0 reads row 4. Rows are copied one by one because the pitch may be wider than the
    // bitmap.
    const int32_t row = bm.pitch >= 0 ? y : g.bitmap.height - 1 - y;
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * std::abs(bm.pitch);
    std::copy(src, src + g.bitmap.width, &g.bitmap.At(0, y));
  }
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  // Rounded once, after any widening for bold: 640 units plus 42 is 682, which becomes 11 pixels.
  g.advance = RoundPixels(advance);
  g.present = index != 0;
  return g;
}

}  // namespace

const std::filesystem::path& DefaultFontDir() {
  static const std::filesystem::path dir = "/usr/share/fonts/truetype/dejavu";
  return dir;
}

bool IsKnownFace(std::string_view face) {
  return FindFace(face) != nullptr;
}

FontFile ResolveFace(std::string_view face, uint32_t style, const std::filesystem::path& fontDir) {
  const FaceEntry* entry = FindFace(face);
  const FamilyFiles& family = FilesOf(entry ? entry->family : kFallbackFamily);
  const bool bold = (style & kStyleBold) != 0;
  const bool italic = (style & kStyleItalic) != 0;
  // Candidates from the exact style down to regular; the first file present
  // wins and whatever it lacks is made synthetically.
  struct Candidate {
    int slot;
    bool hasBold, hasItalic;
  };
  // Bold is tried before italic, so when both are asked for and only the single-style files exist,
  // the real bold file is used and the slant is synthetic. If just the italic and regular files
  // exist, slot 2 wins and syntheticBold is set.
  std::vector<Candidate> candidates;
  if (bold && italic) candidates.push_back({3, true, true});
  if (bold) candidates.push_back({1, true, false});
  if (italic) candidates.push_back({2, false, true});
  candidates.push_back({0, false, false});
  for (const Candidate& c : candidates) {
    std::filesystem::path p = fontDir / family.files[c.slot];
    // With an error code, a path that cannot be examined counts as absent and the next candidate
    // is tried, instead of a filesystem exception leaving the loop.
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec))
      return FontFile{std::move(p), bold && !c.hasBold, italic && !c.hasItalic};
  }
  throw std::runtime_error("No font file for the face \"" + std::string(face) +
                           "\": " + (fontDir / family.files[0]).string() + " is missing");
}

SystemFont::SystemFont(std::string_view face, double points, uint32_t style,
                       const std::filesystem::path& fontDir)
    : SystemFont(ResolveFace(face, style, fontDir), points) {}

SystemFont::SystemFont(const FontFile& file, double points) : FFile(file), FPoints(points) {
  // Written as a negated range so that NaN, which fails both comparisons, is rejected too. When a
  // face name is given, ResolveFace has already run, so a missing font file is reported before a
  // bad size.
  if (!(points >= 1.0 && points <= 400.0))
    throw std::invalid_argument("Font size out of range (1..400 points)");
  Build();
}

// Needs FFile and FPoints set and the size checked. If anything here throws, construction fails
// and the two smart pointers release what FreeType had opened.
void SystemFont::Build() {
  FT_Library rawLib = nullptr;
  if (FT_Init_FreeType(&rawLib) != 0) throw std::runtime_error("Cannot initialise FreeType");
  LibraryPtr lib(rawLib);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(lib.get(), FFile.path.c_str(), 0, &rawFace) != 0)
    throw std::runtime_error("Cannot open the font file " + FFile.path.string());
  // Declared after the library pointer so that it is destroyed first. FT_Done_FreeType also frees
  // the library's remaining faces, so the opposite order would free this face twice.
  FacePtr face(rawFace);
  if (!FT_IS_SCALABLE(face.get())) throw std::runtime_error("Not a scalable font: " + FFile.path.string());
  // The size goes in as 26.6 points, rounded to the nearest 1/64: 12 points is 768, and 10.3
  // points is 659. The zero width below means the same as the height.
  const FT_F26Dot6 size = static_cast<FT_F26Dot6>(FPoints * 64.0 + 0.5);
  if (FT_Set_Char_Size(face.get(), 0, size, 96, 96) != 0)
    throw std::runtime_error("Cannot size the font " + FFile.path.string());
  // Hinted metrics are whole pixels already; round for safety.
  FAscent = CeilPixels(face->size->metrics.ascender);
  // The descender is negative below the baseline, so it is floored and subtracted: with an ascent
  // of 15 and a descender of -230 units (-4 pixels), the line height is 19.
  FLineHeight = FAscent - FloorPixels(face->size->metrics.descender);

  // Indexed by character code, with the first 32 entries left empty. All glyphs are rendered
  // before packing so that each atlas size tried reuses the same bitmaps.
  std::vector<RenderedGlyph> rendered(256);
  for (int c = 32; c < 256; ++c) rendered[c] = RenderGlyph(face.get(), FFile, static_cast<uint8_t>(c));

  // Shelf packing in character order, one texel apart, into the smallest
  // power-of-two square-or-wider atlas that holds everything.
  constexpr int32_t kPad = 1;
  // Each pass packs from the start at twice the previous width and overwrites FGlyphs, so the
  // positions that remain are those of the accepted pass. The last width tried is 8192.
  for (int32_t atlasWidth = 64;; atlasWidth *= 2) {
    if (atlasWidth > 8192)
      throw std::runtime_error("Font too large for a glyph atlas: " + FFile.path.string());
    int32_t x = kPad, y = kPad, shelf = 0;
    bool fits = true;
    for (int c = 32; c < 256 && fits; ++c) {
      const CoverageImage& bm = rendered[c].bitmap;
      if (bm.width + 2 * kPad > atlasWidth) {
        fits = false;
        break;
      }
      // Starts a new shelf below the tallest glyph of the current one. At width 64 with x at 50, a
      // glyph 14 wide needs 65 columns with its gap and moves down.
      if (x + bm.width + kPad > atlasWidth) {
        x = kPad;
        y += shelf + kPad;
        shelf = 0;
      }
      GlyphMetrics& g = FGlyphs[c];
      g.atlasX = x;
      g.atlasY = y;
      g.width = bm.width;
      g.height = bm.height;
      g.offsetX = rendered[c].left;
      // Turns a height above the baseline into a distance below the line's top: ascent 15 and top
      // 12 give 3. A glyph that rises above the ascent gets a negative offset.
      g.offsetY = FAscent - rendered[c].top;
      g.advance = rendered[c].advance;
      g.present = rendered[c].present;
      x += bm.width + kPad;
      shelf = std::max(shelf, bm.height);
    }
    const int32_t used = y + shelf + kPad;
    int32_t atlasHeight = 1;
    while (atlasHeight < used) atlasHeight *= 2;
    // A height above the width is refused: at width 64, 70 used rows round up to 128, so width 128
    // is tried next. After a pass that did not fit, the used height is partial and means nothing.
    if (!fits || atlasHeight > atlasWidth) continue;
    // The new image is all zero, so the gaps between glyphs stay empty.
    FAtlas = CoverageImage(atlasWidth, atlasHeight);
    break;
  }
  for (int c = 32; c < 256; ++c) {
    const GlyphMetrics& g = FGlyphs[c];
    const CoverageImage& bm = rendered[c].bitmap;
    for (int32_t y = 0; y < bm.height; ++y)
      std::copy(&bm.pixels[static_cast<size_t>(y) * bm.width],
                &bm.pixels[static_cast<size_t>(y) * bm.width] + bm.width, &FAtlas.At(g.atlasX, g.atlasY + y));
  }
}

std::vector<uint32_t> SystemFont::AtlasArgb() const {
  std::vector<uint32_t> out(FAtlas.pixels.size());
  // Coverage 0x80 becomes 0x80FFFFFF. Empty texels are white as well, so filtering between
  // neighbours changes the alpha and not the colour.
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = (static_cast<uint32_t>(FAtlas.pixels[i]) << 24) | 0x00FFFFFFu;
  return out;
}

std::vector<GlyphQuad> SystemFont::Layout(std::string_view text, int32_t x, int32_t y) const {
  std::vector<GlyphQuad> quads;
  quads.reserve(text.size());
  int32_t penX = x, lineTop = y;
  for (char ch : text) {
    // Plain char may be signed. Without the cast, bytes from 0x80 up would be negative and be
    // skipped as control characters.
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == '\n') {
      penX = x;
      lineTop += FLineHeight;
      continue;
    }
    if (c < 32) continue;
    const GlyphMetrics& g = FGlyphs[c];
    if (g.width > 0 && g.height > 0) {
      GlyphQuad q;
      q.character = c;
      q.x0 = penX + g.offsetX;
      q.y0 = lineTop + g.offsetY;
      q.x1 = q.x0 + g.width;
      q.y1 = q.y0 + g.height;
      q.atlasX0 = g.atlasX;
      q.atlasY0 = g.atlasY;
      q.atlasX1 = g.atlasX + g.width;
      q.atlasY1 = g.atlasY + g.height;
      quads.push_back(q);
    }
    // Outside the quad test, so a space moves the pen though it has no bitmap.
    penX += g.advance;
  }
  return quads;
}

TextSize SystemFont::TextExtent(std::string_view text) const {
  TextSize size{0, FLineHeight};
  int32_t pen = 0, lineWidth = 0;
  for (char ch : text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == '\n') {
      // The height grows at the newline itself, so text ending in one counts an empty last line.
      pen = lineWidth = 0;
      size.height += FLineHeight;
      continue;
    }
    if (c < 32) continue;
    const GlyphMetrics& g = FGlyphs[c];
    // Ink can reach past the advance: pen 20, offset 1 and width 9 end at 30, while an advance of
    // 8 ends at 28. The line is then 30 wide. Ink left of the starting pen adds nothing.
    if (g.width > 0) lineWidth = std::max(lineWidth, pen + g.offsetX + g.width);
    pen += g.advance;
    lineWidth = std::max(lineWidth, pen);
    size.width = std::max(size.width, lineWidth);
  }
  return size;
}

void SystemFont::Render(std::string_view text, int32_t x, int32_t y, CoverageImage& target) const {
  for (const GlyphQuad& q : Layout(text, x, y)) {
    // The loops run over target pixels already clipped, and subtracting q.x0 and q.y0 finds the
    // atlas texel. A quad starting at x -3 begins at target column 0 and reads the glyph's column
    // 3.
    for (int32_t ty = std::max(q.y0, 0); ty < std::min(q.y1, target.height); ++ty)
      for (int32_t tx = std::max(q.x0, 0); tx < std::min(q.x1, target.width); ++tx) {
        const uint8_t v = FAtlas.At(q.atlasX0 + (tx - q.x0), q.atlasY0 + (ty - q.y0));
        uint8_t& d = target.At(tx, ty);
        d = std::max(d, v);
      }
  }
}

}  // namespace sysfont
