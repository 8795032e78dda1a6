// The game's button variants and the stretch image: the rapid button's
// repeated clicks at 0.05-s frames, the effect button's over and hold
// effects and its return home, and the stretch image's caps and tiles.
#include <gtest/gtest.h>

#include "CoreErrors.h"
#include "UEffectButton.h"
#include "UGSprite.h"
#include "UGVisual.h"
#include "URapidButton.h"
#include "UStretchButton.h"
#include "WidgetArtRig.h"

namespace {

using testsupport::QuadCorner;
using testsupport::QuadSize;

// Both button styles share these three looks, and each look shows the same image, so a change of
// state never alters the size of what is drawn.
const std::string kLooks = R"(<Visual Name="Normal" Type="Image" SeqId="b"/>
    <Visual Name="Over" Type="Image" SeqId="b"/><Visual Name="Pressed" Type="Image" SeqId="b"/>)";
// "Bar" gives only the beginning "s/" that the names of its left, tile and right pieces share in
// the art pool below. "None" names no art, for the case with nothing to draw.
const std::string kStyles = R"(<WidgetStyle Name="T" DefaultWidget="TestWidget"/>
  <WidgetStyle Name="R" DefaultWidget="RapidButton">)" +
                            kLooks + R"(</WidgetStyle><WidgetStyle Name="E" DefaultWidget="EffectButton">)" +
                            kLooks +
                            R"(</WidgetStyle>
  <WidgetStyle Name="S"><Visual Name="Bar" Type="StretchImage" SeqId="s/"/><Visual Name="None" Type="StretchImage"/></WidgetStyle>)";

struct ButtonsRig : testsupport::ArtGuiRig {
  TGWidget* Root = nullptr;
  ButtonsRig()
      : ArtGuiRig(testsupport::FakePool("art",
                                        {
                                            {"b", 100, 30, 1},
                                            {"s/left", 10, 12, 1},
                                            {"s/tile", 7, 14, 1},
                                            {"s/right", 10, 12, 1},
                                        }),
                  Registered(kStyles)) {}
  // Runs as an argument of the base constructor, so the visual and both widget classes are
  // registered before the base gets the styles that name them. It is static because no rig exists
  // yet.
  static std::string Registered(std::string Styles) {
    UStretchButton::RegisterVisual();
    auto& classes = UGWidget::WidgetClasses();
    // Each new rig comes through here, so a class already in the list is skipped and not
    // registered twice.
    for (const TGWidgetClass* c : {&TRapidButton::Class, &TEffectButton::Class})
      if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
    return Styles;
  }
  TGWidget& Build(const std::string& Xml) {
    Root = &Rig.SetRootLayout(Xml);
    return Root->Child(0);
  }
  // Time passes only through this hand-set delta, so a test knows exactly how long a button was
  // held or hovered over.
  void Frame(double Dt) {
    Rig.App->InterfaceTimer->Delta = Dt;
    Rig.Manager().Update();
  }
  TGVisual& Visual(const std::string& Name) {
    return Rig.App->StyleManager->GetWidgetStyle("S").GetVisual(Name);
  }
};

// The press itself clicks once. After 9 frames (0.45 s) there is still one click, and after 15
// (0.75 s) three repeats have come. A click on release would make the case of 0 frames give 2.
TEST(RapidButtonTest, RepeatsWhileHeldAndTheReleaseIsSilent) {
  const struct {
    int Frames;
    int Clicks;
  } cases[] = {{0, 1}, {9, 1}, {15, 4}};
  for (const auto& c : cases) {
    ButtonsRig r;
    TGWidget& b = r.Build(R"(<Widget Type="RapidButton" Width="100" Height="30"/>)");
    int clicks = 0;
    b.OnClick = [&](TGWidget&) { ++clicks; };
    r.Rig.Manager().MouseMove(10, 10);
    r.Rig.Manager().MouseDown(0);
    for (int i = 0; i < c.Frames; ++i) r.Frame(0.05);
    r.Rig.Manager().MouseUp(0);
    EXPECT_EQ(clicks, c.Clicks) << c.Frames << " frames";
    EXPECT_EQ(r.Rig.Sound->Played.back(), "ComPress") << "the release still sounds";
  }
}

TEST(EffectButtonTest, OverEffectHoldEffectAndHome) {
  ButtonsRig r;
  auto& b = static_cast<TEffectButton&>(
      r.Build(R"(<Widget Type="EffectButton" X="10" Y="20" Width="100" Height="30">
      <MouseOverEffect Type="Fake" Name="over" Frames="100" Blocking="0"/>
      <MouseHoldEffect Type="Fake" Name="hold" Frames="1" Blocking="0"/></Widget>)"));
  ASSERT_TRUE(b.MouseOverEffect && b.MouseHoldEffect);
  r.Rig.Manager().MouseMove(20, 30);
  EXPECT_EQ(b.CurrentEffect, b.MouseOverEffect);
  // Moves the button by hand, as its effect would, so that leaving has something to undo: it must
  // return to the layout's 10, 20.
  b.X = 55, b.Y = 66;  // the effect moved it
  r.Rig.Manager().MouseMove(500, 500);
  EXPECT_EQ(b.CurrentEffect, nullptr);
  EXPECT_EQ(b.X, 10);
  EXPECT_EQ(b.Y, 20);
  r.Rig.Manager().MouseMove(20, 30);
  // Six frames of 0.5 s make exactly 3 s, which is not enough; the seventh brings 3.5 s and starts
  // the hold effect.
  for (int i = 0; i < 6; ++i) r.Frame(0.5);
  EXPECT_EQ(b.CurrentEffect, b.MouseOverEffect) << "3 s is not yet past";
  r.Frame(0.5);
  EXPECT_EQ(b.CurrentEffect, b.MouseHoldEffect);
  b.Draw();  // the hold effect's one frame ends it
  EXPECT_EQ(b.CurrentEffect, nullptr);
  r.Frame(0.05);
  EXPECT_EQ(b.CurrentEffect, b.MouseHoldEffect) << "starts again while the mouse stays";
  r.Rig.Manager().MouseMove(500, 500);
  r.Frame(0.05);
  EXPECT_EQ(b.HoverTime, 0);
}

// At width 40 the two 10-wide caps leave 20, room for two whole 7-wide tiles at 15 and 22. The
// right cap follows them at 29, not at the far edge. Widths 19 and 10 leave no middle, so the caps
// stand side by side.
TEST(StretchImageTest, CapsAndWholeTiles) {
  ButtonsRig r;
  const struct {
    double W;
    std::vector<float> Xs;
  } cases[] = {{40, {5, 15, 22, 29}}, {19, {5, 15}}, {10, {5, 15}}};
  for (const auto& c : cases) {
    // Drops the quads drawn so far, so that the loop below sees those of one draw only.
    r.Quads();
    r.Visual("Bar").Draw(5, 7, c.W, 99);
    std::vector<float> xs;
    for (const auto& q : r.Quads()) {
      xs.push_back(QuadCorner(q).first);
      EXPECT_EQ(QuadCorner(q).second, 7);
    }
    EXPECT_EQ(xs, c.Xs) << c.W;
  }
  float w, h;
  // The least size is both caps side by side, 10 + 10, and the height of the tallest piece, the
  // tile's 14.
  r.Visual("Bar").GetMinSize(w, h);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 14);
  r.Visual("None").GetMinSize(w, h);
  EXPECT_EQ(w, 0);
  r.Visual("None").Draw(0, 0, 100, 10);
  EXPECT_TRUE(r.Quads().empty());
  // A tile without width would never fill the middle.
  TGSprite& tile = r.Rig.App->Resources->GetSeq("s/tile").GetFrame(0);
  tile.Width = 0;
  EXPECT_EQ(testsupport::ErrorOf([&] { r.Visual("Bar").Draw(0, 0, 100, 12); }),
            "TVisStretchImage.Draw: Step <= 0");
  tile.Width = 7;
}

}  // namespace
