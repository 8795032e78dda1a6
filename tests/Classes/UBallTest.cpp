/*
 * Exercises the ball and its resources through GoogleTest. The first test loads the shipped game
 * data and asks for models and textures by name. The rest build a ball in a fresh BallRig, set its
 * state directly, advance it with fixed 0.01 s steps, and then read its fields, the particles it
 * has put into the rig's two pools and the sound calls recorded by the rig. Tests that also need
 * the physics world to move call the rig's own Step after the ball's.
 */
#include <gtest/gtest.h>

#include "ShippedGameData.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGSeqPool.h"
#include "WorldRig.h"

namespace {

TEST(ShippedBall, ModelsAndTexturesLoadWithTheFirstResourceSet) {
  testsupport::ShippedGameData shipped("shippedball");
  // A borrowed pointer: shipped owns the game and has to outlive every use of gd.
  TGameData* gd = shipped.Game.get();
  gd->Resources->Activate();
  for (const char* model : {"items_ball_blue", "items_ball_rubber", "items_ball_sand", "items_rocket", "dice",
                            "items_perchatka_right", "items_perchatka_left"})
    EXPECT_NO_THROW(gd->Resources->GetModel(model)) << model;
  TGModel& sand = gd->Resources->GetModel("items_ball_sand");
  for (const char* frame : {"Object01", "Object02", "Object03", "Object04", "Object05"})
    EXPECT_NE(sand.RootFrame().FindFrame(frame), nullptr) << frame;
  // The players' textures come from their own pool, on request: only the
  // named ones stay.
  TGSeqPool& balls = gd->Resources->GetSeqPool("BallTextures");
  EXPECT_TRUE(balls.Dynamic);
  const std::vector<std::string> two = {"models/items/ball_textures/ball1",
                                        "models/items/ball_textures/ball6"};
  balls.LoadBundle(balls.GetBundleFileName(), &two);
  EXPECT_EQ(balls.SeqCount(), 2);
  for (const std::string& seq : two) EXPECT_NO_THROW(gd->GetSequence(seq)) << seq;
  for (int i = 2; i <= 10; ++i)
    EXPECT_NO_THROW(gd->GetSequence("effects/rocket_flare/flare" + std::to_string(i))) << i;
  for (const char* seq : {"models/items/glass", "models/items/dice1", "models/items/dice2", "textures/spring",
                          "models/items/ball_blue"})
    EXPECT_NO_THROW(gd->GetSequence(seq)) << seq;
}

}  // namespace

#include <cmath>

#include "CoreErrors.h"
#include "UBall.h"
#include "UParticleClasses.h"
#include "URagDoll.h"
#include "USimpleParticles.h"

namespace {

// Member order matters: Add and Alpha are built from Rig.Game, so Rig must be declared first, and
// it is then destroyed last. A ball is handed both pools on creation and fills them during Step,
// so a test declares its rig before its ball.
struct BallRig {
  testsupport::WorldRig Rig{testsupport::MakeTempDir("ballrig")};
  TParticleSystem Add{*Rig.Game, 4000, "Particles", psPoolPage, bmIntense};
  TParticleSystem Alpha{*Rig.Game, 4000, "Particles", psPoolPage, bmDefault};
  std::unique_ptr<TBall> Make(float Radius = 5, bool Dice = false) {
    auto b = std::make_unique<TBall>(*Rig.Game, Rig.World, Rig.Space, 10, Radius, Add, Alpha, Dice);
    // This placement also moves FallHeight from the 100 of a new ball to 50, the height the fall
    // sound test measures from.
    b->SetPosition({0, 0, 50}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    return b;
  }
  int32_t CountKind(const TParticleSystem& S, TParticleKind K) const {
    int32_t n = 0;
    // Adds 1 for each match, since the comparison converts to 0 or 1. The tests never advance the
    // pools themselves, so they read the result as the number emitted so far.
    for (int32_t i = 0; i < S.Count(); ++i) n += S.Particle(i)->Kind() == K;
    return n;
  }
};

TEST(Ball, CreationGivesTheBallKindAndItsShape) {
  BallRig r;
  auto ball = r.Make(5);
  EXPECT_EQ(ball->Kind, 2);
  EXPECT_FALSE(ball->IsDice());
  EXPECT_FLOAT_EQ(ball->Radius(), 5);
  EXPECT_EQ(ball->PathTime, -1);
  // Built without Make, whose SetPosition call would already have changed FallHeight.
  const TBall fresh(*r.Rig.Game, r.Rig.World, r.Rig.Space, 10, 5, r.Add, r.Alpha, false);
  EXPECT_EQ(fresh.FallHeight, 100);
  EXPECT_EQ(ball->SinceJump, -1);
  ball->SetRadius(3);
  EXPECT_FLOAT_EQ(ball->Radius(), 3);
  auto dice = r.Make(7, true);
  EXPECT_TRUE(dice->IsDice());
  // Dice have a fixed radius of 5: neither the 7 asked for at creation nor the later 9 takes
  // effect.
  EXPECT_FLOAT_EQ(dice->Radius(), 5);
  dice->SetRadius(9);
  EXPECT_FLOAT_EQ(dice->Radius(), 5);
}

TEST(Ball, ShownRadiusEasesTowardsTheRealOneWithoutOvershooting) {
  BallRig r;
  auto ball = r.Make(5);
  ball->SetRadius(10);
  ball->Step(0.01);
  // The expected values fit a step of a tenth of the gap plus 0.05: 5 + 0.5 + 0.05 = 5.55, then
  // 5.55 + 0.445 + 0.05 = 6.045. The constant part lets the shown radius arrive, where a pure
  // fraction would only creep closer.
  EXPECT_NEAR(ball->ShownRadius, 5.55f, 1e-5);
  ball->Step(0.01);
  EXPECT_NEAR(ball->ShownRadius, 6.045f, 1e-5);
  for (int i = 0; i < 200; ++i) {
    ball->Step(0.01);
    ASSERT_LE(ball->ShownRadius, 10.0f);
  }
  // Exact equality is intended: the last step has to land on the target, and the shrink to 4 below
  // must do the same.
  EXPECT_EQ(ball->ShownRadius, 10.0f);
  ball->SetRadius(4);
  for (int i = 0; i < 200; ++i) ball->Step(0.01);
  EXPECT_EQ(ball->ShownRadius, 4.0f);
}

TEST(Ball, ArcsComeEveryThreeStepsAtFullStrengthAndEveryFiveAtFourTenths) {
  for (const auto& [strength, every] : {std::pair{1.0f, 3}, std::pair{0.4f, 5}}) {
    // A new rig for each strength starts the count at zero. Thirty steps give 30 / 3 = 10 arcs,
    // then 30 / 5 = 6.
    BallRig r;
    auto ball = r.Make();
    ball->ElectroTimer = strength;
    for (int i = 0; i < 30; ++i) ball->Step(0.01);
    EXPECT_EQ(r.CountKind(r.Alpha, TParticleKind::ptElectroSpark), 30 / every) << strength;
  }
}

TEST(Ball, BurningSmokesAndFlamesEveryTwentiethAndSparksEveryHundredth) {
  BallRig r;
  auto ball = r.Make();
  ball->Burning = true;
  ball->SparkTimer = 0.1f;
  for (int i = 0; i < 100; ++i) ball->Step(0.01);
  EXPECT_EQ(r.CountKind(r.Add, TParticleKind::ptBurn), 20);
  EXPECT_EQ(r.CountKind(r.Alpha, TParticleKind::ptBurn), 20);
  // A timer of 0.1 s lasts about ten steps with one spark each; the tolerance of 1 absorbs float
  // rounding in the countdown.
  EXPECT_NEAR(r.CountKind(r.Alpha, TParticleKind::ptSpark), 10, 1);
  // The timers stop at 0; the lost control keeps counting down.
  EXPECT_EQ(ball->SparkTimer, 0);
  EXPECT_LT(ball->BadControl, -0.9f);
}

TEST(Ball, ARocketStopsAtItsPathsEndAnotherBallKeepsTheEndAndItsHeading) {
  for (const bool rocket : {true, false}) {
    BallRig r;
    auto ball = r.Make();
    ball->SetRocket(rocket);
    // Five points 50 apart and 0.25 s apart: the path ends at y = 200 after 1 s, while the loop
    // below runs for 1.5 s to cover the time past the end.
    for (int k = 0; k <= 4; ++k) ball->AddPathPoint({0, float(k) * 50, 20}, float(k) * 0.25f);
    ball->StartPath();
    for (int i = 0; i < 150; ++i) {
      ball->Step(0.01);
      r.Rig.Step();
      // Past the end the position stands still, so a heading taken from the movement would come
      // from a zero vector and could turn into NaN.
      ASSERT_FALSE(std::isnan(ball->GetRotation().X));
    }
    EXPECT_EQ(ball->PathEnded, rocket);
    if (rocket) {
      // The rocket's clock stops within about one step of the end, whereas the other ball's runs
      // on to 1.5.
      EXPECT_NEAR(ball->PathTime, 1.0f, 0.011f);
    } else {
      EXPECT_NEAR(ball->GetPosition().Y, 200, 1e-3);
      EXPECT_NEAR(ball->PathTime, 1.5f, 1e-3);
    }
    // Still heading along +y rather than nose-down.
    TGVector3 f, s, u;
    UGUtils::AnglesToAxes(ball->GetRotation(), f, s, u);
    EXPECT_NEAR(f.Z, 0, 1e-3) << rocket;
  }
}

TEST(Ball, TheFuseBurnsForOneAndAHalfSeconds) {
  BallRig r;
  auto ball = r.Make();
  ball->SetRocket(true);
  ball->SetFuseBurning(true);
  int steps = 0;
  // The cap of 1000 ends the loop even if the fuse never goes out.
  while (ball->IsFuseBurning() && steps < 1000) {
    ball->Step(0.01);
    ++steps;
  }
  EXPECT_NEAR(steps, 150, 1);
  EXPECT_EQ(r.CountKind(r.Add, TParticleKind::ptTinySpark), steps);
}

TEST(Ball, ASandBallBreaksIntoPiecesFlyingForwardWithPuffsAndOneSound) {
  BallRig r;
  auto plain = r.Make();
  EXPECT_THROW(
      {
        try {
          plain->SandBallBreak();
        } catch (const TMyException& e) {
          EXPECT_NE(std::string(e.what()).find("called for non-sand ball"), std::string::npos);
          // Rethrown so that the enclosing EXPECT_THROW still sees the exception after its message
          // has been checked.
          throw;
        }
      },
      TMyException);
  // Speed 0 is the edge case: there is no flight direction to normalise, so the pieces must stay
  // at rest and the puffs must still get finite velocities.
  for (const float speed : {100.0f, 0.0f}) {
    BallRig rr;
    auto ball = rr.Make();
    ball->Sand = true;
    ball->SetLinearVel({0, speed, 0});
    const TGVector3 at = ball->GetPosition();
    ball->SandBallBreak();
    // A repeated break would show up below as more than 11 puffs or a second sound.
    ball->SandBallBreak();  // once only
    ASSERT_TRUE(ball->IsBroken());
    ASSERT_EQ(ball->SandDoll->BoneCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
      const TGameODEBody& piece = *ball->SandDoll->Bones(i).Body;
      EXPECT_EQ(piece.Kind, 11);
      EXPECT_TRUE(piece.IsEnabled());
      const TGVector3 v = piece.GetLinearVel();
      EXPECT_EQ(v.Z, 0);
      if (speed > 0)
        EXPECT_GT(v.Y, 0) << i;
      else
        EXPECT_EQ(v.Y, 0);
    }
    EXPECT_EQ(rr.CountKind(rr.Alpha, TParticleKind::ptSandPuff), 11);
    for (int32_t i = 0; i < rr.Alpha.Count(); ++i) {
      // The cast is unchecked and relies on this fresh rig's Alpha pool holding nothing but sand
      // puffs.
      auto* puff = static_cast<TSandPuffParticle*>(rr.Alpha.Particle(i));
      EXPECT_FALSE(std::isnan(puff->Velocity.X + puff->Velocity.Y + puff->Velocity.Z));
    }
    EXPECT_EQ(ball->Kind, 1);
    EXPECT_FALSE(ball->IsEnabled());
    EXPECT_NEAR(ball->GetPosition().Z, at.Z + 10, 1e-4);
    EXPECT_EQ(std::count(rr.Rig.Sound->Calls.begin(), rr.Rig.Sound->Calls.end(), "PlaySound(SandBallBreak)"),
              1);
  }
}

TEST(Ball, GlovesHangOnSpringsAndFollowTheBall) {
  BallRig r;
  auto ball = r.Make();
  ball->AttachGloves({0, 1, 0}, {1, 0, 0}, {0, 0, 1});
  ASSERT_EQ(ball->Gloves.size(), 7u);
  // One body of kind 1, then two runs of 5, 5, 6. Each run ends in a fist, at index 3 and 6, which
  // the loop below measures.
  const int kinds[7] = {1, 5, 5, 6, 5, 5, 6};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(ball->Gloves[size_t(i)]->Kind, kinds[i]);
    EXPECT_FALSE(ball->Gloves[size_t(i)]->IsEnabled());
  }
  ball->SetVelocity({0, 100, 0});
  for (int i = 0; i < 50; ++i) {
    ball->Step(0.01);
    r.Rig.Step();
  }
  for (const int fist : {3, 6}) {
    const TGVector3 d = {ball->Gloves[size_t(fist)]->GetPosition().X - ball->GetPosition().X,
                         ball->Gloves[size_t(fist)]->GetPosition().Y - ball->GetPosition().Y,
                         ball->Gloves[size_t(fist)]->GetPosition().Z - ball->GetPosition().Z};
    // At 100 units a second, half a second can carry the ball 50 units, so a fist left behind
    // would be well beyond 20.
    EXPECT_LT(std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z), 20) << fist;
  }
  // Moving the ball takes the gloves along.
  ball->SetPosition({0, 500, 50}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
  EXPECT_NEAR(ball->Gloves[3]->GetPosition().Y, 500, 1e-3);
  // The first body sits 8 below the ball's centre: 50 - 8 = 42.
  EXPECT_NEAR(ball->Gloves[0]->GetPosition().Z, 42, 1e-3);
}

TEST(Ball, TheSeagullLiftsTheBall) {
  BallRig r;
  auto ball = r.Make();
  ball->Burning = true;
  ball->AttachSeagull();
  ASSERT_TRUE(ball->HasSeagull());
  EXPECT_FALSE(ball->Burning);
  for (int i = 0; i < 100; ++i) {
    ball->Step(0.01);
    r.Rig.Step();
  }
  EXPECT_GT(ball->GetPosition().Z, 50);
}

TEST(Ball, TheFallSoundPlaysOnDropsAndBigRisesButNotForRubberOrDeepBalls) {
  struct Case {
    float Z;
    bool Rubber;
    bool Plays;
  };
  // Heights are judged against FallHeight 50. A drop of 0.2 plays but 0.05 does not; a rise of
  // 10.5 plays but 9 does not. The last two are large drops silenced by rubber and by depth.
  for (const Case& c : {Case{49.8f, false, true}, Case{49.95f, false, false}, Case{60.5f, false, true},
                        Case{59.0f, false, false}, Case{40, true, false}, Case{-60, false, false}}) {
    BallRig r;
    auto ball = r.Make();
    ball->Rubber = c.Rubber;
    ASSERT_EQ(ball->FallHeight, 50);
    // The qualified call picks the base class version, moving the body without the ball's own
    // SetPosition, so the height difference is still there for UpdateFallSound to find.
    ball->TGameODEBody::SetPosition(TGVector3{0, 0, c.Z});
    ball->UpdateFallSound();
    EXPECT_EQ(r.Rig.Sound->Calls.size(), c.Plays ? 1u : 0u) << c.Z;
  }
}

}  // namespace
