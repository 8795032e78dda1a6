// The game's effects on the recording device: the fly effect's easing and
// end point, the fade's order and veil alpha, the path effect's world
// transform and drawing switches (also when the widget's drawing raises),
// its lock, and the effect hook over the game configuration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "FakeArt.h"
#include "GameDataRig.h"
#include "GuiRig.h"
#include "TestSupport.h"
#include "UEffects.h"
#include "UGFont.h"
#include "UGSprite.h"
#include "UGWidAnimotion.h"

namespace {

using testsupport::ErrorOf;
using testsupport::GuiLog;

// Registering the fake art here, while the fixture's Rig is being initialised, gets it done before
// the rig is built from the returned text.
std::string ArtConfig() {
  testsupport::RegisterFakeArt();
  return testsupport::FakePool("art", {{"ui/box", 40, 20, 1}}) +
         "<ResourceSet Name=\"Art\"><Include ResType=\"TestSeqPool\"/></ResourceSet>"
         "<WidgetStyle Name=\"Plain\" DefaultWidget=\"TestWidget\"/>";
}

// A still channel: the pivot in the box's centre on (300, 200), turned by
// 30 degrees, scaled (2, 0.5), half transparent.
const char* const kGameConfig = R"(<GameConfig>
  <Widget Name="Other"/>
  <Widget Name="Still">
    <Channel Id="0" SeqId="ui/box" Pivot="Center" X="300" Y="200" Angle="30" ScaleX="2" ScaleY="0,5"
             Color="2164260863"/>
  </Widget>
  <Widget Name="Slide">
    <Channel Id="0" SeqId="ui/box" Pivot="LeftTop">
      <Segment Type="Motion" Length="1"><X T="0">100</X><X T="1">300</X><Y T="0">200</Y><Y T="1">200</Y></Segment>
    </Channel>
  </Widget>
</GameConfig>)";

class GameEffectTest : public testing::Test {
 protected:
  void SetUp() override {
    Rig.App->Resources->SetResourceSet("Art");
    Rec().KeepVertices = true;
    Rig.App->InterfaceTimer->Delta = 0.125;
  }
  rdev::RecordingDevice& Rec() { return *Rig.Api->LastDevice; }
  std::shared_ptr<TAniPathEffect> Path(TGWidget& W, const std::string& Attrs) {
    return std::make_shared<TAniPathEffect>(*Rig.App, *GameConfig, *UGXML::LoadXML("<E " + Attrs + "/>"), W);
  }
  TGMatrix World() {
    TGMatrix m;
    Rec().GetTransform(rdev::TransformKind::World, m);
    return m;
  }
  static bool IsIdentity(const TGMatrix& M) {
    const TGMatrix id = d3dx::MatrixIdentity();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (std::fabs(M.m[r][c] - id.m[r][c]) > 1e-6f) return false;
    return true;
  }

  testsupport::GuiRig Rig{ArtConfig()};
  IGXMLNodePtr GameConfig = UGXML::LoadXML(kGameConfig);
};

TEST_F(GameEffectTest, AFlyInWaitsItsDelayThenEasesOntoItsPlace) {
  for (const bool showing : {true, false}) {
    auto w = Rig.Make("W", 100, 50, 10, 10);
    Rig.App->InterfaceTimer->Delta = 0.25;
    TFlyEffect fx(*Rig.App, *w, showing, {-200, 40}, 1.0, 0.5);
    fx.Start();
    const TGVector2 place{100, 50}, away{-100, 90};
    // Both directions run the same curve from start to end. Hiding only swaps the ends, the far
    // one being the widget's place plus the offset (-200, 40).
    const TGVector2 from = showing ? away : place, to = showing ? place : away;
    // Seconds since the start, and how far along the widget is then.
    const struct {
      // The flight lasts 1 s after a delay of 0.5 s, and K is the sine of a quarter turn times the
      // share flown. At 0.75 s the share is 0.25 and K is 0.383, so a widget being shown stands at
      // X = -100 + 200 * 0.383 = -23.5.
      double At, K;
    } cases[] = {{0, 0},
                 {0.25, 0},
                 {0.5, 0},
                 {0.75, std::sin(M_PI / 8)},
                 {1.0, std::sqrt(0.5)},
                 {1.25, std::sin(3 * M_PI / 8)}};
    for (const auto& c : cases) {
      EXPECT_FALSE(fx.IsFinished()) << c.At;
      Rig.Take();
      fx.Draw(0, 0);
      EXPECT_NEAR(w->X, from.X + (to.X - from.X) * c.K, 1e-4) << showing << " " << c.At;
      EXPECT_NEAR(w->Y, from.Y + (to.Y - from.Y) * c.K, 1e-4) << showing << " " << c.At;
      EXPECT_EQ(Rig.Take("W."), (GuiLog{"W.DrawSelf"}));  // drawn plainly each frame
    }
    // X is spoiled on purpose: no Draw follows, so IsFinished itself must set the widget on the
    // end point once the time is up.
    w->X = 0;
    EXPECT_TRUE(fx.IsFinished());
    EXPECT_EQ(w->X, to.X);  // at 1.5 s it stands exactly on the end point
    EXPECT_EQ(w->Y, to.Y);
    EXPECT_TRUE(fx.IsBlocking());
  }
}

TEST_F(GameEffectTest, AFadeDrawsTheScreenThenAVeilOfRisingOrFallingAlpha) {
  auto screen = Rig.Make("S", 0, 0, 800, 600);
  // The screen's own drawing is a green rectangle, to see what comes first.
  screen->OnDraw = [this](TGWidget&) { Rig.App->Device->DrawRect({0, 0}, {5, 5}, 0xFF00FF00u, bmDefault); };
  Rig.App->InterfaceTimer->Delta = 0.0625;
  for (const bool toBlack : {true, false}) {
    TFadeEffect fx(*Rig.App, *screen, false, toBlack, 0.2f);
    fx.Start();
    std::vector<uint32_t> alphas;
    // The cap of ten frames keeps a fade that never finishes from hanging the test; the longer
    // list then fails the comparison below.
    while (!fx.IsFinished() && alphas.size() < 10) {
      testsupport::TakeDrawn<testsupport::ColoredVertex>(Rec());
      fx.Draw(0, 0);
      const auto rects = testsupport::TakeDrawn<testsupport::ColoredVertex>(Rec());
      ASSERT_EQ(rects.size(), 2u);
      EXPECT_EQ(rects[0][0].Color, 0xFF00FF00u);
      const auto& veil = rects[1];
      EXPECT_EQ(veil[0].Color & 0xFFFFFFu, 0u);
      // The veil measures 801 by 601 units, so it reaches past the left and top edges of the 800
      // by 600 screen.
      EXPECT_FLOAT_EQ(veil[2].X, -1.5f);
      EXPECT_FLOAT_EQ(veil[2].Y, -1.5f);
      EXPECT_FLOAT_EQ(veil[1].X, 799.5f);
      EXPECT_FLOAT_EQ(veil[1].Y, 599.5f);
      // Alpha runs between 0 and 254 with its fraction cut off. One frame is 0.0625 / 0.2 = 0.3125
      // of the way: rising, 79.4 is stored as 79; falling, 254 - 79.4 = 174.6 as 174. The first
      // frame drawn is thus already one step in, and the fourth is held at the end value.
      alphas.push_back(veil[0].Color >> 24);
    }
    // Four frames of 1/16 s: the first whose time passes 0.2 s ends it.
    EXPECT_EQ(alphas,
              toBlack ? (std::vector<uint32_t>{79, 158, 238, 254}) : (std::vector<uint32_t>{174, 95, 15, 0}));
    EXPECT_FALSE(fx.IsBlocking());
  }
  // Only the third argument differs from the falling fade above, so it is what makes this one
  // block.
  EXPECT_TRUE(TFadeEffect(*Rig.App, *screen, true, false, 0.2f).IsBlocking());
}

TEST_F(GameEffectTest, APathTurnsScalesAndTintsTheWidgetThenLeavesItOnThePath) {
  auto w = Rig.Make("P", 5, 5, 40, 20);
  struct Seen {
    double X, Y;
    TGMatrix World;
    uint32_t SpriteColor;
    bool Filtering;
  } seen{};
  // The transform, the tint and the filtering are in force only while the widget draws, so they
  // are captured from inside its OnDraw.
  w->OnDraw = [&](TGWidget& W) {
    seen = {W.X, W.Y, World(), UGSprite::GlobalSpriteColor, UGFont::ImageFontFiltering};
  };
  const auto fx = Path(*w, "Animotion=\"Still\"");
  // An effect node without a Lock attribute locks.
  EXPECT_TRUE(fx->Lock);
  fx->Start();
  fx->Draw(0, 0);
  // Drawn with its centre on the path's origin...
  EXPECT_DOUBLE_EQ(seen.X, -20);
  EXPECT_DOUBLE_EQ(seen.Y, -10);
  // With row vectors the leftmost matrix acts first: scale, then turn by 30 degrees, then move to
  // the channel's place.
  const TGMatrix expected = d3dx::MatrixMultiply(
      d3dx::MatrixMultiply(d3dx::MatrixScaling(2, 0.5f, 1), d3dx::MatrixRotationZ(float(M_PI / 6))),
      d3dx::MatrixTranslation(300, 200, 0));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(seen.World.m[r][c], expected.m[r][c], 1e-4) << r << c;
  EXPECT_NEAR(seen.World.m[0][1], 2 * 0.5, 1e-5);  // ScaleX * sin 30
  EXPECT_NEAR(seen.World.m[1][0], -0.5 * 0.5, 1e-5);
  // 2164260863 is 0x80FFFFFF, white at half alpha, passed on unchanged from the channel's Color.
  EXPECT_EQ(seen.SpriteColor, 2164260863u);
  EXPECT_TRUE(seen.Filtering);
  // ... and everything back at rest afterwards, the widget where the path put it.
  EXPECT_TRUE(IsIdentity(World()));
  EXPECT_EQ(UGSprite::GlobalSpriteColor, UGSprite::kNoSpriteColor);
  EXPECT_FALSE(UGFont::ImageFontFiltering);
  // The path's (300, 200) less half the widget's 40 x 20 size. The starting place (5, 5) is not
  // restored.
  EXPECT_DOUBLE_EQ(w->X, 280);
  EXPECT_DOUBLE_EQ(w->Y, 190);
  EXPECT_TRUE(fx->IsFinished());  // a path without segments is over at once
}

TEST_F(GameEffectTest, APathPutsTheSwitchesAndTheWorldBackWhenTheWidgetRaises) {
  auto w = Rig.Make("P", 5, 5, 40, 20);
  w->OnDraw = [](TGWidget&) { UGUtils::RaiseError("P.Draw", "broken"); };
  const auto fx = Path(*w, "Animotion=\"Still\"");
  fx->Start();
  // The widget's own error must come through unaltered. The tint and the filtering are globals, so
  // if they stayed set after the throw they would carry over into whatever is drawn next.
  EXPECT_EQ(ErrorOf([&] { fx->Draw(0, 0); }), "P.Draw: broken");
  EXPECT_TRUE(IsIdentity(World()));
  EXPECT_EQ(UGSprite::GlobalSpriteColor, UGSprite::kNoSpriteColor);
  EXPECT_FALSE(UGFont::ImageFontFiltering);
}

TEST_F(GameEffectTest, APathWithoutLockLetsTheMovingWidgetTakeClicks) {
  for (const bool lock : {false, true}) {
    Rig.App->SetRootWidget(Rig.Build(
        "<Widget Type=\"TestWidget\" Name=\"S\" Screen=\"1\" Hit=\"0\" Width=\"800\" Height=\"600\">"
        "<Widget Type=\"TestWidget\" Name=\"P\" Width=\"40\" Height=\"20\"/></Widget>"));
    TGWidgetManager& m = Rig.Manager();
    TGWidget& p = m.Root()->GetChild("P");
    p.ShowEffect = Path(p, std::string("Animotion=\"Slide\" Lock=\"") + (lock ? "1" : "0") + "\"");
    p.Show();
    m.Draw();
    m.Draw();
    m.Draw();  // a quarter of the way along
    // The effect must still be running at this point, or the clicks below would say nothing about
    // the lock.
    ASSERT_NE(p.CurrentEffect, nullptr);
    EXPECT_GT(p.X, 100);
    EXPECT_LT(p.X, 300);
    Rig.Take();
    // The pointer is aimed from the widget's present X, so the click has to find it where the path
    // has carried it, not at its place in the layout.
    m.MouseMove(int32_t(p.X) + 10, 210);
    m.MouseDown(0);
    m.MouseUp(0);
    const GuiLog log = Rig.Take("P.Click");
    EXPECT_EQ(log.size(), lock ? 0u : 1u) << lock;
  }
}

TEST_F(GameEffectTest, TheSlotMachineCarriesItsReelsAlongAndPutsThemBack) {
  // The name picks out this behaviour: drawing a widget so called looks up its reels as children,
  // as the bare one at the end shows by failing in GetChild.
  auto w = Rig.Make("Megatron", 0, 0, 40, 20);
  std::vector<IGAnimotionPtr> reels;
  for (const char* name : {"Ani1", "Ani2"}) {
    auto reel = std::make_unique<TGWidAnimotion>(Rig.App.get());
    reel->Name = name;
    reel->Animotion = std::make_shared<TGAnimotion>(*Rig.App->Resources, nullptr);
    // The animotion's pointer is kept before the reel is moved into the widget, because the
    // moved-from reel is null afterwards.
    reels.push_back(reel->Animotion);
    w->AddWidget(std::move(reel));
  }
  std::vector<double> seen;
  w->OnDraw = [&](TGWidget&) {
    for (const IGAnimotionPtr& a : reels) {
      seen.push_back(a->Channel(0)->GetX());
      seen.push_back(a->Channel(0)->GetY());
    }
  };
  const auto fx = Path(*w, "Animotion=\"Still\"");
  fx->Start();
  fx->Draw(0, 0);
  // While drawn, at the machine's corner (-20, -10) less (188, 148); afterwards home.
  EXPECT_EQ(seen, (std::vector<double>{-208, -158, -208, -158}));
  for (const IGAnimotionPtr& a : reels) {
    EXPECT_EQ(a->Channel(0)->GetX(), 0);
    EXPECT_EQ(a->Channel(0)->GetY(), 0);
  }

  auto bare = Rig.Make("Megatron", 0, 0, 40, 20);
  const auto broken = Path(*bare, "Animotion=\"Still\"");
  // Searching backwards from position 0 can match only at the start, so this checks the message's
  // prefix. The effect was created outside ErrorOf, so the missing reels are noticed in Draw and
  // not before.
  EXPECT_EQ(ErrorOf([&] { broken->Draw(0, 0); }).rfind("TGWidget.GetChild", 0), 0u)
      << ErrorOf([&] { broken->Draw(0, 0); });
}

TEST(GameEffectHookTest, AnsweresAniPathFromTheGameConfigurationAndNothingElse) {
  testsupport::GameDataRig rig(
      testsupport::MakeTempDir("anipath"),
      testsupport::FixtureGameConfig(testsupport::kFixtureGameAttrs,
                                     testsupport::kFixtureGameBody + testsupport::FixtureMatchBlock() +
                                         "<Widget Name=\"Path\"><Channel Id=\"0\" X=\"10\"/></Widget>"));
  const std::unique_ptr<TGameData> game = rig.Start();
  TGWidget w(game.get());
  // The hook is shared by the whole process, so the former one is kept and set back at the end for
  // the tests that follow.
  const TGEffectHook old = UGEffect::SetEffectHook(&UEffects::EffectHook);
  const auto make = [&](const std::string& Xml) {
    return UGEffect::CreateEffectFromXML(w, game.get(), UGXML::LoadXML(Xml));
  };
  const auto path =
      std::dynamic_pointer_cast<TAniPathEffect>(make("<E Type=\"AniPath\" Animotion=\"Path\" Lock=\"0\"/>"));
  ASSERT_NE(path, nullptr);
  EXPECT_FALSE(path->IsBlocking());
  // The 10 comes from the Path block added to the game configuration above, which shows that the
  // name was looked up there.
  EXPECT_EQ(path->Animotion()->Channel(0)->GetX(), 10);
  EXPECT_EQ(ErrorOf([&] { make("<E Type=\"AniPath\" Animotion=\"Nope\"/>"); }),
            "TAniPathEffect.Create: Animotion Nope not found");
  // The hook does not raise for a type it does not know; the error comes from CreateEffectFromXML,
  // as the message's prefix shows.
  EXPECT_EQ(ErrorOf([&] { make("<E Type=\"Swirl\"/>"); }), "CreateEffectFromXML: Unknown effect type: Swirl");
  UGEffect::SetEffectHook(old);
}

}  // namespace
