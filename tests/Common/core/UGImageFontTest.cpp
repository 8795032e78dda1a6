// Image fonts on the recording back end: glyph cells from widths or cuts,
// indents, kerning, mixed case, the glyph and list errors, abort, and the
// quads a string draws.
#include <gtest/gtest.h>

#include <cstring>

#include "DeviceRigs.h"
#include "FakeResManager.h"
#include "TestSupport.h"
#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGSeqPool.h"
#include "UGXML.h"

namespace {

struct Vertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};

using TOnePoolManager = testsupport::FakeResManager;

// A pool with the sequence "fonts/t": one sprite 40 x 10 (pixels).
struct Rig : testsupport::RecordingRig {
  TOnePoolManager Manager;
  TGResContextRec Ctx;

  explicit Rig(double ViewportScale = 1.0) {
    TGDeviceParamsRec p;
    p.ViewportScale = ViewportScale;
    Dev->Initialize(p);
    Dev->BeginFrame();
    Api->LastDevice->KeepVertices = true;
    Ctx.Device = Dev.get();
    Ctx.Manager = &Manager;
    auto pool = std::make_unique<TGSeqPool>(Ctx, TGPixelFormat::pfA8R8G8B8, 64, 64);
    auto seq = std::make_unique<TGSequence>("fonts/t");
    seq->AddFrame(TGSprite::CreateInPack(*pool->Pack, 40, 10, false));
    pool->AddSequence(std::move(seq));
    Manager.Items.push_back(std::move(pool));
  }
  std::unique_ptr<TGImageFont> Font(const std::string& Xml) {
    return std::make_unique<TGImageFont>(Ctx, UGXML::LoadXML(Xml));
  }
  // The left edge and the colour of each quad drawn so far.
  std::vector<float> QuadLefts(std::vector<uint32_t>* Colors = nullptr) {
    std::vector<float> out;
    for (const auto& d : Api->LastDevice->Drawn) {
      Vertex v[4];
      std::memcpy(v, d.Vertices.data(), sizeof v);
      out.push_back(std::min({v[0].X, v[1].X, v[2].X, v[3].X}));
      if (Colors) Colors->push_back(v[0].Color);
    }
    Api->LastDevice->Drawn.clear();
    return out;
  }
};

const char* const kCuts =
    R"(<Resource Id="T" Type="ImageFont" SeqId="Fonts/T" Chars="abc" Cuts="10, 25 40">
         <Indent C="b" Left="1" Right="2"/>
         <Pair C1="a" C2="b" Delta="-3"/>
       </Resource>)";

using testsupport::AnyErrorOf;

}  // namespace

TEST(ImageFontTest, CutsIndentsAndKerningMeasure) {
  Rig rig;
  auto font = rig.Font(kCuts);
  ASSERT_EQ(font->Glyphs.size(), 3u);
  const double widths[] = {10, 15, 15}, xs[] = {0, 10, 25};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(font->Glyphs[i].Width, widths[i]);
    EXPECT_EQ(font->Glyphs[i].X, xs[i]);
  }
  double w = 0, h = 0;
  font->TextExtent("ab", w, h);
  EXPECT_EQ(w, 10 + (1 + 15 + 2) - 3);
  EXPECT_EQ(h, 10);
  font->TextExtent("ba", w, h);  // no pair b, a
  EXPECT_EQ(w, 18 + 10);
  font->TextExtent("", w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  // A line grown a glyph at a time measures as the whole line at every step,
  // kerning and indents included.
  const std::string text = "abcabbab";
  double grown = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    grown = font->AppendedWidth(text.substr(0, i), grown, text[i]);
    font->TextExtent(text.substr(0, i + 1), w, h);
    EXPECT_EQ(grown, w) << i;
  }
  EXPECT_EQ(font->Height(), 10);
  EXPECT_EQ(font->MaxCharWidth(), 18);  // b with its indents
  EXPECT_EQ(rig.Font(R"(<Resource Id="T" SeqId="fonts/t" Chars="ab" Widths="3,4" MaxCharWidth="7,5"/>)")
                ->MaxCharWidth(),
            7.5);
}

TEST(ImageFontTest, DrawsEachGlyphAtItsPenPosition) {
  Rig rig(2.0);  // widths in pixels become half as many screen units
  auto font = rig.Font(kCuts);
  EXPECT_EQ(font->Glyphs[1].Width, 7.5);
  font->Draw("abca", {0xFF0000FFu, 0xFF00FF00u}, 100, 20, 2);
  // Scale 2 of screen units: a at 100; b after a (10 px), its kerning (-3)
  // and its left indent (1); c after b's width and right indent.
  const double a = 100, b = a + 2 * (5 - 1.5) + 2 * 0.5, c = b + 2 * (7.5 + 1), a2 = c + 2 * 7.5;
  std::vector<uint32_t> colors;
  const std::vector<float> lefts = rig.QuadLefts(&colors);
  ASSERT_EQ(lefts.size(), 4u);
  // Two colours: the third and later characters take the second.
  EXPECT_EQ(colors, (std::vector<uint32_t>{0xFF0000FFu, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u}));
  // Quads are drawn in pixels shifted by half a pixel, divided by the viewport scale.
  const double expected[] = {a, b, c, a2};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(lefts[i], (expected[i] * 2 - 0.5) / 2, 1e-4) << i;
  EXPECT_FALSE(UGFont::ImageFontFiltering);
}

TEST(ImageFontTest, MixedCaseCopiesTheMissingCase) {
  Rig rig;
  auto font = rig.Font(R"(<Resource Id="T" SeqId="fonts/t" Chars="Ab1" Widths="8,6,4" MixedCase="1"/>)");
  ASSERT_TRUE(font->HasChar('a'));
  ASSERT_TRUE(font->HasChar('B'));
  EXPECT_EQ(font->FindGlyph('a').X, font->FindGlyph('A').X);
  EXPECT_EQ(font->FindGlyph('B').Width, 6);
  EXPECT_FALSE(font->HasChar('c'));
  auto plain = rig.Font(R"(<Resource Id="T" SeqId="fonts/t" Chars="A" Widths="8"/>)");
  EXPECT_FALSE(plain->HasChar('a'));
}

TEST(ImageFontTest, ErrorsNameTheFontAndTheList) {
  Rig rig;
  auto font = rig.Font(kCuts);
  double w, h;
  EXPECT_EQ(AnyErrorOf([&] { font->TextExtent("az", w, h); }),
            "TGImageFont.FindGlyph: Font: \"T\", Glyph: \"z\", Code: 122");
  EXPECT_EQ(AnyErrorOf([&] { font->DrawText("\xC0", 0xFFFFFFFFu, 0, 0); }),
            "TGImageFont.FindGlyph: Font: \"T\", Glyph: \"\xC0\", Code: 192");
  EXPECT_EQ(AnyErrorOf([&] { rig.Font(R"(<Resource Id="T" SeqId="fonts/t" Chars="abc" Widths="1,2"/>)"); }),
            "TGImageFont.CreateFromXML (Chars: 3, Widths(Cuts): 2) failed");
  EXPECT_EQ(AnyErrorOf([&] { rig.Font(R"(<Resource Id="T" SeqId="fonts/t" Chars="a"/>)"); }),
            "TGImageFont.CreateFromXML failed");
  EXPECT_EQ(AnyErrorOf([&] { rig.Font(R"(<Resource Id="T" SeqId="fonts/t" Chars="a" Widths="x"/>)"); }),
            "'x' is not a valid integer value");
  EXPECT_EQ(AnyErrorOf([&] { rig.Font(R"(<Resource Id="T" SeqId="fonts/none" Chars="a" Widths="1"/>)"); }),
            "TGImageFont.GetSprite: Sequence \"fonts/none\" not found");
}

TEST(ImageFontTest, AbortComesBeforeAnyLoading) {
  Rig rig;
  rig.Ctx.Abort = true;
  // Not even the missing sequence is looked for.
  EXPECT_THROW(rig.Font(R"(<Resource Id="T" SeqId="fonts/none" Chars="a" Widths="1"/>)"),
               TResCreateAbortException);
}
