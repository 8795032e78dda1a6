// The HUD widgets: the gauge's fill, the roll-out panels on the game clock,
// the flying bonus icons and the fading picture.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CoreErrors.h"
#include "UGameMenus.h"
#include "WidgetArtRig.h"

namespace {

using testsupport::ErrorOf;
using testsupport::QuadCorner;
using testsupport::QuadSize;

// Builds the HUD widgets from XML on a rig with fake art, steps the clocks by hand, and checks the
// widgets' state and the quads they draw. Time moves only when a widget is drawn: a test sets the
// timer's Delta, calls Draw, then reads the result. The panels and flying icons follow the game
// timer, the fading picture the interface timer. This helper adds the widget classes to the
// process-wide list once, however many rigs are made.
void RegisterHud() {
  auto& classes = UGWidget::WidgetClasses();
  for (const TGWidgetClass* c :
       {&VertBar::Class, &TRollOutPanel::Class, &TFlyingBonusIcons::Class, &TSoftTurningImage::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
}

struct HudRig : testsupport::ArtGuiRig {
  HudRig()
      : ArtGuiRig(testsupport::FakePool(
                      "art", {{"bar/empty", 12, 37, 1}, {"bar/full", 12, 37, 1}, {"icon", 8, 8, 1}}),
                  R"(<WidgetStyle Name="Plain" DefaultWidget="VerticalBar"/>
                     <WidgetStyle Name="Panel" DefaultWidget="RollOut"/>
                     <WidgetStyle Name="Icons" DefaultWidget="FlyingBonusIcons"/>
                     <WidgetStyle Name="Soft" DefaultWidget="SoftTurningImage">
                       <Visual Name="Image" Type="Image"/></WidgetStyle>)") {
    // The base class is already built at this point. The classes only have to be known before the
    // first Build, which the tests call after the rig is complete.
    RegisterHud();
  }
  // A game-clock step of Dt seconds.
  void GameStep(double Dt) { Rig.App->GameTimer->Delta = Dt; }
};

// The full sprite is cut to whole pixels and drawn over the empty one from the bottom up. At 0.5,
// 37 * 0.5 = 18.5 gives a height of 18, so its top lies at 10 + 37 - 18 = 29. Negative values and
// NaN count as 0, and values above 1 as 1.
TEST(VertBarTest, FillsFromTheBottomByTheClampedValue) {
  HudRig r;
  auto w = r.Rig.Build(R"(<Widget Type="VerticalBar" X="5" Y="10" Empty="bar/empty" Full="bar/full"/>)");
  auto& bar = static_cast<VertBar&>(*w);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double Set, Value;
    float FullHeight;  // 0: the full sprite draws nothing
  } cases[] = {{0, 0, 0}, {0.5, 0.5, 18}, {1, 1, 37}, {-1, 0, 0}, {nan, 0, 0}, {2, 1, 37}};
  for (const auto& c : cases) {
    bar.SetValue(c.Set);
    EXPECT_EQ(bar.Value, c.Value) << c.Set;
    // Takes away the quads of earlier draws, so the next call returns only those of this Draw.
    r.Quads();
    bar.Draw();
    const auto q = r.Quads();
    ASSERT_EQ(q.size(), c.FullHeight > 0 ? 2u : 1u) << c.Set;
    EXPECT_EQ(QuadCorner(q[0]), std::make_pair(5.f, 10.f));
    EXPECT_EQ(QuadSize(q[0]).second, 37);
    if (c.FullHeight > 0) {
      EXPECT_EQ(QuadCorner(q[1]), std::make_pair(5.f, 10 + 37 - c.FullHeight)) << c.Set;
      EXPECT_EQ(QuadSize(q[1]).second, c.FullHeight) << c.Set;
    }
  }
  EXPECT_NE(ErrorOf([&] { r.Rig.Build(R"(<Widget Type="VerticalBar" Full="bar/full"/>)"); }), "");
}

// Progress runs from 0 (in) to 1 (out) in TimeToRoll seconds, and a rolling panel stands at BaseX
// + RollAmount * Progress². The time is written with a decimal comma, and "0,5" is read as half a
// second.
TEST(RollOutPanelTest, RollsOnTheGameClockAlongAQuadraticPath) {
  HudRig r;
  auto w = r.Rig.Build(
      R"(<Widget Type="RollOut" X="0" Visible="0" BaseX="100" RollAmount="200" TimeToRoll="0,5"/>)");
  auto& p = static_cast<TRollOutPanel&>(*w);
  // Invisible after its parameters: rolled out.
  EXPECT_EQ(p.X, 200);
  EXPECT_EQ(p.Progress, 1);
  EXPECT_FALSE(p.IsShown());
  EXPECT_EQ(p.CursorKind(), 2);

  p.SetShown(true);
  EXPECT_TRUE(p.Visible());
  EXPECT_TRUE(p.IsShown());
  r.GameStep(0.25);  // half way in time: Progress 0.5, a quarter of the way out
  p.Draw();
  EXPECT_FLOAT_EQ(p.Progress, 0.5f);
  EXPECT_FLOAT_EQ(float(p.X), 100 + 200 * 0.25f);

  // A paused game clock gives no step: the panel stands.
  r.GameStep(0);
  p.Draw();
  EXPECT_FLOAT_EQ(p.Progress, 0.5f);

  // Reversed half way in: it goes back out from where it is.
  p.SetShown(false);
  EXPECT_FALSE(p.IsShown());
  EXPECT_FLOAT_EQ(p.Progress, 0.5f);
  // 0.125 of 0.5 seconds is a quarter of the way, so Progress goes from 0.5 to 0.75. The panel
  // stays visible while it rolls out.
  r.GameStep(0.125);
  p.Draw();
  EXPECT_FLOAT_EQ(p.Progress, 0.75f);
  EXPECT_TRUE(p.Visible());
  // This step is worth 0.4 and would lead to 1.15. Progress stops at 1, and only then does the
  // panel end its roll and turn invisible.
  r.GameStep(0.2);
  p.Draw();
  EXPECT_EQ(p.Progress, 1);
  EXPECT_FALSE(p.Rolling);
  EXPECT_FALSE(p.Visible());
  EXPECT_EQ(p.X, 300);
  // Invisible, it is not drawn, so it does not advance.
  p.Draw();
  EXPECT_EQ(p.Progress, 1);

  // Shown at rest: all the way in; showing again changes nothing; hiding from rest starts at 0.
  p.SetShown(true);
  r.GameStep(1);
  p.Draw();
  EXPECT_EQ(p.Progress, 0);
  EXPECT_EQ(p.X, 100);
  EXPECT_FALSE(p.Rolling);
  p.SetShown(true);
  EXPECT_FALSE(p.Rolling);
  p.SetShown(false);
  // 0.05 of 0.5 seconds is a tenth, which shows that hiding starts from 0 and not from some
  // earlier progress.
  r.GameStep(0.05);
  p.Draw();
  EXPECT_FLOAT_EQ(p.Progress, 0.1f);
}

TEST(RollOutPanelTest, TimeToRollMustBePositive) {
  HudRig r;
  for (const char* t : {"0", "-1"})
    EXPECT_EQ(ErrorOf([&] {
                r.Rig.Build(std::string(R"(<Widget Type="RollOut" BaseX="1" RollAmount="2" TimeToRoll=")") +
                            t + "\"/>");
              }),
              "TRollOutPanel.ApplyXMLParams: FTimeToRoll <= 0");
  // RollAmount is missing here, and that alone must make the build fail, since the time is valid.
  EXPECT_NE(ErrorOf([&] { r.Rig.Build(R"(<Widget Type="RollOut" BaseX="1" TimeToRoll="1"/>)"); }), "");
}

// In these rows a Draw places the icon by the time gathered so far and adds its own step
// afterwards: the first row steps 0.5 yet still shows the start, and the second steps 0 and shows
// the middle. There x is the mean of 100 and 500, while y is 150 instead of the straight line's
// 200, which is the arc.
TEST(FlyingBonusIconsTest, FliesAnArcOnTheGameClockAndStaysAtItsEnd) {
  HudRig r;
  auto w = r.Rig.Build(R"(<Widget Type="FlyingBonusIcons"/>)");
  auto& f = static_cast<TFlyingBonusIcons&>(*w);
  f.Launch(1, UGUtils::MakeVec2(100, 300), UGUtils::MakeVec2(500, 100), true, "icon");
  const struct {
    double Dt;
    float X, Y, Angle;
  } steps[] = {
      {0.5, 100, 300, 0}, {0, 300, 150, 180}, {0.5, 300, 150, 180}, {3, 500, 100, 360}, {0, 500, 100, 360}};
  const IGActiveChannelPtr& ch = f.Slots[1]->Channel(0);
  for (const auto& s : steps) {
    r.GameStep(s.Dt);
    r.Quads();
    f.Draw();
    EXPECT_NEAR(ch->GetX(), s.X, 1e-3) << s.Dt;
    EXPECT_NEAR(ch->GetY(), s.Y, 1e-3) << s.Dt;
    EXPECT_NEAR(ch->GetAngle(), s.Angle, 1e-3) << s.Dt;
    EXPECT_EQ(r.Quads().size(), 1u);
  }
  EXPECT_EQ(ch->GetPivot(), apCenter);
  // Counter-clockwise turns the other way; Clear drops every flight.
  f.Launch(0, UGUtils::MakeVec2(0, 0), UGUtils::MakeVec2(10, 0), false, "icon");
  r.GameStep(2);
  f.Draw();
  EXPECT_NEAR(f.Slots[0]->Channel(0)->GetAngle(), -360, 1e-3);
  f.Clear();
  r.Quads();
  f.Draw();
  EXPECT_TRUE(r.Quads().empty());
  for (int32_t slot : {-1, 2})
    EXPECT_EQ(ErrorOf([&] { f.Launch(slot, {}, {}, true, "icon"); }),
              "TFlyingBonusIcons.Launch: Slot " + std::to_string(slot) + " is not 0 or 1");
}

// No clock is needed as nothing is drawn. SnapNext makes only the next SetState jump to its final
// alpha and is used up by it, so the SetState after that leaves alpha at 1 for later draws to
// fade.
TEST(SoftTurningImageTest, FadesAtItsSpeedAndSnapsOnRequest) {
  TGAppData* none = nullptr;
  TSoftTurningImage img(none);
  img.SetStateNow(false);
  EXPECT_EQ(img.Alpha, 0);
  img.SnapNext();
  img.SetState(true);
  EXPECT_EQ(img.Alpha, 1);
  EXPECT_FALSE(img.SnapPending);
  img.SetState(false);
  EXPECT_EQ(img.Alpha, 1);  // fades from here
  EXPECT_TRUE(!img.State);
}

// A full fade takes two seconds, so a step of 0.5 removes 0.25. Alpha 0.75 gives 255 * 0.75 =
// 191.25, stored as 191 in the colour's top byte. Three more draws reach 0, where no quad is drawn
// at all.
TEST(SoftTurningImageTest, FadesOutOverTwoSecondsOnTheInterfaceClock) {
  HudRig r;
  auto w = r.Rig.Build(R"(<Widget Type="SoftTurningImage" SeqId="icon" State="1"/>)");
  auto& img = static_cast<TSoftTurningImage&>(*w);
  EXPECT_EQ(img.Alpha, 1);
  img.SetState(false);
  r.Rig.App->GameTimer->Delta = 5;  // not its clock
  r.Rig.App->InterfaceTimer->Delta = 0.5;
  r.Quads();
  img.Draw();
  EXPECT_DOUBLE_EQ(img.Alpha, 0.75);
  auto q = r.Quads();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0][0].Color >> 24, 191u);
  for (int i = 0; i < 3; ++i) img.Draw();
  EXPECT_EQ(img.Alpha, 0);
  r.Quads();
  img.Draw();
  EXPECT_EQ(img.Alpha, 0);
  EXPECT_TRUE(r.Quads().empty());
  img.SetState(true);
  // Three seconds is longer than the whole fade, so alpha has to stop at 1 instead of running past
  // it.
  r.Rig.App->InterfaceTimer->Delta = 3;
  img.Draw();
  EXPECT_EQ(img.Alpha, 1);
}

}  // namespace
