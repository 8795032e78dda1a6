// Fonts: the aligned drawing of the base class, the system font on a real
// GL device (Cyrillic glyphs, extents, device resets).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreGLRig.h"
#include "TextCodec.h"
#include "UGFont.h"

namespace {

// Pixels brighter than half white in the rectangle [x0, x1) x [y0, y1).
int32_t LitPixels(const std::vector<uint32_t>& px, int32_t w, int32_t x0, int32_t y0, int32_t x1,
                  int32_t y1) {
  int32_t n = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x)
      if ((px[size_t(y) * size_t(w) + size_t(x)] & 0xFF) > 0x80) ++n;
  return n;
}

// ------------------------------------------------------------ alignment

// A font of fixed-width characters that records where it was asked to draw.
class TFixedFont : public TGFont {
 public:
  explicit TFixedFont(double CharWidth) : TGFont(TGResContextRec{}), FWidth(CharWidth) {}
  void Draw(const std::string& Text, const TGColorArray& Colors, double X, double Y, double Scale) override {
    Drawn.push_back({Text, X, Y, Scale});
    LastColors = Colors;
  }
  void TextExtent(const std::string& Text, double& Width, double& Height) override {
    Width = FWidth * double(Text.size());
    Height = Text.empty() ? 0 : 10;
  }
  bool HasChar(char) override { return true; }
  double MaxCharWidth() override { return FWidth; }
  double Height() override { return 10; }

  struct Call {
    std::string Text;
    double X, Y, Scale;
  };
  std::vector<Call> Drawn;
  TGColorArray LastColors;

 private:
  double FWidth;
};

TEST(FontAlignTest, CentredAndRightAlignmentRoundHalfToEven) {
  // Box 100: a text 33 wide starts at X + 34 (33.5 rounds to even), 35 wide at X + 32.
  struct Case {
    double CharWidth;
    int32_t Align;
    double Scale, ExpectedX;
  } cases[] = {
      {33, 1, 1, 10 + 34}, {35, 1, 1, 10 + 32}, {33, 0, 1, 10}, {33, 2, 1, 10 + 67}, {20, 2, 2, 10 + 60}};
  for (const Case& c : cases) {
    TFixedFont f(c.CharWidth);
    f.DrawAligned("x", {}, 10, 5, 100, c.Align, c.Scale);
    ASSERT_EQ(f.Drawn.size(), 1u);
    EXPECT_DOUBLE_EQ(f.Drawn[0].X, c.ExpectedX) << c.CharWidth << " align " << c.Align;
    EXPECT_DOUBLE_EQ(f.Drawn[0].Scale, c.Scale);
  }
}

TEST(FontAlignTest, CentredDrawingAndColours) {
  TFixedFont f(5);
  f.DrawCentered("abc", 0xFF112233u, 100, 50, false);  // 15 x 10
  f.DrawCentered("abc", 0xFF112233u, 100, 50, true);
  ASSERT_EQ(f.Drawn.size(), 2u);
  EXPECT_DOUBLE_EQ(f.Drawn[0].X, 92.5);
  EXPECT_DOUBLE_EQ(f.Drawn[0].Y, 45);
  EXPECT_DOUBLE_EQ(f.Drawn[1].X, 92);  // 92.5 to even
  EXPECT_EQ(f.LastColors, TGColorArray{0xFF112233u});
  const TGColorArray two{1, 2};
  EXPECT_EQ(TGFont::ColorOf(two, 0), 1u);
  EXPECT_EQ(TGFont::ColorOf(two, 1), 2u);
  EXPECT_EQ(TGFont::ColorOf(two, 7), 2u);
  EXPECT_EQ(TGFont::ColorOf({}, 3), 0xFFFFFFFFu);
}

// ------------------------------------------------------------ system font on GL

TEST(SysFontGLTest, CyrillicTextDrawsInsideItsExtentAndSurvivesAReset) {
  coregl::Rig rig(200, 64);
  ASSERT_TRUE(rig.Ok());
  TGResContextRec ctx;
  ctx.Device = rig.Dev.get();
  TGSysFont font(ctx, 0, 14, "Arial", "Menu");
  const std::string text = textcodec::Utf8ToCp1251("Привет, Жук");

  double w = 0, h = 0;
  font.TextExtent(text, w, h);
  EXPECT_GT(w, 60);
  EXPECT_EQ(h, font.Height());  // one line: the height of "j"
  EXPECT_EQ(h, font.Face().LineHeight());
  double wj = 0, hj = 0;
  font.TextExtent("W", wj, hj);
  EXPECT_EQ(font.MaxCharWidth(), wj);

  auto drawOnce = [&] {
    EXPECT_TRUE(rig.Dev->BeginFrame());
    rig.Dev->Clear(0xFF000000u, 1, 0);
    font.DrawText(text, 0xFFFFFFFFu, 20, 10);
    rig.Dev->EndFrame();
    return rig.ReadBack();
  };
  const std::vector<uint32_t> first = drawOnce();
  const int32_t inside = LitPixels(first, 200, 20, 10, 20 + int32_t(w), 10 + int32_t(h));
  EXPECT_GT(inside, 100);
  EXPECT_EQ(LitPixels(first, 200, 0, 0, 200, 64), inside) << "ink outside the measured extent";
  // Every glyph lands: the ink of the first and the last letter.
  const auto& P = font.Face().Glyph(uint8_t(text[0]));
  EXPECT_GT(LitPixels(first, 200, 20 + P.offsetX, 10 + P.offsetY, 20 + P.offsetX + P.width,
                      10 + P.offsetY + P.height),
            5);
  EXPECT_GT(LitPixels(first, 200, 20 + int32_t(w) - 8, 10, 20 + int32_t(w), 10 + int32_t(h)), 3);
  // Pixels follow the font's own rendering of the text.
  sysfont::CoverageImage ref(200, 64);
  font.Face().Render(text, 20, 10, ref);
  int32_t mismatches = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      const int32_t got = int32_t(first[size_t(y) * 200 + size_t(x)] & 0xFF), want = ref.At(x, y);
      if (std::abs(got - want) > 2) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);

  const IGTexturePtr before = font.Texture();
  rig.Dev->Reset();
  EXPECT_NE(font.Texture(), nullptr);
  EXPECT_NE(font.Texture(), before);  // made again on reset
  EXPECT_EQ(drawOnce(), first);
}

TEST(SysFontGLTest, BoldIsWiderAndAnUnknownFaceFallsBack) {
  coregl::Rig rig(64, 32);
  ASSERT_TRUE(rig.Ok());
  TGResContextRec ctx;
  ctx.Device = rig.Dev.get();
  TGSysFont regular(ctx, 0, 12, "Tahoma", "A"), bold(ctx, TGSysFont::kBold, 12, "Tahoma", "B"),
      other(ctx, 0, 12, "No Such Face", "C");
  double wr = 0, wb = 0, wo = 0, h = 0;
  regular.TextExtent("Mmmm", wr, h);
  bold.TextExtent("Mmmm", wb, h);
  other.TextExtent("Mmmm", wo, h);
  EXPECT_GT(wb, wr);
  EXPECT_GT(wo, 0);
  EXPECT_TRUE(regular.HasChar('\x01'));
}

}  // namespace
