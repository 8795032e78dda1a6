// Check boxes and scroll bars over fake art: the check box's toggle before
// its handler, the bar's layout and value mapping, a press on the track, the
// drag rule, the held arrows, the empty range and the rejected kind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "CoreErrors.h"
#include "UGVisual.h"
#include "UGWidButton.h"
#include "UGWidCheckBox.h"
#include "UGWidScrollBar.h"
#include "WidgetArtRig.h"

namespace {

using testsupport::ErrorOf;

// Arrows 16 x 16, a slider 10 x 10, a box 20 x 20.
const std::string kStyles = R"(<WidgetStyle Name="T" DefaultWidget="TestWidget"/>
  <WidgetStyle Name="Up"><Visual Name="Normal" Type="Image" SeqId="up"/>
    <Visual Name="Over" Type="Image" SeqId="up"/><Visual Name="Pressed" Type="Image" SeqId="up"/></WidgetStyle>
  <WidgetStyle Name="Down"><Visual Name="Normal" Type="Image" SeqId="up"/>
    <Visual Name="Over" Type="Image" SeqId="up"/><Visual Name="Pressed" Type="Image" SeqId="up"/></WidgetStyle>
  <WidgetStyle Name="Knob"><Visual Name="Normal" Type="Image" SeqId="knob"/>
    <Visual Name="Over" Type="Image" SeqId="knob"/><Visual Name="Pressed" Type="Image" SeqId="knob"/></WidgetStyle>
  <WidgetStyle Name="Bar" DefaultWidget="ScrollBar">
    <InnerStyle InnerWidget="ScrollUp" Style="Up"/><InnerStyle InnerWidget="ScrollDown" Style="Down"/>
    <InnerStyle InnerWidget="Slider" Style="Knob"/>
    <Visual Name="Background" Type="SolidRect"/><Visual Name="Full" Type="Image" SeqId="full"/></WidgetStyle>
  <WidgetStyle Name="Box" DefaultWidget="CheckBox">
    <Visual Name="UncheckedNormal" Type="Image" SeqId="box"/><Visual Name="UncheckedOver" Type="Image" SeqId="box"/>
    <Visual Name="UncheckedPressed" Type="Image" SeqId="box"/><Visual Name="CheckedNormal" Type="Image" SeqId="box"/>
    <Visual Name="CheckedOver" Type="Image" SeqId="box"/><Visual Name="CheckedPressed" Type="Image" SeqId="box"/>
    <Visual Name="LabelNormal" Type="Label" Font="fixed"/></WidgetStyle>)";

// Rig for check boxes and scroll bars. The art sizes feed the numbers in the tests: 16 for an
// arrow, 10 for the slider, 20 for the check box.
struct BarRig : testsupport::ArtGuiRig {
  TGWidget* Root = nullptr;
  BarRig()
      : ArtGuiRig(
            testsupport::FakePool(
                "art", {{"up", 16, 16, 1}, {"knob", 10, 10, 1}, {"full", 4, 4, 1}, {"box", 20, 20, 1}}) +
                testsupport::FakeFontXml("fixed"),
            kStyles) {
    UGVisual::RegisterClasses();
    auto& classes = UGWidget::WidgetClasses();
    // The shared class list may already hold these from an earlier rig, so each is added once.
    for (const TGWidgetClass* c : {&TGWidCheckBox::Class, &TGWidScrollBar::Class})
      if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
  }
  // Makes Xml the root layout and returns its first widget, so Xml must contain one.
  TGWidget& Build(const std::string& Xml) {
    Root = &Rig.SetRootLayout(Xml);
    return Root->Child(0);
  }
  TGWidScrollBar& Bar(const std::string& Attrs) {
    // The attributes are parsed inside this call, so a rejected one raises from here and no bar is
    // returned.
    return static_cast<TGWidScrollBar&>(Build("<Widget Type=\"ScrollBar\" " + Attrs + "/>"));
  }
  TGWidgetManager& M() { return Rig.Manager(); }
};

TEST(CheckBoxTest, ClickTogglesBeforeTheHandlerAndSizesFromTheBox) {
  BarRig r;
  auto& box = static_cast<TGWidCheckBox&>(r.Build(R"(<Widget Type="CheckBox" X="10" Y="10" Caption="Go"/>)"));
  // No size is given, so it comes from the 20 x 20 box picture. The caption adds nothing to it.
  EXPECT_EQ(box.Width(), 20);
  EXPECT_EQ(box.Height(), 20);
  std::vector<bool> seen;
  // Reads the state from inside the handler, which shows that the toggle has already happened:
  // true on the first click, false on the second.
  box.OnClick = [&](TGWidget&) { seen.push_back(box.Checked); };
  for (int i = 0; i < 2; ++i) {
    r.M().MouseMove(15, 15);
    r.M().MouseDown(0);
    r.M().MouseUp(0);
  }
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(box.Checked);
  box.SetSize(5, 5);
  // A size set from outside does not stick: the box picture decides.
  EXPECT_EQ(box.Width(), 20);
}

TEST(ScrollBarTest, VerticalLayoutAndValueMapping) {
  BarRig r;
  TGWidScrollBar& b = r.Bar(R"(X="100" Y="50" Width="16" Height="100")");
  EXPECT_EQ(b.Slider->MinPos, 16);
  // 100 less two arrows of 16, less another 10 for the slider, is 58. The horizontal bar further
  // down takes off 16 just once and reaches 74.
  EXPECT_EQ(b.Slider->MaxPos, 58);
  EXPECT_EQ(b.ChildCount(), 3);
  EXPECT_EQ(b.DownButton->Y, 84);
  // The percentage runs against the value: 100 at the top, where the value is 0, and 0 at the
  // bottom.
  EXPECT_EQ(b.GetPercent(), 100);
  b.SetValue(10);
  EXPECT_EQ(b.Slider->Y, 58);
  EXPECT_EQ(b.GetPercent(), 0);
  b.SetPercent(50);
  // Half of the default range of 10. The slider stands at 37, midway between 16 and 58.
  EXPECT_DOUBLE_EQ(b.GetValue(), 5);
  b.SetValue(99);
  EXPECT_EQ(b.Slider->Y, 58) << "limited to the track";
  // Resizing keeps the value.
  b.SetValue(5);
  // The track now runs from 16 to 158, so the slider has to move from 37 to 87 to go on meaning 5.
  b.SetHeight(200);
  EXPECT_EQ(b.Slider->MaxPos, 158);
  EXPECT_DOUBLE_EQ(b.GetValue(), 5);
  // Changing the range leaves the slider where it is.
  b.SetMax(20);
  // The value is worked out from the slider's place on the track. It still stands halfway, and
  // half of 20 is 10.
  EXPECT_DOUBLE_EQ(b.GetValue(), 10);
}

TEST(ScrollBarTest, APressOnTheTrackPutsTheSliderEdgeThere) {
  BarRig r;
  TGWidScrollBar& b = r.Bar(R"(X="100" Y="50" Width="16" Height="100")");
  int changes = 0;
  b.OnChange = [&](TGWidget&) { ++changes; };
  // 40 below the bar's top, which is on the track and clear of the slider at 16 to 26. The
  // slider's top edge goes there, not its middle.
  r.M().MouseMove(105, 50 + 40);
  r.M().MouseDown(0);
  r.M().MouseUp(0);
  EXPECT_EQ(b.Slider->Y, 40);
  r.M().MouseMove(105, 50 + 80);  // the down arrow covers 84..100; 80 is past MaxPos
  r.M().MouseDown(0);
  r.M().MouseUp(0);
  EXPECT_EQ(b.Slider->Y, 58);
  // One call for each press, also when the slider was stopped at the limit.
  EXPECT_EQ(changes, 2);
}

TEST(ScrollBarTest, DraggingFollowsThePointerOnlyInsideTheTrack) {
  BarRig r;
  TGWidScrollBar& b = r.Bar(R"(X="100" Y="0" Width="100" Height="16" Kind="Horizontal")");
  TGWidScrollBarSlider& s = *b.Slider;
  EXPECT_EQ(s.MinPos, 16);
  EXPECT_EQ(s.MaxPos, 100 - 16 - 10);
  int moves = 0;
  b.OnChange = [&](TGWidget&) { ++moves; };
  // The bar starts at 100, so the slider covers 116 to 126 on screen.
  r.M().MouseMove(100 + 20, 5);  // on the slider at 16
  r.M().MouseDown(0);
  // Marks the button as held in the input state that the moves below pass on.
  r.M().Input.Buttons = 1;
  // The press was at 120 with the slider at 16, so 130 adds 10 and gives 26. At 250 the slider
  // stops at 74. The move to 185 is ignored but still remembered, so 183 takes off 2 and gives 72,
  // not a jump. Then 170 takes off 13, and 50 runs into the start at 16.
  const struct {
    int32_t MouseX;
    double SliderX;
  } steps[] = {
      {130, 26},            // inside: follows
      {250, 74},            // past the end, moving out: limited at MaxPos
      {185, 74},            // coming back, still past the end (100 + 74 + 10): nothing
      {183, 72},            // inside again: follows from the last point
      {170, 59}, {50, 16},  // before the start moving out
      {90, 16},             // coming back, still outside
  };
  for (const auto& st : steps) {
    r.M().MouseMove(st.MouseX, 5);
    EXPECT_EQ(s.X, st.SliderX) << st.MouseX;
  }
  // Seven moves less the two ignored ones, to 185 and to 90. A move stopped at a limit still
  // counts.
  EXPECT_EQ(moves, 5);
}

TEST(ScrollBarTest, HeldArrowStepsEveryFourthFrame) {
  BarRig r;
  TGWidScrollBar& b = r.Bar(R"(Width="16" Height="100")");
  int changes = 0;
  b.OnChange = [&](TGWidget&) { ++changes; };
  // Set directly instead of through the mouse, so the button stays held for as many updates as the
  // test needs.
  b.DownButton->Pressed = true;
  for (int i = 0; i < 40; ++i) r.M().Update();
  // 40 updates at one step in four make 10 steps of 1, which just reaches the end. The count goes
  // by updates, not by elapsed time.
  EXPECT_DOUBLE_EQ(b.GetValue(), 10);
  for (int i = 0; i < 4; ++i) r.M().Update();
  EXPECT_DOUBLE_EQ(b.GetValue(), 10);
  EXPECT_EQ(changes, 11) << "fires at the end too";
  b.UpButton->Pressed = true;  // up wins
  for (int i = 0; i < 8; ++i) r.M().Update();
  // Both arrows are held now. Eight updates make two steps up, from 10 to 8.
  EXPECT_DOUBLE_EQ(b.GetValue(), 8);
}

TEST(ScrollBarTest, EmptyRangeAndShortBarStayAtTheTop) {
  BarRig r;
  TGWidScrollBar& b = r.Bar(R"(Width="16" Height="100")");
  // With a range of 0 the value can't be divided by it. The slider stays at the top, which counts
  // as 100 percent, and setting 0 percent doesn't move it.
  b.SetMax(0);
  b.SetValue(3);
  EXPECT_EQ(b.Slider->Y, 16);
  EXPECT_EQ(b.GetPercent(), 100);
  b.SetPercent(0);
  EXPECT_EQ(b.Slider->Y, 16);
  EXPECT_FALSE(std::isnan(b.GetValue()));
  b.SetMax(10);
  b.SetHeight(30);  // 16 + 16 + 10 do not fit
  b.SetValue(10);
  // 30 less 42 is negative, so the end of the track would lie before its start at 16. The slider
  // stays at the start and the value is still a number.
  EXPECT_EQ(b.Slider->Y, 16);
  EXPECT_FALSE(std::isnan(b.GetValue()));
}

TEST(ScrollBarTest, WithoutArrowsTheBarStillOwnsThemAndKindIsExact) {
  BarRig r;
  TGWidScrollBar& b = r.Bar(R"(Width="16" Height="100" UpDownButtons="0")");
  // Just the slider is a child. The arrows exist without a parent, so code that reaches for
  // UpButton or DownButton still finds an object.
  EXPECT_EQ(b.ChildCount(), 1);
  EXPECT_EQ(b.UpButton->Parent(), nullptr);
  EXPECT_EQ(b.Slider->MinPos, 16) << "the arrows' room is still kept";
  // The kind is compared with its exact case, so the lower-case spelling is refused. The message
  // carries both the rejected text and the method that raised it.
  EXPECT_THAT(ErrorOf([&] { r.Bar(R"(Kind="vertical")"); }), testing::HasSubstr("Incorrect kind: vertical"));
  EXPECT_THAT(ErrorOf([&] { r.Bar(R"(Kind="vertical")"); }),
              testing::HasSubstr("TGWidScrollBar.ApplyXMLParams"));
}

}  // namespace
