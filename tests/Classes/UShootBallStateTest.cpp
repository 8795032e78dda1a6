/*
 * Tests the shooting state, from the moment a ball is rolling until its throw is scored. Two pure
 * rules, the time scale and the computer's steering, are checked from tables without a match. The
 * remaining tests share one match rig: SetUp puts it back to a known state, a ball is placed,
 * Shoot puts the state in the queue, and Frame advances time and the queue together. Dice duels
 * add a second player and dice mode on top of that fixture. The last test lets the queue run whole
 * throws from tease to tease, for a human and for the computer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MatchRig.h"
#include "UBall.h"
#include "UCamera.h"
#include "UEndOfThrowStates.h"
#include "UGAnimotion.h"
#include "UGGraphicsDevice.h"
#include "UGTimer.h"
#include "UGWidAnimotion.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UQuibb.h"
#include "UShootBallState.h"
#include "UThrowStates.h"

namespace {

using testsupport::MatchRig;
using Scale = TShootBallState::TScaleCase;

// ------------------------------------------------------------ pure rules

TEST(ShootTimeScale, ReplayEasesInHoldsAndEasesOutZoomFreezes) {
  // A path of 4 s slowing to 0.25 over its first fifth, back over its last
  // quarter.
  auto replay = [](float Clock, float In = 0.2f, float Out = 0.25f) {
    // With the default fractions the 4 s path slows until 0.8 s and speeds up again from 3 s. At
    // 0.4 s and at 3.5 s it is halfway between 1 and 0.25, which gives 0.625.
    Scale c;
    c.Replay = true;
    c.ReplayClock = Clock;
    c.PathTime = 4;
    c.SloMo = 0.25f;
    c.SloMoIn = In;
    c.SloMoOut = Out;
    return c;
  };
  // One second into the path the replay alone would give 0.25, so a result of 0 shows that the
  // zoom takes precedence.
  Scale zoom = replay(1);
  zoom.Zoom = true;
  Scale shark;
  shark.Flight = true;
  shark.SharkFactor = 0.4f;
  Scale flat;
  // A path of no length leaves no fraction to work out; the scale must fall back to 1 and not come
  // from a division by zero.
  Scale noPath = replay(1);
  noPath.PathTime = 0;
  const struct {
    const char* name;
    Scale in;
    float scale;
  } cases[] = {
      {"start", replay(0), 1},
      {"halfway in", replay(0.4f), 0.625f},
      {"held", replay(2), 0.25f},
      {"halfway out", replay(3.5f), 0.625f},
      {"end", replay(4), 1},
      {"no easing in", replay(0, 0, 0.25f), 0.25f},
      {"no easing out, before the end", replay(3.99f, 0.2f, 0), 0.25f},
      {"no easing out, past the end", replay(4.01f, 0.2f, 0), 1},
      {"past the end", replay(5), 1},
      {"no path", noPath, 1},
      {"zoom", zoom, 0},
      {"shark", shark, 0.4f},
      {"ball rolling", flat, 1},
  };
  for (const auto& c : cases) {
    const float s = TShootBallState::ScaleFor(c.in);
    EXPECT_TRUE(std::isfinite(s)) << c.name;
    EXPECT_NEAR(s, c.scale, 1e-5f) << c.name;
  }
}

TEST(ShootAISteer, EachSkillAimsAtTheFirstPointAhead) {
  using B = TShootBallState::TAIBall;
  const TShootBallState::TAILane lane;  // throw at 0, forward +Y, side +X
  // Points are side and forward. From Y 200 the first one ahead is {10, 400}, since the point at
  // 100 already lies behind the ball.
  const std::vector<TGVector2> points = {{0, 100}, {10, 400}, {-20, 800}};
  auto ball = [](float X, float Y, float Vx, float Vy) {
    B b;
    b.Position = {X, Y, 5};
    b.Velocity = {Vx, Vy, 0};
    return b;
  };
  // These three differ from the plain ball in one field each. At skill 1 the oil halves the side
  // error of 10 to 5, and a spin of 4 takes 4 off it.
  B oiled = ball(0, 200, 0, 300);
  oiled.Oiled = true;
  B spinning = ball(0, 200, 0, 300);
  spinning.SpinY = 4;
  B bad = ball(0, 200, 0, 300);
  bad.BadControl = 0.5f;
  const struct {
    const char* name;
    B ball;
    int32_t skill;
    // last is the steer of the frame before. Giving it a value other than 0 tells a case that
    // keeps the old steer from one that returns to 0: stopped, skill 2 keeps 0.3 while skill 0
    // drops 0.7 to 0.
    float last, steer;
  } cases[] = {
      // Skill 2: the ball's crossing at the aim's line, 1.5 / 100 per unit
      // of miss and second: at 300 forward the point at 400 is 2/3 s away.
      {"skill 2 on line", ball(10, 200, 0, 300), 2, 0.3f, 0},
      {"skill 2 drifting", ball(0, 200, 15, 300), 2, 0, (10 - 10) / (200.0f / 300 * 100) * 1.5f},
      {"skill 2 misses by 10", ball(0, 200, 0, 300), 2, 0, 10 / (200.0f / 300 * 100) * 1.5f},
      // Close to the point the look-ahead is held at 20 units.
      {"skill 2 at the point", ball(5, 399, 0, 200), 2, 0, 5 / (20.0f / 200 * 100) * 1.5f},
      {"skill 2 full", ball(-60, 390, 0, 400), 2, 0, 1},
      // Stalled or rolling back: the last steer stands.
      {"skill 2 stopped", ball(0, 200, 0, 0), 2, 0.3f, 0.3f},
      {"skill 2 rolling back", ball(0, 200, 0, -5), 2, -0.4f, -0.4f},
      // Skills 0 and 1: the side error over the distance, times the speed.
      {"skill 0", ball(0, 200, 0, 300), 0, 0, 10.0f / 200 * 300 * 0.01f},
      {"skill 1 oiled", oiled, 1, 0, 5.0f / 200 * 300 * 0.01f},
      {"skill 1 spinning", spinning, 1, 0, (10.0f - 4) / 200 * 300 * 0.01f},
      {"skill 0 at the point", ball(0, 395, 0, 300), 0, 0, 1},  // 10 / 10 * 3 clamps
      {"skill 0 stopped", ball(0, 200, 0, 0), 0, 0.7f, 0},
      {"bad control", bad, 2, 0.5f, 0},
      {"bad control skill 0", bad, 0, 0.5f, 0},
      {"no point ahead", ball(0, 900, 0, 300), 2, 0.6f, 0.6f},
  };
  for (const auto& c : cases) {
    // Traced for a miss of 10 at skill 2: 200 units at 300 per second take 2/3 s, and 10 / 66.7 *
    // 1.5 gives 0.225. For the full steer, a miss of 70 with the look-ahead held at 20 units gives
    // 21, which is limited to 1.
    const float s = TShootBallState::AISteer(c.ball, lane, points, c.skill, c.last);
    EXPECT_TRUE(std::isfinite(s)) << c.name;
    EXPECT_NEAR(s, c.steer, 1e-5f) << c.name;
  }
  // An empty aim has no point ahead either, so the last steer must come back unchanged.
  EXPECT_EQ(TShootBallState::AISteer(ball(0, 0, 0, 300), lane, {}, 2, 0.25f), 0.25f);
}

// ------------------------------------------------------------ on the match rig

struct ShootTest : ::testing::Test {
  // One rig is built on first use and serves each test in this program that asks for it. Whatever
  // a test changes on it stays until something sets it back.
  static MatchRig& Rig() {
    static MatchRig& rig = []() -> MatchRig& {
      static MatchRig r("shoot");
      r.Game->Resources->SetResourceSet("Level01");
      return r;
    }();
    return rig;
  }
  // Tests also call this between the rows of their tables, so it has to undo what a row left
  // behind. Dice mode is switched off before the level loads.
  void SetUp() override {
    Queue = std::make_unique<TGameStateQueue>(*Rig().Game, Rig().Match());
    Rig().Players(1);
    G().SetLevel(0);
    M().Turns().ForceForTest({.DiceMode = false});
    Rig().LoadShippedLevel(0);
    {
      // The tuning is handed over as a whole: copy it, change one field, set it again. Tests that
      // need a longer shot raise this time to 10, and the next SetUp brings it back to 2.
      TMatchTuning t = M().Tuning();
      t.FQuibbFallTime = 2;
      M().SetTuning(t);
    }
    M().Turns().ForceForTest({.FirstThrowOfFrame = true});
    // Cleared after the level has loaded, so that Heard counts only the sounds of the test itself.
    // The fixed seed makes random choices repeat from run to run.
    Rig().Sound->Calls.clear();
    UGUtils::RandSeed(11);
  }
  TGameContext& M() const { return Rig().Match(); }
  TGameData& G() const { return *Rig().Game; }

  // A ball of the match at P rolling with V.
  TBall& NewBall(const TGVector3& P, const TGVector3& V = {0, 0, 0}) {
    // The ball joins the match and becomes the current one before it is placed. Call this after
    // SetUp or NewRack, since a new rack clears the current ball.
    TBall& b = M().CreateBall();
    M().SetCurrentBall(&b);
    b.SetPosition(P, M().Tuning().FLaneForward, M().Tuning().FLaneUp, M().Tuning().FLaneSide);
    b.SetVelocity(V);
    return b;
  }
  // The lane's floor under a ball of radius R.
  float OnLane(float R = 5) const { return M().Lane().Measures().FTrFloorHeight + R; }

  // A fresh queue for each case.
  std::unique_ptr<TGameStateQueue> Queue;
  // Goes through the pointer at each call because SetUp replaces the queue; a reference kept from
  // before would dangle.
  TGameStateQueue& Q() const { return *Queue; }
  TShootBallState* S = nullptr;
  // Runs one update with no time passing, so the state's opening effects have happened before the
  // test's first real frame.
  TShootBallState& Shoot() {
    S = &TGameState::Create<TShootBallState>(Q());
    Rig().Delta(0, 0);
    Q().Update();
    return *S;
  }
  // One frame of Dt; false once the shooting state has gone.
  bool Frame(double Dt = 0.01) {
    Rig().Delta(Dt, Dt);
    Q().Update();
    return Alive();
  }
  // The head is compared first: once the queue has moved on, S may point to a state that is gone,
  // and the && keeps its status from being read.
  bool Alive() const { return Q().Head() == S && S->Status() != TGameState::gsFinished; }
  int32_t Heard(const std::string& Sound) const {
    const auto& calls = Rig().Sound->Calls;
    return int32_t(std::count(calls.begin(), calls.end(), "PlaySound(" + Sound + ")"));
  }
  std::vector<std::string> PinSounds() const {
    std::vector<std::string> out;
    // The prefix leaves out "FullStrike". Cutting 10 characters in front and one behind turns
    // "PlaySound(Strike1)" into "Strike1".
    for (const std::string& c : Rig().Sound->Calls)
      if (c.rfind("PlaySound(Strike", 0) == 0) out.push_back(c.substr(10, c.size() - 11));
    return out;
  }
  // Hits the quibbs from From up to but not including To, so Knock(1, 4) after Knock(0, 1) brings
  // the count to four without hitting the first again.
  void Knock(int32_t From, int32_t To) const {
    for (int32_t i = From; i < To; ++i) M().QuibbAt(i)->Hit({0, 50000, 10000});
  }
  // A pointer position giving that steer.
  void SteerTo(float Steer) {
    TGInputState in;
    // A steer of -1 is the left edge, 0 the middle and 1 the full width. The pointer sits on whole
    // pixels, so tests compare with a tolerance or with the state's own Steer().
    in.X = int32_t(std::lround((Steer / 2 + 0.5f) * float(G().Device->Width)));
    Q().MouseMove(in);
  }
};

// The allowance is a running sum over the shot. Fifty slow steps, a fast stretch that adds none
// and fifty more reach 100, where control still holds; step 101 ends it.
TEST_F(ShootTest, MoreThanAHundredSlowStepsInAllEndControl) {
  TBall& b = NewBall({0, 100, OnLane()});
  TShootBallState& s = Shoot();
  // Half the allowance crawling, a fast stretch that does not reset it,
  // then crawling again.
  while (s.SlowSteps() < 50) ASSERT_TRUE(Frame());
  b.SetVelocity({0, 300, 0});
  for (int32_t i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(s.SlowSteps(), 50);
  b.SetVelocity({0, 0, 0});
  while (s.SlowSteps() < 100) {
    ASSERT_TRUE(s.HasControl());
    // Stopped again before each frame, so that nothing gained in the last one can lift the ball
    // out of the slow range.
    b.SetVelocity({0, 0, 0});
    ASSERT_TRUE(Frame());
  }
  EXPECT_TRUE(s.HasControl());
  while (s.SlowSteps() == 100) Frame();
  EXPECT_EQ(s.SlowSteps(), 101);
  EXPECT_FALSE(s.HasControl());
}

TEST_F(ShootTest, ControlEndsPastItsDistanceTheRubberBallsFurther) {
  for (const bool rubber : {false, true}) {
    SCOPED_TRACE(rubber ? "rubber" : "plain");
    SetUp();
    // Starting 20 short of the limit at 400 per second, the ball covers about 4 units a frame, so
    // it crosses after some five frames and runs far past within the thirty.
    TBall& b = NewBall({0, M().Tuning().FMaxControlDist - 20, OnLane()}, {0, 400, 0});
    b.Rubber = rubber;
    TShootBallState& s = Shoot();
    const float limit = rubber ? M().Lane().Measures().FTrFwdDist : M().Tuning().FMaxControlDist;
    bool was = true;
    for (int32_t i = 0; i < 30 && Alive(); ++i) {
      // The speed is renewed each frame; a ball slowed on its way might not reach the limit, or
      // might lose control for being slow instead.
      b.SetVelocity({0, 400, 0});
      Frame();
      // Control, once lost, stays lost.
      const bool expect = was && b.GetPosition().Y <= limit;
      ASSERT_EQ(s.HasControl(), expect) << "at Y " << b.GetPosition().Y;
      was = expect;
    }
    // Guards against a run that never crossed a limit: the plain ball must have lost control by
    // now, and the rubber ball must still have it.
    EXPECT_EQ(was, rubber);
  }
}

TEST_F(ShootTest, TheGutterEndsControlAndIsHeardOnceWithNothingDown) {
  const struct {
    const char* name;
    float y;
    int32_t down;
    int32_t heard;
  } cases[] = {
      {"early", 300, 0, 1},
      {"a quibb down", 300, 1, 0},
      {"past the lane", 0, 0, 0},  // y filled below: beyond TrFwdDist
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // The distance past the lane comes from the loaded level's measures, so it can be worked out
    // only after SetUp; 0 in the table asks for it.
    const float y = c.y > 0 ? c.y : M().Lane().Measures().FTrFwdDist + 5;
    const float gutterZ =
        M().Lane().Measures().FTrFloorHeight - M().Lane().Measures().FTrRunnersWidth / 2 + 5;
    TBall& b = NewBall({M().GetTrackWidth() / 2 + 5, y, gutterZ}, {0, 200, 0});
    Knock(0, c.down);
    TShootBallState& s = Shoot();
    for (int32_t i = 0; i < 10; ++i) {
      // Put back each frame, the ball stays in the gutter for all ten frames, yet the sound may be
      // heard at most once.
      b.SetPosition({M().GetTrackWidth() / 2 + 5, y, gutterZ}, M().Tuning().FLaneForward,
                    M().Tuning().FLaneUp, M().Tuning().FLaneSide);
      Frame();
    }
    EXPECT_FALSE(s.HasControl());
    EXPECT_EQ(Heard("GutterBall"), c.heard);
  }
}

TEST_F(ShootTest, TenDownOrTheRocketsImpactEndControl) {
  {
    SCOPED_TRACE("ten down");
    NewBall({0, 100, OnLane()}, {0, 300, 0});
    Knock(0, 10);
    TShootBallState& s = Shoot();
    Frame();
    EXPECT_FALSE(s.HasControl());
  }
  {
    SCOPED_TRACE("rocket");
    // The first block left ten quibbs down, which would end control by itself, so the rocket needs
    // a fresh rack.
    SetUp();
    TBall& b = NewBall({0, 100, OnLane()}, {0, 300, 0});
    // Made a rocket before Shoot, because the firework sound belongs to the start of the state.
    b.SetRocket(true);
    TShootBallState& s = Shoot();
    EXPECT_EQ(Heard("Firework"), 1);
    Frame();
    EXPECT_TRUE(s.HasControl());
    // Stands in for the flight reaching its end. Five frames follow, so an explosion repeated on
    // each frame would be counted more than once.
    b.PathEnded = true;
    for (int32_t i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(s.HasControl());
    EXPECT_TRUE(b.RocketDone);
    EXPECT_FALSE(b.IsEnabled());
    EXPECT_EQ(Heard("RocketBoom"), 1);
  }
}

TEST_F(ShootTest, TheSteerSpinsOnlyABallOnTheLaneThatDoesNotBlink) {
  const struct {
    const char* name;
    float lift;
    float blink;
    bool spins;
  } cases[] = {
      {"on the lane", 0, 0, true},
      {"in the air", 40, 0, false},
      {"blinking", 0, 0.5f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TBall& b = NewBall({0, 100, OnLane() + c.lift});
    // Half a second of blinking outlasts the single 0.02 s frame, so the ball blinks throughout
    // the measurement.
    b.BlinkTimer = c.blink;
    TShootBallState& s = Shoot();
    SteerTo(1);
    // The steer is taken in each of the three cases; what the lift and the blink hold back is its
    // effect on the ball.
    EXPECT_NEAR(s.Steer(), 1, 0.01f);
    // Starts from no spin, so whatever is found around Y after the frame was added during it.
    b.SetAngularVel({0, 0, 0});
    Frame(0.02);
    EXPECT_EQ(std::fabs(b.GetAngularVel().Y) > 0.01f, c.spins) << b.GetAngularVel().Y;
  }
}

TEST_F(ShootTest, PinFallSoundsFollowTheCountDown) {
  const struct {
    const char* name;
    std::vector<int32_t> counts;  // quibbs down after each frame
    bool rubber;
    std::vector<std::string> heard;
  } cases[] = {
      {"one by one to ten", {1, 4, 7, 10}, false, {"Strike1", "Strike2-5", "Strike5-10"}},
      {"ten at once", {10}, false, {}},
      {"two then six", {2, 6}, false, {"Strike2-5", "Strike5-10"}},
      {"rubber", {1, 4, 7}, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    M().Turns().ForceForTest({.FirstThrowOfFrame = false});  // no replay
    TBall& b = NewBall({0, M().Tuning().FMaxControlDist + 10, OnLane()}, {0, 300, 0});
    b.Rubber = c.rubber;
    Shoot();
    int32_t down = 0;
    for (const int32_t n : c.counts) {
      // Counts are totals, so only the quibbs between the old and the new count are hit: going
      // from 4 to 7 hits numbers 4, 5 and 6.
      Knock(down, n);
      down = n;
      ASSERT_TRUE(Frame());
    }
    EXPECT_EQ(PinSounds(), c.heard);
  }
}

TEST_F(ShootTest, AHumansStrikeReplaysToThePathsEndAndScoresOnce) {
  TBall& b = NewBall({0, M().Tuning().FMaxControlDist + 10, OnLane()}, {0, 300, 0});
  (void)b;
  Knock(0, 10);
  TShootBallState& s = Shoot();
  ASSERT_TRUE(Frame(0.25));
  ASSERT_TRUE(s.IsReplay());
  EXPECT_EQ(Heard("FullStrike"), 1);
  EXPECT_TRUE(M().IsCinematic());
  const float total = M().Cinematics().CamPathTotalTime();
  ASSERT_GT(total, 1);
  // No throw can fell -1 pins, so the mark survives only as long as nothing is scored. It must
  // still stand after the last replay frame and turn to 10 when the state ends.
  M().Turns().ForceForTest({.LastThrowPins = -1});  // the score's mark of a throw counted
  bool heldSlow = false;
  // Stops while one more frame would reach the end of the path, which leaves that final frame to
  // the check after the loop.
  while (s.ReplayClock() + 0.25f < total) {
    ASSERT_TRUE(Frame(0.25)) << "ended early at " << s.ReplayClock();
    // The strike is celebrated once the camera is four fifths along.
    EXPECT_EQ(M().Overlay().CelebrationArmed(), s.ReplayClock() - 0.25f <= 0.8f * total) << s.ReplayClock();
    // In the middle of the path the world runs at the slow motion's pace.
    if (std::fabs(s.ReplayClock() - total / 2) < 0.2f) {
      // The plain step is 0.01 s. The window around the middle is 0.4 s wide and frames are 0.25 s
      // apart, so at least one frame lands in it; heldSlow confirms that.
      EXPECT_NEAR(M().Clock().FStepLength, 0.01f * M().Tuning().FStrikeSloMoTimeScale, 1e-6f);
      heldSlow = true;
    }
  }
  EXPECT_TRUE(heldSlow);
  EXPECT_EQ(M().Turns().LastThrowPins(), -1);
  EXPECT_FALSE(Frame(0.25));
  EXPECT_EQ(M().Turns().LastThrowPins(), 10);
  EXPECT_EQ(M().Turns().Record(0).Frames[0].Throws[0], 10);
  ASSERT_NE(dynamic_cast<TRemoveCorpsesState*>(Q().Head()), nullptr);
  EXPECT_FALSE(M().IsCinematic());
}

TEST_F(ShootTest, AComputersStrikeCelebratesAtOnceWithoutAReplay) {
  Rig().Players(2);
  // The rack is renewed before the turn is forced and the ball made, because a new rack clears the
  // current ball.
  M().ResetMatch();
  M().NewRack();
  M().Turns().ForceForTest({.Player = 1});
  ASSERT_TRUE(M().IsCurrentPlayerComputer());
  M().Turns().ForceForTest({.FirstThrowOfFrame = true});
  NewBall({0, M().Tuning().FMaxControlDist + 10, OnLane()}, {0, 300, 0});
  Knock(0, 10);
  TShootBallState& s = Shoot();
  ASSERT_TRUE(Frame());
  EXPECT_FALSE(s.IsReplay());
  EXPECT_EQ(Heard("FullStrike"), 0);
  EXPECT_TRUE(M().Overlay().IsPending(TMatchOverlay::TCelebration::Strike) ||
              M().Overlay().IsPending(TMatchOverlay::TCelebration::DoubleStrike));
  EXPECT_FALSE(Rig().Screen().GetChild("Arrow").Visible());
}

TEST_F(ShootTest, ASpareOfTwoOrMoreGivesFourPhotosSpacedOut) {
  ASSERT_FALSE(M().DrawsWater());
  {
    TMatchTuning t = M().Tuning();
    // The photos need up to about two seconds, and the loop runs for up to three. The longer fall
    // time keeps the state alive meanwhile, which each ASSERT on Frame relies on.
    t.FQuibbFallTime = 10;
    M().SetTuning(t);
  }
  M().Turns().ForceForTest({.FirstThrowOfFrame = false});
  NewBall({0, M().Tuning().FMaxControlDist + 10, OnLane()}, {0, 300, 0});
  Knock(0, 10);
  TShootBallState& s = Shoot();
  std::vector<float> at;
  float clock = 0;
  // Waits for a fifth photo that must not come. Ending at four would hide a burst that goes on too
  // long.
  for (int32_t i = 0; i < 300 && at.size() < 5; ++i) {
    const int32_t before = s.PhotoCount();
    ASSERT_TRUE(Frame(0.01));
    clock += 0.01f;
    if (s.PhotoCount() > before) at.push_back(clock);
  }
  ASSERT_EQ(at.size(), 4u);
  // The burst starts on the frame control ended: the first photo 0.4 s on.
  EXPECT_NEAR(at[0], 0.4f + 0.02f, 0.015f);
  // The pauses vary between 0.3 and 0.5 s. The margin of 0.015 allows for photos landing on whole
  // frames of 0.01 s.
  for (size_t i = 1; i < at.size(); ++i) {
    EXPECT_GE(at[i] - at[i - 1], 0.3f - 0.015f);
    EXPECT_LE(at[i] - at[i - 1], 0.5f + 0.015f);
  }
}

TEST_F(ShootTest, ALonePinOfASpareGivesNoBurst) {
  {
    TMatchTuning t = M().Tuning();
    t.FQuibbFallTime = 10;
    M().SetTuning(t);
  }
  M().Turns().ForceForTest({.FirstThrowOfFrame = false});
  // Freed from the highest index down, so the indices still to come remain valid, and quibb 0 is
  // the one left.
  for (int32_t i = M().QuibbCount() - 1; i >= 1; --i) M().FreeQuibb(size_t(i));
  NewBall({0, M().Tuning().FMaxControlDist + 10, OnLane()}, {0, 300, 0});
  Knock(0, 1);
  TShootBallState& s = Shoot();
  // One second of frames is well beyond the 0.4 s at which a burst would take its first photo.
  for (int32_t i = 0; i < 100; ++i) ASSERT_TRUE(Frame());
  EXPECT_EQ(s.PhotoTimer(), 0);
  EXPECT_EQ(s.PhotoCount(), 0);
}

TEST_F(ShootTest, TheLonePinZoomFreezesTheWorldForASecondAndKeepsTheWideView) {
  M().Turns().ForceForTest({.FirstThrowOfFrame = false});
  for (int32_t i = M().QuibbCount() - 1; i >= 1; --i) M().FreeQuibb(size_t(i));
  const TGVector3 pin = M().QuibbAt(0)->GetPhysPosition();
  const float fov = M().Camera().Fov;
  // The ball rolls on the pin's own side position, straight at it, and starts beyond the control
  // distance.
  TBall& b = NewBall({pin.X, M().Tuning().FMaxControlDist + 10, OnLane()}, {0, 300, 0});
  TShootBallState& s = Shoot();
  ASSERT_TRUE(Frame(0.05));
  ASSERT_TRUE(s.IsZoom());
  EXPECT_EQ(Heard("ZoomToQuibb"), 1);
  EXPECT_TRUE(M().IsCinematic());
  // The world stands still while the camera closes in.
  const float y = b.GetPosition().Y;
  // The zoom began on the frame above. Nineteen frames of 0.05 s bring it to 0.95 s, and the one
  // after them completes the second and starts the fly-over.
  for (int32_t i = 0; i < 19; ++i) ASSERT_TRUE(Frame(0.05));
  EXPECT_TRUE(s.IsZoom());
  EXPECT_EQ(M().Clock().FStepLength, 0);
  EXPECT_EQ(b.GetPosition().Y, y);
  ASSERT_TRUE(Frame(0.05));
  EXPECT_FALSE(s.IsZoom());
  EXPECT_TRUE(s.IsFlyOver());
  ASSERT_TRUE(Frame(0.05));
  EXPECT_GT(b.GetPosition().Y, y);
  // The view stays as wide as the zoom's last frame left it.
  const float wide = M().Camera().Fov;
  // The last zoom frame was at 0.95 of its second, so the view must be wider than the curve gives
  // at 0.9. The loop below then expects exactly that width until the state ends and the old view
  // returns.
  EXPECT_GT(wide, 60 + 40 * M().FlightCurve(0.9f));
  while (Frame(0.05)) EXPECT_EQ(M().Camera().Fov, wide);
  EXPECT_EQ(M().Camera().Fov, fov);
  EXPECT_EQ(Heard("ZoomToQuibb"), 1);
}

TEST_F(ShootTest, TheRubberBallJumpsOnlyOnTheLaneAndNotTooOften) {
  TBall& b = NewBall({0, 100, OnLane()}, {0, 200, 0});
  b.Rubber = true;
  Shoot();
  TGInputState in;
  in.Buttons = 1;
  // The button stays down over the next frames, so each later check leaves a single reason for not
  // jumping: first the cooldown, then the height.
  Q().MouseDown(0, in);
  Frame(0.01);
  EXPECT_EQ(Heard("RBJump"), 1);
  EXPECT_GT(b.GetLinearVel().Z, 0);
  // Within the cooldown or off the lane it does not jump again.
  b.Jumped = false;
  b.SetPosition({0, 110, OnLane()}, M().Tuning().FLaneForward, M().Tuning().FLaneUp, M().Tuning().FLaneSide);
  Frame(0.01);
  EXPECT_EQ(Heard("RBJump"), 1);
  b.JumpCooldown = 0;
  b.SetPosition({0, 120, OnLane() + 30}, M().Tuning().FLaneForward, M().Tuning().FLaneUp,
                M().Tuning().FLaneSide);
  Frame(0.01);
  EXPECT_EQ(Heard("RBJump"), 1);
  // Released, the button jumps no more.
  in.Buttons = 0;
  // Now the ball is on the lane and its cooldown is over, so the released button is all that
  // prevents a jump.
  Q().MouseUp(0, in);
  b.SetPosition({0, 130, OnLane()}, M().Tuning().FLaneForward, M().Tuning().FLaneUp, M().Tuning().FLaneSide);
  b.JumpCooldown = 0;
  Frame(0.01);
  EXPECT_EQ(Heard("RBJump"), 1);
}

TEST_F(ShootTest, TheChaseCameraStraightAboveTheBallStaysFinite) {
  TBall& b = NewBall({0, 100, OnLane()}, {0, 0, 0});
  Shoot();
  // Same X and Y as the ball: the sideways distance is zero, so there is no direction from which
  // to take the camera's turn.
  M().Camera().SetPosition({0, 100, 60});
  for (int32_t i = 0; i < 3; ++i) Frame();
  const TCamera& cam = M().Camera();
  for (const float v : {cam.Position.X, cam.Position.Y, cam.Position.Z, cam.Angles.X, cam.Angles.Y})
    EXPECT_TRUE(std::isfinite(v));
  (void)b;
}

TEST_F(ShootTest, TheArrowTurnsWithTheSteerAndSpinsWhileTheBallBlinks) {
  TBall& b = NewBall({0, 100, OnLane()}, {0, 300, 0});
  TShootBallState& s = Shoot();
  auto& arrow = static_cast<TGWidAnimotion&>(Rig().Screen().GetChild("Arrow"));
  EXPECT_TRUE(arrow.Visible());
  SteerTo(-0.5f);
  Frame();
  // The arrow leans 45 degrees at full steer, so about -22.5 here. It is compared with the state's
  // own steer because the pointer is rounded to a pixel.
  EXPECT_NEAR(arrow.Animotion->Channel(0)->GetAngle(), s.Steer() * 45, 1e-3);
  b.BlinkTimer = 1;
  const double before = arrow.Animotion->Channel(0)->GetAngle();
  Frame(0.02);
  // While the ball blinks the arrow ignores the steer and turns 1000 degrees a second: 0.02 s make
  // 20.
  EXPECT_NEAR(arrow.Animotion->Channel(0)->GetAngle() - before, 20, 1e-3);
  EXPECT_NEAR(b.BlinkTimer, 0.98f, 1e-5f);
}

// ------------------------------------------------------------ the dice duel

struct DuelTest : ShootTest {
  // The base resets to one player without dice, so the second player and dice mode must come after
  // it.
  void SetUp() override {
    ShootTest::SetUp();
    Rig().Players(2, 0);
    M().Turns().ForceForTest({.DiceMode = true});
  }
  // The rig outlives the test, so dice mode is switched off for whatever uses the rig next.
  void TearDown() override { M().Turns().ForceForTest({.DiceMode = false}); }
  TBall& Die() {
    // CreateBall gives a die only in dice mode; the check catches a call made before the mode is
    // set.
    TBall& b = NewBall({0, 100, OnLane()});
    EXPECT_TRUE(b.IsDice());
    return b;
  }
  bool Shown(const char* Name) const { return Rig().Screen().GetChild(Name).Visible(); }
  // The screen belongs to the shared rig, so a photo shown by an earlier row would still be
  // visible and pass for this one's.
  void HidePhotos() const {
    for (const char* n : {"DicePhoto1Win", "DicePhoto1Lose", "DicePhoto2Win", "DicePhoto2Lose"})
      Rig().Screen().GetChild(n).Hide();
  }
};

TEST_F(DuelTest, TheDieWaitsAtRestByThePlayer) {
  for (const int32_t player : {0, 1}) {
    SCOPED_TRACE(player);
    SetUp();
    M().Turns().ForceForTest({.Player = player});
    TBall& b = Die();
    TShootBallState& s = Shoot();
    EXPECT_FALSE(s.HasControl());
    Frame();
    EXPECT_EQ(s.DieWait(), -1);  // still rolling
    b.SetEnabled(false);
    Frame(0.05);
    // The wait is set and run down in the same frame: 0.6 becomes 0.55 for player 0, and 1.5
    // becomes 1.45 for player 1.
    EXPECT_NEAR(s.DieWait(), (player == 0 ? 0.6f : 1.5f) - 0.05f, 1e-5f);
  }
}

TEST_F(DuelTest, ADieThatNeverSettlesIsReadAfterEightSeconds) {
  // Carried off by the gulls or rocking on the scenery: the duel goes on.
  M().Turns().ForceForTest({.Player = 0});
  TBall& b = Die();
  TShootBallState& s = Shoot();
  for (int32_t i = 0; i < 79; ++i) {
    // Pushed upwards before each frame so that the die does not come to rest. 79 frames make 7.9
    // s, and the 0.2 s frame after them passes the eight.
    b.SetVelocity({0, 0, 30});
    Frame(0.1f);
  }
  EXPECT_TRUE(b.IsEnabled());
  EXPECT_EQ(s.DieWait(), -1);
  Frame(0.2f);
  EXPECT_FALSE(b.IsEnabled());
  EXPECT_NE(s.DieWait(), -1);
}

TEST_F(DuelTest, TheDuelGoesOnToTheGlideAfterEqualDiceBothLose) {
  for (const int32_t player : {0, 1}) {
    SCOPED_TRACE(player);
    SetUp();
    HidePhotos();
    M().Turns().ForceForTest({.Player = player});
    Die();
    TShootBallState& s = Shoot();
    s.DuelGoesOn();
    EXPECT_EQ(s.Status(), TGameState::gsFinished);
    EXPECT_EQ(M().Turns().ShownPlayer(), player);
    // Player 0's turn shows both losing photos, while player 1's turn shows neither of them here.
    EXPECT_EQ(Shown("DicePhoto1Lose"), player == 0);
    EXPECT_EQ(Shown("DicePhoto2Lose"), player == 0);
    EXPECT_FALSE(Shown("DicePhoto1Win"));
    // The state is already finished; an update without time lets the queue hand over to the next
    // one.
    Rig().Delta(0, 0);
    Q().Update();
    EXPECT_NE(dynamic_cast<TReturnCameraInPositionState*>(Q().Head()), nullptr);
  }
}

TEST_F(DuelTest, ADecidedDuelShowsTheResultThenTeasesOnANewRack) {
  const struct {
    int32_t player;
    uint8_t mode;
    const char* win;
    const char* lose;
  } cases[] = {{0, 0, "DicePhoto1Win", "DicePhoto2Lose"},
               {1, 0, "DicePhoto2Win", "DicePhoto1Lose"},
               {1, 1, "DicePhoto2Win", "DicePhoto1Lose"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.player) + " mode " + std::to_string(c.mode));
    SetUp();
    G().FGameMode = c.mode;
    HidePhotos();
    M().Turns().ForceForTest({.Player = c.player});
    // Set to the other player first, so a duel that must show the current player has to change it.
    // In mode 1 the expected result is this same other player.
    M().Turns().SetShownPlayer(1 - c.player);
    TBall& b = Die();
    TShootBallState& s = Shoot();
    b.SetEnabled(false);
    s.DuelDecided();
    EXPECT_TRUE(Shown(c.win));
    EXPECT_TRUE(Shown(c.lose));
    // Seven frames of 0.2 s make 1.4 s with the result still on view; the eighth, at 1.6 s, ends
    // the state.
    for (int32_t i = 0; i < 7; ++i) ASSERT_TRUE(Frame(0.2)) << i;  // 1.4 s
    EXPECT_FALSE(Frame(0.2));
    EXPECT_EQ(M().CurrentBall(), nullptr);  // a new rack: the die cleared
    EXPECT_EQ(M().Turns().ShownPlayer(), c.mode == 1 ? 1 - c.player : c.player);
    // The tease took over in the same frame; with no rack to taunt it may
    // have handed on to the camera's glide at once.
    EXPECT_TRUE(dynamic_cast<TTeaseState*>(Q().Head()) ||
                dynamic_cast<TReturnCameraInPositionState*>(Q().Head()));
  }
  // SetUp does not touch the game mode, and the last row left it at 1 on the shared game.
  G().FGameMode = 0;
}

// The die at rest is photographed at once and, after its wait, scored: the
// second player throws next, after the camera's glide.
TEST_F(DuelTest, TheDieAtRestIsPhotographedThenScored) {
  M().Turns().ForceForTest({.PlayerCount = 2, .Player = 0});
  TBall& b = Die();
  b.SetRotation({-90, 0, 0});  // face 3 up
  Shoot();
  b.SetEnabled(false);
  Rig().Sound->Calls.clear();
  ASSERT_TRUE(Frame(0.05));
  EXPECT_EQ(Heard("Photo"), 1);
  EXPECT_TRUE(M().Cinematics().PhotoRequested());
  // The request is dropped by hand once it has been checked; the count further down shows that the
  // rest of the wait takes no second photo.
  M().Cinematics().DropPhotoRequest();
  int32_t frames = 1;
  while (Frame(0.05)) ASSERT_LT(++frames, 20);
  // The frame that ends the state returns false and is not counted in the loop, hence the one
  // added.
  EXPECT_EQ(frames + 1, 12);  // twelve frames of 0.05 s: the first die waits 0.6 s
  EXPECT_EQ(Heard("Photo"), 1);
  EXPECT_EQ(M().Turns().Record(0).DieValue, 3);
  EXPECT_EQ(M().Turns().Player(), 1);
  EXPECT_TRUE(M().Turns().IsDiceMode());
  EXPECT_NE(dynamic_cast<TReturnCameraInPositionState*>(Q().Head()), nullptr);
}

TEST(ShootRestart, RestartAnimotionWidgetShowsOnlyAnAnimotion) {
  MatchRig& rig = ShootTest::Rig();
  auto& w = static_cast<TGWidAnimotion&>(rig.Screen().GetChild("DicePhoto1Win"));
  w.Hide();
  RestartAnimotionWidget(w);
  EXPECT_TRUE(w.Visible());
  // The trophy dialog is a widget of another kind, and asking to restart it must raise an error
  // instead of treating it as an animotion.
  EXPECT_THROW(RestartAnimotionWidget(rig.Screen().GetChild("TrophyDialog")), TMyException);
}

}  // namespace

// ------------------------------------------------------------ a whole frame

namespace {

// The names of the states a frame passes through, in order, without repeats.
struct Trail {
  std::vector<std::string> Names;
  void See(const TGameState* S) {
    // An empty queue is tested first, and a state of a kind not listed becomes "other", which the
    // whole-frame test later drops from the trail.
    std::string n = !S                                                     ? "none"
                    : dynamic_cast<const TTeaseState*>(S)                  ? "tease"
                    : dynamic_cast<const TReturnCameraInPositionState*>(S) ? "glide"
                    : dynamic_cast<const TCreateNewBallState*>(S)          ? "aim"
                    : dynamic_cast<const TShootBallState*>(S)              ? "shoot"
                    : dynamic_cast<const TRemoveCorpsesState*>(S)          ? "sweep"
                    : dynamic_cast<const TGameOverState*>(S)               ? "over"
                                                                           : "other";
    // The queue is looked at every frame, so a name is added only when it differs from the last
    // one.
    if (Names.empty() || Names.back() != n) Names.push_back(n);
  }
};

bool Finite(const TGVector3& V) {
  return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

}  // namespace

TEST_F(ShootTest, ThrowsGoThroughTheQueueFromTeaseToTease) {
  for (const bool computer : {false, true}) {
    SCOPED_TRACE(computer ? "computer" : "human");
    SetUp();
    if (computer) {
      Rig().Players(2);
      // SetUp prepared the match for one player, so level, dice mode and rack are set again for
      // two before the computer gets the turn.
      Rig().LoadShippedLevel(0);
      M().Turns().ForceForTest({.DiceMode = false});
      M().NewRack();
      M().Turns().ForceForTest({.Player = 1});
    }
    ASSERT_EQ(M().IsCurrentPlayerComputer(), computer);
    const int32_t player = M().Turns().Player();
    TGameState::Create<TTeaseState>(Q());
    const int32_t w = G().Device->Width;
    auto at = [](int32_t X, int32_t Y, uint8_t Buttons) {
      TGInputState in;
      in.X = X;
      in.Y = Y;
      in.Buttons = Buttons;
      return in;
    };
    for (int32_t t = 0; t < 2; ++t) {
      SCOPED_TRACE("throw " + std::to_string(t));
      Trail trail;
      trail.See(Q().Head());
      // Scoring moves the turn on, so the place of this throw is kept here to find its mark
      // afterwards.
      const int32_t throwBefore = M().Turns().Throw(), frameBefore = M().Turns().Frame();
      bool thrown = false;
      // At 0.02 s a frame this allows two minutes per throw. A queue that gets stuck then fails on
      // the trail instead of hanging the test.
      for (int32_t f = 0; f < 6000; ++f) {
        Rig().Delta(0.02, 0.02);
        Q().Update();
        // The bonus panel rolls as the game screen draws it.
        auto& panel = dynamic_cast<TRollOutPanel&>(M().GameScreen().GetChild("RightPanel"));
        if (panel.Visible()) {
          // The queue's update alone does not draw, so a visible panel is drawn here inside a
          // device frame; otherwise it would not roll out.
          G().Device->BeginFrame();
          panel.DrawSelf();
          G().Device->EndFrame();
        }
        trail.See(Q().Head());
        // The trail starts with the tease it came from, so only a tease after some other state
        // marks the end of the throw.
        if (trail.Names.back() == "tease" && trail.Names.size() > 1) break;
        // Tries once in every 50 frames, a second of game time, for as long as the queue is
        // aiming. The pull is 70 pixels, from 300 up to 230.
        if (!computer && !thrown && trail.Names.back() == "aim" && f % 50 == 49) {
          // The player draws the force out by pulling up and lets go.
          Q().MouseMove(at(w / 2, 300, 0));
          Q().MouseDown(0, at(w / 2, 300, 1));
          Q().MouseMove(at(w / 2, 230, 1));
          Q().MouseUp(0, at(w / 2, 230, 0));
          thrown = trail.Names.back() != "aim";
        }
      }
      const std::vector<std::string> want = {"tease", "glide", "aim", "shoot", "sweep", "tease"};
      // A strike on the frame's first throw may end the frame's turn; the
      // second throw then starts the next frame.
      std::vector<std::string> names = trail.Names;
      names.erase(std::remove(names.begin(), names.end(), "other"), names.end());
      EXPECT_EQ(names, want);
      EXPECT_TRUE(M().Turns().Throw() != throwBefore || M().Turns().Frame() != frameBefore)
          << "the turn did not move on";
      EXPECT_FALSE(
          M().Turns().Record(player).Frames[size_t(frameBefore)].ThrowPrint[size_t(throwBefore)].empty())
          << "not scored";
      for (const auto& q : M().Quibbs()) EXPECT_TRUE(Finite(q->GetPhysPosition()));
      for (const auto& b : M().Balls()) EXPECT_TRUE(Finite(b->GetPosition()));
      // The turn may have passed to the human, so it is handed back for the second throw.
      if (computer) M().Turns().ForceForTest({.Player = player});  // the computer throws again
    }
    EXPECT_GE(M().GetPlayerTotal(player), 0);
  }
}
