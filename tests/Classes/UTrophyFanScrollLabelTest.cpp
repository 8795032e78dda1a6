// The trophy fan's arc and the scroll label's wrapping and wheel, over fake
// art (icons 40 x 40, a "12px" font of 10 x 20 glyphs).
#include <gtest/gtest.h>

#include <numbers>

#include "CoreErrors.h"
#include "UTrophyThumbDraw.h"
#include "UWidScrollLabel.h"
#include "WidgetArtRig.h"

namespace {

using testsupport::QuadCorner;

// Tests the two widgets by what they record or hold, not by pixels. The rig joins a picture pool
// and a font, and both widgets are made on its App. The fan test sets a bit mask, draws and
// compares quad corners. The label test keeps one label throughout, so text and top line carry
// over and the order of its calls matters.
struct FanRig : testsupport::ArtGuiRig {
  FanRig()
      : ArtGuiRig(testsupport::FakePool("art", {{"ui/trophiesicons/A", 40, 40, 1}}) +
                  testsupport::FakeFontXml("12px")) {}
};

TEST(TrophyFanTest, IconsHangBelowTheCentreTenDegreesApart) {
  FanRig r;
  TTrophyThumbDraw fan(r.Rig.App.get());
  fan.SetSize(100, 100);
  // Names in any case find the icon, as the pool names its sequences in lower case.
  fan.Trophies = UGXML::LoadXML(R"(<Trophies><Trophy Name="A" Pivot="20 20"/><Trophy Name="a" Pivot="20 20"/>
      <Trophy Name="A" Pivot="20 20"/></Trophies>)")
                     ->GetCollection("Trophy");
  // Centre (50, 50), the pivot 20 x 0.25 = 5; at 0 degrees 0.85 x 70 = 59.5.
  const double off = (10.0 / 45 * 0.15 + 0.85) * 70;
  // Ten degrees is pi / 18. With off at 61.83 a side icon is moved 10.74 across and 60.89 down, so
  // the left corner is (34.26, 105.89).
  const double s10 = std::sin(std::numbers::pi / 18), c10 = std::cos(std::numbers::pi / 18);
  const struct {
    uint32_t Bits;
    std::vector<std::pair<double, double>> Corners;
  } cases[] = {
      {0, {}},
      {0b010, {{45, 104.5}}},
      {0b1000, {}},  // past the three trophies
      {0b111, {{45 - s10 * off, 45 + c10 * off}, {45, 104.5}, {45 + s10 * off, 45 + c10 * off}}},
  };
  for (const auto& c : cases) {
    fan.TrophyBits = c.Bits;
    // Drops what was recorded earlier, so the read after Draw holds this case's quads alone.
    r.Quads();
    fan.Draw();
    const auto quads = r.Quads();
    // Has to end the test on a mismatch, as the loop indexes Corners by quad number.
    ASSERT_EQ(quads.size(), c.Corners.size()) << c.Bits;
    for (size_t i = 0; i < quads.size(); ++i) {
      EXPECT_NEAR(QuadCorner(quads[i]).first, c.Corners[i].first, 0.01) << c.Bits << " #" << i;
      EXPECT_NEAR(QuadCorner(quads[i]).second, c.Corners[i].second, 0.01) << c.Bits << " #" << i;
    }
  }
}

TEST(ScrollLabelTest, FixedSizeWheelAndWordWrap) {
  FanRig r;
  TWidScrollLabel l(r.Rig.App.get());
  l.SetSize(10, 10);
  // The size asked for is ignored: the height stays 16 rows of 20.
  EXPECT_EQ(l.Width(), 304);
  EXPECT_EQ(l.Height(), 16 * 20);
  std::string twenty = "x";
  for (int i = 1; i < 20; ++i) twenty += "\nx";
  l.SetText(twenty);
  EXPECT_EQ(l.Lines.size(), 20u);
  for (int i = 0; i < 3; ++i) l.MouseWheelDown({});
  // Twenty lines less 16 in view leave 4 as the last top line.
  EXPECT_EQ(l.GetTopLine(), 4);
  l.SetTopLine(1);
  l.MouseWheelUp({});
  EXPECT_EQ(l.GetTopLine(), 0);
  l.SetText("x\nx\nx\nx\nx\nx\nx\nx\nx\nx");
  // Ten lines fit in the 16 rows, so there is nowhere to scroll.
  l.MouseWheelDown({});
  EXPECT_EQ(l.GetTopLine(), 0);
  std::string words;
  for (int i = 0; i < 10; ++i) words += "aaaa ";
  l.SetText(words);
  // A word with its space is 50 wide: six take 300 of 304, and the other four wrap.
  EXPECT_EQ(l.Lines, (std::vector<std::string>{"aaaa aaaa aaaa aaaa aaaa aaaa ", "aaaa aaaa aaaa aaaa "}));
  l.SetText("a\r\nb");
  // CR and LF each end a line, hence the empty one between.
  EXPECT_EQ(l.Lines, (std::vector<std::string>{"a", "", "b"}));
  const IGXMLNodePtr config =
      UGXML::LoadXML(R"(<GameConfig><TextBlock Name="Help">hi</TextBlock></GameConfig>)");
  l.SetTextBlock(*config, "Help");
  EXPECT_EQ(l.Lines, std::vector<std::string>{"hi"});
  EXPECT_EQ(testsupport::ErrorOf([&] { l.SetTextBlock(*config, "Story"); }),
            "TWidScrollLabel.ApplyXMLParams: Text block Story not found");
}

}  // namespace
