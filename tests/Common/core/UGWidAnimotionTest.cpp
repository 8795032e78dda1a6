// The animotion widget: its channels place it, not the widget's position,
// and RealTimer chooses the clock it runs on.
#include <gtest/gtest.h>

#include "UGWidAnimotion.h"
#include "WidgetArtRig.h"

namespace {

using testsupport::QuadCorner;

// Draws one animotion widget per rig and checks first where its quad lands, then which application
// timer moved its channel on. The widget class goes into a list shared by all rigs, so it is added
// only when absent.
struct AnimRig : testsupport::ArtGuiRig {
  AnimRig()
      : ArtGuiRig(testsupport::FakePool("art", {{"box", 10, 10, 1}}),
                  R"(<WidgetStyle Name="A" DefaultWidget="Animotion"/>)") {
    auto& classes = UGWidget::WidgetClasses();
    if (std::find(classes.begin(), classes.end(), &TGWidAnimotion::Class) == classes.end())
      TGWidget::RegisterWidgetClass(TGWidAnimotion::Class);
  }
};

TEST(WidAnimotionTest, DrawsWhereItsChannelsPlaceIt) {
  AnimRig r;
  auto w = r.Rig.Build(R"(<Widget Type="Animotion" X="300" Y="200">
                            <Channel Id="0" X="12" Y="6" SeqId="box" Pivot="LeftTop"/></Widget>)");
  w->Draw();
  const auto q = r.Quads();
  ASSERT_EQ(q.size(), 1u);
  // LeftTop makes 12, 6 the quad's own corner, and the widget's 300, 200 adds nothing to it.
  EXPECT_EQ(QuadCorner(q[0]), std::make_pair(12.f, 6.f));
}

TEST(WidAnimotionTest, RealTimerChoosesTheClockThatRunsDuringAPause) {
  for (const bool real : {false, true}) {
    AnimRig r;
    auto w = r.Rig.Build(
        std::string(R"(<Widget Type="Animotion" RealTimer=")") + (real ? "1" : "0") +
        R"("><Channel Id="0" SeqId="box"><Segment Type="Motion" Length="10"/></Channel></Widget>)");
    auto& a = static_cast<TGWidAnimotion&>(*w);
    // The two deltas differ so that the channel time after one Draw names its clock: 0.25 for the
    // interface timer, 0.5 for the real one.
    r.Rig.App->InterfaceTimer->Delta = 0.25;
    r.Rig.App->RealTimer->Delta = 0.5;
    w->Draw();
    EXPECT_DOUBLE_EQ(a.Animotion->Channel(0)->GetTime(), real ? 0.5 : 0.25) << real;
  }
}

}  // namespace
