/*
 * Checks how faces resolve to font files and how a font measures, lays out and draws single-byte
 * text. The drawing tests follow one path: build a font, size an image from its text extent,
 * render into that image, then compare the box, weight or slant of the ink with the measured
 * extent or with a second font. Expected file names and widths are those of the DejaVu fonts, so
 * the tests need these in the default font directory. Texts with Cyrillic letters are converted to
 * Windows-1251 first, because the font works on single bytes.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "SystemFont.h"
#include "TestSupport.h"
#include "TextCodec.h"

namespace {

using sysfont::CoverageImage;
using sysfont::FontFile;
using sysfont::SystemFont;

// The start values lie outside the image on the far side, so the first inked pixel replaces all
// four bounds. That is also why Empty can look at one bound alone: FindInk moves them together,
// and right becomes at least 1 at the first hit.
struct InkBox {
  int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // right/bottom exclusive
  int64_t total = 0;
  bool Empty() const { return right < 0; }
};

// Scans the whole image and counts a pixel as ink at any coverage above zero, so faint antialiased
// edges widen the box too.
InkBox FindInk(const CoverageImage& img) {
  InkBox box;
  for (int32_t y = 0; y < img.height; ++y)
    for (int32_t x = 0; x < img.width; ++x)
      if (const uint8_t v = img.At(x, y)) {
        // The +1 keeps right and bottom exclusive: a single pixel at (4, 7) with coverage 200
        // gives left 4, top 7, right 5, bottom 8 and total 200.
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
        box.total += v;
      }
  return box;
}

// Average ink column of the rows [y0, y1).
double InkCentreX(const CoverageImage& img, int32_t y0, int32_t y1) {
  // Columns are weighted by coverage: ink of 100 in column 2 and 300 in column 4 gives (200 +
  // 1200) / 400 = 3.5.
  double sum = 0, weight = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = 0; x < img.width; ++x) {
      sum += static_cast<double>(x) * img.At(x, y);
      weight += img.At(x, y);
    }
  // Rows without ink have zero weight and yield 0 instead of dividing by zero.
  return weight > 0 ? sum / weight : 0;
}

// Leaves a 10-pixel margin on all sides, so strokes that overhang the measured extent, as slanted
// ones can, still land in the image and are counted.
CoverageImage RenderAlone(const SystemFont& font, std::string_view text) {
  const sysfont::TextSize size = font.TextExtent(text);
  CoverageImage img(size.width + 20, size.height + 20);
  font.Render(text, 10, 10, img);
  return img;
}

// Covers case-blind names, the three families, the styled files and the fallback. The styled files
// exist in the default directory, so neither synthetic flag may be set.
TEST(SystemFontFaces, WindowsFacesMapToTheirFamilyAndStyledFiles) {
  struct Case {
    const char* face;
    uint32_t style;
    const char* file;
  };
  const Case cases[] = {
      {"Arial", sysfont::kStyleRegular, "DejaVuSans.ttf"},
      {"tahoma", sysfont::kStyleBold, "DejaVuSans-Bold.ttf"},
      {"Verdana", sysfont::kStyleItalic, "DejaVuSans-Oblique.ttf"},
      {"Times New Roman", sysfont::kStyleItalic, "DejaVuSerif-Italic.ttf"},
      {"Courier New", sysfont::kStyleBold | sysfont::kStyleItalic, "DejaVuSansMono-BoldOblique.ttf"},
      {"Wingdings", sysfont::kStyleBold, "DejaVuSans-Bold.ttf"},  // unknown: the fallback family
      {"", sysfont::kStyleRegular, "DejaVuSans.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    const FontFile f = sysfont::ResolveFace(c.face, c.style);
    EXPECT_EQ(f.path.filename(), c.file);
    EXPECT_FALSE(f.syntheticBold);
    EXPECT_FALSE(f.syntheticItalic);
  }
  // An unknown face still resolves to a file, as the table shows, so this query is how a caller
  // can tell a real match from the fallback.
  EXPECT_TRUE(sysfont::IsKnownFace("COURIER NEW"));
  EXPECT_FALSE(sysfont::IsKnownFace("Wingdings"));
}

// The directory fills up step by step, and each step relies on the files copied before it.
TEST(SystemFontFaces, MissingStyledFilesAreMadeSynthetically) {
  const auto dir = testsupport::MakeTempDir("fonts");
  EXPECT_THROW(sysfont::ResolveFace("Arial", sysfont::kStyleRegular, dir), std::runtime_error);

  std::filesystem::copy_file(sysfont::DefaultFontDir() / "DejaVuSans.ttf", dir / "DejaVuSans.ttf");
  // With the regular file alone, both requested styles have to be imitated.
  FontFile f = sysfont::ResolveFace("Arial", sysfont::kStyleBold | sysfont::kStyleItalic, dir);
  EXPECT_EQ(f.path, dir / "DejaVuSans.ttf");
  EXPECT_TRUE(f.syntheticBold);
  EXPECT_TRUE(f.syntheticItalic);

  std::filesystem::copy_file(sysfont::DefaultFontDir() / "DejaVuSans-Bold.ttf", dir / "DejaVuSans-Bold.ttf");
  // Now a real bold file exists, so it is taken as the base and the slant alone is left to
  // imitate.
  f = sysfont::ResolveFace("Arial", sysfont::kStyleBold | sysfont::kStyleItalic, dir);
  EXPECT_EQ(f.path, dir / "DejaVuSans-Bold.ttf");
  EXPECT_FALSE(f.syntheticBold);
  EXPECT_TRUE(f.syntheticItalic);
}

TEST(SystemFont, CyrillicTextRastersInsideItsExtent) {
  const SystemFont font("Arial", 12, sysfont::kStyleRegular);
  const std::string text = textcodec::Utf8ToCp1251("Привет, Мир! Ёж");
  // The cast matters where char is signed: Windows-1251 letters lie above 0x7F and would otherwise
  // become negative.
  for (char c : text) EXPECT_TRUE(font.Glyph(static_cast<uint8_t>(c)).present) << int(uint8_t(c));

  const sysfont::TextSize size = font.TextExtent(text);
  // Drawing at (17, 11) leaves 23 spare pixels on the right and 29 below, so ink that leaves the
  // extent is recorded instead of being cut off at the image edge.
  CoverageImage img(size.width + 40, size.height + 40);
  font.Render(text, 17, 11, img);
  const InkBox ink = FindInk(img);
  // Must stop here on an empty box: its left and top are INT32_MAX and would pass the lower-bound
  // checks that follow.
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, 17);
  EXPECT_GE(ink.top, 11);
  EXPECT_LE(ink.right, 17 + size.width);
  EXPECT_LE(ink.bottom, 11 + size.height);
  // The extent is tight: the ink reaches within two pixels of its right edge
  // ("ж" ends a pixel or so before its advance), and fills most of the height.
  EXPECT_GE(ink.right, 17 + size.width - 2);
  EXPECT_GE(ink.bottom - ink.top, size.height * 2 / 3);

  // Every quad takes inked texels from the atlas and lies where it is drawn.
  const auto quads = font.Layout(text, 17, 11);
  // One byte is one character after the conversion, so the 15 bytes give 13 quads.
  EXPECT_EQ(quads.size(), text.size() - 2);  // the two blanks have no quad
  for (const sysfont::GlyphQuad& q : quads) {
    int64_t atlasInk = 0, drawnInk = 0;
    for (int32_t y = q.atlasY0; y < q.atlasY1; ++y)
      for (int32_t x = q.atlasX0; x < q.atlasX1; ++x) atlasInk += font.Atlas().At(x, y);
    for (int32_t y = q.y0; y < q.y1; ++y)
      for (int32_t x = q.x0; x < q.x1; ++x) drawnInk += img.At(x, y);
    EXPECT_GT(atlasInk, 0);
    // At least, not equal: a neighbouring glyph may overlap this rectangle and add its own ink.
    EXPECT_GE(drawnInk, atlasInk);
  }
  // The ARGB copy of the atlas carries the coverage in its top byte, the alpha.
  EXPECT_EQ(font.AtlasArgb()[0] >> 24, font.Atlas().pixels[0]);
}

TEST(SystemFont, ExtentOfLinesAndEmptyText) {
  const SystemFont font("Tahoma", 10, sysfont::kStyleRegular);
  const int32_t line = font.LineHeight();
  // Empty text has no width but keeps the height of one line.
  EXPECT_EQ(font.TextExtent("").width, 0);
  EXPECT_EQ(font.TextExtent("").height, line);
  const sysfont::TextSize two = font.TextExtent("ab\nabcd");
  EXPECT_EQ(two.height, 2 * line);
  EXPECT_EQ(two.width, font.TextExtent("abcd").width);
  // Control characters other than the line break draw and measure nothing.
  EXPECT_EQ(font.TextExtent("a\tb").width, font.TextExtent("ab").width);
  // Layout advances as the extent measures.
  const auto quads = font.Layout("ab\nc", 0, 0);
  // The line break yields no quad, so c is the third one; the assertion guards the index below.
  ASSERT_EQ(quads.size(), 3u);
  // Taking one line height off the second line's quad must leave the glyph's own offset, since the
  // layout began at y = 0.
  EXPECT_EQ(quads[2].y0 - line, font.Glyph('c').offsetY);
}

TEST(SystemFont, PointsConvertAtNinetySixDpi) {
  // DejaVu Sans Mono advances 0.602 em: 12 pt is a 16-pixel em, 10 pixels a
  // character; 24 pt doubles it.
  EXPECT_DOUBLE_EQ(SystemFont::PointsToPixels(12), 16.0);
  EXPECT_EQ(SystemFont("Courier New", 12, 0).TextExtent("MMMMMMMMMM").width, 100);
  // Advances are rounded to whole pixels per character: 0.602 * 16 = 9.63 becomes 10, but 0.602 *
  // 32 = 19.26 becomes 19, so ten characters give 190 and not 200.
  EXPECT_EQ(SystemFont("Courier New", 24, 0).TextExtent("MMMMMMMMMM").width, 190);
}

TEST(SystemFont, BoldIsWiderAndHeavier) {
  const std::string text = textcodec::Utf8ToCp1251("Жирный Bold");
  const SystemFont regular("Arial", 14, sysfont::kStyleRegular);
  const SystemFont bold("Arial", 14, sysfont::kStyleBold);
  // Built from the regular file with the synthetic bold flag set, bypassing ResolveFace, which
  // would pick the real bold file.
  const SystemFont synthetic(FontFile{sysfont::DefaultFontDir() / "DejaVuSans.ttf", true, false}, 14);
  const int32_t w = regular.TextExtent(text).width;
  const int64_t ink = FindInk(RenderAlone(regular, text)).total;
  EXPECT_GT(bold.TextExtent(text).width, w);
  EXPECT_GT(synthetic.TextExtent(text).width, w);
  // Bold has to hold over a tenth more coverage; multiplying before dividing keeps the integer
  // threshold accurate.
  EXPECT_GT(FindInk(RenderAlone(bold, text)).total, ink * 11 / 10);
  EXPECT_GT(FindInk(RenderAlone(synthetic, text)).total, ink * 11 / 10);
}

TEST(SystemFont, ItalicLeansRight) {
  const SystemFont regular("Arial", 20, sysfont::kStyleRegular);
  const SystemFont italic("Arial", 20, sysfont::kStyleItalic);
  const SystemFont synthetic(FontFile{sysfont::DefaultFontDir() / "DejaVuSans.ttf", false, true}, 20);
  // A row of tall strokes: their top leans right of their foot when sheared.
  auto lean = [](const SystemFont& f) {
    const CoverageImage img = RenderAlone(f, "llll");
    const InkBox ink = FindInk(img);
    // Comparing the top and bottom thirds leaves out the middle rows, where a slant shows least.
    const int32_t third = (ink.bottom - ink.top) / 3;
    return InkCentreX(img, ink.top, ink.top + third) - InkCentreX(img, ink.bottom - third, ink.bottom);
  };
  // Upright strokes may differ by half a pixel through rounding, while a slant has to move the top
  // by more than two.
  EXPECT_NEAR(lean(regular), 0.0, 0.5);
  EXPECT_GT(lean(italic), 2.0);
  EXPECT_GT(lean(synthetic), 2.0);
}

TEST(SystemFont, BadSizeOrFileIsAClearError) {
  // A bad size is reported as invalid_argument and a bad file as runtime_error; neither type
  // derives from the other, so callers can tell them apart.
  EXPECT_THROW(SystemFont("Arial", 0, 0), std::invalid_argument);
  EXPECT_THROW(SystemFont("Arial", 1000, 0), std::invalid_argument);
  const auto dir = testsupport::MakeTempDir("badfont");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // font is opened.
  std::ofstream(dir / "broken.ttf") << "not a font at all";
  EXPECT_THROW(SystemFont(FontFile{dir / "broken.ttf"}, 12), std::runtime_error);
  EXPECT_THROW(SystemFont(FontFile{dir / "missing.ttf"}, 12), std::runtime_error);
}

}  // namespace
