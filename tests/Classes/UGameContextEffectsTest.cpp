// The match's set pieces: the rocket's blast and its extra blasts, the
// flight of a kicked quibb with the shark trigger and its splash, the
// auroras' world transform, and the camera helpers.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>

#include "MatchRig.h"
#include "UBall.h"
#include "UCamera.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UParticleClasses.h"
#include "UQuibb.h"
#include "USimpleParticles.h"

namespace {

using testsupport::FixtureLevel;
using testsupport::MatchRig;

// Drives the match's effects on one shared rig and checks the camera, the particles, the forces on
// the quibbs' bones, the recorded sounds and the drawn matrices. The rig outlives each test, so
// SetUp loads the level again, fixes the random seed and frees the bonus slots before the test
// body runs. Tests then place quibbs and balls by hand, set the game time through ClockForTest and
// call the effect methods directly. Whatever a test leaves on the recorder, the resource set or
// the cinematics stays there for the next one unless it is put back.
struct EffectsTest : ::testing::Test {
  static MatchRig& Rig() {
    static MatchRig rig("effects");
    return rig;
  }
  void SetUp() override {
    Rig().Players(1);
    Rig().Game->FStoryBriefing = true;
    Rig().LoadLevel(FixtureLevel());
    UGUtils::RandSeed(5);
    M().Bonuses().FreeSlots();
    Rig().Frame(0.01, 0.01);  // the rack takes its pose
    // Cleared last, so that Count sees the calls of the test itself and not those of the load and
    // the first frame.
    Rig().Sound->Calls.clear();
  }
  TGameContext& M() const { return Rig().Match(); }
  int Count(const std::string& Call) const {
    int n = 0;
    for (const auto& c : Rig().Sound->Calls) n += c == Call ? 1 : 0;
    return n;
  }
  // Every bone of Q moved by the same offset so that Body4 is at P, all
  // moving with V.
  static void Place(TQuibb& Q, const TGVector3& P, const TGVector3& V) {
    // Measured once before the loop: moving the bones also moves the point that GetPhysPosition
    // reports, so a shift taken anew for each bone would change halfway through and tear the
    // ragdoll apart.
    const TGVector3 shift = UGUtils::Vec3Sub(P, Q.GetPhysPosition());
    for (int32_t i = 0; i < Q.Ragdoll->BoneCount(); ++i) {
      TGameODEBody& b = *Q.Ragdoll->Bones(i).Body;
      b.SetPosition(UGUtils::Vec3Add(b.GetPosition(), shift));
      b.SetLinearVel(V);
    }
  }
};

TEST(EffectCurves, EaseIsASmoothStepClampedToItsEnds) {
  struct Case {
    float X, Y;
  };
  // The value at 0.25 pins down the curve: (1 - cos(pi / 4)) / 2 = 0.1464, where the cubic 3x^2 -
  // 2x^3 would give 0.1563, far outside the tolerance.
  for (const Case c :
       {Case{-1, 0}, Case{0, 0}, Case{0.25f, 0.1464466f}, Case{0.5f, 0.5f}, Case{1, 1}, Case{2, 1}})
    EXPECT_NEAR(TGameContext::Ease(c.X), c.Y, 1e-5) << c.X;
}

TEST_F(EffectsTest, FlightCurveClampsAndThePathStartIsReplaced) {
  TGameContext& m = M();
  EXPECT_FLOAT_EQ(m.FlightCurve(2), float(m.Cinematics().FlightCurveSpline().GetP(1)));
  EXPECT_FLOAT_EQ(m.FlightCurve(-3), float(m.Cinematics().FlightCurveSpline().GetP(0)));
  const size_t keys = m.Cinematics().CamPathX().Keys.size();
  m.SetCamPathStart({7, 8, 9});
  m.SetCamPathStart({1, 2, 3});
  EXPECT_EQ(m.Cinematics().CamPathX().Keys.size(), keys) << "the key at 0 is replaced, not added";
  TGVector3 p;
  m.CamPathPos(0, p);
  EXPECT_FLOAT_EQ(p.X, 1);
  EXPECT_FLOAT_EQ(p.Y, 2);
  EXPECT_FLOAT_EQ(p.Z, 3);
}

TEST_F(EffectsTest, TrickCameraRunsFromItsStartToItsEnd) {
  TGameContext& m = M();
  for (const float x : {0.0f, 1.0f}) {
    m.TrickCameraMove(x);
    const TGVector3 want = x == 0 ? TGVector3{-25, 815, 8} : TGVector3{34, 798, 27};
    EXPECT_NEAR(m.Camera().Position.X, want.X, 1e-3);
    EXPECT_NEAR(m.Camera().Position.Y, want.Y, 1e-3);
    EXPECT_NEAR(m.Camera().Position.Z, want.Z, 1e-3);
    EXPECT_EQ(m.Camera().Fov, 80);
    TGVector3 f, s, u;
    UGUtils::AnglesToAxes(m.Camera().Angles, f, s, u);
    // Both ends of the move look at the same point, (0, 865, 12). A dot product above 0.999 keeps
    // the view within about 2.6 degrees of it.
    TGVector3 to = UGUtils::Vec3Sub({0, 865, 12}, want);
    UGUtils::Vec3Normalize(to);
    EXPECT_GT(UGUtils::Vec3Dot(f, to), 0.999f);
  }
}

TEST_F(EffectsTest, SharkFactorOverItsRun) {
  TGameContext& m = M();
  m.StopShark();
  EXPECT_EQ(m.SharkFactor(), 1);
  struct Case {
    float Time, Factor;
  };
  // For a run of 2 s the factor holds 1 up to 0.2 and is down to 0 at 1.9. The middle of that
  // span, 0.2 + 1.7 / 2 = 1.05, gives one half, and times past the end of the run stay at 0.
  for (const Case c : {Case{0, 1}, Case{0.19f, 1}, Case{0.2f, 1}, Case{1.05f, 0.5f}, Case{1.9f, 0},
                       Case{1.95f, 0}, Case{3, 0}}) {
    m.Cinematics().StartShark({0, 0, 0}, {0, 0, 0}, 0, 2);
    m.Cinematics().AdvanceShark(c.Time);
    EXPECT_NEAR(m.SharkFactor(), c.Factor, 1e-5) << c.Time;
  }
  m.StopShark();
  EXPECT_FALSE(m.Cinematics().SharkActive());
}

TEST_F(EffectsTest, SharkTriggersOnceWithItsFallTimeAndSplash) {
  TGameContext& m = M();
  TQuibb& q = *m.QuibbAt(0);
  q.Hit({0, 0, 1});
  m.TrackQuibb(&q);
  m.StopShark();
  m.ParticlesMul().Clear();
  m.ClockForTest().FGameTime = 12;
  Place(q, {10, 950, -60}, {20, 100, -100});
  m.FollowFlyingQuibb();
  ASSERT_TRUE(m.Cinematics().SharkActive());
  // The time to fall 240, from -60 to -300, starting at 100 a second with an acceleration of 70:
  // the positive root of 35t^2 + 100t = 240, which is (-100 + 208.8) / 70 = 1.554.
  const float t = (-100 + std::sqrt(10000.0f + 140 * 240)) / 70;
  EXPECT_NEAR(m.Cinematics().SharkDuration(), 1.554f, 1e-3);
  EXPECT_NEAR(m.Cinematics().SharkDuration(), t, 1e-4);
  EXPECT_FLOAT_EQ(m.Cinematics().SharkStartTime(), 12);
  EXPECT_NEAR(m.Cinematics().SharkStartPos().Z, -60, 1e-3);
  EXPECT_EQ(m.ParticlesMul().Count(), 31);
  // The splash: the landing point at Z -249, moved back by 0.3 s of the
  // flight along the ground.
  const auto* drop = dynamic_cast<const TPluxParticle*>(m.ParticlesMul().Particle(0));
  ASSERT_NE(drop, nullptr);
  // With t = 1.554 the drop lands at X 10 + 31.1 - 6 = 35.1 and Y 950 + 155.4 - 30 = 1075.4.
  EXPECT_NEAR(drop->Position.X, 10 + 20 * t - 6, 0.01);
  EXPECT_NEAR(drop->Position.Y, 950 + 100 * t - 30, 0.05);
  EXPECT_NEAR(drop->Position.Z, -249, 1e-3);
  // Once only.
  m.FollowFlyingQuibb();
  EXPECT_EQ(m.ParticlesMul().Count(), 31);
}

TEST_F(EffectsTest, NoSharkAboveTheSeaLineOrWithNoFallLeft) {
  TGameContext& m = M();
  TQuibb& q = *m.QuibbAt(0);
  q.Hit({0, 0, 1});
  m.TrackQuibb(&q);
  struct Case {
    float Z, Vz;
  };
  // Above -50; rising; no real root; already at and below the sea's depth.
  for (const Case c : {Case{-40, -100}, Case{-60, 10}, Case{-310, -10}, Case{-300, -100}, Case{-320, -100}}) {
    SCOPED_TRACE(c.Z);
    m.StopShark();
    m.ParticlesMul().Clear();
    Place(q, {0, 950, c.Z}, {0, 100, c.Vz});
    m.FollowFlyingQuibb();
    EXPECT_FALSE(m.Cinematics().SharkActive());
    EXPECT_EQ(m.SharkFactor(), 1);
    // At Z -310 and speed -10 the equation of the fall has the discriminant 100 - 140 * 10 =
    // -1300, whose square root would be NaN and would spread into the factor.
    EXPECT_FALSE(std::isnan(m.SharkFactor()));
    EXPECT_EQ(m.ParticlesMul().Count(), 0);
  }
}

TEST_F(EffectsTest, FlightOverThePinDeckIsDetectedAndCounted) {
  TGameContext& m = M();
  TPlayer& profile = *Rig().Game->FPlayer1;
  struct Case {
    float Y, Z, Vy, Vz;
    bool Flies;
  };
  // The first row meets every condition and the next four break one each: too near, too low, too
  // slow down the lane, falling too fast. The last row shows that a fall of 99 still passes where
  // 100 does not.
  const Case cases[] = {
      {900, 0, 150, 0, true},  {884, 0, 150, 0, false},    {900, -10, 150, 0, false},
      {900, 0, 100, 0, false}, {900, 0, 150, -100, false}, {900, 0, 150, -99, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Y + c.Z + c.Vy + c.Vz);
    Rig().LoadLevel(FixtureLevel());
    Rig().Frame(0.01, 0.01);
    TQuibb& q = *m.QuibbAt(3);
    Place(q, {0, c.Y, c.Z}, {0, c.Vy, c.Vz});
    // The profile lives on from row to row while the level is loaded again, so the count is
    // compared with its value just before the call.
    const int32_t jaws = profile.JawsCount;
    m.TrackQuibb(nullptr);
    EXPECT_EQ(m.DetectQuibbFlight(), c.Flies);
    EXPECT_EQ(m.TrackedQuibb(), c.Flies ? &q : nullptr);
    EXPECT_EQ(profile.JawsCount, jaws + (c.Flies ? 1 : 0));
  }
}

TEST_F(EffectsTest, BlastPushesQuibbsByDistance) {
  TGameContext& m = M();
  struct Case {
    float Distance;
    bool Hit;
  };
  for (const Case c : {Case{0, false}, Case{25, true}, Case{49.9f, true}, Case{50, false}}) {
    SCOPED_TRACE(c.Distance);
    Rig().LoadLevel(FixtureLevel());
    Rig().Frame(0.01, 0.01);
    TQuibb& q = *m.QuibbAt(0);
    const TGVector3 at = q.GetPhysPosition();
    // Every other pin far from the blast.
    for (int32_t i = 1; i < m.QuibbCount(); ++i) Place(*m.QuibbAt(i), {float(i) * 300, 0, 0}, {0, 0, 0});
    TBall& b = m.CreateBall();
    // The ball lies on the -X side of the quibb, so the push must point along +X and leave nothing
    // on Y. At distance 0 there is no direction to push in, and the quibb is left standing.
    b.SetPosition(UGUtils::Vec3Sub(at, {c.Distance, 0, 0}));
    m.RocketImpact();
    EXPECT_EQ(q.IsRagdollActive(), c.Hit);
    // ODE gathers forces on a body until the next world step clears them, so this has to be read
    // straight after RocketImpact, before any frame runs.
    const dReal* f = dBodyGetForce(q.FindBone("Body4")->Body->ID());
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(std::isnan(f[k]));
    if (c.Hit) {
      // The push falls off with distance: at 25 it is 0.75 * 50000 = 37500. The checks below
      // accept 0.6 to 1.4 times that, here 22500 to 52500.
      const float push = (100 - c.Distance) / 100 * 50000;
      EXPECT_GE(f[0], 0.6 * push - 1);
      EXPECT_LE(f[0], 1.4 * push + 1);
      EXPECT_NEAR(f[1], 0, 1e-3);
    } else {
      EXPECT_EQ(f[0], 0);
    }
    EXPECT_EQ(Count("StopSound(Firework)"), 1);
    EXPECT_EQ(m.Cinematics().ExtraBooms(), 0);
    EXPECT_TRUE(m.Cinematics().BoomActive());
    Rig().Sound->Calls.clear();
  }
  // 101 sparks of the blast; the boom started.
  EXPECT_GE(m.Particles().Count(), 101);
}

TEST_F(EffectsTest, RocketBeyondTheFarLineExplodesThreeTimes) {
  TGameContext& m = M();
  try {
    (void)Rig().Game->Resources->GetSeq("effects/comboblow");
  } catch (const std::exception&) {
    GTEST_SKIP() << "\"effects/comboblow\" is not in the shipped data yet";
  }
  TBall& b = m.CreateBall();
  b.SetPosition(TGVector3{0, 1600, 40});
  m.RocketImpact();
  EXPECT_EQ(m.Cinematics().ExtraBooms(), 2);
  // The limit of 1000 steps, 50 s of boom time, turns a boom that never ends into a failed check
  // instead of a test that hangs.
  for (int i = 0; i < 1000 && m.Cinematics().BoomActive(); ++i) {
    m.Cinematics().AdvanceBoom(0.05f);
    m.DrawRocketBoom();
  }
  EXPECT_FALSE(m.Cinematics().BoomActive());
  EXPECT_EQ(Count("PlaySound(RocketBoom)"), 3);
  EXPECT_EQ(m.Cinematics().ExtraBooms(), 0);
  EXPECT_LT(m.Cinematics().BoomPos().Z, 40 - 10 + 1e-3);
}

TEST_F(EffectsTest, KnockAllAndTheCinematicFlag) {
  TGameContext& m = M();
  m.KnockAllQuibbs();
  EXPECT_EQ(m.FallenCount(), 10);
  TGVector3 head;
  m.GetAloneQuibbHeadPos(head);
  const TGVector3 want = m.QuibbAt(0)->FindBone("Head")->GetPosition();
  EXPECT_EQ(head.X, want.X);
  EXPECT_EQ(head.Z, want.Z);
  m.ClockForTest().FMusicFactor = 1;
  m.SetCinematic(false);
  EXPECT_FALSE(m.IsCinematicActive());
  // With the flag off, a music factor even slightly below 1 is enough to count as a cinematic;
  // only the flag off and the factor at 1 together mean none.
  m.ClockForTest().FMusicFactor = 0.99f;
  EXPECT_TRUE(m.IsCinematicActive());
  m.ClockForTest().FMusicFactor = 1;
  m.SetCinematic(true);
  EXPECT_TRUE(m.IsCinematicActive());
  m.SetCinematic(false);
}

TEST_F(EffectsTest, AurorasDrawTurnedUpAndLeaveTheWorldAtIdentity) {
  TGameContext& m = M();
  auto& rec = Rig().Rec();
  rec.KeepVertices = true;
  rec.ClearLog();
  m.Overlay().Animotion(0).SetVisible(true);
  m.Overlay().Animotion(1).SetVisible(true);
  TGGraphicsDevice& dev = *Rig().Game->Device;
  dev.BeginFrame();
  m.DrawAuroras();
  dev.EndFrame();
  rec.KeepVertices = false;
  d3dx::Matrix world;
  ASSERT_TRUE(UGUtils::D3DCheck(dev.D3DDevice->GetTransform(rdev::TransformKind::World, world)));
  const d3dx::Matrix identity = d3dx::MatrixIdentity();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(world.m[r][c], identity.m[r][c]);
  ASSERT_FALSE(rec.Drawn.empty()) << "the auroras drew nothing";
  // Drawn in the plane turned up off the floor, 1000 down the lane.
  const d3dx::Matrix& w = rec.Drawn.front().World;
  EXPECT_NEAR(w.m[3][0], -300, 1e-3);
  EXPECT_NEAR(w.m[3][1], 1000, 1e-3);
  EXPECT_NEAR(w.m[3][2], 400, 1e-3);
  EXPECT_NEAR(w.m[1][2], -1, 1e-5) << "the picture's y runs down the world's z";
  EXPECT_EQ(dev.State.ZWrite, false);
}

TEST_F(EffectsTest, SharkRisesFromTheSplashAlongThePath) {
  TGameContext& m = M();
  // The shark swims only in the polar sea, whose set holds its model.
  struct SeaSet {
    // The destructor puts the menu's set back even when an ASSERT leaves the test early, so that
    // later tests on the shared rig don't run with the wrong resources.
    TGResManager& Res;
    explicit SeaSet(TGResManager& R) : Res(R) { Res.SetResourceSet("Level02"); }
    ~SeaSet() { Res.SetResourceSet("MenuScreen"); }
  } sea(*Rig().Game->Resources);
  (void)Rig().Game->Resources->GetModel("shark");
  m.Cinematics().StartShark({10, 950, -60}, {0, 100, -100}, 2, 1.5f);
  m.ClockForTest().FGameTime = 3;  // d = 1, u = 1
  auto& rec = Rig().Rec();
  rec.KeepVertices = true;
  rec.Drawn.clear();
  TGGraphicsDevice& dev = *Rig().Game->Device;
  dev.BeginFrame();
  m.DrawShark();
  dev.EndFrame();
  rec.KeepVertices = false;
  ASSERT_FALSE(rec.Drawn.empty());
  // The model's frames sit round its origin: the first mesh lands near P.
  const d3dx::Matrix& w = rec.Drawn.front().World;
  EXPECT_NEAR(w.m[3][0], 10, 5);
  EXPECT_NEAR(w.m[3][1], 1050, 5);
  // One second into the fall: 100 from the starting speed and 35 from the acceleration (half of
  // 70), then 12 upwards, which makes -183.
  EXPECT_NEAR(w.m[3][2], -60 - 100 - 35 + 12, 5);
  m.StopShark();
}

}  // namespace
