// The help screen over the shipped data on the recording device: its pages'
// cycle, the bonus buttons with their texts and glows, the force bar's
// swing, and the model windows' own view, light and draws.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "MenuPagesRig.h"
#include "UScreenFades.h"

namespace {

using testsupport::MenuPagesRig;

// Exercises the help screen through a rig the tests share, each of them opening the screen with
// Help() before it acts. Time advances either by whole frames of the rig or by a Delta written
// into the interface timer just before a direct DrawSelf, which makes one draw one chosen step.
// Results are read back from widget fields, from the glows' sprite callbacks or from the recording
// device's list of draws. The buttons are collected in child order, so an index into the list can
// be held against a button's tag and position.
std::vector<TBonusButton*> Buttons(TGWidget& Page2) {
  std::vector<TBonusButton*> out;
  for (int32_t i = 0; i < Page2.ChildCount(); ++i)
    if (auto* b = dynamic_cast<TBonusButton*>(&Page2.Child(i))) out.push_back(b);
  return out;
}

// The rig is built at the first call and kept for later tests, so a Delta left in its timer isn't
// put back here; a test that draws directly sets its own first.
struct HelpTest : ::testing::Test {
  static MenuPagesRig& Rig() {
    static MenuPagesRig r("help");
    return r;
  }
  THelpScreen& Help() { return Rig().Open<THelpScreen>("HelpScreen"); }
};

TEST_F(HelpTest, NextPageCyclesThePagesAndNeedsOneVisible) {
  THelpScreen& s = Help();
  // One digit per page, so "010" proves both that Page1 shows and that the other two are hidden.
  const auto visible = [&] {
    std::string v;
    for (const char* p : {"Page0", "Page1", "Page2"}) v += s.GetChild(p).Visible() ? '1' : '0';
    return v;
  };
  EXPECT_EQ(visible(), "100");
  TGWidget& next = s.GetChild("Page0").GetChild("NextPage");
  next.OnClick(next);
  EXPECT_EQ(visible(), "010");
  s.NextPageClick();
  EXPECT_EQ(visible(), "001");
  s.NextPageClick();
  EXPECT_EQ(visible(), "100");
  for (const char* p : {"Page0", "Page1", "Page2"}) s.GetChild(p).SetVisible(false);
  EXPECT_EQ(testsupport::ErrorOf([&] { s.NextPageClick(); }), "THelpScreen.NextPageClick: no visible pages");
}

TEST_F(HelpTest, NineteenButtonsInTwoRowsEachSelectingItsText) {
  THelpScreen& s = Help();
  TGWidget& page2 = s.GetChild("Page2");
  const std::vector<TBonusButton*> b = Buttons(page2);
  ASSERT_EQ(b.size(), 19u);
  for (int32_t i = 0; i < 19; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b[i]->Tag, i);
    EXPECT_EQ(b[i]->Name, "BonusBtn");
    EXPECT_EQ(b[i]->SecondRow, i >= 11);
    // The first row ends with button 10 at 106 + 540 = 646; button 11 starts the second at 167,
    // and button 18 ends it at 167 + 420 = 587.
    EXPECT_DOUBLE_EQ(b[i]->X, i < 11 ? 106 + 54 * i : 167 + 60 * (i - 11));
    EXPECT_DOUBLE_EQ(b[i]->Y, i < 11 ? 167 : 326);
    EXPECT_DOUBLE_EQ(b[i]->Width(), 52);
  }
  const IGXMLCollectionPtr desc = Rig().Game->GameList("HelpBonusDesc", "Desc");
  ASSERT_EQ(desc->Count(), 19);
  // Two clicks in different rows: the second must also clear the first one's selection, or button
  // 12 would stay selected beside button 3.
  b[12]->OnClick(*b[12]);
  b[3]->OnClick(*b[3]);
  for (int32_t i = 0; i < 19; ++i) EXPECT_EQ(b[i]->Selected, i == 3) << i;
  EXPECT_EQ(dynamic_cast<TGWidLabel&>(page2.GetChild("BonusTitle")).Caption,
            desc->Item(3)->GetString("Title"));
  EXPECT_EQ(dynamic_cast<TGWidLabel&>(page2.GetChild("BonusDesc")).Caption, desc->Item(3)->GetString("Text"));
}

TEST_F(HelpTest, TheGlowsFollowTheMouseAndTheSelectionByRow) {
  THelpScreen& s = Help();
  const std::vector<TBonusButton*> b = Buttons(s.GetChild("Page2"));
  std::vector<std::string> drawn;
  for (TBonusButton* button : {b[0], b[11]})
    for (TGlow* g : {button->HoverGlow.get(), button->SelectGlow.get()})
      g->DrawSprite = [&](const TGlowSpriteRec& R) { drawn.push_back(R.SeqId); };
  Rig().Game->InterfaceTimer->Delta = 0.1;
  b[0]->MouseOver = true;
  b[0]->DrawSelf();
  EXPECT_TRUE(b[0]->HoverGlow->Active);
  EXPECT_FALSE(b[0]->SelectGlow->Active);
  b[0]->Selected = true;  // hovering a selected button: only the selection
  b[11]->Selected = true;
  // Forgets the sprites of the hover alone. Twenty draws at 0.1 then give the glows two seconds,
  // enough for the hover glow to end.
  drawn.clear();
  for (int32_t i = 0; i < 20; ++i) {
    b[0]->DrawSelf();
    b[11]->DrawSelf();
  }
  EXPECT_FALSE(b[0]->HoverGlow->Active);
  EXPECT_TRUE(b[0]->SelectGlow->Active);
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), TBonusButton::kBadSeq), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), TBonusButton::kGoodSeq), drawn.end());
}

TEST_F(HelpTest, TheForceBarSwingsFromHalfToFull) {
  THelpScreen& s = Help();
  auto& bar = dynamic_cast<VertBar&>(s.GetChild("Page0").GetChild("ThrowForce"));
  // A zero step shows the bar exactly at time 0; the later step of pi/4 must take it from 0.5 to 1
  // in one draw.
  Rig().Game->InterfaceTimer->Delta = 0;
  s.DemoTime = 0;
  s.DrawSelf();
  EXPECT_NEAR(bar.Value, 0.5, 1e-9);
  Rig().Game->InterfaceTimer->Delta = std::numbers::pi / 4;
  s.DrawSelf();
  EXPECT_NEAR(bar.Value, 1, 1e-9);
}

TEST_F(HelpTest, EscFadesOutToTheMenu) {
  THelpScreen& s = Help();
  Rig().Frames(6);
  s.KeyPress(UScreenFades::kEsc, Rig().Input);
  Rig().Frames(6);
  EXPECT_TRUE(Rig().MenuAsked());
}

TEST_F(HelpTest, ModelWindowsDrawInTheirOwnViewAndPutTheStateBack) {
  Help();
  MenuPagesRig& r = Rig();
  TGGraphicsDevice& dev = *r.Game->Device;
  rdev::RecordingDevice& rec = r.Rec();
  struct Case {
    int32_t Id;
    size_t Draws;  // for each ball the core, the medal's two parts and the shell twice
  };
  // Id 0 has two balls of three draws, without medals; 1 and 2 have one ball of five. Id 3 draws
  // nothing, yet must leave the device's state as it was.
  for (const Case c : {Case{0, 6}, Case{1, 5}, Case{2, 5}, Case{3, 0}}) {
    SCOPED_TRACE(c.Id);
    TModelWindow w(r.Game.get());
    w.Id = c.Id;
    w.X = 120;
    w.Y = 250;
    w.SetWidth(200);
    w.SetHeight(150);
    // Taken before the draw to be compared after it: a push without its pop shows in the depth, a
    // view left behind in the camera or viewport.
    const int32_t depth = dev.StackDepth();
    const TGVector3 camera = dev.State.CameraPos;
    const TGRect viewport = dev.State.Viewport;
    ASSERT_TRUE(dev.BeginFrame());
    rec.KeepVertices = true;
    rec.Drawn.clear();
    r.Game->InterfaceTimer->Delta = 0.25;
    w.DrawSelf();
    dev.EndFrame();
    rec.KeepVertices = false;
    EXPECT_EQ(dev.StackDepth(), depth);
    EXPECT_EQ(dev.State.CameraPos.X, camera.X);
    EXPECT_EQ(dev.State.Viewport, viewport);
    ASSERT_EQ(rec.Drawn.size(), c.Draws);
    for (size_t i = 0; i < rec.Drawn.size(); ++i) {
      const auto& d = rec.Drawn[i];
      EXPECT_EQ(d.Vp.X, 120u);
      EXPECT_EQ(d.Vp.Y, 250u);
      EXPECT_EQ(d.Vp.Width, 200u);
      EXPECT_EQ(d.Vp.Height, 150u);
      EXPECT_TRUE(d.Light0On);
      // Per ball: the solid and the medal (or the solid alone), then the
      // shell's inside lit from -X and its outside lit from +X.
      const size_t perBall = c.Id == 0 ? 3 : c.Draws, k = i % perBall;
      // With three draws per ball, k = 1 is the inside and 2 the outside; with five they are 3 and
      // 4. For Id 3 the loop has no turns, so the zero perBall never divides.
      const bool inside = k == perBall - 2, outside = k == perBall - 1;
      // The inside pass reverses the culling to show the shell's far faces, and it comes before
      // the outside so that the nearer glass goes over it.
      EXPECT_EQ(d.States[size_t(rdev::RS::CullMode)], inside ? rdev::kCullCCW : rdev::kCullCW) << i;
      if (inside || outside) {
        EXPECT_FLOAT_EQ(d.Light0.Direction.X, inside ? -1.0f : 1.0f) << i;
      }
    }
  }
}

}  // namespace
