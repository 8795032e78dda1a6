// The lane objects over the shipped data on the recording device, with real
// ODE and real balls: what each does to a ball at the edges of its reach,
// their stream, the obstacle's body, and what their drawing emits on the
// shared interval timers ticked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "GameDataRig.h"
#include "ODETestRigs.h"
#include "RecordingSound.h"
#include "RenderDeviceRecording.h"
#include "ShippedGameData.h"
#include "UBall.h"
#include "UGModel.h"
#include "UGSprite.h"
#include "UGXML.h"
#include "UGameContext.h"
#include "UParticleClasses.h"
#include "USimpleParticles.h"
#include "UTrackObjects.h"
#include "ValueStream.h"

namespace {

using namespace std::string_literals;

// Every position in these tests reads as {across, along, height}: the lane runs along +Y, its side
// axis is +X, and a ball of radius 5 resting on the surface has its centre at z 5.
const TGVector3 kLane{0, 1, 0}, kSide{1, 0, 0};

// Member order matters: Game refers into Shipped, and both particle systems are built on Game, so
// they must come after it and be destroyed before it. Tests declare the rig ahead of their objects
// and balls, which hold references to its world, space and systems and so have to be destroyed
// first.
struct LaneRig {
  testsupport::ShippedGameData Shipped{"lane"};
  TGameData& Game = *Shipped.Game;
  std::shared_ptr<testsupport::RecordingSoundEngine> Sound =
      std::make_shared<testsupport::RecordingSoundEngine>();
  testsupport::ODEWorldRig Ode;
  TParticleSystem Add{Game, 4000, "Particles", psPoolPage, bmIntense};
  TParticleSystem Alpha{Game, 4000, "Particles", psPoolPage, bmDefault};

  // The recording sound engine goes in before any object is made, so Plays sees the calls they
  // cause. The frame opened here stays open until the destructor, which lets a test draw at any
  // point. The fixed seed makes the random particle values the same on every run.
  LaneRig() {
    Game.Sound = Sound;
    Game.Resources->Activate();
    Game.Device->BeginFrame();
    UTrackObjects::RegisterClasses();
    UGUtils::RandSeed(7);
  }
  ~LaneRig() { Game.Device->EndFrame(); }
  // A copy's Game would still refer to the first rig's data, and its destructor would end the same
  // frame a second time.
  LaneRig(const LaneRig&) = delete;
  LaneRig& operator=(const LaneRig&) = delete;
  template <class T>
  std::unique_ptr<T> Make() {
    // Takes the same arguments in the same order as the registry's Create, so objects made either
    // way share the rig's world, space, axes and particle systems.
    return std::make_unique<T>(Game, Ode.World, Ode.Space, kLane, kSide, Add, Alpha);
  }
  // The default radius of 5 is what the height limits in the strip and oil cases are worked out
  // from. A test that passes another radius has to choose its own resting height, as the 2.6 ball
  // does.
  std::unique_ptr<TBall> Ball(const TGVector3& At, float Radius = 5) {
    auto b = std::make_unique<TBall>(Game, Ode.World, Ode.Space, 10, Radius, Add, Alpha, false);
    b->SetPosition(At, kLane, {0, 0, 1}, kSide);
    return b;
  }
  // Matches the whole recorded call and counts over the rig's life. The log is not cleared between
  // steps, so expected values are running totals.
  int32_t Plays(const std::string& Name) const {
    return int32_t(std::count(Sound->Calls.begin(), Sound->Calls.end(), "PlaySound(" + Name + ")"));
  }
  // One frame of Dt: the game timer's step and the shared interval timers.
  void Frame(float Dt) {
    // Both clocks need the same step: the objects add the game timer's Delta to their own Time as
    // they draw, while the emission of particles follows the interval timers. Physics is not
    // stepped here, so forces and positions stay as they were.
    Game.GameTimer->Delta = Dt;
    Game.IntervalTimers().Update(Dt);
  }
  // The cast is unchecked, so it depends on the shipped data rig having created the game on the
  // recording device.
  rdev::RecordingDevice& Rec() { return static_cast<rdev::RecordingDevice&>(*Game.Device->D3DDevice); }
};

// Reads ODE's force accumulator, which is cleared when the world steps. Tests that do not step
// therefore see the sum of the pushes since the ball was made.
TGVector3 Force(const TBall& B) {
  const dReal* f = dBodyGetForce(B.ID());
  return {float(f[0]), float(f[1]), float(f[2])};
}

int32_t CountKind(const TParticleSystem& S, TParticleKind K) {
  int32_t n = 0;
  for (int32_t i = 0; i < S.Count(); ++i) n += S.Particle(i)->Kind() == K;
  return n;
}

// ------------------------------------------------------------ shipped data

TEST(TrackObjects, TheirModelsArtSoundsAndSettingLoadAtStart) {
  LaneRig r;
  for (const char* model : {"obstacle1", "items_magnet"})
    EXPECT_NO_THROW(r.Game.Resources->GetModel(model)) << model;
  struct Art {
    std::string Name;
    int32_t W, H;
  };
  // These sizes are also the basis of the decal test's numbers: a 104 by 312 strip picture drawn
  // at 0.25 covers 26 by 78, which is the 13 and 39 each way that the strip acts on.
  std::vector<Art> art = {
      {"effects/Mobil-1", 100, 100}, {"textures/najdak", 128, 256}, {"effects/sine", 96, 96}};
  for (int32_t i = 0; i < 5; ++i) art.push_back({UTrackObjects::SpeedStripSequence(i), 104, 312});
  for (const Art& a : art) {
    TGSprite& s = r.Game.GetSequence(a.Name).GetFrame(0);
    EXPECT_EQ(s.Width, a.W) << a.Name;
    EXPECT_EQ(s.Height, a.H) << a.Name;
  }
  // One voice each: they are played every step the ball is on them.
  const IGXMLCollectionPtr sounds = r.Game.Config->GetCollection("Sound");
  // Counts the matches, because a sound absent from the settings would otherwise skip the checks
  // in the loop and let the test pass.
  int32_t found = 0;
  for (int32_t i = 0; i < sounds->Count(); ++i) {
    const IGXMLNodePtr s = sounds->Item(i);
    const std::string name = s->GetString("Name");
    if (name == "ExtraSpeed" || name == "Oil" || name == "Scratch" || name == "Electro" ||
        name == "MagnitoBall") {
      ++found;
      EXPECT_EQ(s->GetInt("Polyphony"), 1) << name;
      EXPECT_TRUE(std::filesystem::exists(s->GetString("Src"))) << name;
    }
  }
  EXPECT_EQ(found, 5);
  // The setting is looked up for the current skill, so the skill is pinned first. The 1.5 read
  // next is the value the oil test expects to find on the ball.
  EXPECT_EQ(r.Game.GameContext().AISkill(), 0);
  EXPECT_EQ(r.Game.GameContext().AIFloatSetting("BadControlAfterOil"), 1.5f);
  EXPECT_THROW(r.Game.GameContext().AIFloatSetting("NoSuchSetting"), std::exception);
}

TEST(TrackObjects, ASettingWithoutItsBlockIsAClearError) {
  // An empty temporary folder stands in for the shipped data, so the game starts without an
  // AISettings block. An exception of another type would escape the catch below and fail the test
  // as well.
  testsupport::GameDataRig rig(testsupport::MakeTempDir("noaisettings"));
  const std::unique_ptr<TGameData> game = rig.Start();
  try {
    game->GameContext().AIFloatSetting("BadControlAfterOil");
    ADD_FAILURE() << "no error";
  } catch (const TMyException& e) {
    EXPECT_STREQ(e.what(), "TGameContext.AIFloatSetting: no AISettings block for skill 0");
  }
}

// ------------------------------------------------------------ registry

TEST(TrackObjects, StartUpRegistersTheSixKindsInOrderAndTheFieldsCurves) {
  LaneRig r;
  const char* names[6] = {"TExtraSpeedObject", "TOilObject",   "TScratchObject",
                          "TObstacleObject",   "TShockObject", "TMagnetObject"};
  // Indexed in step with names, so a kind added or moved in the registry needs the same change in
  // both arrays.
  const int32_t layers[6] = {0, 0, 0, 1, 2, 1};
  ASSERT_EQ(UTrackObjects::Classes().size(), 6u);
  // The rig's constructor has already registered the classes. This second call must leave six
  // entries rather than append another six.
  UTrackObjects::RegisterClasses();  // once only
  ASSERT_EQ(UTrackObjects::Classes().size(), 6u);
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_STREQ(UTrackObjects::Classes()[size_t(i)].Name, names[i]);
    const UTrackObjects::TTrackObjectClass* c = UTrackObjects::FindClass(names[i]);
    ASSERT_NE(c, nullptr);
    // Goes through the registry's factory instead of Make, which proves that the entry found under
    // a name builds the object with that name's layer.
    auto o = c->Create(r.Game, r.Ode.World, r.Ode.Space, kLane, kSide, r.Add, r.Alpha);
    EXPECT_EQ(o->DrawLayer(), layers[i]) << names[i];
  }
  EXPECT_EQ(UTrackObjects::FindClass("TBaseTrackObject"), nullptr);
  // The curves are numbered from 1 to 5, and 6 is refused with an exception. They share the
  // registry's lifetime: after FreeClasses even curve 1 throws.
  EXPECT_NEAR(UTrackObjects::ShockCurve(1).GetP(0.48), 2.4, 1e-9);
  EXPECT_NEAR(UTrackObjects::ShockCurve(2).GetP(1.0), 1.39, 1e-9);
  EXPECT_NEAR(UTrackObjects::ShockCurve(3).GetP(0), 0, 1e-9);
  EXPECT_NEAR(UTrackObjects::ShockCurve(4).GetP(1.0), 192, 1e-9);
  EXPECT_NEAR(UTrackObjects::ShockCurve(5).GetP(0), 80, 1e-9);
  EXPECT_THROW(UTrackObjects::ShockCurve(6), TMyException);
  UTrackObjects::FreeClasses();
  EXPECT_TRUE(UTrackObjects::Classes().empty());
  EXPECT_THROW(UTrackObjects::ShockCurve(1), TMyException);
  // The registry is shared by the whole process, so it is filled again before the test ends, as
  // the rig had left it.
  UTrackObjects::RegisterClasses();
}

// ------------------------------------------------------------ interactions

// The speed strip and the sandpaper share their rectangle: 39 along and 13
// across each way, inclusive, on a surface one unit of slack above the
// ball's radius.
TEST(TrackObjects, StripsActInsideTheirRectangleOnTheSurfaceEdgesIncluded) {
  struct Case {
    TGVector3 At;
    bool Inside;
  };
  // With the centre at 300 along, the edges lie at 339 and 261, and at 13 either side across. The
  // height limit for a radius 5 ball is 5 + 1 = 6, so z 6 acts and 6.01 does not. The case at -6
  // shows that a ball the same distance below the surface still counts.
  const TGVector3 centre{0, 300, 0};
  const Case cases[] = {{{13, 339, 5}, true},      {{-13, 261, 5}, true},    {{0, 339.01f, 5}, false},
                        {{13.01f, 300, 5}, false}, {{0, 260.99f, 5}, false}, {{0, 300, 6}, true},
                        {{0, 300, 6.01f}, false},  {{0, 300, -6}, true},     {{0, 300, 20}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.At.X << "," << c.At.Y << "," << c.At.Z);
    // A new rig for each case starts the sound log and the shared state empty, so the counts below
    // need no subtraction.
    LaneRig r;
    auto strip = r.Make<TExtraSpeedObject>();
    strip->SetPosition(centre);
    strip->Force = {0, 500, 0};
    auto ball = r.Ball(c.At);
    strip->InteractWithBall(*ball);
    EXPECT_EQ(ball->Burning, c.Inside);
    EXPECT_EQ(ball->TrailTexture, c.Inside ? "textures/burn_tile" : "");
    EXPECT_EQ(Force(*ball).Y, c.Inside ? 500 : 0);
    EXPECT_EQ(r.Plays("ExtraSpeed"), c.Inside ? 1 : 0);
    // Pushed again every step it stays on.
    strip->InteractWithBall(*ball);
    // Without a physics step in between, the second push adds to the first: 500 + 500 = 1000. The
    // force has to be applied again at each call, since a step clears it.
    EXPECT_EQ(Force(*ball).Y, c.Inside ? 1000 : 0);

    auto paper = r.Make<TScratchObject>();
    paper->SetPosition(centre);
    auto other = r.Ball(c.At);
    paper->InteractWithBall(*other);
    // A fresh ball is used for the sandpaper because the strip has already changed the first one's
    // force, trail and burning state.
    EXPECT_EQ(other->SparkTimer, c.Inside ? 0.1f : 0);
    EXPECT_EQ(r.Plays("Scratch"), c.Inside ? 1 : 0);
  }
}

TEST(TrackObjects, SandpaperGrindsByTheSpeedButNeverBelowTwoAndAHalf) {
  LaneRig r;
  auto paper = r.Make<TScratchObject>();
  paper->SetPosition({0, 300, 0});
  // SetPosition works out the edges as well as storing the point: 300 - 39 = 261 along and 0 + 13
  // = 13 across. Writing Position directly would leave the edges stale, which is why strips and
  // sandpaper are placed through the method.
  EXPECT_EQ(paper->AlongMin, 261);
  EXPECT_EQ(paper->AcrossMax, 13);
  auto ball = r.Ball({0, 300, 5});
  // A speed of 100 takes 0.01 off the radius, 5 to 4.99. At that rate the 10000 used further down
  // would take a whole unit and leave 1.6 of 2.6, so the floor of 2.5 has to step in.
  ball->SetLinearVel(TGVector3{0, 100, 0});
  paper->InteractWithBall(*ball);
  EXPECT_FLOAT_EQ(ball->Radius(), 4.99f);
  // The drawn radius has to follow the physical one, or the ball would look larger than the body
  // that collides.
  EXPECT_EQ(ball->ShownRadius, ball->Radius());
  // Fast enough to lose more than is left: it stops at 2.5, then is left be.
  auto small = r.Ball({0, 300, 2.6f}, 2.6f);
  small->SetLinearVel(TGVector3{0, 10000, 0});
  paper->InteractWithBall(*small);
  EXPECT_EQ(small->Radius(), 2.5f);
  // Cleared so that the next call can show it does nothing at the floor: the spark timer stays at
  // 0 and the sound count stays at 2, one for each ball that was really ground.
  small->SparkTimer = 0;
  paper->InteractWithBall(*small);
  EXPECT_EQ(small->Radius(), 2.5f);
  EXPECT_EQ(small->SparkTimer, 0);
  EXPECT_EQ(r.Plays("Scratch"), 2);
  auto rocket = r.Ball({0, 300, 5});
  rocket->SetRocket(true);
  paper->InteractWithBall(*rocket);
  EXPECT_EQ(rocket->Radius(), 5);
}

TEST(TrackObjects, OilWithinFifteenMakesAnOilyBallWithTheConfiguredBadControl) {
  struct Case {
    TGVector3 At;
    bool Rocket, Sand, Acts;
  };
  // The reach is a circle, edge included: 9 across and 12 along give 81 + 144 = 225, exactly 15
  // squared. Height is judged apart from it, by the same limit of radius plus one as for the
  // strips. The last two cases lie at the centre, so only the rocket or sand flag can stop the
  // oil.
  const Case cases[] = {{{15, 300, 5}, false, false, true},      {{9, 312, 5}, false, false, true},
                        {{15.01f, 300, 5}, false, false, false}, {{0, 300, 6.01f}, false, false, false},
                        {{0, 300, 5}, true, false, false},       {{0, 300, 5}, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.At.X << "," << c.At.Y << "," << c.At.Z << " " << c.Rocket << c.Sand);
    LaneRig r;
    auto oil = r.Make<TOilObject>();
    // Oil is measured from its point and keeps no rectangle, so setting the field directly is
    // enough here.
    oil->Position = {0, 300, 0};
    oil->Force = {-50, 0, 0};
    auto ball = r.Ball(c.At);
    ball->Rocket = c.Rocket;
    ball->Sand = c.Sand;
    oil->InteractWithBall(*ball);
    // An ordinary ball in this rig is Kind 2, and oil turns it into Kind 3. The bad control below
    // comes from the BadControlAfterOil setting, not from the oil object itself.
    EXPECT_EQ(ball->Kind, c.Acts ? 3 : 2);
    EXPECT_EQ(ball->TrailTexture, c.Acts ? "textures/oil_tile" : "");
    EXPECT_EQ(ball->BadControl, c.Acts ? 1.5f : 0);
    EXPECT_EQ(Force(*ball).X, c.Acts ? -50 : 0);
    EXPECT_EQ(r.Plays("Oil"), c.Acts ? 1 : 0);
  }
  // A burning trail stays.
  LaneRig r;
  auto oil = r.Make<TOilObject>();
  oil->Position = {0, 300, 0};
  auto ball = r.Ball({0, 300, 5});
  // Oil sets its own trail on a ball that has none. A ball already trailing fire keeps that
  // texture but still becomes oily.
  ball->TrailTexture = "textures/burn_tile";
  oil->InteractWithBall(*ball);
  EXPECT_EQ(ball->TrailTexture, "textures/burn_tile");
  EXPECT_EQ(ball->Kind, 3);
}

TEST(TrackObjects, TheFieldReachesThirtyAndLeavesRubberAndRocketsAlone) {
  struct Case {
    TGVector3 At;
    bool Rubber, Rocket, Acts;
  };
  // Here height counts towards the distance, so the reach is a sphere. The second case is 18 along
  // and 24 up from the centre: 324 + 576 = 900, exactly 30 squared, and still acts.
  const Case cases[] = {{{30, 300, 10}, false, false, true},
                        {{0, 300 - 18, 10 + 24}, false, false, true},
                        {{30.01f, 300, 10}, false, false, false},
                        {{0, 300, 10}, true, false, false},
                        {{0, 300, 10}, false, true, false}};
  for (const Case& c : cases) {
    LaneRig r;
    auto shock = r.Make<TShockObject>();
    shock->Position = {0, 300, 10};
    auto ball = r.Ball(c.At);
    ball->Rubber = c.Rubber;
    ball->Rocket = c.Rocket;
    shock->InteractWithBall(*ball);
    EXPECT_EQ(ball->BlinkTimer, c.Acts ? 10 : 0) << c.At.X << " " << c.Rubber << c.Rocket;
    EXPECT_EQ(r.Plays("Electro"), c.Acts ? 1 : 0);
  }
}

TEST(TrackObjects, AMagnetPullsWithinAHundredOfItsLineFadingWithDistance) {
  struct Case {
    float D;
    bool Acts;
    float Strength;
  };
  // Strength is 1 - D / 100, so 50 away gives 0.5. At exactly 100 the strength is 0, yet the
  // magnet still acts: the sound plays and the arc fields are set. At 101 it stays silent.
  const Case cases[] = {{0, true, 1}, {50, true, 0.5f}, {100, true, 0}, {101, false, 0}};
  const float signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (const Case& c : cases)
    for (const auto& s : signs) {
      SCOPED_TRACE(testing::Message() << "d " << c.D << " signs " << s[0] << " " << s[1]);
      LaneRig r;
      auto magnet = r.Make<TMagnetObject>();
      magnet->SetPosition({40 * s[0], 500, 0});
      // The line of pull lies 60 before the magnet along the lane, 500 - 60 = 440, so distances
      // are measured from there and not from the model.
      EXPECT_EQ(magnet->AttractLine, 440);
      magnet->Pull = {1000 * s[1], 0, 0};
      auto ball = r.Ball({0, 440 + c.D, 5});
      // A value that matches none of the expected strengths, so the check proves that the magnet
      // overwrites it. Out of range it is set to 0 rather than left alone.
      ball->ElectroTimer = 0.7f;
      magnet->InteractWithBall(*ball);
      EXPECT_FLOAT_EQ(ball->ElectroTimer, c.Strength);
      EXPECT_FLOAT_EQ(Force(*ball).X, 1000 * s[1] * c.Strength);
      EXPECT_EQ(r.Plays("MagnitoBall"), c.Acts ? 1 : 0);
      if (c.Acts) {
        // The side flag follows the side of the lane the magnet stands on. The reverse flag is set
        // when the pull points towards that same side, whichever side it is.
        EXPECT_EQ(ball->ElectroSide, s[0] > 0);
        EXPECT_EQ(ball->ElectroReverse, (s[0] > 0) == (s[1] > 0));
      }
    }
  // Near means within 130 of the line.
  LaneRig r;
  auto magnet = r.Make<TMagnetObject>();
  magnet->SetPosition({40, 500, 0});
  // The line is at 440, so the near range runs from 310 to 570 with both ends included. It is
  // wider than the reach of 100, which leaves a margin before the magnet starts to pull.
  EXPECT_TRUE(magnet->IsNear({0, 570, 0}));
  EXPECT_FALSE(magnet->IsNear({0, 570.5f, 0}));
  EXPECT_TRUE(magnet->IsNear({0, 310, 0}));
  // A rocket only loses its arcs.
  auto rocket = r.Ball({0, 440, 5});
  rocket->Rocket = true;
  rocket->ElectroTimer = 1;
  magnet->InteractWithBall(*rocket);
  EXPECT_EQ(rocket->ElectroTimer, 0);
  EXPECT_EQ(Force(*rocket).X, 0);
}

TEST(TrackObjects, OfTwoMagnetsTheOneHandledLastDecidesTheArcs) {
  for (const bool nearLast : {false, true}) {
    LaneRig r;
    auto nearOne = r.Make<TMagnetObject>(), farOne = r.Make<TMagnetObject>();
    nearOne->SetPosition({40, 500, 0});
    nearOne->Pull = {-1000, 0, 0};
    // This magnet's line is at 840, 400 away from the ball, so it adds no force but still resets
    // the arc timer. The force is therefore -1000 in either order, while the timer keeps the near
    // magnet's 1 when that one is handled last and drops to 0 otherwise.
    farOne->SetPosition({-40, 900, 0});
    farOne->Pull = {1000, 0, 0};
    auto ball = r.Ball({0, 440, 5});
    TMagnetObject* order[2] = {nearLast ? farOne.get() : nearOne.get(),
                               nearLast ? nearOne.get() : farOne.get()};
    for (TMagnetObject* m : order) m->InteractWithBall(*ball);
    EXPECT_EQ(ball->ElectroTimer, nearLast ? 1 : 0) << nearLast;
    EXPECT_EQ(Force(*ball).X, -1000);
  }
}

// ------------------------------------------------------------ stream

TEST(TrackObjects, EveryKindComesBackFromItsStreamAndTheMagnetWritesItsTurnFirst) {
  LaneRig r;
  // Saves one object, loads the bytes into a second one made with defaults, and returns the bytes
  // so a caller can check their length or content too.
  const auto roundTrip = [&](TBaseTrackObject& From, TBaseTrackObject& To) {
    valuestream::ValueWriter w;
    From.SaveToWriter(w);
    valuestream::ValueReader rd(w.Data());
    To.LoadFromReader(rd);
    return w.Data();
  };
  {
    auto a = r.Make<TExtraSpeedObject>(), b = r.Make<TExtraSpeedObject>();
    a->SetPosition({3, 400, 1});
    a->Force = {0, 250, -1};
    // A value takes five bytes in the stream, so six of them are the position and the force. The
    // edges are not stored, and loading must work them out again: 400 + 39 = 439 and 3 - 13 = -10.
    EXPECT_EQ(roundTrip(*a, *b).size(), 6u * 5);
    EXPECT_EQ(b->Position.Y, 400);
    EXPECT_EQ(b->Force.Y, 250);
    EXPECT_EQ(b->AlongMax, 439);
    EXPECT_EQ(b->AcrossMin, -10);
  }
  {
    auto a = r.Make<TOilObject>(), b = r.Make<TOilObject>();
    a->Position = {1, 2, 3};
    a->Force = {-4, 5, 6};
    roundTrip(*a, *b);
    EXPECT_EQ(b->Position.Z, 3);
    EXPECT_EQ(b->Force.X, -4);
  }
  {
    auto a = r.Make<TScratchObject>(), b = r.Make<TScratchObject>();
    a->SetPosition({-7, 600, 0});
    // Sandpaper has no force, so three values are the whole record. The edges again come from the
    // loaded point: -7 + 13 = 6 and 600 - 39 = 561.
    EXPECT_EQ(roundTrip(*a, *b).size(), 3u * 5);
    EXPECT_EQ(b->AcrossMax, 6);
    EXPECT_EQ(b->AlongMin, 561);
  }
  {
    auto a = r.Make<TShockObject>(), b = r.Make<TShockObject>();
    a->Position = {0, 200, 10};
    a->Time = 1.25f;
    roundTrip(*a, *b);
    EXPECT_EQ(b->Position.Y, 200);
    EXPECT_EQ(b->Time, 1.25f);
  }
  {
    auto a = r.Make<TObstacleObject>(), b = r.Make<TObstacleObject>();
    a->SetPosition({5, 700, 12});
    a->SetRotation({0, 30, 10});
    a->SetMass(250);
    a->SetScale(1.5f);
    // Eight values: three of position, three of rotation, the mass and the scale. The box length
    // checked below, 44 * 1.5 = 66, shows that loading resizes the collision shape and does not
    // just store the number.
    EXPECT_EQ(roundTrip(*a, *b).size(), 8u * 5);
    EXPECT_EQ(b->GetPosition().Y, 700);
    EXPECT_NEAR(b->GetRotation().Y, 30, 1e-3);
    EXPECT_NEAR(b->GetRotation().Z, 10, 1e-3);
    EXPECT_EQ(b->Mass, 250);
    EXPECT_EQ(b->Scale, 1.5f);
    dVector3 l;
    dGeomBoxGetLengths(b->Box(0).ID(), l);
    EXPECT_FLOAT_EQ(float(l[1]), 66);
  }
  auto a = r.Make<TMagnetObject>(), b = r.Make<TMagnetObject>();
  a->SetPosition({1, 2, 3});
  // Three different angles, so that any exchange between them shows up in the bytes and in the
  // loaded object.
  a->Angles = {10, 20, 30};
  a->Pull = {4, 0, 0};
  a->Time = 0.5f;
  // The bytes are compared in full because a round trip alone would also pass if the writer and
  // the reader changed their order together, which would break existing streams. The s suffix is
  // needed: the data holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(
      roundTrip(*a, *b),
      "\x0F\x00\x00\x80\x3F\x0F\x00\x00\x00\x40\x0F\x00\x00\x40\x40\x0F\x00\x00\xA0\x41\x0F\x00\x00\x20\x41"
      "\x0F\x00\x00\xF0\x41\x0F\x00\x00\x80\x40\x0F\x00\x00\x00\x00\x0F\x00\x00\x00\x00\x0F\x00\x00\x00\x3F"s);
  EXPECT_EQ(b->Angles.X, 10);
  EXPECT_EQ(b->Angles.Y, 20);
  EXPECT_EQ(b->Angles.Z, 30);
  // The line of pull is not in the stream but follows from the loaded position: 2 - 60 = -58.
  EXPECT_EQ(b->AttractLine, -58);
  EXPECT_EQ(b->Time, 0.5f);
  // A cut stream is refused with the stream's error.
  valuestream::ValueWriter w;
  a->SaveToWriter(w);
  // The full record is 50 bytes. Cutting at 33 leaves six whole values and three bytes of the
  // seventh, so the read fails in the middle of a value.
  valuestream::ValueReader cut(std::string_view(w.Data()).substr(0, 33));
  EXPECT_THROW(b->LoadFromReader(cut), valuestream::StreamReadError);
}

// ------------------------------------------------------------ obstacle

TEST(TrackObjects, TheObstacleIsAKindEightBodyWithFeetThatScaleFromTheirBase) {
  LaneRig r;
  auto o = r.Make<TObstacleObject>();
  EXPECT_EQ(o->Body->Kind, 8);
  // Box 0 is the wall and carries the body's own kind; the other two are the feet. A transform and
  // its inner box carry the same tag, so a contact reads the same whichever of the two is looked
  // at.
  const uint8_t kinds[3] = {8, 9, 9};
  for (int32_t i = 0; i < TObstacleObject::kBoxCount; ++i) {
    SCOPED_TRACE(i);
    TODEGeomTransform& t = o->Transform(i);
    EXPECT_EQ(UODEWrapper::GeomKind(t), kinds[i]);
    EXPECT_EQ(t.Tag, i == 0 ? 0 : 667);
    EXPECT_EQ(o->Box(i).Tag, i == 0 ? 0 : 667);
    EXPECT_EQ(t.Body(), o->Body.get());
    EXPECT_EQ(t.Inner(), &o->Box(i));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Cleanup is off because the box wrappers own the inner geoms. If it were on, ODE would
    // destroy each box along with its transform, and the wrapper would then destroy it again.
    EXPECT_EQ(dGeomTransformGetCleanup(t.ID()), 0);
    EXPECT_EQ(dGeomTransformGetGeom(t.ID()), o->Box(i).ID());
#pragma GCC diagnostic pop
    EXPECT_EQ(TODEGeom::FromID(t.ID()), &t);
    EXPECT_EQ(TODEGeom::FromID(o->Box(i).ID()), &o->Box(i));
    // ODE requires that a geom inside a transform belongs to no space itself. The transform is the
    // one in the space and brings the body's position and the box's offset together.
    EXPECT_EQ(dGeomGetSpace(o->Box(i).ID()), nullptr);
    EXPECT_EQ(dGeomGetSpace(t.ID()), r.Ode.Space.ID());
  }
  // Collects the wall's lengths and then its offset inside the transform, so that one comparison
  // covers both.
  const auto box1 = [&] {
    dVector3 l;
    dGeomBoxGetLengths(o->Box(0).ID(), l);
    const dReal* p = dGeomGetPosition(o->Box(0).ID());
    return std::array<float, 6>{float(l[0]), float(l[1]), float(l[2]), float(p[0]), float(p[1]), float(p[2])};
  };
  const auto mass = [&] {
    dMass m;
    dBodyGetMass(o->Body->ID(), &m);
    return float(m.mass);
  };
  EXPECT_EQ(box1(), (std::array<float, 6>{1, 44, 13, -1.5f, 0, 3}));
  EXPECT_FLOAT_EQ(mass(), 400);
  // Called twice on purpose: the scale is absolute, measured from the base size. A scale that
  // built up would give a length of 176 instead of 88. The mass stays at 400 because it is set
  // separately.
  o->SetScale(2);
  o->SetScale(2);
  EXPECT_EQ(box1(), (std::array<float, 6>{2, 88, 26, -3, 0, 6}));
  EXPECT_FLOAT_EQ(mass(), 400);
  dVector3 foot;
  dGeomBoxGetLengths(o->Box(2).ID(), foot);
  // At scale 1 the foot is 26 long and sits 18 to the side, so both its size and its offset have
  // doubled, which keeps the feet under the wider wall.
  EXPECT_EQ(foot[0], 52);
  EXPECT_EQ(dGeomGetPosition(o->Box(2).ID())[1], 36);
  o->SetScale(1);
  EXPECT_EQ(box1(), (std::array<float, 6>{1, 44, 13, -1.5f, 0, 3}));
  o->SetMass(250);
  EXPECT_FLOAT_EQ(mass(), 250);
  // Nothing is expected beyond the call returning: the obstacle affects a ball through collision,
  // as the next test shows.
  o->InteractWithBall(*r.Ball({0, 0, 5}));
}

TEST(TrackObjects, ARollingBallStopsAtTheObstacle) {
  LaneRig r;
  TODEPlane floor(r.Ode.Space, 0, 0, 1, 0);
  auto o = r.Make<TObstacleObject>();
  // Standing on its feet, the wall across the ball's way along +X.
  o->SetPosition({0, 0, 11.5f});
  auto ball = r.Ball({-80, 0, 10}, 10);
  ball->SetLinearVel(TGVector3{250, 0, 0});
  // Starts below the ball's first position of -80, so the first step replaces it.
  float furthest = -1000;
  for (int32_t i = 0; i < 200; ++i) {
    r.Ode.Step();
    furthest = std::max(furthest, ball->GetPosition().X);
  }
  // The wall's near face lies at x -2; the ball bounces back off it (the
  // rig's soft contacts let it sink in a few units first).
  EXPECT_LT(furthest, -2 - 10 / 2);
  // The near face is at -1.5 - 0.5 = -2, so a ball of radius 10 touches it with its centre at -12.
  // The limit of -7 just above allows five units of sinking in. A negative speed here and a place
  // behind -20 show that it really turned back.
  EXPECT_LT(ball->GetLinearVel().X, 0);
  EXPECT_LT(ball->GetPosition().X, -20);
  // The heavy obstacle must also stay upright on its feet and not be knocked over or lifted by the
  // hit.
  EXPECT_NEAR(o->GetPosition().Z, 11.5f, 0.5f);
  EXPECT_NEAR(o->GetRotation().X, 0, 1);
}

// ------------------------------------------------------------ drawing

TEST(TrackObjects, TheFieldEmitsOneParticlePerIntervalTickIntoItsSystems) {
  struct Phase {
    float Time;
    // Expected counts per tick of the 0.1, 0.2 and 0.005 s timers.
    int32_t AlphaGlow01, AddGlow02, AddSpark005, AlphaSpark005, AddGlow01;
  };
  // The field changes behaviour at Time 1: from there on it uses the first row, before that the
  // second.
  for (const Phase& p : {Phase{1, 1, 1, 1, 0, 0}, Phase{0, 0, 0, 0, 1, 1}}) {
    SCOPED_TRACE(p.Time);
    LaneRig r;
    auto a = r.Make<TShockObject>(), b = r.Make<TShockObject>();
    a->Position = b->Position = {0, 300, 10};
    // A private set of timers fed the same steps as the shared ones. It counts the ticks that were
    // due, so the expected totals need no rounding by hand.
    TITimers reference;
    int32_t t01 = 0, t02 = 0, t005 = 0;
    for (int32_t frame = 0; frame < 20; ++frame) {
      // Uneven steps of 0.013, 0.026 and 0.039 add up to 39 * 0.013 = 0.507 seconds over the 20
      // frames. A frame then often holds several ticks of the 0.005 timer and none of the slower
      // ones.
      const float dt = 0.013f * float(frame % 3 + 1);
      r.Frame(dt);
      reference.Update(dt);
      while (reference.Tick(0.1f)) ++t01;
      while (reference.Tick(0.2f)) ++t02;
      while (reference.Tick(0.005f)) ++t005;
      // Held in its phase; both fields draw in the same frame.
      a->Time = b->Time = p.Time - dt;
      a->Draw();
      // The second field must receive the same ticks as the first, which is why each expected
      // count below is doubled.
      b->Draw();
      EXPECT_FLOAT_EQ(a->Time, p.Time);
    }
    // Without ticks, the counts below would compare zero with zero and prove nothing.
    ASSERT_GT(t01, 0);
    ASSERT_GT(t02, 0);
    EXPECT_EQ(CountKind(r.Alpha, TParticleKind::ptCustomParticle), 2 * p.AlphaGlow01 * t01);
    EXPECT_EQ(CountKind(r.Add, TParticleKind::ptCustomParticle), 2 * (p.AddGlow02 * t02 + p.AddGlow01 * t01));
    EXPECT_EQ(CountKind(r.Add, TParticleKind::ptCustomSpark), 2 * p.AddSpark005 * t005);
    EXPECT_EQ(CountKind(r.Alpha, TParticleKind::ptCustomSpark), 2 * p.AlphaSpark005 * t005);
    // Each particle as the phase makes it.
    for (TParticleSystem* s : {&r.Add, &r.Alpha})
      for (int32_t i = 0; i < s->Count(); ++i) {
        if (auto* spark = dynamic_cast<TCustomSpark*>(s->Particle(i))) {
          const TGVector3 d = UGUtils::Vec3Sub(spark->Position, a->Position);
          const float dist = UGUtils::Vec3Length(d);
          // The direction has unit length; how fast the spark travels is kept apart in SpeedScale.
          EXPECT_NEAR(UGUtils::Vec3Length(spark->Velocity), 1, 1e-5);
          EXPECT_GE(spark->Frame, 9);
          EXPECT_LE(spark->Frame, 12);
          if (p.Time >= 1) {
            EXPECT_EQ(spark->StreakScale, 10);
            EXPECT_EQ(spark->SpeedScale, 40);
            // In the late phase sparks start 10 to 30 from the centre and fly outward, so the
            // product with their offset is positive. Early ones start at least 50 away and fly in,
            // which makes it negative.
            EXPECT_GE(dist, 10 - 1e-3f);
            EXPECT_LE(dist, 30 + 1e-3f);
            EXPECT_GT(UGUtils::Vec3Dot(d, spark->Velocity), 0);
          } else {
            EXPECT_EQ(spark->StreakScale, 17);
            EXPECT_EQ(spark->Color, 0xFFFFFFFFu);
            EXPECT_GE(dist, 50 - 1e-3f);
            EXPECT_LT(UGUtils::Vec3Dot(d, spark->Velocity), 0);
          }
        } else if (auto* glow = dynamic_cast<TCustomParticle*>(s->Particle(i))) {
          EXPECT_GE(glow->Frame, 0);
          EXPECT_LE(glow->Frame, 3);
          EXPECT_EQ(glow->Color & 0x00FFFFFFu, 0x0096FFu);
          if (p.Time >= 1 && s == &r.Alpha) {
            EXPECT_EQ(glow->Color >> 24, 150u);
          }
          if (p.Time >= 1 && s == &r.Add) {
            EXPECT_EQ(glow->Life, 0.1f);
          }
          if (p.Time < 1) {
            EXPECT_EQ(glow->Color >> 24, 255u);
          }
        }
      }
  }
}

TEST(TrackObjects, TheFieldRestoresTheRenderStateAndDrawsItsRingsOnlyEarly) {
  LaneRig r;
  auto shock = r.Make<TShockObject>();
  shock->Position = {0, 300, 10};
  TGGraphicsDevice& dev = *r.Game.Device;
  // All three are switched on first, so a state that drawing turns off and fails to restore shows
  // up afterwards.
  dev.State.ZEnable = dev.State.ZWrite = dev.State.Lighting = true;
  r.Rec().KeepVertices = true;
  // A zero step keeps Draw from advancing Time, so the curves are sampled at exactly the values
  // set in the loop.
  r.Frame(0);
  // The last two times lie on either side of 2.9, where the rings end. The curves run over that
  // span, so 0.5 is read at 0.5 / 2.9, about 0.172.
  for (const float t : {0.5f, 2.8f, 2.91f}) {
    shock->Time = t;
    r.Rec().Drawn.clear();
    shock->Draw();
    EXPECT_EQ(r.Rec().Drawn.size(), t <= 2.9f ? 2u : 0u) << t;
    EXPECT_TRUE(dev.State.ZEnable && dev.State.ZWrite && dev.State.Lighting);
    if (r.Rec().Drawn.size() != 2) continue;
    // Facing the camera (angles 0: right -Y, up +Z), sized by the first two
    // curves, turned by the fourth and the fifth, as bright as the third.
    const double a = t / 2.9;
    const TGVector3 right{0, -1, 0};
    for (int32_t ring = 0; ring < 2; ++ring) {
      SCOPED_TRACE(testing::Message() << t << " ring " << ring);
      const rdev::RecordingDevice::DrawnPrimitive& d = r.Rec().Drawn[size_t(ring)];
      // The rows of the world matrix are the picture's axes with their size in them. The second
      // row is negated below because a picture's y runs downward, while the ring's up is wanted
      // here.
      const TGVector3 x{d.World.m[0][0], d.World.m[0][1], d.World.m[0][2]};
      const TGVector3 y{-d.World.m[1][0], -d.World.m[1][1], -d.World.m[1][2]};
      EXPECT_NEAR(UGUtils::Vec3Length(x), UTrackObjects::ShockCurve(2).GetP(a) * 0.4, 1e-4);
      EXPECT_NEAR(UGUtils::Vec3Length(y), UTrackObjects::ShockCurve(1).GetP(a) * 0.4, 1e-4);
      EXPECT_NEAR(UGUtils::Vec3Dot(x, y), 0, 1e-4);
      // With the camera looking along X, a ring that faces it lies wholly in the plane of Y and Z.
      EXPECT_EQ(x.X, 0);
      // Turned from the right towards the up.
      const double turn = UTrackObjects::ShockCurve(ring == 0 ? 4 : 5).GetP(a) * 3.14159265358979 / 180;
      EXPECT_NEAR(UGUtils::Vec3Dot(x, right) / UGUtils::Vec3Length(x), std::cos(turn), 1e-4);
      EXPECT_NEAR(x.Z / UGUtils::Vec3Length(x), std::sin(turn), 1e-4);
      uint32_t colour;
      // The colour follows the three position floats, 12 bytes into the vertex. It is copied out
      // because the bytes cannot be read directly as an integer without breaking the aliasing
      // rules.
      std::memcpy(&colour, d.Vertices.data() + 12, 4);
      EXPECT_EQ(colour,
                UGUtils::MakeColor(50, 170, 255,
                                   uint32_t(UGUtils::Round(UTrackObjects::ShockCurve(3).GetP(a) * 255))));
    }
  }
}

// The waves run outward from the magnet when it pushes away from its own
// side of the lane, inward when it pulls towards it.
TEST(TrackObjects, MagnetWavesRunByTheSidesOfTheMagnetAndItsPull) {
  struct Case {
    float X, PullX;
    bool Inward;
  };
  for (const Case& c :
       {Case{40, 1000, true}, Case{40, -1000, false}, Case{-40, 1000, false}, Case{-40, -1000, true}}) {
    SCOPED_TRACE(testing::Message() << c.X << " " << c.PullX);
    LaneRig r;
    auto magnet = r.Make<TMagnetObject>();
    magnet->SetPosition({c.X, 500, 0});
    magnet->Pull = {c.PullX, 0, 0};
    // No wave is due after 0.4 seconds, but at 1.0 in total each draw emits two, so the two draws
    // give four.
    r.Frame(0.4f);
    magnet->Draw();
    EXPECT_EQ(r.Add.Count(), 0);
    r.Frame(0.6f);
    magnet->Draw();
    magnet->Draw();  // a second draw in the frame gets its tick too
    ASSERT_EQ(r.Add.Count(), 4);
    EXPECT_EQ(CountKind(r.Add, TParticleKind::ptMagnetWave), 4);
    auto* w = static_cast<TMagnetWaveParticle*>(r.Add.Particle(0));
    // The sign of the pull along X. With the magnet at 40 and a positive pull the wave runs inward
    // from 40 - 60 = -20 to 40 - 10 = 30. With a negative pull it runs outward from 30 to -20, so
    // waves always travel the way the ball is pulled.
    const float d = c.PullX > 0 ? 1 : -1;
    EXPECT_EQ(w->Inward, c.Inward);
    EXPECT_EQ(w->From.X, c.X + d * (c.Inward ? -60 : 10));
    EXPECT_EQ(w->To.X, c.X + d * (c.Inward ? -10 : 60));
    EXPECT_EQ(w->From.Y, 500);
    EXPECT_FLOAT_EQ(w->Angle, c.X > 0 ? 3.14159265f : 0);
    EXPECT_EQ(w->Life, 3);
    // Each draw adds the frame's step: 0.4 + 0.6 + 0.6 = 1.6. Drawing twice in one frame therefore
    // ages the magnet twice.
    EXPECT_FLOAT_EQ(magnet->Time, 1.6f);
  }
}

TEST(TrackObjects, TheMagnetSpinsToAStopOverItsFirstSecond) {
  LaneRig r;
  auto magnet = r.Make<TMagnetObject>();
  magnet->SetPosition({40, 500, 0});
  magnet->Angles = {0, 0, 10};
  r.Rec().KeepVertices = true;
  // Draw advances the magnet's Time, so calls build on each other: the first shows it at 0.5
  // seconds and the second at 1.0. The log is cleared each time so that the matrix read back
  // belongs to this draw.
  const auto drawnAngles = [&](float Dt) {
    r.Frame(Dt);
    r.Rec().Drawn.clear();
    magnet->Draw();
    EXPECT_FALSE(r.Rec().Drawn.empty());
    return UGUtils::MatrixToAngles(r.Rec().Drawn.back().World);
  };
  // After half a second: 3^5 = 243 degrees on top of its own turn.
  EXPECT_NEAR(UGUtils::WrapAngle(drawnAngles(0.5f).Z), UGUtils::WrapAngle(10 + 243), 0.05f);
  // At one second the extra spin is gone altogether and just the magnet's own 10 degrees remain.
  EXPECT_NEAR(UGUtils::WrapAngle(drawnAngles(0.5f).Z), 10, 0.05f);
}

// Ten pictures a second over five chevron frames, rounding halves to even.
TEST(TrackObjects, TheSpeedStripPlaysItsFiveFramesTenASecond) {
  LaneRig r;
  auto strip = r.Make<TExtraSpeedObject>();
  strip->SetPosition({0, 300, 0});
  // The time is multiplied by ten, rounded and wrapped at five: 0.46 gives 4.6, then 5, then frame
  // 0; 1.23 gives 12, then 2. 0.25 is exactly 2.5 and rounds to the even 2. 0.05f is slightly more
  // than 0.05, so it gives 1; a product rounded to float would be exactly 0.5 and give 0.
  const std::pair<float, int32_t> frames[] = {{0, 0},     {0.04f, 0}, {0.05f, 1}, {0.06f, 1}, {0.15f, 2},
                                              {0.25f, 2}, {0.44f, 4}, {0.46f, 0}, {1.23f, 2}};
  for (const auto& [t, f] : frames) {
    strip->AnimTime = t;
    EXPECT_EQ(strip->AnimFrame(), f) << t;
  }
  EXPECT_EQ(UTrackObjects::SpeedStripSequence(3), "effects/speed3");
  strip->AnimTime = 0;
  r.Frame(0.1f);
  strip->Draw();
  strip->Draw();
  EXPECT_FLOAT_EQ(strip->AnimTime, 0.2f);
}

// Each decal lies flat: the side axis (scaled) as its x, the lane axis
// against its y, centred on its point at its scale.
TEST(TrackObjects, DecalsLieOnTheLaneCentredOnTheirPoint) {
  LaneRig r;
  auto strip = r.Make<TExtraSpeedObject>();
  strip->SetPosition({2, 300, 0});
  auto oil = r.Make<TOilObject>();
  oil->Position = {-5, 400, 1};
  auto paper = r.Make<TScratchObject>();
  paper->SetPosition({0, 600, 0});
  struct Case {
    TBaseTrackObject* Object;
    TGVector3 S, L, Centre;
    float W, H, K;
  };
  // The strip stands at 2 across but is drawn around 2.5, half a unit to the side. The sandpaper's
  // axes are not unit length: they stretch its 128 by 256 picture to 27.3 by 79.3, close to the 26
  // by 78 it acts on.
  const Case cases[] = {{strip.get(), kSide, kLane, {2.5f, 300, 0}, 104, 312, 0.25f},
                        {oil.get(), kSide, kLane, {-5, 400, 1}, 100, 100, 0.3f},
                        {paper.get(), {0.8203125f, 0, 0}, {0, 1.1914063f, 0}, {0, 600, 0}, 128, 256, 0.26f}};
  TGGraphicsDevice& dev = *r.Game.Device;
  dev.State.ZEnable = dev.State.ZWrite = true;
  r.Rec().KeepVertices = true;
  r.Frame(0);
  for (const Case& c : cases) {
    r.Rec().Drawn.clear();
    c.Object->Draw();
    ASSERT_FALSE(r.Rec().Drawn.empty());
    const TGMatrix& m = r.Rec().Drawn.back().World;
    // The matrix holds the axes without K: the strip's entry is 1 although it is drawn at 0.25, so
    // the picture's scale is not part of these rows.
    EXPECT_FLOAT_EQ(m.m[0][0], c.S.X);
    EXPECT_FLOAT_EQ(m.m[1][1], -c.L.Y);
    // The matrix places the picture's top-left corner, half a width against the side axis and half
    // a height along the lane from the centre. For the strip that is 2.5 - 13 = -10.5 across and
    // 300 + 39 = 339 along.
    const TGVector3 t =
        UGUtils::Vec3AddScaled(UGUtils::Vec3AddScaled(c.Centre, c.S, -c.W * c.K / 2), c.L, c.H * c.K / 2);
    EXPECT_NEAR(m.m[3][0], t.X, 1e-3) << c.W;
    EXPECT_NEAR(m.m[3][1], t.Y, 1e-3) << c.W;
    EXPECT_NEAR(m.m[3][2], t.Z, 1e-3) << c.W;
    TGMatrix world;
    // The world transform must be back to identity, or whatever is drawn next would be moved along
    // with the decal.
    dev.D3DDevice->GetTransform(rdev::TransformKind::World, world);
    EXPECT_TRUE(d3dx::MatrixIsIdentity(world));
    EXPECT_TRUE(dev.State.ZEnable && dev.State.ZWrite);
  }
}

TEST(TrackObjects, SolidObjectsDrawTheirShippedModels) {
  LaneRig r;
  auto o = r.Make<TObstacleObject>();
  o->SetPosition({0, 500, 12});
  o->SetScale(2);
  r.Rec().KeepVertices = true;
  r.Frame(0);
  o->Draw();
  ASSERT_FALSE(r.Rec().Drawn.empty());
  const TGMatrix& m = r.Rec().Drawn.back().World;
  EXPECT_NEAR(m.m[3][1], 500, 1e-3);
  // Drawn at 2.5 times its scale.
  EXPECT_NEAR(UGUtils::Vec3Length({m.m[0][0], m.m[0][1], m.m[0][2]}), 5, 1e-4);
  auto magnet = r.Make<TMagnetObject>();
  magnet->SetPosition({40, 500, 0});
  // Puts the magnet past its opening spin before it is drawn.
  magnet->Time = 1;
  r.Rec().Drawn.clear();
  magnet->Draw();
  ASSERT_FALSE(r.Rec().Drawn.empty());
  const TGMatrix& mm = r.Rec().Drawn.back().World;
  EXPECT_NEAR(mm.m[3][0], 40, 1e-3);
  // The length of the matrix's first row is the drawing scale, 2 for the magnet. For the obstacle
  // it is 2 * 2.5 = 5.
  EXPECT_NEAR(UGUtils::Vec3Length({mm.m[0][0], mm.m[0][1], mm.m[0][2]}), 2, 1e-4);
}

}  // namespace
