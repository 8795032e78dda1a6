// The tip sizes itself around its wrapped label and mirrors its frame
// with FlipX, the label staying centred (fake art: 8 x 8 corners, a font
// of 10 x 20 glyphs).
#include <gtest/gtest.h>

#include "UGVisual.h"
#include "UGWidLabel.h"
#include "UTip.h"
#include "WidgetArtRig.h"

namespace {

using testsupport::QuadCorner;

// All nine frame pieces share the 8 x 8 sequence "c", so each border adds 8 to the sizes expected
// below.
const std::string kStyles = R"(<WidgetStyle Name="T" DefaultWidget="TestWidget"/>
  <WidgetStyle Name="L" DefaultWidget="Label"><Visual Name="Label" Type="Label" Font="fixed"/></WidgetStyle>
  <WidgetStyle Name="Bubble" DefaultWidget="Tip">
    <Visual Name="LeftTop" Type="Image" SeqId="c"/><Visual Name="LeftBottom" Type="Image" SeqId="c"/>
    <Visual Name="RightTop" Type="Image" SeqId="c"/><Visual Name="RightBottom" Type="Image" SeqId="c"/>
    <Visual Name="Top" Type="Image" SeqId="c"/><Visual Name="Bottom" Type="Image" SeqId="c"/>
    <Visual Name="Left" Type="Image" SeqId="c"/><Visual Name="Right" Type="Image" SeqId="c"/>
    <Visual Name="Middle" Type="Image" SeqId="c"/></WidgetStyle>)";

TEST(TipTest, SizesAroundTheLabelAndMirrorsWithFlipX) {
  testsupport::ArtGuiRig r(testsupport::FakePool("art", {{"c", 8, 8, 1}}) + testsupport::FakeFontXml("fixed"),
                           kStyles);
  UGVisual::RegisterClasses();
  auto& classes = UGWidget::WidgetClasses();
  // The class list outlives this test, so a class is registered only if it is not there yet.
  for (const TGWidgetClass* c : {&TGWidLabel::Class, &TTip::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
  auto tipOwner = r.Rig.Build(R"(<Widget Type="Tip" X="100" Y="50" DefaultTextWidth="100" OfsX="4">
      <Widget Type="Label" Name="Label" WordWrap="1" Spacing="1"/></Widget>)");
  // The cast is unchecked and relies on Type="Tip" above; tipOwner must outlive this reference.
  auto& tip = static_cast<TTip&>(*tipOwner);
  tip.SetText("abc");
  // Three glyphs of 10 make 30, well under DefaultTextWidth, so the tip shrinks to its text: 50
  // wide, and one 20 high line makes it 36 high.
  EXPECT_EQ(tip.Width(), 8 + 30 + 4 + 8);
  EXPECT_EQ(tip.Height(), 8 + 20 + 8);
  for (bool flip : {false, true}) {
    tip.FlipX = flip;
    // Drops quads recorded earlier, so that quads[0] below comes from this pass's Draw.
    r.Quads();
    tip.Draw();
    const auto quads = r.Quads();
    ASSERT_FALSE(quads.empty());
    // Flipped, the left-top piece moves to the right end, at 142 instead of 100.
    EXPECT_EQ(QuadCorner(quads[0]).first, flip ? 100 + 50 - 8 : 100) << "the left-top corner";
    EXPECT_EQ(tip.Label->X, 8 + 2) << flip;
    EXPECT_EQ(tip.Width(), 50);
  }
}

}  // namespace
