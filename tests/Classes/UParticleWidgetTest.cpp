// The particle widgets on the GUI rig: what a firework puts into the system
// and what a full system keeps, the timed series of three fireworks, the
// dialog sparkles (only while a dialog shows and no effect holds it), the
// menu's trail band with its emission carry, and the descriptor cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "GuiRig.h"
#include "UParticleWidget.h"
#include "UUtils.h"

namespace {

using testsupport::ErrorOf;

// The five descriptors, each with its own constant size so a test can tell them apart.
IGXMLNodePtr Descriptors() {
  // Each descriptor's Scale has two equal keys, so its size stays the same over the whole life: 1
  // for the first name in kDescriptorNames, 2 for the second and so on. Later tests rely on this,
  // such as the one that expects Orange at size 1.
  std::string xml = "<GameConfig>";
  int32_t n = 1;
  for (const char* name : UParticleWidget::kDescriptorNames) {
    const std::string v = std::to_string(n++);
    xml += std::string("<ParticleDescriptor Name=\"") + name +
           "\"><Color><Key T=\"0\" R=\"255\" G=\"255\" B=\"255\"/><Key T=\"1\" R=\"255\" G=\"255\" "
           "B=\"255\"/></Color><Alpha><Key T=\"0\" A=\"1\"/><Key T=\"1\" A=\"1\"/></Alpha><Scale><Key "
           "T=\"0\" V=\"" +
           v + "\"/><Key T=\"1\" V=\"" + v + "\"/></Scale></ParticleDescriptor>";
  }
  return UGXML::LoadXML(xml + "</GameConfig>");
}

// The class list is shared by all tests of the program while every ParticleRig calls this, so a
// class already listed is skipped and not registered a second time.
void RegisterParticleWidgets() {
  auto& classes = UGWidget::WidgetClasses();
  for (const TGWidgetClass* c : {&TWidParticles::Class, &TGameWidParticles::Class, &TMenuWidParticles::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
}

// Rig is a member and so is built, with its styles, before the constructor body registers the
// classes. The widget types therefore have to be known only by the time a layout naming them is
// built.
struct ParticleRig {
  testsupport::GuiRig Rig{R"(<WidgetStyle Name="T" DefaultWidget="TestWidget"/>
      <WidgetStyle Name="P" DefaultWidget="Particles"/>
      <WidgetStyle Name="G" DefaultWidget="GameParticles"/>
      <WidgetStyle Name="M" DefaultWidget="MenuParticles"/>)"};
  IGXMLNodePtr Config = Descriptors();

  ParticleRig() {
    RegisterParticleWidgets();
    // A fixed seed makes the random speeds, lives and angles repeat from run to run, so that a
    // range check fails either every time or not at all.
    UGUtils::RandSeed(7);
  }
  // The frame's length reaches a widget through the application's InterfaceTimer and not as an
  // argument, so Delta must be set before Update. It stays in force for later updates until it is
  // set again.
  void Delta(double D) { Rig.App->InterfaceTimer->Delta = D; }
  void Update(TGWidget& W) { W.Update(0, TGInputState{}); }
};

// The system hands out TAbstractParticle, so the Kind check is what justifies the cast. The
// reference points into the system and must not be kept past an update or a Clear, which can
// remove the particle.
const TDescriptedParticle& At(const TWidParticles& W, int32_t I) {
  const TAbstractParticle* p = W.System->Particle(I);
  EXPECT_NE(p, nullptr) << I;
  EXPECT_EQ(p->Kind(), TParticleKind::ptDescripted) << I;
  return *static_cast<const TDescriptedParticle*>(p);
}

float Length2D(const TGVector3& V) {
  return std::hypot(V.X, V.Y);
}

// Each of the three particles of a burst, by the emitter, over all 51 bursts.
TEST(ParticleWidgetTest, FireworkBurstsFollowTheTable) {
  ParticleRig r;
  TWidParticles w(r.Rig.App.get());
  w.DescriptorSource = r.Config;
  // One row for each particle of a burst, in the order they are added. Pull is the expected
  // Acceleration.Y, where positive is down the screen. The two tables differ only in Pull and in
  // the orange's top speeds, 300 to 500 against 300 to 400.
  const struct Row {
    const char* Desc;
    int32_t Frame;
    float SizeScale, Pull, SpeedLo, SpeedHi, LifeLo, LifeHi;
  } centre[] = {{"Orange", 16, 10, 200, 300, 500, 1, 1},
                {"Blow", 17, 30, 100, 180, 220, 1, 1.5f},
                {"Sparkle", 16, 5, 50, 100, 200, 2, 3}},
    series[] = {{"Orange", 16, 10, 20, 300, 400, 1, 1},
                {"Blow", 17, 30, 20, 180, 220, 1, 1.5f},
                {"Sparkle", 16, 5, 0, 100, 200, 2, 3}};
  // From is the start point expected of the particles. Firework takes no position and starts at
  // 400, 300, while FireworkAt starts where it is told.
  const struct {
    const char* Name;
    std::function<void()> Fire;
    TGVector2 From;
    const Row* Rows;
  } emitters[] = {{"Firework", [&] { w.Firework(); }, {400, 300}, centre},
                  {"FireworkAt",
                   [&] {
                     w.FireworkAt({120, 80});
                   },
                   {120, 80},
                   series}};
  for (const auto& e : emitters) {
    SCOPED_TRACE(e.Name);
    // The second emitter's particles must start at index 0 again, or the index arithmetic below
    // would pick the wrong rows.
    w.System->Clear();
    e.Fire();
    ASSERT_EQ(w.System->Count(), 153);
    float fastestOrange = 0;
    for (int32_t i = 0; i < 153; ++i) {
      // Particle i belongs to burst i / 3 and row i % 3: the last one, 152, is burst 50, row 2, a
      // Sparkle.
      const Row& row = e.Rows[i % 3];
      const TDescriptedParticle& p = At(w, i);
      SCOPED_TRACE(i);
      EXPECT_EQ(p.Desc, w.GetDescriptor(row.Desc));
      EXPECT_EQ(p.Frame, row.Frame);
      EXPECT_EQ(p.SizeScale, row.SizeScale);
      EXPECT_EQ(p.AlphaScale, 1);
      EXPECT_EQ(p.Position.X, e.From.X);
      EXPECT_EQ(p.Position.Y, e.From.Y);
      EXPECT_EQ(p.Position.Z, 0.5f);
      EXPECT_EQ(p.Acceleration.X, 0);
      EXPECT_EQ(p.Acceleration.Y, row.Pull);
      EXPECT_EQ(p.Velocity.Z, 0);
      // The speed is worked back from its X and Y parts, so rounding may carry it slightly past
      // its limits; the 0.01 allows for that.
      EXPECT_GE(Length2D(p.Velocity), row.SpeedLo - 0.01f);
      EXPECT_LE(Length2D(p.Velocity), row.SpeedHi + 0.01f);
      EXPECT_GE(p.Life, row.LifeLo);
      EXPECT_LE(p.Life, row.LifeHi);
      EXPECT_FLOAT_EQ(p.Angle0, std::numbers::pi_v<float> / 2);
      EXPECT_LE(std::abs(p.AngularSpeed), 5);
      // Only the orange can tell the two emitters apart by speed. Among 51 of them spread over 300
      // to 500, one above 400 is as good as certain.
      if (i % 3 == 0) fastestOrange = std::max(fastestOrange, Length2D(p.Velocity));
    }
    // The free firework's burst flies faster than the series' can.
    if (e.From.X == 400) {
      EXPECT_GT(fastestOrange, 400);
    }
  }
}

TEST(ParticleWidgetTest, TheSeventhOfSevenFireworksKeepsItsFirst82Particles) {
  ParticleRig r;
  TWidParticles w(r.Rig.App.get());
  w.DescriptorSource = r.Config;
  // Six fireworks of 153 make 918 and leave room for 82 of the 1000. The full system turns away
  // new particles and keeps the old ones.
  for (int32_t i = 0; i < 6; ++i) w.Firework();
  EXPECT_EQ(w.System->Count(), 918);
  // The start at 10, 10 marks the seventh firework's particles, since the first six start at X
  // 400.
  w.FireworkAt({10, 10});
  EXPECT_EQ(w.System->Count(), 1000);
  // 82 = 27 whole bursts and the orange of the 28th.
  for (int32_t i = 918; i < 1000; ++i) EXPECT_EQ(At(w, i).Position.X, 10) << i;
  // Index 999 is the seventh firework's particle 81, and 81 % 3 = 0 is the orange; 998 is its
  // particle 80, and 80 % 3 = 2 is the sparkle.
  EXPECT_EQ(At(w, 999).Desc, w.GetDescriptor("Orange"));
  EXPECT_EQ(At(w, 998).Desc, w.GetDescriptor("Sparkle"));
}

TEST(ParticleWidgetTest, DescriptorsAreReadOnceAndByTheirExactName) {
  ParticleRig r;
  TWidParticles w(r.Rig.App.get());
  // No DescriptorSource is set yet. The failed lookup leaves nothing behind in the cache, because
  // the same name is found further down once there is a source.
  EXPECT_EQ(ErrorOf([&] { w.GetDescriptor("Orange"); }),
            "TWidParticles.CreateParticleDesc: Orange not found");
  // A firework without its descriptors adds nothing.
  EXPECT_EQ(ErrorOf([&] { w.Firework(); }), "TWidParticles.CreateParticleDesc: Orange not found");
  EXPECT_EQ(w.System->Count(), 0);
  w.DescriptorSource = r.Config;
  const TParticleDesc* orange = w.GetDescriptor("Orange");
  EXPECT_EQ(orange->Size.GetP(0.5), 1);
  EXPECT_EQ(ErrorOf([&] { w.GetDescriptor("orange"); }),
            "TWidParticles.CreateParticleDesc: orange not found");
  // Kept for the widget's life, whatever the configuration says later.
  w.DescriptorSource = UGXML::LoadXML("<GameConfig/>");
  // Comparing the pointers shows that it is the very same object, not an equal one read again.
  // Particles hold this pointer in Desc, so it has to stay valid.
  EXPECT_EQ(w.GetDescriptor("Orange"), orange);
  // The first of two elements of one name counts.
  w.DescriptorSource = UGXML::LoadXML(
      "<G><ParticleDescriptor Name=\"Twice\"><Color><Key T=\"0\" R=\"1\" G=\"1\" B=\"1\"/><Key T=\"1\" "
      "R=\"1\" "
      "G=\"1\" B=\"1\"/></Color><Alpha><Key T=\"0\" A=\"1\"/><Key T=\"1\" A=\"1\"/></Alpha><Scale><Key "
      "T=\"0\" "
      "V=\"7\"/><Key T=\"1\" V=\"7\"/></Scale></ParticleDescriptor><ParticleDescriptor Name=\"Twice\"/></G>");
  // Twice has not been asked for before, so it comes from the new source. The second element has
  // no keys at all, so a size of 7 can only be the first one's.
  EXPECT_EQ(w.GetDescriptor("Twice")->Size.GetP(0), 7);
}

// The game widget beside its two dialogs; the new-ball dialog shows through
// a blocking effect of two draws.
struct GameParticleRig : ParticleRig {
  // Root and W are borrowed: the layout belongs to Rig. The widget is also handed a pointer to
  // Timers, which the rig and not the widget owns.
  TGWidget* Root;
  TGameWidParticles* W;
  TITimers Timers;

  GameParticleRig() {
    Root = &Rig.SetRootLayout(R"(<Widget Type="TestWidget" Name="TrophyDialog" Visible="0"/>
        <Widget Type="TestWidget" Name="NewBallDialog" Visible="0">
          <ShowEffect Type="Fake" Name="show" Frames="2"/></Widget>
        <Widget Type="GameParticles" Name="Particles"/>)");
    W = static_cast<TGameWidParticles*>(&Root->GetChild("Particles"));
    W->DescriptorSource = Config;
    W->Intervals = &Timers;
  }
  // One frame of Dt, the shared timers advanced first as the match does.
  int32_t Frame(float Dt) {
    // The result is births less deaths, so it equals the number emitted only while no particle
    // reaches the end of its life in that frame.
    const int32_t before = W->System->Count();
    Timers.Update(Dt);
    Delta(Dt);
    Update(*W);
    return W->System->Count() - before;
  }
};

TEST(GameParticleWidgetTest, SparklesOnlyWhileADialogShowsAndNoEffectHoldsIt) {
  GameParticleRig r;
  TGWidget& trophy = r.Root->GetChild("TrophyDialog");
  TGWidget& newBall = r.Root->GetChild("NewBallDialog");
  // Time that passes with no dialog open is not saved up: the next frame of 0.1 gives 2 sparkles,
  // not the 4 that 0.2 seconds would make at one per 0.05.
  EXPECT_EQ(r.Frame(0.1f), 0);
  trophy.SetVisible(true);
  EXPECT_EQ(r.Frame(0.1f), 2);
  EXPECT_EQ(r.Frame(0.075f), 1);  // the 0.025 left carries
  // The 0.025 carried over and this 0.035 make 0.06, which is one interval of 0.05 with 0.01 left.
  EXPECT_EQ(r.Frame(0.035f), 1);
  // Two open dialogs sparkle once.
  newBall.SetVisible(true);
  EXPECT_EQ(r.Frame(0.1f), 2);
  trophy.SetVisible(false);
  newBall.SetVisible(false);
  // SetVisible shows a dialog at once, while Show starts its ShowEffect and holds the dialog in
  // CurrentEffect until that ends. Both dialogs were hidden first, so only this one could sparkle.
  newBall.Show();
  ASSERT_NE(newBall.CurrentEffect, nullptr);
  EXPECT_EQ(r.Frame(0.1f), 0);
  // The effect advances by draws, and Frame only updates the particle widget. Two draws use up the
  // effect's two frames and release the dialog.
  newBall.Draw();
  newBall.Draw();
  ASSERT_EQ(newBall.CurrentEffect, nullptr);
  EXPECT_EQ(r.Frame(0.1f), 2);
  // Emitted before the particles age: the newest are as old as the frame.
  for (int32_t i = 0; i < r.W->System->Count(); ++i) {
    const TDescriptedParticle& p = At(*r.W, i);
    EXPECT_EQ(p.Desc, r.W->GetDescriptor("Sparkle"));
    EXPECT_GE(p.Position.X, 236);
    EXPECT_LE(p.Position.X, 556);
    EXPECT_GE(p.Position.Y, 152);
    EXPECT_LE(p.Position.Y, 189);
    EXPECT_EQ(p.Acceleration.Y, 30);
  }
  EXPECT_EQ(At(*r.W, r.W->System->Count() - 1).Age, 0.1f);
}

TEST(GameParticleWidgetTest, TheSeriesFiresByTheTimerInOrder) {
  GameParticleRig r;
  r.W->StartFireworks();
  // 306 is two whole fireworks. The timer runs down from 2, so after one second it stands at 1
  // with the first two set off and the third still waiting.
  ASSERT_EQ(r.Frame(1.0f), 306);
  EXPECT_FLOAT_EQ(r.W->FireworksTimer, 1.0f);
  EXPECT_EQ(At(*r.W, 0).Position.X, 250);
  EXPECT_EQ(At(*r.W, 0).Position.Y, 250);
  // Each firework adds 153 particles in one go: indices 0 to 152 are the first, and 153 begins the
  // second.
  EXPECT_EQ(At(*r.W, 152).Position.X, 250);
  EXPECT_EQ(At(*r.W, 153).Position.X, 580);
  EXPECT_EQ(At(*r.W, 153).Position.Y, 200);
  EXPECT_FALSE(r.W->Firework1 || r.W->Firework2);
  EXPECT_TRUE(r.W->Firework3);
  // This leaves 0.85 and the third still waits, so its moment lies below 0.85 and no lower than
  // the 0.7 reached next.
  r.Frame(0.15f);
  EXPECT_TRUE(r.W->Firework3);
  r.Frame(0.15f);  // 0.7 left: the third
  EXPECT_FALSE(r.W->Firework3);
  int32_t centre = 0;
  // Position holds a particle's start point, so X 400 picks out the third firework's particles;
  // the others started at 250 and 580.
  for (int32_t i = 0; i < r.W->System->Count(); ++i) centre += At(*r.W, i).Position.X == 400;
  EXPECT_EQ(centre, 153);
  // The timer stops at 0 and stays there.
  r.Frame(5);
  EXPECT_EQ(r.W->FireworksTimer, 0);
  r.Frame(1);
  EXPECT_EQ(r.W->FireworksTimer, 0);
  // One long frame sets off all three.
  r.W->System->Clear();
  // Starting again sets the timer back to 2 and arms all three, even though the last series ran
  // out.
  r.W->StartFireworks();
  r.Frame(1.9f);
  EXPECT_NEAR(r.W->FireworksTimer, 0.1f, 1e-6);
  EXPECT_FALSE(r.W->Firework1 || r.W->Firework2 || r.W->Firework3);
  EXPECT_GT(r.W->System->Count(), 0);
}

std::string Menu(const std::string& Ranges) {
  return R"(<Widget Type="MenuParticles" Name="Trail">)" + Ranges + "</Widget>";
}

TEST(MenuParticleWidgetTest, TrailSparklesStayInTheirBandAndTheFountainRises) {
  // Left and Right are in rising order even where the keys run from right to left. In the second
  // case Low and High leave 10 of slack beyond the keys' own 50 and 120.
  const struct {
    const char* Ranges;
    float Left, Right, Low, High;
  } cases[] = {
      {R"(<TrailRange Col="100" Min="200" Max="250"/><TrailRange Col="700" Min="300" Max="400"/>)", 100, 700,
       200, 400},
      // Right to left, with a middle key.
      {R"(<TrailRange Col="600" Min="50" Max="60"/><TrailRange Col="400" Min="100" Max="120"/>
          <TrailRange Col="200" Min="50" Max="60"/>)",
       200, 600, 40, 130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ranges);
    ParticleRig r;
    auto built = r.Rig.Build(Menu(c.Ranges));
    auto& w = static_cast<TMenuWidParticles&>(*built);
    w.DescriptorSource = r.Config;
    // One frame of 0.05 is exactly one emission interval, so each update adds one pair: a trail
    // sparkle and a fountain sparkle.
    r.Delta(0.05);
    // Ten pairs, none old enough to die.
    for (int32_t i = 0; i < 10; ++i) r.Update(w);
    ASSERT_EQ(w.System->Count(), 20);
    int32_t trail = 0;
    for (int32_t i = 0; i < w.System->Count(); ++i) {
      const TDescriptedParticle& p = At(w, i);
      if (p.Desc == w.GetDescriptor("TrailSparkle")) {
        ++trail;
        EXPECT_GE(p.Position.X, c.Left);
        EXPECT_LE(p.Position.X, c.Right);
        EXPECT_GE(p.Position.Y, c.Low);
        EXPECT_LE(p.Position.Y, c.High);
        EXPECT_FLOAT_EQ(p.AlphaScale, 0.8f);
        EXPECT_LE(std::abs(p.AngularSpeed), 8);
      } else {
        EXPECT_EQ(p.Desc, w.GetDescriptor("DelaySparkle"));
        // Position stays at the birth point while a particle ages. Fountain sparkles up to nine
        // frames old, with speeds of at least 50, still read exactly 599, 248.
        EXPECT_EQ(p.Position.X, 599);
        EXPECT_EQ(p.Position.Y, 248);
        // The slowest speed at the widest angle gives the limit: 50 x cos 60 = 25, negative
        // because Y grows downwards.
        EXPECT_LE(p.Velocity.Y, -25 + 0.01f);  // within 60 degrees of straight up
        EXPECT_GE(Length2D(p.Velocity), 50 - 0.01f);
        EXPECT_LE(Length2D(p.Velocity), 70 + 0.01f);
      }
    }
    EXPECT_EQ(trail, 10);
  }
}

TEST(MenuParticleWidgetTest, EmissionCarriesTheRestOfEachFrame) {
  ParticleRig r;
  auto built = r.Rig.Build(
      Menu(R"(<TrailRange Col="100" Min="200" Max="250"/><TrailRange Col="700" Min="300" Max="400"/>)"));
  auto& w = static_cast<TMenuWidParticles&>(*built);
  w.DescriptorSource = r.Config;
  // A pair is due for every 0.05 seconds: 0.03 + 0.03 gives one and leaves 0.01; 0.02 brings that
  // to 0.03, too little; 0.03 more gives the second and leaves 0.01; 0.12 makes 0.13, two pairs at
  // once with 0.03 left. A frame of 0 adds nothing.
  const struct {
    double Dt;
    int32_t Total;
  } frames[] = {{0.03, 0}, {0.03, 2}, {0.02, 2}, {0.03, 4}, {0.12, 8}, {0, 8}};
  for (const auto& f : frames) {
    r.Delta(f.Dt);
    r.Update(w);
    EXPECT_EQ(w.System->Count(), f.Total) << f.Dt;
  }
  EXPECT_NEAR(w.EmitAcc, 0.03, 1e-5);
  // The particles age first: the newest are newborn.
  EXPECT_EQ(At(w, w.System->Count() - 1).Age, 0);
}

TEST(MenuParticleWidgetTest, ABandWithoutWidthIsAConfigurationError) {
  ParticleRig r;
  const std::string sameCol =
      "TMenuWidParticles.ApplyXMLParams: MenuParticles \"Trail\": the first and the last TrailRange have the "
      "same Col 300";
  const struct {
    // The band is spanned between the first and the last key, so the middle key at 500 does not
    // rescue the second case. With one key or none the build fails on a check whose message begins
    // with the source file's name.
    const char* Ranges;
    std::string Error;
  } cases[] = {
      {R"(<TrailRange Col="300" Min="1" Max="2"/><TrailRange Col="300" Min="5" Max="9"/>)", sameCol},
      {R"(<TrailRange Col="300" Min="1" Max="2"/><TrailRange Col="500" Min="1" Max="2"/>
          <TrailRange Col="300" Min="5" Max="9"/>)",
       sameCol},
      {R"(<TrailRange Col="300" Min="1" Max="2"/>)", "UParticleWidget.cpp"},
      {"", "UParticleWidget.cpp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ranges);
    // Only the start of the message is compared, cut to the expected length, because the text
    // after the file name is not fixed here.
    const std::string error = ErrorOf([&] { r.Rig.Build(Menu(c.Ranges)); });
    EXPECT_EQ(error.substr(0, c.Error.size()), c.Error);
  }
}

}  // namespace
