// The engine's effect kinds on the recording device: what the factory makes
// of each type, the strip and dissolve effects' bands, offsets, speeds and
// alphas frame by frame, and a strip hide effect holding its widget.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CoreErrors.h"
#include "GuiRig.h"
#include "UGEffect.h"
#include "UGSprite.h"

namespace {

using testsupport::ErrorOf;
using testsupport::TexturedVertex;

// Runs the engine's effects against a recording device, so that a test can read back the vertices
// each frame sent and compare them with computed positions and alphas. Widgets and effects are
// built from XML through the same factory the engine uses, then drawn frame by frame. Time comes
// from the interface timer's fixed Delta, so the number of draws decides how far an effect has
// run. The records pile up until they are taken, which is why tests empty them before the part
// they measure.
class EffectTest : public testing::Test {
 protected:
  void SetUp() override {
    Rec().KeepVertices = true;
    // An eighth of a second has an exact binary form, so sixteen frames add up to exactly 2.0 and
    // the two-second effects end on a known frame.
    Rig.App->InterfaceTimer->Delta = 0.125;
  }
  rdev::RecordingDevice& Rec() { return *Rig.Api->LastDevice; }
  // The sprite quads drawn since the last call.
  std::vector<std::vector<TexturedVertex>> TakeQuads() {
    std::vector<std::vector<TexturedVertex>> out;
    // Taking the draws also empties the record. Lists that do not have four vertices are dropped,
    // so they never count as sprites.
    for (auto& q : testsupport::TakeDrawn<TexturedVertex>(Rec()))
      if (q.size() == 4) out.push_back(std::move(q));
    return out;
  }
  IGEffectPtr Make(TGWidget& W, const std::string& Xml) {
    return UGEffect::CreateEffectFromXML(W, Rig.App.get(), UGXML::LoadXML(Xml));
  }
  testsupport::GuiRig Rig{"<WidgetStyle Name=\"Plain\" DefaultWidget=\"TestWidget\"/>"};
};

TEST_F(EffectTest, TheFactoryBuildsTheEngineKindsAndReportsUnknownTypes) {
  auto w = Rig.Make("W", 0, 0, 40, 30);
  EXPECT_NE(std::dynamic_pointer_cast<TGStripEffect>(Make(*w, "<E Type=\"StripEffect\" Count=\"3\"/>")),
            nullptr);
  const auto strip =
      std::dynamic_pointer_cast<TGStripEffect>(Make(*w, "<E Type=\"StripEffect\" Count=\"3\"/>"));
  EXPECT_EQ(strip->Count, 10);  // no other attribute is read
  EXPECT_EQ(strip->Duration, 2.0);
  const auto dissolve = std::dynamic_pointer_cast<TGDissolveEffect>(Make(*w, "<E Type=\"DissolveEffect\"/>"));
  ASSERT_NE(dissolve, nullptr);
  EXPECT_EQ(dissolve->Duration, 0.1);
  EXPECT_TRUE(dissolve->Showing);
  // The first animotion is empty and the second has a channel; both must be counted.
  const auto ani = std::dynamic_pointer_cast<TGAniEffect>(
      Make(*w, "<E Type=\"AniEffect\"><Animotion/><Animotion><Channel Id=\"1\"/></Animotion></E>"));
  ASSERT_NE(ani, nullptr);
  EXPECT_EQ(ani->Animotions.size(), 2u);
  for (const IGEffectPtr& e : {IGEffectPtr(strip), IGEffectPtr(dissolve), IGEffectPtr(ani)})
    EXPECT_TRUE(e->IsBlocking());

  EXPECT_EQ(ErrorOf([&] { Make(*w, "<E Type=\"Swirl\"/>"); }),
            "CreateEffectFromXML: Unknown effect type: Swirl");
  // SetEffectHook hands back the hook it replaces. With an empty hook in place the type Fake fails
  // just as Swirl does.
  const TGEffectHook hook = UGEffect::SetEffectHook({});
  EXPECT_EQ(ErrorOf([&] { Make(*w, "<E Type=\"Fake\"/>"); }),
            "CreateEffectFromXML: Unknown effect type: Fake");
  // The hook is shared by the whole program, so later tests need it back. The check above is an
  // EXPECT, which lets a failure still reach this line.
  UGEffect::SetEffectHook(hook);
}

TEST_F(EffectTest, AnEmptyAniEffectShowsTheWidgetAfterOneFrame) {
  auto w = Rig.Build("<Widget Type=\"TestWidget\" Name=\"W\"><ShowEffect Type=\"AniEffect\"/></Widget>");
  w->Show();
  ASSERT_NE(w->CurrentEffect, nullptr);
  Rig.Take();
  // With no animotions there is nothing to wait for, so the effect ends within this draw and the
  // widget lets go of it. The widget's own drawing starts with the next frame.
  w->Draw();
  EXPECT_EQ(w->CurrentEffect, nullptr);
  EXPECT_TRUE(Rig.Take("W.DrawSelf").empty());  // the animotions stand in for the widget
  w->Draw();
  EXPECT_EQ(Rig.Take("W.DrawSelf").size(), 1u);
}

TEST_F(EffectTest, StripsFlyApartFromTheMiddleAndFadeOutOverTwoSeconds) {
  auto w = Rig.Make("W", 20, 30, 300, 100);
  const auto made = std::dynamic_pointer_cast<TGStripEffect>(Make(*w, "<E Type=\"StripEffect\"/>"));
  TGStripEffect& fx = *made;
  fx.Start();
  ASSERT_EQ(fx.Strips.size(), 10u);
  for (int32_t i = 0; i < 10; ++i) {
    const TGStripEffect::TStrip& s = fx.Strips[size_t(i)];
    EXPECT_EQ(s.Rect.Left, 0);
    EXPECT_EQ(s.Rect.Right, 300);
    EXPECT_EQ(s.Rect.Top, 10 * i);
    EXPECT_EQ(s.Rect.Bottom, 10 * i + 10);
    EXPECT_DOUBLE_EQ(s.Pos, 10 * i);
    // Speed is ten times the distance from the middle, per second. Strip 3 starts at 30, so it
    // moves at (30 - 50) * 10 = -200, upwards; strip 5 starts at the middle, 50, and stays put.
    EXPECT_DOUBLE_EQ(s.Speed, (10 * i - 50) * 10.0);
  }
  EXPECT_DOUBLE_EQ(fx.Strips[0].Speed, -500);
  EXPECT_DOUBLE_EQ(fx.Strips[9].Speed, 400);

  TakeQuads();
  for (int32_t frame = 0; frame < 16; ++frame) {
    // Checked before the draw: after fifteen frames the effect is at 1.875 seconds and must still
    // be running.
    EXPECT_FALSE(fx.IsFinished()) << frame;
    fx.Draw(20, 30);
    const auto quads = TakeQuads();
    ASSERT_EQ(quads.size(), 10u) << frame;
    // A frame is drawn with the time before its own step. Frame 0 is therefore undisplaced with
    // alpha 255, and frame 15, at 1.875, has 0.0625 * 255 = 15.94, rounded to 16.
    const double t = frame * 0.125;
    const uint32_t alpha = uint32_t(UGUtils::Round((1 - t / 2) * 255));
    for (int32_t i = 0; i < 10; ++i) {
      const auto& q = quads[size_t(i)];
      EXPECT_EQ(q[0].Color >> 24, alpha) << frame;
      // The band's top edge (vertex 2) at the widget's top plus its offset.
      EXPECT_FLOAT_EQ(q[2].Y, float(30 + 10 * i + (10 * i - 50) * 10.0 * t - 0.5)) << frame << " " << i;
      EXPECT_FLOAT_EQ(q[2].X, 19.5f);
      // Vertex 0 lies on the bottom edge; a strip keeps its height of 10 while it moves.
      EXPECT_FLOAT_EQ(q[0].Y - q[2].Y, 10);
    }
  }
  EXPECT_TRUE(fx.IsFinished());
}

TEST_F(EffectTest, AStripHideKeepsTheWidgetShownAndDeafForTwoSecondsThenHidesIt) {
  Rig.App->SetRootWidget(Rig.Build(
      "<Widget Type=\"TestWidget\" Name=\"S\" Screen=\"1\" Hit=\"0\" Width=\"800\" Height=\"600\">"
      "<Widget Type=\"TestWidget\" Name=\"W\" X=\"100\" Y=\"100\" Width=\"300\" Height=\"100\">"
      "<HideEffect Type=\"StripEffect\"/><Widget Type=\"TestWidget\" Name=\"C\" Width=\"10\" Height=\"10\"/>"
      "</Widget></Widget>"));
  TGWidgetManager& m = Rig.Manager();
  TGWidget& w = m.Root()->GetChild("W");
  w.Hide();
  Rig.Take();
  for (int32_t frame = 0; frame < 16; ++frame) {
    EXPECT_TRUE(w.Visible()) << frame;
    // The first point is over W alone, the second lies inside its child C as well, so both are
    // tried as click targets.
    for (const auto& [x, y] : {std::pair{200, 150}, std::pair{105, 105}}) {
      m.MouseMove(x, y);
      m.MouseDown(0);
      m.MouseUp(0);
    }
    m.Draw();
  }
  // The sixteenth draw brought the effect to two seconds, and only then does the widget count as
  // hidden.
  EXPECT_FALSE(w.Visible());
  const testsupport::GuiLog log = Rig.Take();
  for (const std::string& line : log) {
    EXPECT_NE(line, "W.Click");
    EXPECT_NE(line, "C.Click");
  }
  // The widget and its child were drawn into the snapshot on every frame.
  EXPECT_EQ(std::count(log.begin(), log.end(), "C.DrawSelf"), 16);
}

TEST_F(EffectTest, DissolveFadesInAlsoAsAHideEffect) {
  auto w = Rig.Build(
      "<Widget Type=\"TestWidget\" Name=\"W\" X=\"5\" Y=\"6\" Width=\"30\" Height=\"20\">"
      "<HideEffect Type=\"DissolveEffect\"/></Widget>");
  // A quarter of the 0.1 second duration, so the effect lasts four frames.
  Rig.App->InterfaceTimer->Delta = 0.025;
  w->Hide();
  TakeQuads();
  std::vector<uint32_t> alphas;
  // The limit of ten ends the loop if the widget never hides.
  while (w->Visible() && alphas.size() < 10) {
    w->Draw();
    const auto quads = TakeQuads();
    alphas.push_back(quads.empty() ? 0 : quads[0][0].Color >> 24);
    if (!quads.empty()) {
      EXPECT_FLOAT_EQ(quads[0][2].X, 4.5f);
    }
  }
  // Round half to even: 127.5 gives 128.
  EXPECT_EQ(alphas, (std::vector<uint32_t>{0, 64, 128, 191}));
}

TEST_F(EffectTest, AnEmptyWidgetGivesAnEmptySnapshotAndItsEffectStillRuns) {
  auto w = Rig.Build("<Widget Type=\"TestWidget\" Name=\"W\"><HideEffect Type=\"StripEffect\"/></Widget>");
  auto& fx = *std::dynamic_pointer_cast<TGStripEffect>(w->HideEffect);
  // Without a height the middle is at 0, where the strips also start, so the distance and the
  // speed are zero.
  EXPECT_EQ(fx.Strips[3].Speed, 0);
  w->Hide();
  // Nothing is there to draw, but the effect's time must still pass, or the widget would stay
  // visible for good.
  for (int32_t frame = 0; frame < 16; ++frame) w->Draw();
  EXPECT_FALSE(w->Visible());
  EXPECT_TRUE(TakeQuads().empty());
}

TEST_F(EffectTest, RenderInsideAnOpenFrameLeavesTheFrameOpen) {
  auto w = Rig.Make("W", 0, 0, 600, 300);
  TGWidgetSnapshot snap(*w);
  EXPECT_EQ(snap.GetSprite().FragmentCount(), 2);
  TGGraphicsDevice& dev = *Rig.App->Device;
  const int32_t depth = dev.StackDepth();
  // Outside a frame it opens one and ends it.
  snap.Render();
  EXPECT_FALSE(dev.InScene());
  EXPECT_EQ(Rec().Count(rdev::Call::BeginScene), Rec().Count(rdev::Call::EndScene));
  ASSERT_TRUE(dev.BeginFrame());
  // Taken after the outer frame was opened, so that only an end caused by the second Render would
  // change it.
  const uint32_t ends = Rec().Count(rdev::Call::EndScene);
  snap.Render();
  EXPECT_TRUE(dev.InScene());
  EXPECT_EQ(Rec().Count(rdev::Call::EndScene), ends);
  EXPECT_EQ(dev.StackDepth(), depth);
  dev.EndFrame();
}

TEST_F(EffectTest, RenderPutsTheWidgetAndTheDeviceStateBackWhenDrawingRaises) {
  auto w = Rig.Make("W", 7, 9, 600, 40);
  auto fx = std::make_shared<testsupport::FakeEffect>(w.get(), Rig.App.get(), "boom", 1, true);
  fx->Throw = true;
  auto& child = Rig.Add(*w, "C", 0, 0, 5, 5);
  // The failing effect sits on the child, so the error is raised while W is already being drawn
  // into the snapshot.
  child.CurrentEffect = fx;
  TGWidgetSnapshot snap(*w);
  TGGraphicsDevice& dev = *Rig.App->Device;
  const int32_t depth = dev.StackDepth();
  EXPECT_EQ(ErrorOf([&] { snap.Render(); }), "FakeEffect.Draw: broken");
  // The position 7, 9 is not zero, so a widget left at the origin would be noticed.
  EXPECT_EQ(w->X, 7);
  EXPECT_EQ(w->Y, 9);
  EXPECT_EQ(dev.StackDepth(), depth);
  EXPECT_EQ(dev.State.RenderTarget, nullptr);
  // The frame was opened by Render itself, so it has to be closed on the error path too.
  EXPECT_FALSE(dev.InScene());
}

}  // namespace
