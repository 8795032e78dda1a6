// The corpse cleaner in a real ODE world at the match's values (travel 80,
// speed 30 along +Y from (0, 800, 7)), stepped in physics steps of 0.01: its
// sweep, its sound, its pushing plane, and a quibb bone swept along the lane
// under the match's plane-and-bone contact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TestSupport.h"
#include "UBall.h"
#include "UCorpseCleaner.h"
#include "UGModel.h"
#include "UODEWrapper.h"
#include "USimpleParticles.h"
#include "WorldRig.h"

namespace {

using testsupport::WorldRig;

struct CleanerRig : WorldRig {
  TCorpseCleaner Cleaner{*Game, 80, {0, 0, 0}, {0, 30, 0}, {0, 800, 7}, Space, World};

  CleanerRig() : WorldRig(testsupport::MakeTempDir("cleaner")) { Game->Device->BeginFrame(); }
  ~CleanerRig() { Game->Device->EndFrame(); }

  int32_t Count(const std::string& Call) const {
    return int32_t(std::count(Sound->Calls.begin(), Sound->Calls.end(), Call));
  }
  // The plane's (a, b, c, d); it must exist.
  std::array<dReal, 4> Plane() const {
    dVector4 p;
    dGeomPlaneGetParams(Cleaner.Plane()->ID(), p);
    return {p[0], p[1], p[2], p[3]};
  }
  // Steps the cleaner until its state changes; the steps taken.
  int32_t StepThrough(TCorpseCleaner::TState S) {
    int32_t n = 0;
    while (Cleaner.State() == S && n < 10000) {
      Cleaner.Update(0.01f);
      ++n;
      if (Cleaner.State() == TCorpseCleaner::csMove) {
        EXPECT_FLOAT_EQ(float(Plane()[3]), 805 + Cleaner.Travelled());
      }
    }
    return n;
  }
};

const std::string kPlay = "PlaySound(Trupovozka)", kStop = "StopSound(Trupovozka)";

TEST(CorpseCleaner, ASweepGrowsMovesEightyAndShrinksAwayWithOneSound) {
  CleanerRig rig;
  EXPECT_FALSE(rig.Cleaner.IsActive());
  EXPECT_EQ(rig.Cleaner.Plane(), nullptr);
  rig.Cleaner.SetActive(true);
  rig.Cleaner.SetActive(true);  // already out: neither the sound nor the sweep starts again
  EXPECT_EQ(rig.Count(kPlay), 1);

  // The plane: 5 ahead of the start, tagged as the cleaner's and pointing at itself.
  const TODEPlane* plane = rig.Cleaner.Plane();
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(rig.Plane(), (std::array<dReal, 4>{0, 1, 0, 805}));
  EXPECT_EQ(plane->Tag, 666);
  EXPECT_EQ(UODEWrapper::GeomKind(*plane), 7);
  EXPECT_EQ(dGeomGetData(plane->ID()), plane);
  EXPECT_EQ(dGeomGetSpace(plane->ID()), rig.Space.ID());
  EXPECT_FLOAT_EQ(rig.Cleaner.Scale, 0.1f);

  // Growing: the animation runs at the old scale's pace.
  rig.Cleaner.Update(0.01f);
  EXPECT_FLOAT_EQ(rig.Cleaner.AnimationTime(), 0.001f);
  EXPECT_EQ(rig.StepThrough(TCorpseCleaner::csGrow) + 1, 94);
  EXPECT_EQ(rig.Cleaner.Scale, 0.85f);
  EXPECT_EQ(rig.Cleaner.Travelled(), 0);
  EXPECT_EQ(rig.Plane()[3], 805);

  // Moving: the plane keeps 5 ahead (checked every step); the end is exact.
  EXPECT_EQ(rig.StepThrough(TCorpseCleaner::csMove), 267);
  EXPECT_EQ(rig.Cleaner.State(), TCorpseCleaner::csShrink);
  EXPECT_EQ(rig.Cleaner.Travelled(), 80);
  EXPECT_EQ(rig.Plane()[3], 885);
  EXPECT_EQ(rig.Cleaner.GetPosition().Y, 880);

  // Shrinking to idle: the plane goes with it, the sound plays out.
  EXPECT_EQ(rig.StepThrough(TCorpseCleaner::csShrink), 94);
  EXPECT_FALSE(rig.Cleaner.IsActive());
  EXPECT_EQ(rig.Cleaner.Plane(), nullptr);
  EXPECT_EQ(dSpaceGetNumGeoms(rig.Space.ID()), 0);
  EXPECT_EQ(rig.Cleaner.ActiveTime(), 0);
  EXPECT_EQ(rig.Cleaner.Scale, 0.1f);
  EXPECT_EQ(rig.Cleaner.GetPosition().Y, 800);
  EXPECT_EQ(rig.Count(kStop), 0);

  // Idle: steps and switching off do nothing.
  rig.Cleaner.Update(0.01f);
  rig.Cleaner.SetActive(false);
  EXPECT_EQ(rig.Count(kStop), 0);
  EXPECT_EQ(rig.Cleaner.ActiveTime(), 0);
}

TEST(CorpseCleaner, ALongFrameWhileGrowingClampsTheScaleAndMovesOnlyFromTheNextStep) {
  CleanerRig rig;
  rig.Cleaner.SetActive(true);
  rig.Cleaner.Update(2);
  EXPECT_EQ(rig.Cleaner.State(), TCorpseCleaner::csMove);
  EXPECT_EQ(rig.Cleaner.Scale, 0.85f);
  EXPECT_EQ(rig.Cleaner.Travelled(), 0);
  EXPECT_EQ(rig.Plane()[3], 805);
  EXPECT_FLOAT_EQ(rig.Cleaner.ActiveTime(), 2);
  rig.Cleaner.Update(0.01f);
  EXPECT_FLOAT_EQ(rig.Cleaner.Travelled(), 0.3f);
}

TEST(CorpseCleaner, SwitchingOffMidSweepStopsTheSoundAndTheSweepAtOnce) {
  CleanerRig rig;
  rig.Cleaner.SetActive(true);
  for (int i = 0; i < 150; ++i) rig.Cleaner.Update(0.01f);
  ASSERT_EQ(rig.Cleaner.State(), TCorpseCleaner::csMove);
  ASSERT_GT(rig.Cleaner.GetPosition().Y, 800);
  rig.Cleaner.SetActive(false);
  EXPECT_EQ(rig.Count(kStop), 1);
  EXPECT_EQ(rig.Cleaner.Plane(), nullptr);
  EXPECT_EQ(rig.Cleaner.ActiveTime(), 0);
  EXPECT_EQ(rig.Cleaner.Scale, 0.1f);
  EXPECT_EQ(rig.Cleaner.GetPosition().Y, 800);

  // A new sweep starts from the start; freeing an active cleaner stops its sound.
  rig.Cleaner.SetActive(true);
  EXPECT_EQ(rig.Cleaner.Travelled(), 0);
  EXPECT_EQ(rig.Count(kPlay), 2);
  {
    TCorpseCleaner other(*rig.Game, 80, {0, 0, 0}, {0, 30, 0}, {0, 800, 7}, rig.Space, rig.World);
    other.SetActive(true);
  }
  EXPECT_EQ(rig.Count(kStop), 2);
}

// The match's rules for the pair kinds here: the plane pushes a quibb bone
// without friction and a ball with the rule of any other pair, bounce 0.5;
// bone and ball on the scene have friction; the plane never touches the
// scene.
void SweepCallback(void* Data, dGeomID A, dGeomID B) {
  auto& rig = *static_cast<WorldRig*>(Data);
  const TODEGeom& ga = *TODEGeom::FromID(A);
  const TODEGeom& gb = *TODEGeom::FromID(B);
  const int ka = UODEWrapper::GeomKind(ga), kb = UODEWrapper::GeomKind(gb);
  const auto pair = [&](int X, int Y) { return (ka == X && kb == Y) || (ka == Y && kb == X); };
  dReal mu;
  if (pair(7, 4))
    mu = 0;
  else if (pair(7, 2))
    mu = 1e6;  // any other pair
  else if (pair(4, 0) || pair(2, 0))
    mu = 1;
  else
    return;
  dContact c[6] = {};
  const int n = ga.Collide(gb, 6, &c[0].geom, int(sizeof(dContact)));
  for (int i = 0; i < n; ++i) {
    c[i].surface.mode = dContactBounce;
    c[i].surface.mu = mu;
    c[i].surface.bounce = 0.5;
    c[i].surface.bounce_vel = 0.1;
    dJointAttach(dJointCreateContact(rig.World.ID(), rig.Contacts.ID(), &c[i]), dGeomGetBody(A),
                 dGeomGetBody(B));
  }
}

TEST(CorpseCleaner, ItsPlaneSweepsAQuibbBoneAndABallToTheEndOfItsTravel) {
  CleanerRig rig;
  TODEPlane floor(rig.Space, 0, 0, 1, 0);
  TSphere bone(rig.World, &rig.Space, 1, 3, true);
  bone.Kind = 4;
  bone.SetPosition({0, 810, 3});
  TParticleSystem add(*rig.Game, 100, "Particles", psPoolPage, bmIntense);
  TParticleSystem alpha(*rig.Game, 100, "Particles", psPoolPage, bmDefault);
  TBall ball(*rig.Game, rig.World, rig.Space, 10, 5, add, alpha, false);
  ball.SetPosition({20, 812, 5}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
  rig.Cleaner.SetActive(true);
  int32_t steps = 0;
  for (; rig.Cleaner.IsActive() && steps < 1000; ++steps) {
    ball.Step(0.01);
    rig.Cleaner.Update(0.01f);
    rig.Space.Collide(&rig, &SweepCallback);
    dWorldQuickStep(rig.World.ID(), 0.01);
    rig.Contacts.Empty();
  }
  rig.Step(100, 0.01);  // settles on the lane with the plane gone
  EXPECT_LT(steps, 1000);
  EXPECT_GT(bone.GetPosition().Y, 885);
  EXPECT_NEAR(bone.GetPosition().X, 0, 0.01);
  EXPECT_GT(ball.GetPosition().Y, 885);
  EXPECT_NEAR(ball.GetPosition().X, 20, 0.5);
}

TEST(CorpseCleaner, DrawsWhileActiveAndAZeroLengthAnimationHoldsItsFirstPose) {
  CleanerRig rig;
  rdev::RecordingDevice& rec = rig.Data.Rec();
  TGModel& model = rig.Model("corpse_cleaner");
  ASSERT_GT(model.AnimationSetCount(), 0);
  ASSERT_GT(model.GetAnimationSet(0).Length, 0);
  rec.ClearLog();
  rig.Cleaner.Draw();  // idle: nothing
  EXPECT_EQ(rec.Count(rdev::Call::DrawIndexedPrimitive), 0u);

  rig.Cleaner.SetActive(true);
  for (int i = 0; i < 200; ++i) rig.Cleaner.Update(0.01f);
  rig.Cleaner.Draw();
  EXPECT_GT(rec.Count(rdev::Call::DrawIndexedPrimitive), 0u);

  // A set without length: the pose at 0, not a division by zero.
  TGXFrame& roller = *model.RootFrame().FindFrame("Roller");
  model.GetAnimationSet(0).SetTime(0);
  const TGMatrix first = roller.Transform;
  model.GetAnimationSet(0).SetTime(0.3f);
  model.GetAnimationSet(0).Length = 0;
  rig.Cleaner.Draw();
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(roller.Transform.m[r][k], first.m[r][k]) << r << k;
}

}  // namespace
