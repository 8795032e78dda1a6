// The match's frame update, physics step and collision rules in the match's
// own world: the contact table, the cadence and the music, the rule that
// keeps a standing quibb up under a slow hit, the special contacts, the
// recovery of a broken ragdoll, the idle animations and a full throw.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <array>
#include <cmath>
#include <set>
#include <string>

#include "MatchRig.h"
#include "ODEClasses.h"
#include "UBall.h"
#include "UBonusItem.h"
#include "UCorpseCleaner.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UQuibb.h"
#include "USimpleParticles.h"

namespace {

using testsupport::AnyErrorOf;
using testsupport::FixtureLevel;
using testsupport::MatchRig;

// The contact types of every kind pair, written out by hand row by row.
constexpr uint8_t kTypes[12][12] = {
    // 0  1  2   3   4   5  6  7   8  9  10  11
    {1, 0, 3, 10, 2, 7, 7, 0, 1, 1, 0, 1},    // 0 scene
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},     // 1 never
    {3, 0, 6, 6, 4, 0, 1, 1, 12, 0, 0, 0},    // 2 ball
    {10, 0, 6, 6, 11, 0, 1, 1, 1, 1, 0, 0},   // 3 oily ball
    {2, 0, 4, 11, 5, 1, 8, 9, 1, 1, 13, 14},  // 4 bone
    {7, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0},     // 5 chain sphere
    {7, 0, 1, 1, 8, 1, 1, 1, 1, 1, 0, 0},     // 6 fist
    {0, 0, 1, 1, 9, 1, 1, 1, 0, 0, 0, 15},    // 7 cleaner plane
    {1, 0, 12, 1, 1, 1, 1, 0, 1, 1, 0, 1},    // 8 obstacle
    {1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1},     // 9 obstacle feet
    {0, 0, 0, 0, 13, 0, 0, 0, 0, 0, 0, 15},   // 10 pit plane
    {1, 0, 0, 0, 14, 0, 0, 15, 1, 1, 15, 0},  // 11 sand piece
};

// Checks the rule in both argument orders, since a collision pair may arrive either way round.
TEST(ContactTypes, EveryKindPairMatchesTheTable) {
  for (uint8_t a = 0; a < 12; ++a)
    for (uint8_t b = 0; b < 12; ++b) {
      // The table must mirror itself across the diagonal; a failure here points at a slip in the
      // table and not in the tested function.
      EXPECT_EQ(kTypes[a][b], kTypes[b][a]) << "transcription " << int(a) << "-" << int(b);
      EXPECT_EQ(UGameContext::ContactTypeOfKinds(a, b), kTypes[a][b]) << int(a) << "-" << int(b);
    }
}

struct PhysicsTest : ::testing::Test {
  static MatchRig& Rig() {
    // One world serves all tests of the fixture, so bodies, slots and clock values outlive a test
    // unless SetUp renews them.
    static MatchRig rig("physics");
    return rig;
  }
  void SetUp() override {
    Rig().Players(1);
    Rig().Game->FStoryBriefing = true;
    Rig().LoadLevel(FixtureLevel());
    // ODE keeps a random generator of its own, so both are seeded to make each run repeat.
    UGUtils::RandSeed(11);
    dRandSetSeed(11);
    M().Bonuses().FreeSlots();
    // Cleared last, so sounds made while the level loads are not counted.
    Sound().Calls.clear();
  }
  TGameContext& M() const { return Rig().Match(); }
  testsupport::RecordingSoundEngine& Sound() const { return *Rig().Sound; }
  void Activate(std::initializer_list<TBonus> Bonuses) const {
    // The given list replaces whatever was active, and an empty list simply clears all bonuses.
    M().Bonuses().FreeSlots();
    size_t i = 0;
    for (TBonus b : Bonuses) M().Bonuses().SetSlotForTest(i++, M().BonusIndex(b));
  }
  int Count(const std::string& Call) const {
    int n = 0;
    // Counts whole-string matches, so the arguments in the recorded call matter too.
    for (const auto& c : Sound().Calls) n += c == Call ? 1 : 0;
    return n;
  }
  // A ball on the lane floor at P moving with V.
  TBall& Ball(const TGVector3& P, const TGVector3& V) const {
    TBall& b = M().CreateBall();
    b.SetPosition(P);
    b.SetLinearVel(V);
    b.SetEnabled(true);
    return b;
  }
  TQuibb& HeadPin() const { return *M().QuibbByNumber(0); }
  // The head pin's "Body1" bone.
  TBone& Body1(TQuibb& Q) const { return *Q.FindBone("Body1"); }
};

// Types 4 and 11 are the plain and the oily ball against a bone, as the table above shows. Only
// these two drop to no friction for a large ball; the other listed types ignore its size.
TEST_F(PhysicsTest, FrictionOfEveryTypeWithANormalAndALargeBall) {
  TGameContext& m = M();
  struct Case {
    uint8_t Type;
    float Normal, Large;
  };
  const Case cases[] = {
      {1, 1e6f, 1e6f},
      {2, m.Tuning().FBodyAndGroundFriction, m.Tuning().FBodyAndGroundFriction},
      {3, m.Tuning().FBallAndGroundFriction, m.Tuning().FBallAndGroundFriction},
      {4, m.Tuning().FBodyAndBallFriction, 0},
      {5, m.Tuning().FBodyAndBodyFriction, m.Tuning().FBodyAndBodyFriction},
      {6, m.Tuning().FBallAndBallFriction, m.Tuning().FBallAndBallFriction},
      {10, m.Tuning().FOilBallAndGroundFriction, m.Tuning().FOilBallAndGroundFriction},
      {11, m.Tuning().FOilBallAndBodyFriction, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(m.ContactFriction(c.Type, false), c.Normal) << int(c.Type);
    EXPECT_FLOAT_EQ(m.ContactFriction(c.Type, true), c.Large) << int(c.Type);
  }
  // Types without a friction rule must yield exactly zero rather than some default.
  for (uint8_t t : {7, 8, 9, 12, 13, 14, 15}) EXPECT_EQ(m.ContactFriction(t, false), 0) << int(t);
  // The shipped values differ, so a mixed-up field shows.
  EXPECT_NE(m.Tuning().FBodyAndGroundFriction, m.Tuning().FBallAndGroundFriction);
  EXPECT_NE(m.Tuning().FOilBallAndGroundFriction, m.Tuning().FBallAndGroundFriction);
}

TEST_F(PhysicsTest, CadenceTimeScaleAndMusic) {
  TGameContext& m = M();
  Rig().Game->SetMusicVolume(80);
  struct Case {
    float Scale;
    double Dt, DtUi;
    bool Fade;
    float FactorBefore;
    int32_t Steps;
    float Accumulator, StepLength, GameTime, Factor;
    const char* Tempo;
    const char* Volume;
  };
  // At full speed 0.035 s makes three steps of 0.01 and leaves 0.005 for the next frame. At scale
  // 0.25 there is still one step for 0.01 s, but only 0.0025 long, so slow motion shortens steps
  // instead of dropping them. A negative scale behaves like zero. The tempo follows the scale in
  // percent but stops at 10, which is why 0.05 does not give 5.
  const Case cases[] = {
      {1, 0.035, 0, false, 1, 3, 0.005f, 0.01f, 0.035f, 1, "SetTempo(100)", "SetMusicVolume(80)"},
      {0, 0.01, 0, false, 1, 1, 0, 0, 0, 1, "SetTempo(100)", "SetMusicVolume(80)"},
      {0.25f, 0.01, 0, false, 1, 1, 0, 0.0025f, 0.0025f, 1, "SetTempo(25)", "SetMusicVolume(80)"},
      {-1, 0.01, 0, false, 1, 1, 0, 0, 0, 1, "SetTempo(100)", "SetMusicVolume(80)"},
      // Slow motion leaves the tempo alone while the music is faded.
      {0.25f, 0.01, 0.1, true, 1, 1, 0, 0.0025f, 0.0025f, 0.6f, "SetTempo(100)", "SetMusicVolume(48)"},
      {0.05f, 0.01, 0, false, 1, 1, 0, 0.0005f, 0.0005f, 1, "SetTempo(10)", "SetMusicVolume(80)"},
      {1, 0.01, 0.25, false, 0.5f, 1, 0, 0.01f, 0.01f, 0.75f, "SetTempo(100)", "SetMusicVolume(60)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Scale);
    // The first row leaves 0.005 in the accumulator, which would otherwise add to the next row's
    // time.
    m.ClockForTest().FStepAccumulator = 0;
    m.ClockForTest().FGameTime = 0;
    // The fade runs on interface time: 0.1 s takes the factor from 1 to 0.6, so 80 is played as
    // 48. Coming back is slower: 0.25 s lifts it from 0.5 to 0.75, which plays 60.
    m.FadeMusicOut(c.Fade);
    m.ClockForTest().FMusicFactor = c.FactorBefore;
    Sound().Calls.clear();
    const int32_t count = c.Scale == 0 ? m.Clock().FStepCount : 0;
    EXPECT_EQ(Rig().Frame(c.Dt, c.DtUi, c.Scale), c.Steps);
    EXPECT_NEAR(m.Clock().FStepAccumulator, c.Accumulator, 1e-5);
    EXPECT_FLOAT_EQ(m.Clock().FStepLength, c.StepLength);
    EXPECT_NEAR(m.Clock().FGameTime, c.GameTime, 1e-6);
    EXPECT_NEAR(m.Clock().FMusicFactor, c.Factor, 1e-5);
    EXPECT_EQ(Count(c.Tempo), 1);
    EXPECT_EQ(Count(c.Volume), 1);
    // A frozen world takes its steps without moving: none is counted.
    if (c.Scale == 0) {
      EXPECT_EQ(m.Clock().FStepCount, count);
    }
  }
  // A long fade never touches the player's own volume.
  m.FadeMusicOut(true);
  m.ClockForTest().FMusicFactor = 1;
  // One second of interface time, well beyond what the fade needs, so the factor must stop at zero
  // and not go below it.
  for (int i = 0; i < 100; ++i) Rig().Frame(0.01, 0.01);
  EXPECT_EQ(Rig().Game->GetMusicVolume(), 80);
  EXPECT_EQ(m.Clock().FMusicFactor, 0);
  EXPECT_EQ(Sound().Calls.back(), "SetMusicVolume(0)");
}

TEST_F(PhysicsTest, PunchThresholdByBonuses) {
  TGameContext& m = M();
  // Both thresholds are squared values, so halving one lowers the speed it stands for by a factor
  // of about 1.41, not 2.
  const float t = m.Tuning().FRagdollPunchForceSq, shields = m.Tuning().FShieldsRagdollPunchForceSq;
  struct Case {
    std::initializer_list<TBonus> Bonuses;
    float Threshold;
  };
  // Shields raise the threshold only while the ball bonuses allow it: RubberBall cancels them,
  // adding SmallBall brings them back, and adding LargeBall cancels them again. LargeQuibbs or
  // ExtraSpeed halve the ordinary threshold, but the halving does not reach the shields' value, as
  // the row with Shields and ExtraSpeed shows.
  const Case cases[] = {
      {{}, t},
      {{TBonus::Shields}, shields},
      {{TBonus::Shields, TBonus::RubberBall}, t},
      {{TBonus::Shields, TBonus::RubberBall, TBonus::SmallBall}, shields},
      {{TBonus::Shields, TBonus::RubberBall, TBonus::SmallBall, TBonus::LargeBall}, t},
      {{TBonus::LargeQuibbs}, t / 2},
      {{TBonus::ExtraSpeed}, t / 2},
      {{TBonus::Shields, TBonus::ExtraSpeed}, shields},
      {{TBonus::Shields, TBonus::RubberBall, TBonus::LargeQuibbs}, t / 2},
  };
  // The rows have no name, so a failure is told apart by its index.
  for (size_t i = 0; i < std::size(cases); ++i) {
    Activate(cases[i].Bonuses);
    EXPECT_FLOAT_EQ(m.PunchThreshold(), cases[i].Threshold) << i;
  }
}

// A ball rolled straight at the head pin from 60 in front of it.
struct PunchCase {
  float SpeedShare;  // of the threshold's speed
  bool Falls;
};
TEST_F(PhysicsTest, SlowBallBouncesOffAStandingPinFastOneFellsIt) {
  for (const PunchCase c : {PunchCase{0.5f, false}, PunchCase{3.0f, true}}) {
    SCOPED_TRACE(c.SpeedShare);
    // Run again by hand so that the second speed meets a fresh rack and not the remains of the
    // first throw.
    SetUp();
    TGameContext& m = M();
    Rig().Frame(0.01, 0.01);  // the rack takes its pose
    TQuibb& pin = HeadPin();
    const TGVector3 at = pin.GetPhysPosition();
    // The bones of a standing pin are asleep, so whether Body1 is awake afterwards tells if the
    // pin was knocked over.
    ASSERT_FALSE(Body1(pin).IsEnabled());
    const float speed = std::sqrt(m.Tuning().FRagdollPunchForceSq) * c.SpeedShare;
    TBall& b = Ball({at.X, at.Y - 40, m.Tuning().FBallRadius}, {0, speed, 0});
    // Keeps the lowest forward speed seen. It starts at the full speed and drops below zero only
    // if the ball really turns back.
    float minVy = speed;
    // Ends after three seconds at most, or once the ball is well past the pin.
    for (int i = 0; i < 300 && b.GetPosition().Y < at.Y + 40; ++i) {
      Rig().Frame(0.01, 0.01);
      minVy = std::min(minVy, b.GetLinearVel().Y);
    }
    EXPECT_EQ(Body1(pin).IsEnabled(), c.Falls);
    EXPECT_EQ(pin.IsRagdollActive(), c.Falls);
    if (!c.Falls) {
      EXPECT_LT(minVy, 0) << "the slow ball comes back";
    }
  }
}

TEST_F(PhysicsTest, BrokenUserDataGivesItsText) {
  TGameContext& m = M();
  // Two geoms that share a place, so a step of the space is sure to offer them to the callback as
  // a pair.
  TODESphere a(&m.Space(), 1), b(&m.Space(), 1);
  b.SetData(nullptr);
  EXPECT_EQ(AnyErrorOf([&] { UGameContext::NearCallback(&m, a.ID(), b.ID()); }),
            "NearCallback: Data pointer is 0!");
  // Geom user data must point back at the geom's own wrapper. Here b names a, a valid object but
  // the wrong one, which has to be told apart from a null pointer.
  b.SetData(&a);
  EXPECT_EQ(AnyErrorOf([&] { UGameContext::NearCallback(&m, b.ID(), a.ID()); }),
            "NearCallback: Wrong geometry data!");
  // Raised from a step it comes out of the step, and the space is usable after.
  EXPECT_EQ(AnyErrorOf([&] { Rig().Frame(0.01, 0.01); }), "NearCallback: Wrong geometry data!");
  // With the right pointer restored the same pair must pass, which also shows that the earlier
  // exception did not leave the space unusable.
  b.SetData(&b);
  EXPECT_EQ(AnyErrorOf([&] { Rig().Frame(0.01, 0.01); }), "");
}

TEST_F(PhysicsTest, BallAndQuibbLookups) {
  TGameContext& m = M();
  Rig().Frame(0.01, 0.01);
  TBall& b = M().CreateBall();
  TGameODEBody* bone = Body1(HeadPin()).Body.get();
  // In both calls the wanted object stands second, so a lookup that only tried the first argument
  // would fail.
  EXPECT_EQ(&UGameContext::WhoIsBallHere(bone, &b), &b);
  EXPECT_EQ(&UGameContext::WhoIsQuibbHere(&b, bone), &HeadPin());
  // Only the start of the message is compared: the error must name the lookup that failed.
  EXPECT_EQ(AnyErrorOf([&] { UGameContext::WhoIsBallHere(bone, nullptr); }).rfind("WhoIsBallHere", 0), 0u);
  EXPECT_EQ(AnyErrorOf([&] { UGameContext::WhoIsQuibbHere(&b, nullptr); }).rfind("WhoIsQuibbHere", 0), 0u);
  (void)m;
}

TEST_F(PhysicsTest, BallAlongASideWallKeepsItsSpeed) {
  TGameContext& m = M();
  // A wall standing in the lane, the ball pressed against its side and
  // moving along it.
  TODEBox wall(&m.Space(), 10, 400, 40);
  // The box's side is at X = 5, and the ball below starts 0.2 deep in it. At 200 for 0.2 s the
  // ball goes from Y 200 to about 240, staying within the wall's span of 100 to 500.
  wall.SetPosition(0, 300, 60);
  TBall& b = Ball({5 + m.Tuning().FBallRadius - 0.2f, 200, 60}, {0, 200, 0});
  // Without gravity the ball stays at height 60, so the wall is what acts on it.
  b.SetGravity(false);
  for (int i = 0; i < 20; ++i) Rig().Frame(0.01, 0.01);
  EXPECT_NEAR(b.GetLinearVel().Y, 200, 1);
  EXPECT_GE(b.GetLinearVel().X, 0) << "pushed out of the wall, never bounced back into the lane hard";
  EXPECT_LT(b.GetLinearVel().X, 5);
}

TEST_F(PhysicsTest, PitPlaneStopsBonesButNotBalls) {
  TGameContext& m = M();
  Rig().Frame(0.01, 0.01);
  TQuibb& pin = HeadPin();
  // The pin has to be a live ragdoll first, or setting its bones moving would have no effect on a
  // standing pose.
  pin.Hit({0, -1, 1});
  // Every bone of the pin flying back toward the thrower, just behind the pit plane.
  for (int32_t i = 0; i < pin.Ragdoll->BoneCount(); ++i) {
    TGameODEBody& body = *pin.Ragdoll->Bones(i).Body;
    TGVector3 p = body.GetPosition();
    body.SetPosition({p.X, p.Y - pin.GetPhysPosition().Y + 830, p.Z + 40});
    body.SetLinearVel(TGVector3{0, -150, 0});
    body.SetGravity(false);
  }
  // The ball flies at the same speed as the bones and serves as the control: bones get contact
  // type 13 with the pit plane, while both ball kinds have 0 and pass through.
  TBall& b = Ball({40, 830, 40}, {0, -150, 0});
  b.SetGravity(false);
  // In 0.6 s at 150 the unhindered ball covers about 90, from Y 830 to roughly 740.
  for (int i = 0; i < 60; ++i) Rig().Frame(0.01, 0.01);
  EXPECT_GT(pin.GetPhysPosition().Y, UGameContext::kPitPlaneDistance - 5);
  EXPECT_LT(b.GetPosition().Y, UGameContext::kPitPlaneDistance - 20);
  (void)m;
}

TEST_F(PhysicsTest, RocketStrikingIsMarkedWithoutContact) {
  TGameContext& m = M();
  TBall& b = Ball({0, 300, m.Tuning().FBallRadius}, {0, 0, 0});
  // A rocket reports a hit through PathEnded instead of a contact joint, so both are checked: the
  // body's joint count stays 0 in either case, and only the flag differs.
  b.SetRocket(true);
  const dBodyID id = b.ID();
  // On the floor: no contact, not hit.
  UGameContext::NearCallback(&m, b.Sphere->ID(), m.Physics().TrackBox(0)->ID());
  EXPECT_EQ(dBodyGetNumJoints(id), 0);
  EXPECT_FALSE(b.PathEnded);
  // Against the sixth boundary plane: hit, still no contact.
  TODEPlane plane(m.Space(), 0, 0, 1, 10);
  // The tag is what singles this plane out; the ball resting on the floor already reaches below
  // its height of 10, so the two overlap.
  plane.Tag = ODEClasses::kTagLevelPlane6;
  UGameContext::NearCallback(&m, b.Sphere->ID(), plane.ID());
  EXPECT_TRUE(b.PathEnded);
  EXPECT_EQ(dBodyGetNumJoints(id), 0);
}

TEST_F(PhysicsTest, FistPunchesAQuibbOnce) {
  TGameContext& m = M();
  Rig().Frame(0.01, 0.01);
  TPlayer& profile = *Rig().Game->FPlayer1;
  const int32_t boxes = profile.BoxCount;
  TQuibb& pin = HeadPin();
  TBone& head = *pin.FindBone("Head");
  TSphere fist(m.World(), &m.Space(), 1, 3, true);
  // The kind selects the row of the contact table, so it must be set before the callback is
  // called.
  fist.Kind = 6;
  fist.SetPosition(head.GetPosition());
  fist.SetLinearVel(TGVector3{0, 100, 0});
  const dGeomID headGeom = dBodyGetFirstGeom(head.Body->ID());
  // Three calls stand for a fist that stays in touch over several steps. The punch must count only
  // once: one more in BoxCount, one sound and one sprite.
  for (int i = 0; i < 3; ++i) UGameContext::NearCallback(&m, fist.Geom().ID(), headGeom);
  EXPECT_TRUE(pin.Punched);
  EXPECT_TRUE(pin.IsRagdollActive());
  EXPECT_EQ(profile.BoxCount, boxes + 1);
  EXPECT_EQ(Count("PlaySound(Boxer)"), 1);
  int32_t sprites = 0;
  // Summed over all systems, since the test does not depend on which of them receives the sprite.
  for (auto& system : m.CrunchSystems()) sprites += system->Count();
  EXPECT_EQ(sprites, 1);
  // Calling the callback directly leaves its contact joints in the group, where a later step would
  // still act on them.
  m.ContactGroup().Empty();
}

// The geom of a body (every body here has one).
dGeomID GeomOf(const TGameODEBody& B) {
  return dBodyGetFirstGeom(B.ID());
}

// Speeds of 100, 230 and 300 pick the slow, normal and fast sound; 40 is too slow to be heard, and
// a rocket makes no rolling sound even at 300.
TEST_F(PhysicsTest, RollingSoundBySpeed) {
  TGameContext& m = M();
  struct Case {
    float Vy;
    bool Rocket;
    const char* Sound;
  };
  const Case cases[] = {{100, false, "RollSlow"},
                        {230, false, "RollNormal"},
                        {300, false, "RollFast"},
                        {40, false, nullptr},
                        {300, true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Vy);
    Sound().Calls.clear();
    // Set half a unit into the floor so that a contact is certain.
    TBall& b = Ball({0, 300, m.Tuning().FBallRadius - 0.5f}, {0, c.Vy, 0});
    b.Rocket = c.Rocket;
    // A large value makes the next rolling sound due at once; playing one puts the timer back to
    // 0, which is checked below.
    m.ClockForTest().FRollSoundTime = 9;
    // The ball is offered to each floor box in turn. Even where it touches more than one, the
    // total must stay at a single sound.
    for (const auto& box : m.Physics().TrackBoxes())
      UGameContext::NearCallback(&m, b.Sphere->ID(), box->ID());
    m.ContactGroup().Empty();
    int n = 0;
    for (const char* s : {"RollSlow", "RollNormal", "RollFast"})
      n += Count(std::string("PlaySound(") + s + ")");
    EXPECT_EQ(n, c.Sound ? 1 : 0);
    if (c.Sound) {
      EXPECT_EQ(Count(std::string("PlaySound(") + c.Sound + ")"), 1);
      EXPECT_EQ(m.Clock().FRollSoundTime, 0);
    }
    // Put to sleep far below the lane, so the next row starts with a clear floor.
    b.SetEnabled(false);
    b.SetPosition(TGVector3{0, 300, -500});
  }
}

TEST_F(PhysicsTest, JoinedOrSleepingPairsNeverTouchAndTheSweepNeedsBothAwake) {
  TGameContext& m = M();
  TSphere a(m.World(), &m.Space(), 1, 3, true), b(m.World(), &m.Space(), 1, 3, true);
  a.Kind = b.Kind = 5;
  // The centres are only 2 apart, so the spheres overlap throughout and any missing contact comes
  // from the rules, not from the distance.
  a.SetPosition(TGVector3{0, 300, 50});
  b.SetPosition(TGVector3{0, 302, 50});
  const auto joints = [&] {
    const int n = dBodyGetNumJoints(a.ID());
    return n;
  };
  const auto touch = [&] {
    // Earlier contacts are removed before counting, so the comparison sees only the joints made by
    // this one call.
    m.ContactGroup().Empty();
    const int before = joints();
    UGameContext::NearCallback(&m, a.Geom().ID(), b.Geom().ID());
    return joints() > before;
  };
  EXPECT_TRUE(touch());
  b.SetEnabled(false);
  EXPECT_TRUE(touch()) << "one awake body is enough";
  // Normally a pair is skipped only when both bodies sleep. While the cleaner is active one
  // sleeping body is enough to skip it, so with b still asleep the same pair stops touching.
  m.CorpseCleaner().SetActive(true);
  EXPECT_FALSE(touch()) << "while sweeping both must be awake";
  b.SetEnabled(true);
  EXPECT_TRUE(touch());
  m.CorpseCleaner().SetActive(false);
  a.SetEnabled(false);
  b.SetEnabled(false);
  EXPECT_FALSE(touch());
  a.SetEnabled(true);
  // Created outside the contact group, so emptying the group does not remove it and it has to be
  // destroyed by hand below.
  const dJointID j = dJointCreateBall(m.World().ID(), nullptr);
  dJointAttach(j, a.ID(), b.ID());
  // Counted after attaching, so the joint itself is included and only a new contact could raise
  // the number. Both bodies are near and a is awake, which leaves the joint as the only reason for
  // no contact.
  const int withJoint = joints();
  UGameContext::NearCallback(&m, a.Geom().ID(), b.Geom().ID());
  EXPECT_EQ(joints(), withJoint);
  dJointDestroy(j);
  m.ContactGroup().Empty();
}

TEST_F(PhysicsTest, RubberBallJumpsOffAQuibb) {
  TGameContext& m = M();
  Rig().Frame(0.01, 0.01);
  TQuibb& pin = HeadPin();
  TBone& head = *pin.FindBone("Head");
  TBall& b = Ball(head.GetPosition(), {0, 100, 0});
  b.Rubber = true;
  UGameContext::NearCallback(&m, b.Sphere->ID(), GeomOf(*head.Body));
  // The callback only asks for the jump through a flag and does not move the ball in the middle of
  // collision handling.
  EXPECT_TRUE(b.JumpRequested);
  EXPECT_EQ(Count("PlaySound(RBHit)"), 1);
  EXPECT_TRUE(pin.Punched);
  EXPECT_GT(b.ContactDepth, 0);
  m.ContactGroup().Empty();
  // Bouncing on the floor once armed.
  TBall& c = Ball({20, 300, m.Tuning().FBallRadius - 0.5f}, {0, 100, 0});
  c.Rubber = true;
  // Enough time since the last jump and an armed bounce are set by hand. The first floor contact
  // uses the bounce up, so other boxes touched in the same pass do not play RBBux again.
  c.SinceJump = 0.2f;
  c.BounceArmed = true;
  for (const auto& box : m.Physics().TrackBoxes()) UGameContext::NearCallback(&m, c.Sphere->ID(), box->ID());
  EXPECT_FALSE(c.BounceArmed);
  EXPECT_EQ(Count("PlaySound(RBBux)"), 1);
  EXPECT_FLOAT_EQ(c.SmokeTimer, 0.2f);
  m.ContactGroup().Empty();
}

TEST_F(PhysicsTest, SandBallBreaksOnAQuibbAndFellsIt) {
  TGameContext& m = M();
  Rig().Frame(0.01, 0.01);
  TQuibb& pin = HeadPin();
  const TGVector3 at = pin.GetPhysPosition();
  TBall& b = Ball({at.X, at.Y - 30, m.Tuning().FBallRadius}, {0, 100, 0});
  b.Sand = true;
  // Stops as soon as the ball breaks, so the pin is examined right after the hit, not after a
  // later collision.
  for (int i = 0; i < 100 && !b.IsBroken(); ++i) Rig().Frame(0.01, 0.01);
  EXPECT_TRUE(b.IsBroken());
  EXPECT_TRUE(pin.IsRagdollActive());
}

TEST_F(PhysicsTest, BrokenRagdollIsRebuiltWithItsNumber) {
  TGameContext& m = M();
  Rig().Frame(0.01, 0.01);
  // Both levels are run because the height at which the new quibb appears differs: 400 on level 1
  // and -70 on level 0.
  for (const int32_t levelId : {0, 1}) {
    SCOPED_TRACE(levelId);
    m.EnterLevel(levelId);
    TQuibb* pin = m.QuibbByNumber(4);
    pin->Hit({0, 0, 1});
    m.TrackQuibb(pin);
    const float nan = std::nanf("");
    // One bone with no valid position is enough to make the whole ragdoll count as broken.
    pin->FindBone("Body4")->SetPosition({nan, nan, nan});
    pin->FindBone("Body4")->Body->SetLinearVel(TGVector3{0, 0, 0});
    // The slot is worked out before the step, because the step replaces the quibb and pin must not
    // be used after it.
    const size_t slot =
        size_t(std::find_if(m.Quibbs().begin(), m.Quibbs().end(), [&](auto& q) { return q.get() == pin; }) -
               m.Quibbs().begin());
    // The step is called directly, without the frame update that would normally set its length.
    m.ClockForTest().FStepLength = 0.01f;
    m.PhysicsStep();
    TQuibb* again = m.QuibbByNumber(4);
    // The replacement keeps everything others rely on: the number 4, the same slot, a rack of ten.
    // The tracked pointer must move over to it, or it would point at a destroyed quibb.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(m.QuibbCount(), 10);
    EXPECT_EQ(m.Quibbs()[slot].get(), again);
    EXPECT_EQ(m.TrackedQuibb(), again);
    EXPECT_EQ(again->Position.Y, 888);
    EXPECT_EQ(again->Position.Z, levelId == 1 ? 400 : -70);
    EXPECT_LE(std::fabs(again->Position.X), 16);
    // The new quibb comes back as an active ragdoll, not standing on the rack, so it still counts
    // as knocked down.
    EXPECT_TRUE(again->IsRagdollActive());
    EXPECT_FALSE(std::isnan(again->GetPhysPosition().X));
  }
}

TEST_F(PhysicsTest, IdlePicksGrowLivelierAndSpareTheHeadPinAndTheFallen) {
  TGameContext& m = M();
  Rig().Frame(0.01, 0.01);
  TQuibb& fallen = *m.QuibbByNumber(9);
  fallen.Hit({0, 0, 1});
  const std::string fallenSeq = fallen.Sequence;
  m.SetIdle(true);
  // Idle time starts at 1 because 0 means that the match is not idle, as the end of the test
  // shows.
  EXPECT_EQ(m.Idle().FIdleTime, 1);
  std::set<std::string> early, late;
  bool headJumped = false;
  Rig().Delta(0.05, 0.05);
  // Sequences are sorted into two sets by idle time, up to 40 and after it. Jumps must be missing
  // from the first and present in the second, while the head pin, Index 0, may not jump at any
  // time.
  while (m.Idle().FIdleTime < 200) {
    m.Update(1);
    for (auto& q : m.Quibbs()) {
      if (q->Index == 0 && (q->Sequence == "JumpOnce" || q->Sequence == "HighJump")) headJumped = true;
      (m.Idle().FIdleTime <= 40 ? early : late).insert(q->Sequence);
    }
  }
  EXPECT_FALSE(headJumped);
  EXPECT_EQ(early.count("JumpOnce") + early.count("HighJump"), 0u);
  EXPECT_EQ(late.count("JumpOnce"), 1u);
  EXPECT_EQ(late.count("HighJump"), 1u);
  // The fallen quibb must still hold the sequence it had when it was hit, so the idle picks skip
  // it.
  EXPECT_EQ(fallen.Sequence, fallenSeq);
  EXPECT_GE(Count("PlaySound(Boring1)") + Count("PlaySound(Boring7)"), 1);
  m.SetIdle(false);
  EXPECT_EQ(m.Idle().FIdleTime, 0);
  EXPECT_EQ(m.Idle().FBoringSoundTimer, 0);
}

TEST_F(PhysicsTest, CelebrationByPriorityAfterTheDelay) {
  TGameContext& m = M();
  // Two celebrations wait at once. Only one animotion may appear, and both requests must be used
  // up, so the one passed over does not turn up later.
  m.Overlay().QueueCelebration(TMatchOverlay::TCelebration::DoubleStrike);
  m.Overlay().QueueCelebration(TMatchOverlay::TCelebration::Strike);
  m.Overlay().DisarmCelebration(0.05f);
  Rig().Frame(0.03, 0.03);
  // After this frame 0.06 s have passed, more than the delay of 0.05, yet nothing shows until the
  // next frame, once the delay is seen to be over.
  Rig().Frame(0.03, 0.03);
  EXPECT_FALSE(m.Overlay().Animotion(3).GetVisible());
  Rig().Frame(0.03, 0.03);
  EXPECT_TRUE(m.Overlay().Animotion(3).GetVisible());
  EXPECT_FALSE(m.Overlay().Animotion(4).GetVisible());
  EXPECT_FALSE(m.Overlay().IsPending(TMatchOverlay::TCelebration::DoubleStrike) ||
               m.Overlay().IsPending(TMatchOverlay::TCelebration::Strike));
}

TEST_F(PhysicsTest, LaneWidthEasesToItsTargetWithoutOvershoot) {
  TGameContext& m = M();
  // Both targets are worked out before the loop starts. The first pass widens by 30, and the
  // second then narrows by 60, from 30 above the starting width to 30 below it.
  for (const float target : {m.Lane().ShownWidth() + 30, m.Lane().ShownWidth() - 30}) {
    SCOPED_TRACE(target);
    const float from = m.Lane().ShownWidth();
    m.LaneForTest().SetWidthsForTest(from, target);
    float last = from;
    for (int i = 0; i < 200; ++i) {
      Rig().Frame(0.02, 0.02);
      // Each frame may only move toward the target and never past it, in either direction.
      EXPECT_TRUE(target > from ? m.Lane().ShownWidth() >= last && m.Lane().ShownWidth() <= target
                                : m.Lane().ShownWidth() <= last && m.Lane().ShownWidth() >= target);
      last = m.Lane().ShownWidth();
    }
    // Exact equality is meant: the width must land on its target and not just creep ever closer.
    EXPECT_EQ(m.Lane().ShownWidth(), target);
  }
  // The first frame's growth: (30 * 5 + 10) * dt.
  m.LaneForTest().SetWidthsForTest(10, 40);
  Rig().Frame(0.01, 0);
  // From 10 toward 40 that is 160 * 0.01 = 1.6, hence 11.6. The constant 10 keeps the speed up
  // when little distance is left, so the target is reached in finite time.
  EXPECT_NEAR(m.Lane().ShownWidth(), 11.6f, 1e-4);
}

// A centred ball at full throw speed, set directly: most of the rack falls,
// nothing goes NaN and the fallen ragdolls hold together.
void ExpectCentredThrowFellsTheRack(MatchRig& Rig, TGameContext& M) {
  // One frame first, so that the rack takes its pose before the ball is made.
  Rig.Frame(0.01, 0.01);
  TGVector3 from = M.Tuning().FThrowPosition;
  // Lifted to the ball's radius so that it starts resting on the floor and not sunk into it.
  from.Z = M.Tuning().FBallRadius;
  TBall& b = M.CreateBall();
  b.SetPosition(from);
  b.SetLinearVel(
      UGUtils::Vec3Scale(M.Tuning().FLaneForward, M.Tuning().FThrowForceMin + M.Tuning().FThrowForceRange));
  b.SetEnabled(true);
  Rig.Run(4);
  EXPECT_GE(M.FallenCount(), 7);
  EXPECT_FALSE(std::isnan(b.GetPosition().X));
  for (auto& q : M.Quibbs()) {
    EXPECT_FALSE(std::isnan(q->GetPhysPosition().X)) << q->Index;
    if (!q->IsRagdollActive()) continue;
    // A bone without a single joint would have come loose from its ragdoll.
    for (int32_t i = 0; i < q->Ragdoll->BoneCount(); ++i)
      EXPECT_GE(dBodyGetNumJoints(q->Ragdoll->Bones(i).Body->ID()), 1) << q->Index;
  }
}

TEST_F(PhysicsTest, CentredThrowAtFullSpeedFellsTheRack) {
  ExpectCentredThrowFellsTheRack(Rig(), M());
}

// The same throw on every shipped level, in its own set, over several seeds
// (the rack's idle moves differ by seed).
TEST_F(PhysicsTest, CentredThrowFellsTheRackOnEveryShippedLevel) {
  struct SetBack {
    TGameData& G;
    // Done in a destructor so that the menu's resources come back even when an assertion leaves
    // the test early.
    ~SetBack() { G.Resources->SetResourceSet("MenuScreen"); }
  } back{*Rig().Game};
  const int32_t levels = Rig().Game->FGameConfig->GetCollection("Level")->Count();
  // Stops at once if the number of levels changes, as the resource set names below are built from
  // it.
  ASSERT_EQ(levels, 3);
  for (int32_t level = 0; level < levels; ++level)
    for (uint32_t seed : {1u, 5u, 9u}) {
      SCOPED_TRACE(testing::Message() << "level " << level << " seed " << seed);
      // Set names count from 1, so level 0 uses "Level01".
      Rig().Game->Resources->SetResourceSet("Level0" + std::to_string(level + 1));
      Rig().LoadShippedLevel(level);
      // Seeded after the load, so random draws made while loading do not shift the sequence that
      // the throw sees.
      UGUtils::RandSeed(seed);
      dRandSetSeed(seed);
      ExpectCentredThrowFellsTheRack(Rig(), M());
    }
}

TEST_F(PhysicsTest, FinishedPickupsAreSwapRemovedAndTheSlotLookedAtAgain) {
  TGameContext& m = M();
  const auto item = [&](bool Done) {
    auto b = std::make_unique<TBonusItem>(*Rig().Game);
    // An age of 5 with a pick time of 1 makes the item finished; the others keep their fresh
    // values.
    if (Done) {
      b->Age = 5;
      b->PickTime = 1;
    }
    return &m.AddBonusItemForTest(std::move(b));
  };
  // The order finished, fresh, finished is the point. Removing slot 0 moves the last item into it,
  // and that one is finished too, so a loop that went straight on to slot 1 would leave it behind.
  item(true);
  TBonusItem* fresh = item(false);
  item(true);
  Rig().Frame(0.01, 0.01);
  ASSERT_EQ(m.BonusItems().size(), 1u);
  // The fresh item may change slots, but its address stays the same, since only the owning
  // pointers are moved.
  EXPECT_EQ(m.BonusItems()[0].get(), fresh);
  m.ClearBonusItemsForTest();
}

TEST_F(PhysicsTest, SeagullsFetchWhatFellIntoTheSeaUnderTheirConditions) {
  TGameContext& m = M();
  Rig().Frame(0.01, 0.01);
  struct Case {
    bool Seagulls;
    std::initializer_list<TBonus> Bonuses;
    bool QuibbFetched, BallFetched;
  };
  // Either quibb size bonus stops the fetching of quibbs, while LargeBall does not. The ball is
  // refused in each of these rows because a quibb is down; it gets its own turn after the loop.
  const Case cases[] = {
      {true, {}, true, false},  // a quibb has fallen: the ball waits
      {false, {}, false, false},
      {true, {TBonus::LargeQuibbs}, false, false},
      {true, {TBonus::SmallQuibbs}, false, false},
      {true, {TBonus::LargeBall}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Rig().LoadLevel(FixtureLevel());
    Rig().Frame(0.01, 0.01);
    m.SetSeagullsForTest(c.Seagulls);
    Activate(c.Bonuses);
    TQuibb& q = *m.QuibbByNumber(5);
    // The quibb must be a live ragdoll before its bones are lowered. All of them go down by the
    // same 100, which keeps its shape while putting it below the lane.
    q.Hit({0, 0, 1});
    for (int32_t i = 0; i < q.Ragdoll->BoneCount(); ++i) {
      TGameODEBody& b = *q.Ragdoll->Bones(i).Body;
      b.SetPosition(UGUtils::Vec3Add(b.GetPosition(), {0, 0, -100}));
      b.SetGravity(false);
    }
    TBall& ball = Ball({0, 300, -60}, {0, 0, 0});
    m.Update(0);
    EXPECT_EQ(q.HasSeagull(), c.QuibbFetched);
    EXPECT_EQ(ball.HasSeagull(), c.BallFetched);
  }
  // No quibb down: the ball is fetched, and only then.
  Rig().LoadLevel(FixtureLevel());
  Rig().Frame(0.01, 0.01);
  m.SetSeagullsForTest(true);
  TBall& ball = Ball({0, 300, -60}, {0, 0, 0});
  m.Update(0);
  EXPECT_TRUE(ball.HasSeagull());
  // A small ball is not fetched even though no quibb is down, the same condition under which the
  // earlier ball was taken.
  Activate({TBonus::SmallBall});
  TBall& small = Ball({0, 400, -60}, {0, 0, 0});
  m.Update(0);
  EXPECT_FALSE(small.HasSeagull());
  // Switched off again, because later tests share this match.
  m.SetSeagullsForTest(false);
}

TEST_F(PhysicsTest, RocketIsMarkedByWhatItStrikesBarSmallQuibbs) {
  TGameContext& m = M();
  Rig().Frame(0.01, 0.01);
  TBone& head = *HeadPin().FindBone("Head");
  struct Case {
    const char* What;
    bool SmallQuibbs, Marked;
  };
  // A bone normally ends the rocket's path, but with small quibbs the rocket passes through
  // unmarked; another ball ends it as well. In no row is a contact made or the pin knocked over.
  for (const Case c : {Case{"bone", false, true}, Case{"bone", true, false}, Case{"ball", false, true}}) {
    SCOPED_TRACE(std::string(c.What) + (c.SmallQuibbs ? " small quibbs" : ""));
    Activate(c.SmallQuibbs ? std::initializer_list<TBonus>{TBonus::SmallQuibbs}
                           : std::initializer_list<TBonus>{});
    TBall& rocket = Ball(head.GetPosition(), {0, 100, 0});
    rocket.SetRocket(true);
    dGeomID other = GeomOf(*head.Body);
    if (std::string(c.What) == "ball") other = Ball(head.GetPosition(), {0, 0, 0}).Sphere->ID();
    // Counted before the call, so only a joint added by this pair would show.
    const int joints = dBodyGetNumJoints(rocket.ID());
    UGameContext::NearCallback(&m, rocket.Sphere->ID(), other);
    EXPECT_EQ(rocket.PathEnded, c.Marked);
    EXPECT_EQ(dBodyGetNumJoints(rocket.ID()), joints);
    EXPECT_FALSE(HeadPin().IsRagdollActive());
    // Taken out of the way so that it cannot meet the rocket of the next row.
    rocket.SetEnabled(false);
    rocket.SetPosition(TGVector3{0, 0, -900});
  }
}

TEST_F(PhysicsTest, SandPiecesMeetTheSweeperOnlyOnThePinDeck) {
  TGameContext& m = M();
  TODEPlane sweeper(m.Space(), 0, -1, 0, -700);
  // The tag, not the position, makes this plane the sweeper in the contact rules.
  sweeper.Tag = UCorpseCleaner::kPlaneTag;
  TSphere piece(m.World(), &m.Space(), 1, 2, true);
  piece.Kind = 11;
  for (const float y : {740.0f, 760.0f}) {
    SCOPED_TRACE(y);
    piece.SetPosition(TGVector3{0, y, 50});
    // The normal points toward the thrower, so the solid side is beyond the plane. With the piece
    // at 760 the plane stands at 759 and the centre is 1 deep in it; the depth is the same at 740,
    // so only the place along the lane decides.
    sweeper.SetParams(0, -1, 0, -(y - 1));  // the piece pokes through
    m.ContactGroup().Empty();
    const int before = dBodyGetNumJoints(piece.ID());
    UGameContext::NearCallback(&m, piece.Geom().ID(), sweeper.ID());
    // At 740 the overlap is ignored and at 760 it makes a contact, so pieces still short of the
    // pin deck are left alone by the sweeper.
    EXPECT_EQ(dBodyGetNumJoints(piece.ID()) > before, y >= 750);
  }
  m.ContactGroup().Empty();
}

}  // namespace
