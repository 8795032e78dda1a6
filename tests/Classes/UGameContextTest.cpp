// The match object over the shipped data: level loading with its lane
// geometry read back from ODE, its refusals, the camera path, reloading,
// the ball of a throw, the rack and the level's obstacles.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>

#include "CoreErrors.h"
#include "MatchRig.h"
#include "ODEClasses.h"
#include "TextCodec.h"
#include "UBall.h"
#include "UBonusItem.h"
#include "UCrunchSprite.h"
#include "UDebugPrimitives.h"
#include "UGResManager.h"
#include "UGWidButton.h"
#include "UGWidImage.h"
#include "UGameContext.h"
#include "UModalDialog.h"
#include "UQuibb.h"
#include "USceneDecorations.h"
#include "USimpleParticles.h"
#include "UTrackObjects.h"

namespace {

using testsupport::AnyErrorOf;
using testsupport::FixtureLevel;
using testsupport::MatchRig;

// Tolerance for floats that went through ODE's matrices and square roots.
constexpr float kEps = 1e-3f;

// Copies the position out, because ODE returns a pointer into its own data. Not for planes, which
// have no position in ODE; those are read through their parameters.
TGVector3 GeomPos(dGeomID G) {
  const dReal* p = dGeomGetPosition(G);
  return {float(p[0]), float(p[1]), float(p[2])};
}
// The world direction of a geom's own axis I (0: its length, 1: across, 2: up).
TGVector3 GeomAxis(dGeomID G, int I) {
  // ODE keeps a rotation as three rows of four numbers, so one axis is a column with a step of 4.
  // Axis 2, for example, is r[2], r[6] and r[10].
  const dReal* r = dGeomGetRotation(G);
  return {float(r[I]), float(r[4 + I]), float(r[8 + I])};
}
void ExpectVec(const TGVector3& A, const TGVector3& B, float Eps = kEps) {
  EXPECT_NEAR(A.X, B.X, Eps);
  EXPECT_NEAR(A.Y, B.Y, Eps);
  EXPECT_NEAR(A.Z, B.Z, Eps);
}

// Fixture for the match itself. The rig is shared by all its tests, so a test that renames
// widgets, changes the resource set or alters the player has to put that back.
struct MatchTest : ::testing::Test {
  static MatchRig& Rig() {
    static MatchRig rig("match");
    return rig;
  }
  void SetUp() override {
    Rig().Players(1);
    // On by default here, so that a story match opens with its briefing. The dice test relies on
    // that.
    Rig().Game->FStoryBriefing = true;
  }
  TGameContext& M() const { return Rig().Match(); }
};

// Checks the lane as ODE holds it, not as the match computed it. Lengths are given in the geom's
// own order: along the lane, across it, up.
TEST_F(MatchTest, LaneBoxesAndPlanesReadBackFromODE) {
  Rig().LoadLevel(FixtureLevel());
  TGameContext& m = M();
  // The shipped throw: from (0, 0, 5) along +Y.
  ExpectVec(m.Tuning().FLaneForward, {0, 1, 0});
  // The side may point along +X or -X, so everything that lies beside the middle is written in
  // terms of S instead of a fixed sign.
  const TGVector3 S = m.Tuning().FLaneSide;
  ASSERT_NEAR(std::fabs(S.X), 1, kEps);
  // W 70, Fd 880, Bd 60, N 100, H 0, B -80, R 10, D 80, C 300: the lane's
  // middle lies at y 410.
  const float b = std::sqrt(35.0f * 35 / 2), a = std::sqrt(70.0f * 70 / 2);
  // b is 35 / √2, about 24.7, and a is 70 / √2, about 49.5: the sides of boxes turned by 45
  // degrees. 0.3535 is half of 0.7071, so each centre lies half of b along its diagonal from y
  // 780, which gives y 771.25 and 8.75 to either side.
  const float wedgeY = 880 - 100 - 0.3535f * b;
  struct Box {
    TGVector3 Lengths, Centre, Along;
  };
  // Unit vectors halfway between the lane's side and its forward direction, the long axes of the
  // two turned boxes.
  const TGVector3 left = UGUtils::Vec3Add(UGUtils::Vec3Scale(S, -0.7071f), {0, 0.7071f, 0});
  const TGVector3 right = UGUtils::Vec3Add(UGUtils::Vec3Scale(S, 0.7071f), {0, 0.7071f, 0});
  // The first box is 840 long around y 360, so it reaches from -60 to 780; the second goes on from
  // 780 to 880. Both are 500 high around z -250, which puts their tops at 0. The third runs under
  // the whole length, from z -80 up to -5.
  const Box boxes[] = {
      {{840, 70, 500}, {0, 360, -250}, {0, 1, 0}},
      {{100, 70, 500}, {0, 830, -250}, {0, 1, 0}},
      {{940, 490, 75}, {0, 410, -42.5f}, {0, 1, 0}},
      {{a, b, 5}, UGUtils::Vec3Add({0, wedgeY, -2.5f}, UGUtils::Vec3Scale(S, -0.3535f * b)), left},
      {{a, b, 5}, UGUtils::Vec3Add({0, wedgeY, -2.5f}, UGUtils::Vec3Scale(S, 0.3535f * b)), right},
  };
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TODEBox& box = *m.Physics().TrackBox(i);
    ExpectVec(box.GetLengths(), boxes[i].Lengths);
    ExpectVec(GeomPos(box.ID()), boxes[i].Centre);
    ExpectVec(GeomAxis(box.ID(), 0), boxes[i].Along);
    ExpectVec(GeomAxis(box.ID(), 2), {0, 0, 1});
    EXPECT_EQ(box.Tag, 0);
    // The wrapper must be found again from the bare ODE id.
    EXPECT_EQ(TODEGeom::FromID(box.ID()), &box);
  }
  // The gutters' floor tops out at H - R/2.
  EXPECT_NEAR(GeomPos(m.Physics().TrackBox(2)->ID()).Z + 37.5f, -5, kEps);

  // An ODE plane holds the points where N · p = D, with N pointing to the free side.
  struct Plane {
    TGVector3 N;
    float D;
    int32_t Tag;
  };
  // Normal (0, 0, -1) with -300 is the ceiling at z 300, and the two side planes stand 45 from the
  // middle, half of W plus R. Normal (0, -1, 0) with -960 closes the room at y 960, which is Fd
  // plus D. Only the last two planes carry a tag.
  const Plane planes[] = {
      {{0, 0, 1}, -80, 0}, {{0, 0, -1}, -300, 0},   {S, -45, 0},           {UGUtils::Vec3Negate(S), -45, 0},
      {{0, 1, 0}, -60, 0}, {{0, -1, 0}, -960, 668}, {{0, 1, 0}, 805, 669},
  };
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const TODEPlane& p = *m.Physics().Plane(i);
    dVector4 params;
    // Fills the four numbers a, b, c and d of the plane, the normal first and the distance last.
    dGeomPlaneGetParams(p.ID(), params);
    ExpectVec({float(params[0]), float(params[1]), float(params[2])}, planes[i].N);
    EXPECT_NEAR(params[3], planes[i].D, kEps);
    EXPECT_EQ(p.Tag, planes[i].Tag);
    EXPECT_EQ(TODEGeom::FromID(p.ID()), &p);
  }
  // After loading, the shown and the wanted width agree; they part only when a new width is
  // wished.
  EXPECT_EQ(m.Lane().ShownWidth(), 70);
  EXPECT_EQ(m.GetTrackWidth(), 70);
}

TEST_F(MatchTest, ColliderBoxTurnedByItsSwappedAngles) {
  Rig().LoadLevel(
      FixtureLevel("<Collider Type=\"Box\" Dims=\"10 20 30\" Origin=\"5 600 7\"/>"
                   "<Collider Type=\"Box\" Dims=\"4 4 4\" Origin=\"0 0 0\" Angles=\"90 0 0\"/>"));
  // The size has to be right before the two elements are used, hence ASSERT.
  ASSERT_EQ(M().Physics().Colliders().size(), 2u);
  const TODEBox& plain = *M().Physics().Colliders()[0];
  ExpectVec(plain.GetLengths(), {10, 20, 30});
  ExpectVec(GeomPos(plain.ID()), {5, 600, 7});
  // Without Angles the box keeps the world's axes, so its first length of 10 runs along X and not
  // along the lane.
  ExpectVec(GeomAxis(plain.ID(), 0), {1, 0, 0});
  EXPECT_EQ(TODEGeom::FromID(plain.ID()), &plain);
  // "90 0 0" is read as yaw 90: the box turns about the up axis only.
  const TODEBox& turned = *M().Physics().Colliders()[1];
  // An up axis that still points up rules out a tilt, which the 90 would cause if it were taken
  // for any angle but yaw.
  ExpectVec(GeomAxis(turned.ID(), 2), {0, 0, 1});
  // The absolute value accepts a turn in either sense.
  EXPECT_NEAR(std::fabs(GeomAxis(turned.ID(), 0).Y), 1, kEps);
}

TEST_F(MatchTest, BackSpaceFloorMayNotLieAboveTheGutterBottom) {
  const auto withFloor = [](const std::string& Floor) {
    std::string s = FixtureLevel();
    // 22 is the length of the attribute text searched for, quotes included, so both have to change
    // together. If the fixture no longer held that text, find would give npos and replace would
    // throw.
    return s.replace(s.find("TrBackSpaceFloor=\"-80\""), 22, "TrBackSpaceFloor=\"" + Floor + "\"");
  };
  // H 0, R 10: the gutters' bottom is at -5.
  Rig().LoadLevel(withFloor("-5"));
  EXPECT_EQ(M().Lane().Measures().FTrBackSpaceFloor, -5);
  // Numbers in levels use a decimal comma. -4.9 lies a tenth above the gutters' bottom and is
  // refused, while -5, exactly level with it, was accepted.
  EXPECT_EQ(AnyErrorOf([&] { Rig().LoadLevel(withFloor("-4,9")); }),
            "TGameContext.LoadLevelData: bad TrBackSpaceFloor value");
}

TEST_F(MatchTest, LevelRefusalsGiveTheirTexts) {
  struct Case {
    std::string Level, Error;
  };
  // Starts from a level without a camera path and puts the given one in before the closing tag, so
  // the level has exactly the path of the case.
  const auto withPath = [](const std::string& Path) {
    std::string s = FixtureLevel("", "", false);
    return s.insert(s.find("</Level>"), Path);
  };
  const std::string pathError =
      "TGameContext.LoadLevelData: the CamPath of level 0 needs a TotalTime above 0 and two keys before its "
      "end";
  // The type "box" fails because the comparison minds the case. In the second path case the key at
  // 3 lies on the TotalTime and not before it, which leaves one usable key of the two needed. In
  // the third the key at 1 is inside the path and so must have a Pos.
  const Case cases[] = {
      {FixtureLevel("<Collider Type=\"box\" Dims=\"1 1 1\" Origin=\"0 0 0\"/>"),
       "TGameContext.LoadLevelData: Unknown Collider type: box"},
      {FixtureLevel("", "", false), "List index out of bounds (0)"},
      {FixtureLevel("", "", true, false), "List index out of bounds (0)"},
      {FixtureLevel("<Obstacle Model=\"obstacle1\" Blending=\"Foo\"/>"), "StrToBlending failed"},
      {FixtureLevel("<Obstacle Blending=\"Add\"/>"), "Attribute \"Model\" not found failed"},
      {withPath("<CamPath TotalTime=\"0\" LookTarget=\"0 0 0\"><Key Time=\"0\" Pos=\"0 0 0\"/>"
                "<Key Time=\"1\" Pos=\"0 1 0\"/></CamPath>"),
       pathError},
      {withPath("<CamPath TotalTime=\"3\" LookTarget=\"0 0 0\"><Key Time=\"0\" Pos=\"0 0 0\"/>"
                "<Key Time=\"3\"/></CamPath>"),
       pathError},
      {withPath("<CamPath TotalTime=\"3\" LookTarget=\"0 0 0\"><Key Time=\"1\"/></CamPath>"),
       "Attribute \"Pos\" not found failed"},
  };
  // Whole messages are compared. The same match takes the next level after each refusal, so a
  // failed load must leave it able to load again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Level);
    EXPECT_EQ(AnyErrorOf([&] { Rig().LoadLevel(c.Level); }), c.Error);
  }
  // A dice photo the layout lacks.
  TGWidget& photo = Rig().Screen().GetChild("DicePhoto2Win");
  // Renaming makes the lookup miss without taking the widget out of the screen, and the reference
  // stays good for giving the name back.
  photo.Name = "Gone";
  EXPECT_EQ(AnyErrorOf([&] { Rig().LoadLevel(FixtureLevel()); }),
            "TGWidget.GetChild: Child \"DicePhoto2Win\" not found in \"GameScreen\"");
  photo.Name = "DicePhoto2Win";
  // A child of the wrong class is refused, never cast.
  TGWidget& icons = Rig().Screen().GetChild("FlyingIcons");
  TGWidget& warning = Rig().Screen().GetChild("Warning");
  // Two renames put the warning widget where the icons are looked up, so the child is found but
  // has the wrong class. The icons have to give up the name first, or the lookup could still find
  // them.
  icons.Name = "Icons";
  warning.Name = "FlyingIcons";
  EXPECT_EQ(AnyErrorOf([&] { Rig().LoadLevel(FixtureLevel()); }),
            "TGameContext.BindScreen: Child \"FlyingIcons\" of \"GameScreen\" is not a FlyingBonusIcons");
  // The screen is shared with the other tests, and the load that follows needs both names back.
  icons.Name = "FlyingIcons";
  warning.Name = "Warning";
  Rig().LoadLevel(FixtureLevel());
  // Loading tags each dice photo with its player, counted from 0: photos of player 2 get 1, those
  // of player 1 get 0.
  EXPECT_EQ(Rig().Screen().GetChild("DicePhoto2Lose").Tag, 1);
  EXPECT_EQ(Rig().Screen().GetChild("DicePhoto1Show").Tag, 0);
}

// TimeScale multiplies both the total and the key times. Scaled keys before the end enter the
// position curves; a key at or after the end keeps its time in the list but adds no point.
TEST_F(MatchTest, CamPathTimesScaledAndKeysAtTheEndKeptOutOfTheCurves) {
  const auto level = [](const char* Keys) {
    std::string s = FixtureLevel("", "", false);
    return s.insert(
        s.find("</Level>"),
        std::string("<CamPath TimeScale=\"2\" TotalTime=\"5\" LookTarget=\"1 2 3\">") + Keys + "</CamPath>");
  };
  Rig().LoadLevel(
      level("<Key Time=\"0\" Pos=\"0 0 0\"/><Key Time=\"2\" Pos=\"1 2 3\"/><Key Time=\"3\" Pos=\"4 5 6\"/>"));
  // TotalTime 5 times 2 is 10, and the keys at 0, 2 and 3 move to 0, 4 and 6, all before the end,
  // so each curve gets three points.
  EXPECT_EQ(M().Cinematics().CamPathTotalTime(), 10);
  EXPECT_EQ(M().Cinematics().CamPathKeyTimes(), (std::vector<float>{0, 4, 6}));
  EXPECT_EQ(M().Cinematics().CamPathX().Keys.size(), 3u);
  // This 6 is the Z of the last position and not its time, although the two are equal here.
  EXPECT_EQ(M().Cinematics().CamPathZ().Keys.back().V, 6);
  EXPECT_EQ(M().Cinematics().CamPathY().Keys[1].T, 4);
  ExpectVec(M().Cinematics().CamPathLookTarget(), {1, 2, 3});
  // The last key (12 >= 10) has no position to read.
  Rig().LoadLevel(level("<Key Time=\"0\" Pos=\"0 0 0\"/><Key Time=\"2\" Pos=\"1 2 3\"/><Key Time=\"6\"/>"));
  // The third time remains in the list while the X curve holds two points, so the list and the
  // curves must not be assumed to have the same length.
  EXPECT_EQ(M().Cinematics().CamPathKeyTimes(), (std::vector<float>{0, 4, 12}));
  EXPECT_EQ(M().Cinematics().CamPathX().Keys.size(), 2u);
  EXPECT_EQ(M().Cinematics().ShotSpotCount(), 2u);
}

// Loads two levels with different objects in turn. Anything the match failed to free would show up
// as a wrong list size or as extra geoms in the ODE space.
TEST_F(MatchTest, ReloadingLeavesOnlyTheLastLevelsObjects) {
  const std::string a = FixtureLevel(
      "<Obstacle Model=\"obstacle1\" Collide=\"1\" Position=\"0 500 0\"/><Obstacle Model=\"obstacle1\"/>"
      "<Penguin Position=\"50 800 0\" Angles=\"0 90 0\" Scale=\"1\"/>"
      "<Penguin Position=\"-50 800 0\" Angles=\"0 0 0\" Scale=\"1,5\"/>"
      "<Bear Position=\"0 950 0\" Angles=\"10 20 30\" Scale=\"2\"/>"
      "<Collider Type=\"Box\" Dims=\"1 1 1\" Origin=\"0 0 0\"/>",
      "LightVector=\"0 3 4\" DrawSnow=\"1\"");
  const std::string b = FixtureLevel(
      "<Obstacle Model=\"obstacle1\" Collide=\"1\" Blending=\"Add\" Lighting=\"1\" AnimScale=\"2\" "
      "Sky=\"1\"/>"
      "<Collider Type=\"Box\" Dims=\"1 1 1\" Origin=\"0 0 0\"/><Collider Type=\"Box\" Dims=\"2 2 2\" "
      "Origin=\"0 0 0\"/>");
  Rig().LoadLevel(a);
  ASSERT_EQ(M().Penguins().size(), 3u);
  EXPECT_EQ(M().Penguins()[0]->ModelName(), "penguin");
  EXPECT_EQ(M().Penguins()[2]->ModelName(), "bear");   // bears after the penguins
  ExpectVec(M().Penguins()[2]->Angles, {20, 10, 30});  // the first two numbers exchanged
  // The file's "1,5" is read with a decimal comma.
  EXPECT_EQ(M().Penguins()[1]->Scale, 1.5f);
  // The light is brought to length 1: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
  ExpectVec(M().LightVector(), {0, 0.6f, 0.8f});
  EXPECT_TRUE(M().DrawsSnow());
  ASSERT_EQ(M().Obstacles().size(), 2u);
  // Only an obstacle with Collide gets a geom; the second one is just drawn, and its Geom stays
  // null.
  EXPECT_NE(M().Obstacles()[0]->Geom, nullptr);
  EXPECT_EQ(M().Obstacles()[1]->Geom, nullptr);
  ExpectVec(GeomPos(M().Obstacles()[0]->Geom->ID()), {0, 500, 0});

  Rig().LoadLevel(b);
  // Counted after a clean load of b, as the measure for the same level after three more loads.
  const int32_t geomsOfB = dSpaceGetNumGeoms(M().Space().ID());
  Rig().LoadLevel(a);
  Rig().LoadLevel(a);
  Rig().LoadLevel(b);
  EXPECT_EQ(dSpaceGetNumGeoms(M().Space().ID()), geomsOfB);
  EXPECT_EQ(M().Penguins().size(), 0u);
  EXPECT_EQ(M().Physics().Colliders().size(), 2u);
  EXPECT_EQ(M().Quibbs().size(), 10u);
  ASSERT_EQ(M().Obstacles().size(), 1u);
  const TObstacle& o = *M().Obstacles()[0];
  // The number that "Add" is turned into; the drawing test uses the same one.
  EXPECT_EQ(o.Blending, 2);
  EXPECT_TRUE(o.Lighting);
  EXPECT_TRUE(o.Sky);
  EXPECT_EQ(o.AnimScale, 2);
  EXPECT_FALSE(o.CustomMesh);
  // A zero light stays zero; the switches fall back to off.
  ExpectVec(M().LightVector(), {0, 0, 0});
  EXPECT_FALSE(M().DrawsSnow());
}

TEST_F(MatchTest, BallOfAThrowBySizeBonuses) {
  Rig().LoadLevel(FixtureLevel());
  TGameContext& m = M();
  const int32_t large = m.BonusIndex(TBonus::LargeBall), small = m.BonusIndex(TBonus::SmallBall);
  // BonusIndex has to find both bonuses before their indexes can go into slots, where -1 means
  // empty.
  ASSERT_GE(large, 0);
  ASSERT_GE(small, 0);
  struct Case {
    std::vector<int32_t> Active;
    float Radius, Mass;
  };
  // The large ball doubles the radius and has a mass of its own. The small one halves the radius
  // but keeps the normal mass. With both active the factors cancel, 2 times 1/2, and the mass is
  // the normal one too.
  const Case cases[] = {
      {{}, m.Tuning().FBallRadius, m.Tuning().FBallMass},
      {{large}, m.Tuning().FBallRadius * 2, m.Tuning().FLargeBallMass},
      {{small}, m.Tuning().FBallRadius / 2, m.Tuning().FBallMass},
      {{large, small}, m.Tuning().FBallRadius, m.Tuning().FBallMass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Active.size());
    // Slots outlive a throw, so without this the bonuses of one case would act in the next.
    m.Bonuses().FreeSlots();
    for (size_t i = 0; i < c.Active.size(); ++i) m.Bonuses().SetSlotForTest(i, c.Active[i]);
    TBall& ball = m.CreateBall();
    // The match owns the new ball and puts it at the end of its list; the returned reference is
    // valid only as long as the ball stays in there.
    EXPECT_EQ(&ball, m.Balls().back().get());
    EXPECT_NEAR(ball.Radius(), c.Radius, kEps);
    EXPECT_NEAR(ball.ShownRadius, c.Radius, kEps);
    // Mass is read from the ODE body, since that is what the simulation works with.
    dMass mass;
    dBodyGetMass(ball.ID(), &mass);
    EXPECT_NEAR(mass.mass, c.Mass, kEps);
    EXPECT_EQ(ball.Texture, m.Turns().Record(0).BallTexture);
    EXPECT_FALSE(ball.IsDice());
  }
  EXPECT_EQ(m.CurrentBall(), nullptr);  // the caller's to set

  m.Bonuses().FreeSlots();
  m.Bonuses().SetSlotForTest(0, m.BonusIndex(TBonus::Rocket));
  m.Bonuses().SetSlotForTest(1, m.BonusIndex(TBonus::RubberBall));
  m.Bonuses().SetSlotForTest(2, m.BonusIndex(TBonus::SandBall));
  m.Bonuses().SetSlotForTest(3, m.BonusIndex(TBonus::Boxer));
  TBall& special = m.CreateBall();
  EXPECT_TRUE(special.Rocket);
  // The rocket flies without gravity, so it is switched off for this one body and not for the
  // world.
  EXPECT_EQ(dBodyGetGravityMode(special.ID()), 0);
  EXPECT_TRUE(special.Rubber);
  EXPECT_TRUE(special.Sand);
  EXPECT_EQ(int(special.Gloves.size()), TBall::kGloveCount);
  // Frees the balls as well, so the reference special must not be used from here on.
  m.NewRack();
  EXPECT_TRUE(m.Balls().empty());
  for (int32_t slot : m.Bonuses().Slots()) EXPECT_EQ(slot, -1);
}

// Plays the same level with three sets of players and modes, because the dice duel, the briefing
// and the goal panel are chosen while loading.
TEST_F(MatchTest, DiceModeInATwoPlayerMatchOutsideTheStory) {
  Rig().Players(2, 0);
  Rig().LoadLevel(FixtureLevel());
  TGameContext& m = M();
  EXPECT_TRUE(m.Turns().IsDiceMode());
  EXPECT_EQ(m.Turns().PlayerCount(), 2);
  EXPECT_EQ(m.QuibbCount(), 0);  // no rack for the dice duel
  // The die's picture follows the player whose turn it is, counted from 1 in the name: seat 1
  // gives "dice2".
  m.Turns().ForceForTest({.Player = 1});
  TBall& die = m.CreateBall();
  EXPECT_TRUE(die.IsDice());
  EXPECT_EQ(die.Texture, "models/items/dice2");
  // ODE puts the die to sleep once both its speeds have stayed under the thresholds for 20 steps.
  // A time of 0 adds no further condition, so the steps alone decide.
  EXPECT_EQ(dBodyGetAutoDisableFlag(die.ID()), 1);
  EXPECT_NEAR(dBodyGetAutoDisableLinearThreshold(die.ID()), 0.1, 1e-6);
  EXPECT_NEAR(dBodyGetAutoDisableAngularThreshold(die.ID()), 0.1, 1e-6);
  EXPECT_EQ(dBodyGetAutoDisableTime(die.ID()), 0);
  EXPECT_EQ(dBodyGetAutoDisableSteps(die.ID()), 20);

  // The story plays no duel, even with two players; its briefing holds the
  // match until the player starts it.
  Rig().Players(2, 3);
  Rig().LoadLevel(FixtureLevel());
  EXPECT_FALSE(m.Turns().IsDiceMode());
  EXPECT_EQ(m.QuibbCount(), 10);
  EXPECT_TRUE(m.IsCinematic());
  EXPECT_TRUE(Rig().Game->GameTimer->Paused);
  auto& dialog = static_cast<TModalDialog&>(Rig().Screen().GetChild("StoryDialog"));
  EXPECT_TRUE(dialog.Visible());
  EXPECT_EQ(static_cast<TGWidButton&>(dialog.GetChild("Ok")).Caption, textcodec::Utf8ToCp1251("Старт"));
  // Cleared right before Ok, so that the list compared below holds only what Ok caused.
  Rig().Sound->Calls.clear();
  m.ClockForTest().FMusicFactor = 0.2f;
  dialog.Ok();
  // The single call sets the full volume from the settings, as the factor goes from 0.2 back to 1.
  EXPECT_EQ(
      Rig().Sound->Calls,
      (std::vector<std::string>{"SetMusicVolume(" + std::to_string(Rig().Game->GetMusicVolume()) + ")"}));
  EXPECT_FALSE(m.IsCinematic());
  EXPECT_FALSE(Rig().Game->GameTimer->Paused);
  EXPECT_EQ(m.Clock().FMusicFactor, 1);

  Rig().Players(1, 0);
  // The goal number is a picture strip whose frame is the challenge, so challenge 4 must show
  // frame 4.
  Rig().Game->FPlayer1->Challenge = 4;
  Rig().LoadLevel(FixtureLevel());
  EXPECT_FALSE(m.Turns().IsDiceMode());
  EXPECT_EQ(m.Turns().PlayerCount(), 1);
  EXPECT_EQ(
      static_cast<TGWidImage&>(Rig().Screen().GetChild("SPScorePanel").GetChild("GoalScore").GetChild("Num"))
          .Frame,
      4);
  // The player object outlives this test, and later tests expect the first challenge.
  Rig().Game->FPlayer1->Challenge = 0;
}

TEST_F(MatchTest, NewRackStandsTenQuibbsInRowsFromTheFront) {
  Rig().LoadLevel(FixtureLevel());
  TGameContext& m = M();
  // Leaves traces of an earlier throw, which the new rack has to clear: the pin count, the tracked
  // quibb and the visible animotions.
  m.Turns().ForceForTest({.LastThrowPins = 7});
  m.TrackQuibb(m.QuibbAt(3));
  // All are shown first. After NewRack the ones at 0, 1 and 6 must still be visible and the rest
  // hidden.
  for (size_t i = 0; i < size_t(UGameContext::kAnimotionCount); ++i)
    m.Overlay().Animotion(i).SetVisible(true);
  m.NewRack();
  // The celebrations go; the menu mask and the auroras are left as they are.
  for (size_t i = 0; i < size_t(UGameContext::kAnimotionCount); ++i)
    EXPECT_EQ(m.Overlay().Animotion(i).GetVisible(), i < 2 || i == 6) << i;
  EXPECT_EQ(m.TrackedQuibb(), nullptr);  // freed with its rack
  EXPECT_EQ(m.Turns().LastThrowPins(), -1);
  EXPECT_TRUE(m.Turns().IsFirstThrowOfFrame());
  ASSERT_EQ(m.QuibbCount(), 10);
  const TGVector3 S = m.Tuning().FLaneSide;
  // ThrowPosition (0, 0, 5), yaw 270: the head pin 820 ahead, on the floor,
  // the rows a triangle of side QuibbsDist.
  const float d = m.Tuning().FQuibbsDist;
  // Runs on through the rows of 1, 2, 3 and 4, so k ends at 10 and is each quibb's number.
  int32_t k = 0;
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t j = 0; j <= row; ++j, ++k) {
      SCOPED_TRACE(k);
      const TQuibb& q = *m.QuibbAt(k);
      EXPECT_EQ(q.Index, k);
      EXPECT_EQ(m.QuibbByNumber(k), &q);
      // 0.866 is the height of a triangle with side 1, so a row stands 0.866 d behind the one
      // before. Within a row the quibbs are d apart around the middle: row 3 stands at -1.5, -0.5,
      // 0.5 and 1.5 d.
      const TGVector3 at =
          UGUtils::Vec3Add({0, 820 + row * 0.866f * d, 0}, UGUtils::Vec3Scale(S, (j - row / 2.0f) * d));
      ExpectVec(q.Position, at);
      EXPECT_EQ(q.Sequence, "Idle");
      EXPECT_EQ(q.BlendTimer, 0);
    }
  EXPECT_EQ(m.StandingCount(), 10);
  EXPECT_EQ(m.FallenCount(), 0);
  // One past the last gives null in both lookups and no error.
  EXPECT_EQ(m.QuibbByNumber(10), nullptr);
  EXPECT_EQ(m.QuibbAt(10), nullptr);
  // Freeing keeps the others' numbers.
  m.FreeQuibb(0);
  EXPECT_EQ(m.QuibbCount(), 9);
  EXPECT_EQ(m.QuibbByNumber(0), nullptr);
  // The last quibb has moved into the gap, so positions change when one is freed while numbers do
  // not. Code that holds on to a quibb across a FreeQuibb has to go by its number.
  EXPECT_EQ(m.QuibbAt(0)->Index, 9);
}

TEST_F(MatchTest, ResetMatchClearsBothRecordsAndDealsTheBonusSet) {
  TGameContext& m = M();
  // Twenty slots, ten for each seat: seat 0 takes 0 to 9, seat 1 takes 10 to 19. The pattern of 7
  // makes the two sets differ; seat 1 begins with 10 % 7 = 3.
  for (size_t i = 0; i < 20; ++i) Rig().Game->BonusSlots[i] = int32_t(i % 7);
  Rig().Players(2, 1);
  // Scores, a printed throw, a later frame and two tricks are left over on purpose; the load below
  // has to wipe them all.
  m.Turns().RecordForTest(1).LastScoredFrame = 5;
  m.Turns().RecordForTest(0).Frames[3].ThrowPrint[1] = "/";
  m.Turns().ForceForTest({.Frame = 4});
  m.Bonuses().CountTrick();
  m.Bonuses().CountTrick();
  Rig().LoadLevel(FixtureLevel());
  EXPECT_EQ(m.Turns().Frame(), 0);
  EXPECT_EQ(m.Bonuses().TrickCount(), 0);
  for (int32_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const TPlayerRec& r = m.Turns().Record(p);
    EXPECT_EQ(r.BonusCount, 10);
    for (int32_t k = 0; k < 10; ++k) EXPECT_EQ(r.Bonuses[size_t(k)], (p * 10 + k) % 7);
    // -1 means that no frame is scored yet, since 0 would be the first one.
    EXPECT_EQ(r.LastScoredFrame, -1);
    EXPECT_TRUE(r.Frames[3].ThrowPrint[1].empty());
    EXPECT_TRUE(r.Fair);
    EXPECT_TRUE(r.Agility);
    EXPECT_TRUE(r.MayUseBonus);
  }
  EXPECT_EQ(m.Turns().Record(0).Name, Rig().Game->GetGuestPlayer().Name);
  EXPECT_TRUE(m.Turns().Record(1).IsComputer);
  // Professional play is never fair; the absent second record is cleared too.
  Rig().Players(1, 2);
  Rig().LoadLevel(FixtureLevel());
  EXPECT_EQ(m.Turns().PlayerCount(), 1);
  // Seat 1 is checked although nobody sits there, since a leftover record would still carry the
  // computer's name and bonuses.
  for (const int32_t seat : {0, 1}) {
    const TPlayerRec& r = m.Turns().Record(seat);
    EXPECT_FALSE(r.Fair);
    EXPECT_EQ(r.BonusCount, 0);
  }
  EXPECT_TRUE(m.Turns().Record(1).Name.empty());
}

TEST_F(MatchTest, ObstacleDrawStates) {
  Rig().LoadLevel(FixtureLevel("<Obstacle Model=\"obstacle1\" Collide=\"1\"/>"));
  TObstacle& o = *M().Obstacles()[0];
  TGGraphicsDevice& device = *Rig().Game->Device;
  auto& rec = Rig().Rec();
  // Makes the recording device keep what is drawn. It is switched off again at the end because the
  // device is shared.
  rec.KeepVertices = true;
  device.BeginFrame();
  struct Case {
    uint8_t Blending;
    bool Drawn;
    uint32_t ZWrite;
  };
  // Opaque drawing writes depth; the two blended kinds do not, so what lies behind them is not cut
  // off. The value 5 matches no kind and draws nothing.
  const Case cases[] = {{0, true, 1}, {2, true, 0}, {1, true, 0}, {5, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Blending));
    o.Blending = c.Blending;
    // Set to on before each draw, so the check after it can tell whether Draw put the state back
    // after switching it off.
    device.State.ZWrite = true;
    rec.Drawn.clear();
    o.Draw();
    EXPECT_EQ(!rec.Drawn.empty(), c.Drawn);
    for (const auto& d : rec.Drawn) {
      EXPECT_EQ(d.States[size_t(rdev::RS::ZWriteEnable)], c.ZWrite);
      EXPECT_EQ(d.States[size_t(rdev::RS::AlphaBlendEnable)] != 0, c.Blending != 0);
    }
    EXPECT_TRUE(device.State.ZWrite);  // the caller's state comes back
  }
  device.EndFrame();
  rec.KeepVertices = false;
  // A collision-only obstacle still collides.
  EXPECT_NE(o.Geom, nullptr);
}

// The runner bonuses' wishes for the lane width resize the two floor boxes
// at once, while the shown width waits for its snap; a new rack brings the
// level's width back.
TEST_F(MatchTest, LaneWidthResizesTheFloorBoxes) {
  Rig().LoadLevel(FixtureLevel());
  TGameContext& m = M();
  // Reads the sizes from ODE itself, in the order along, across, up.
  const auto lengths = [&](size_t Box) {
    dVector3 l;
    dGeomBoxGetLengths(m.Physics().TrackBox(Box)->ID(), l);
    return TGVector3{float(l[0]), float(l[1]), float(l[2])};
  };
  // W 70, R 10: M 90. The end box never narrows below W; from M on both
  // boxes also cover the runners.
  struct Case {
    float Wish, Target, Box0, Box1;
  };
  // A wish of -5 is held at 0. At 50 only the first box narrows, as the end box stays at 70. At
  // 90, W plus twice R, both jump to 490, the width of the gutters' floor box.
  const Case cases[] = {
      {-5, 0, 0, 70}, {50, 50, 50, 70}, {70, 70, 70, 70}, {80, 80, 80, 80}, {90, 90, 490, 490}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Wish);
    m.SetTrackWidth(c.Wish);
    EXPECT_EQ(m.GetTrackWidth(), c.Target);
    EXPECT_EQ(m.Lane().ShownWidth(), 70);
    ExpectVec(lengths(0), {840, c.Box0, 500});
    ExpectVec(lengths(1), {100, c.Box1, 500});
  }
  // Only now does the shown width follow the last wish, 90.
  m.SnapTrackWidth();
  EXPECT_EQ(m.Lane().ShownWidth(), 90);
  m.NewRack();
  EXPECT_EQ(m.Lane().ShownWidth(), 70);
  EXPECT_EQ(m.GetTrackWidth(), 70);
  ExpectVec(lengths(0), {840, 70, 500});
  ExpectVec(lengths(1), {100, 70, 500});
}

TEST_F(MatchTest, CrunchesDriftWithAFifthOfTheHitInAnyOfTheThreeSystems) {
  Rig().LoadLevel(FixtureLevel());
  TGameContext& m = M();
  // Twelve spawns must leave a particle in each of the three systems, and the sum below shows that
  // every spawn makes exactly one.
  for (int32_t i = 0; i < 12; ++i) m.SpawnCrunch({1, 2, 3}, {10, -50, 5});
  int32_t total = 0;
  for (const auto& system : m.CrunchSystems()) {
    EXPECT_GT(system->Count(), 0);
    total += system->Count();
    const auto& sprite = dynamic_cast<const TCrunchSprite&>(*system->Particle(0));
    ExpectVec(sprite.Position, {1, 2, 3});
    // A fifth of the hit: (10, -50, 5) becomes (2, -10, 1).
    ExpectVec(sprite.Velocity, {2, -10, 1});
  }
  EXPECT_EQ(total, 12);
  m.NewRack();
  for (const auto& system : m.CrunchSystems()) EXPECT_EQ(system->Count(), 0);
}

// A lane object of draw layer Layer that notes the lane width it sees when
// it is drawn.
struct WidthProbe : TBaseTrackObject {
  WidthProbe(TGameContext& M, int32_t L)
      : TBaseTrackObject(*M.GameData(), M.World(), M.Space(), M.Tuning().FLaneForward, M.Tuning().FLaneSide,
                         M.Particles(), M.ParticlesMul()),
        Match(M),
        Layer(L) {}
  void InteractWithBall(TBall&) override {}
  int32_t DrawLayer() const override { return Layer; }
  // Asks the match during the draw, which is the only moment when the width in force can differ
  // from the wanted one.
  void Draw() override { Seen.push_back(Match.GetTrackWidth()); }
  TGameContext& Match;
  int32_t Layer;
  std::vector<float> Seen;
};

// The lane is drawn at the shown width, not the wanted one, with the
// level's tile, the shadows of the unpicked pickups and the ball, and the
// lane objects of layer 0, which see the shown width while they draw.
TEST_F(MatchTest, DrawTrackAtTheShownWidthWithWhatLiesOnTheLane) {
  TGResManager& res = *Rig().Game->Resources;
  // The level's pictures are in its own set, which must be active before the lane is drawn. The
  // menu's set is put back at the end for the other tests.
  res.SetResourceSet("Level01");
  Rig().LoadShippedLevel(0);
  TGameContext& m = M();
  auto flat = std::make_unique<WidthProbe>(m, 0), solid = std::make_unique<WidthProbe>(m, 1);
  // Taken before the pointers are moved into the match; the objects themselves stay where they
  // are, so the references remain good.
  WidthProbe &flatProbe = *flat, &solidProbe = *solid;
  m.AddTrackObject(std::move(flat));
  m.AddTrackObject(std::move(solid));
  // Two pickups, one of them already picked. Only the other may cast a shadow, which with the
  // ball's makes the two expected below.
  for (const bool picked : {false, true}) {
    auto item = std::make_unique<TBonusItem>(*Rig().Game);
    item->Position = {10, picked ? 400.0f : 300.0f, 3};
    if (picked) item->Pick();
    m.AddBonusItemForTest(std::move(item));
  }
  // Resting on the floor: the darkest, largest shadow.
  m.CreateBall().SetPosition({0, 100, m.Tuning().FBallRadius}, m.Tuning().FLaneForward, m.Tuning().FLaneUp,
                             m.Tuning().FLaneSide);
  m.SetTrackWidth(50);  // large runners wished, not yet shown

  TGGraphicsDevice& device = *Rig().Game->Device;
  auto& rec = Rig().Rec();
  const IGTexturePtr tile = UDebugPrimitives::SequenceFrameTexture(res, m.TrackTexture(), 0);
  ASSERT_NE(tile, nullptr);
  rec.KeepVertices = true;
  device.BeginFrame();
  struct Case {
    float Shown;
    size_t LaneVertices;
  };
  // At the full width the lane is 2 triangles, so 6 vertices; narrowed to 50 it takes 14
  // triangles, so 42.
  for (const Case c : {Case{70, 2 * 3}, Case{50, 14 * 3}}) {
    SCOPED_TRACE(c.Shown);
    rec.Drawn.clear();
    m.DrawTrack();
    // The wanted width is back at 50 after the draw, even in the first case, where the probe saw
    // 70 while drawing. DrawTrack changes it only for its own duration.
    EXPECT_EQ(m.GetTrackWidth(), 50);
    EXPECT_EQ(flatProbe.Seen.back(), c.Shown);
    const auto& d = rec.Drawn;
    // The lane, the two shadows, the runners.
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].Vertices.size(), c.LaneVertices * sizeof(TVertexNT));
    EXPECT_GE(d[3].Vertices.size(), 24 * 3 * sizeof(TVertexNT));  // both troughs
    EXPECT_EQ(d[0].Texture0, d[3].Texture0);
    EXPECT_NE(d[0].Texture0, nullptr);
    const auto shadows = testsupport::TakeDrawn<testsupport::TexturedVertex>(rec);
    // The drawing order is fixed: the pickup's shadow comes second and the ball's third, with
    // different strengths.
    EXPECT_EQ(shadows[1][0].Color, 0x30FFFFFFu);
    EXPECT_EQ(shadows[2][0].Color, UGUtils::AlphaColorF(0.4f));
    // Brings the shown width from 70 to the wished 50 for the second case.
    m.SnapTrackWidth();
  }
  device.EndFrame();
  rec.KeepVertices = false;
  // One note for each of the two draws. The probe of layer 1 has none, as DrawTrack leaves that
  // layer out.
  EXPECT_EQ(flatProbe.Seen.size(), 2u);
  EXPECT_TRUE(solidProbe.Seen.empty());
  // The level's own art gone with its file: the error names the file, not
  // only the texture it would have brought.
  m.SetTrackTextureForTest("level09/lane");
  device.BeginFrame();
  // The error is caught inside the frame so that EndFrame still runs and the device can be used by
  // later tests.
  const std::string error = AnyErrorOf([&] { m.DrawTrack(); });
  device.EndFrame();
  EXPECT_NE(error.find("\"level09/lane\" not found"), std::string::npos) << error;
  EXPECT_NE(error.find("the level file levels/Level01.xml is missing"), std::string::npos) << error;
  m.NewRack();
  res.SetResourceSet("MenuScreen");
}

// Every shipped level loads in the match with its own set, and its lane and
// obstacles draw.
TEST_F(MatchTest, EveryShippedLevelLoadsAndDrawsWithItsSet) {
  TGameData& game = *Rig().Game;
  TGResManager& res = *game.Resources;
  const int32_t levels = game.FGameConfig->GetCollection("Level")->Count();
  // Fixed on purpose: a level added to the config has to be matched here.
  ASSERT_EQ(levels, 3);
  TGGraphicsDevice& device = *game.Device;
  for (int32_t i = 0; i < levels; ++i) {
    SCOPED_TRACE(i);
    // Sets are numbered from 01 while levels count from 0, so level 0 uses "Level01".
    res.SetResourceSet("Level" + UGUtils::TwoDigits(i + 1));
    ASSERT_NO_THROW(Rig().LoadShippedLevel(i));
    TGameContext& m = M();
    EXPECT_EQ(m.QuibbCount(), 10);
    EXPECT_EQ(m.Lane().ShownWidth(), m.Lane().Measures().FTrWidth);
    EXPECT_FALSE(m.Obstacles().empty());
    EXPECT_EQ(m.Cinematics().ShotSpotCount(), 5u);
    for (const auto& box : m.Physics().TrackBoxes()) {
      // A size of 0 or less would mean that the level's measures contradict each other.
      const TGVector3 l = box->GetLengths();
      EXPECT_TRUE(l.X > 0 && l.Y > 0 && l.Z > 0);
    }
    device.BeginFrame();
    EXPECT_NO_THROW({
      for (const auto& o : m.Obstacles()) o->Draw();
      m.DrawTrack();
    });
    device.EndFrame();
  }
  res.SetResourceSet("MenuScreen");
}

}  // namespace

// The level comes to the match once: the id and its element are the match's
// from then on, and an id without its element leaves them as they were.
TEST_F(MatchTest, TheLevelIsHandedOverOnce) {
  const IGXMLCollectionPtr levels = Rig().Game->FGameConfig->GetCollection("Level");
  const IGXMLNode& level = M().EnterLevel(1);
  // Addresses are compared: the match must hold the config's own element and not a copy of it.
  EXPECT_EQ(&level, levels->Item(1).get());
  EXPECT_EQ(&M().Level(), &level);
  EXPECT_EQ(M().LevelId(), 1);
  // Count() is one past the last level, so there is no element to hand over. The id must still be
  // 1 afterwards, which means it may not be stored before the element is found.
  EXPECT_FALSE(AnyErrorOf([&] { M().EnterLevel(levels->Count()); }).empty());
  EXPECT_EQ(M().LevelId(), 1);
}

// The widgets are found once per level; a screen that goes takes them along
// and the next need finds them on the screen shown then.
TEST_F(MatchTest, WidgetsAreBoundOncePerLevel) {
  Rig().LoadLevel(FixtureLevel());
  const TMatchWidgets& w = M().Widgets();
  EXPECT_EQ(w.Screen, &Rig().Screen());
  EXPECT_EQ(w.RightPanel, &Rig().Screen().GetChild("RightPanel"));
  // Arrays count from 0 and widget names from 1, so button 4 is "Bonus5", card 1 has "Shadow2" and
  // the photos of row 1 belong to "DicePhoto2".
  EXPECT_EQ(w.BonusButtons[4], &Rig().Screen().GetChild("RightPanel").GetChild("Bkg").GetChild("Bonus5"));
  EXPECT_EQ(w.Cards[1].Shadow, &Rig().Screen().GetChild("MPScorePanel").GetChild("Shadow2"));
  EXPECT_EQ(w.DicePhotos[1][TMatchWidgets::dfWin], &Rig().Screen().GetChild("DicePhoto2Win"));
  // Forgets the found widgets. The next Widgets() call has to look them up again without a new
  // level being loaded.
  M().UnbindScreen();
  EXPECT_EQ(M().Widgets().Particles, &Rig().Screen().GetChild("Particles"));
}
