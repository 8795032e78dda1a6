#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "MatchRig.h"
#include "UBall.h"
#include "UCamera.h"
#include "UGGraphicsDevice.h"
#include "UGTimer.h"
#include "UGameMenus.h"
#include "UQuibb.h"
#include "URocketArea.h"
#include "UShootBallState.h"
#include "UThrowStates.h"

namespace {

using testsupport::MatchRig;
using testsupport::ScriptedDraws;

constexpr float kDeg = 180.0f / 3.14159265f;

// ------------------------------------------------- the computer's plan

TEST(PlanAIThrowTest, PlanTable) {
  struct Case {
    const char* what;
    std::vector<TGVector2> points;
    int32_t skill;
    float limit;
    TAIThrowPlan want;
  } cases[] = {
      {"no point: from the middle at full force", {}, 2, 30, {0, 1, 0}},
      {"one point: slid under it", {{10, 300}}, 2, 30, {10, 1, 0}},
      {"a straight line taken back", {{0, 100}, {10, 200}}, 1, 30, {-10, 1, std::atan(0.1f) * kDeg}},
      {"skill 0 stays in the middle at full force", {{0, 100}, {10, 200}}, 0, 30, {0, 1, 0}},
      {"the side clamped, the angle too", {{20, 50}, {20, 100}}, 1, 5, {5, 1 - 8.0f / 35, 8}},
      {"a sharp bend: the 0.06 floor", {{0, 100}, {0, 200}, {50, 250}}, 2, 30, {0, 0.06f, 0}},
      {"a mild bend costs force",
       {{0, 100}, {0, 200}, {10, 300}},
       2,
       30,
       {0, 1 - std::atan(0.1f) * kDeg / 35, 0}},
      // Points side by side, or at or behind the ball, take no part.
      {"equal Y", {{0, 100}, {10, 100}, {20, 200}}, 1, 30, {-20, 1 - (std::atan(0.2f) * kDeg - 8) / 35, 8}},
      {"zero and negative Y",
       {{5, 0}, {3, -40}, {0, 100}, {10, 200}},
       1,
       30,
       {-10, 1, std::atan(0.1f) * kDeg}},
      {"a point nearer than the one before",
       {{0, 100}, {40, 50}, {10, 200}},
       1,
       30,
       {-10, 1, std::atan(0.1f) * kDeg}},
      {"only points behind: the middle", {{5, 1}, {9, -3}}, 2, 30, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TAIThrowPlan p = TCreateNewBallState::PlanAIThrow(c.points, c.skill, c.limit, false);
    ASSERT_TRUE(std::isfinite(p.Side) && std::isfinite(p.Force) && std::isfinite(p.Angle));
    EXPECT_NEAR(p.Side, c.want.Side, 1e-4);
    EXPECT_NEAR(p.Force, c.want.Force, 1e-4);
    EXPECT_NEAR(p.Angle, c.want.Angle, 1e-3);
  }
}

TEST(PlanAIThrowTest, TheDieThrowsAtARandomForceUnlessUnskilled) {
  // The duel's plan has one point, the dice already thrown; a path of two
  // takes the same draw.
  const std::vector<std::vector<TGVector2>> plans{{{3, 500}}, {{0, 100}, {0, 200}}};
  for (const auto& points : plans) {
    SCOPED_TRACE(::testing::PrintToString(points.size()) + " points");
    {
      ScriptedDraws d({0.5});
      EXPECT_NEAR(TCreateNewBallState::PlanAIThrow(points, 1, 30, true).Force, 0.5f, 1e-5);
    }
    {
      ScriptedDraws d({0.0});
      EXPECT_NEAR(TCreateNewBallState::PlanAIThrow(points, 2, 30, true).Force, 0.3f, 1e-5);
    }
    ScriptedDraws d({0.5});
    EXPECT_EQ(TCreateNewBallState::PlanAIThrow(points, 0, 30, true).Force, 1);
  }
  ScriptedDraws d({0.5});
  EXPECT_EQ(TCreateNewBallState::PlanAIThrow({{3, 500}}, 1, 30, true).Side, 3);
}

// ------------------------------------------------------- rocket paths

TEST(RocketPathTest, PathPerLevel) {
  const TGVector3 f{0, 1, 0}, s{1, 0, 0}, u{0, 0, 1};
  struct Case {
    int32_t level;
    float startX;
    std::vector<float> ends;  // distances after the common 862
    float lastUp;
  } cases[] = {
      {0, 0, {963}, 0},          {1, 0, {1000, 1250, 1500, 2000}, 200},
      {2, 48.9f, {891, 976}, 0},  // through the gate
      {2, 49, {891}, 0},          // at its post: the path ends
      {2, -49, {891}, 0},        {5, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " x " + std::to_string(c.startX));
    // The sways at a third and two thirds: +10 and -15.
    ScriptedDraws d({0.75, 0.25});
    const TGVector3 start{c.startX, -10, 7};
    const auto keys = TCreateNewBallState::RocketPath(start, f, s, u, c.level);
    ASSERT_EQ(keys.size(), 4 + c.ends.size());
    EXPECT_EQ(keys[0].Time, 0);
    EXPECT_NEAR(keys[1].Time, 0.5f, 1e-5);
    EXPECT_NEAR(keys[1].Point.X, c.startX + 10, 1e-4);
    EXPECT_NEAR(keys[2].Point.X, c.startX - 15, 1e-4);
    EXPECT_NEAR(keys[2].Time, 1.0f, 1e-5);
    EXPECT_NEAR(keys[3].Point.Y, -10 + 862, 1e-3);
    EXPECT_NEAR(keys[3].Time, 1.5f, 1e-5);
    for (size_t i = 0; i < c.ends.size(); ++i) {
      EXPECT_NEAR(keys[4 + i].Point.Y, -10 + c.ends[i], 1e-3);
      EXPECT_NEAR(keys[4 + i].Time, c.ends[i] * 1.5f / 862, 1e-5);
    }
    EXPECT_NEAR(keys.back().Point.Z, 7 + c.lastUp, 1e-4);
  }
}

// ------------------------------------------------------------ on the rig

struct ThrowStatesTest : ::testing::Test {
  static MatchRig& Rig() {
    static MatchRig& rig = []() -> MatchRig& {
      static MatchRig r("throwstates");
      r.Game->Resources->SetResourceSet("Level01");
      return r;
    }();
    return rig;
  }
  void SetUp() override {
    Rig().Players(2);
    G().SetLevel(0);
    Rack();
    M().Turns().ForceForTest({.Player = 0, .Throw = 0, .FirstThrowOfFrame = true});
    for (const int32_t seat : {0, 1}) M().Turns().RecordForTest(seat).BonusCount = 0;
    // Random drops stay off the lane.
    M().Bonuses().WatchPickups([](const TGVector3&, int32_t) {});
    M().Bonuses().WatchActivations([](int32_t) {});
    // The side panel rolled out, whatever an earlier test left.
    auto& panel = dynamic_cast<TRollOutPanel&>(Child("RightPanel"));
    panel.SetVisible(false);
    panel.Progress = 1;
    panel.Rolling = false;
    Rig().Delta(0, 0);
  }
  void TearDown() override {
    M().Bonuses().WatchPickups(nullptr);
    M().Bonuses().WatchActivations(nullptr);
  }
  TGameContext& M() const { return Rig().Match(); }
  TGameData& G() const { return *Rig().Game; }
  // The first shipped level with a full rack: a two-player match opens with
  // the dice duel, which this skips.
  void Rack() const {
    Rig().LoadShippedLevel(0);
    M().Turns().ForceForTest({.DiceMode = false});
    M().NewRack();
  }
  TGWidget& Child(const std::string& Name) const { return M().GameScreen().GetChild(Name); }
  TGWidget& Button(int32_t K) const {
    return Child("RightPanel").GetChild("Bkg").GetChild("Bonus" + std::to_string(K));
  }
  void Hold(int32_t Player, const std::vector<TBonus>& Bonuses) const {
    TPlayerRec& p = M().Turns().RecordForTest(Player);
    p.MayUseBonus = true;
    p.BonusCount = int32_t(Bonuses.size());
    for (size_t i = 0; i < Bonuses.size(); ++i) p.Bonuses[i] = M().BonusIndex(Bonuses[i]);
  }

  TGameStateQueue Q{*Rig().Game, Rig().Match()};

  // One frame of Dt game seconds through the queue; the side panel rolls as
  // the game screen would draw it.
  void Frame(double Dt) {
    Rig().Delta(Dt, Dt);
    Q.Update();
    auto& panel = dynamic_cast<TRollOutPanel&>(Child("RightPanel"));
    if (panel.Visible()) {
      G().Device->BeginFrame();
      panel.DrawSelf();
      G().Device->EndFrame();
    }
  }
  void Frames(double Seconds, double Dt = 0.01) {
    for (int32_t i = 0, n = int32_t(std::lround(Seconds / Dt)); i < n; ++i) Frame(Dt);
  }
  template <class T>
  T* HeadAs() const {
    return dynamic_cast<T*>(Q.Head());
  }
  TCreateNewBallState& NewBall() {
    TGameState::Create<TCreateNewBallState>(Q);
    Frame(0);
    auto* s = HeadAs<TCreateNewBallState>();
    EXPECT_NE(s, nullptr);
    return *s;
  }
  static TGInputState At(int32_t X, int32_t Y, uint8_t Buttons) {
    TGInputState in;
    in.X = X;
    in.Y = Y;
    in.Buttons = Buttons;
    return in;
  }
  TGVector3 ThrowForward(float Angle) const {
    TGVector3 a = M().Tuning().FThrowAngles, f, s, u;
    a.Y += Angle;
    UGUtils::AnglesToAxes(a, f, s, u);
    return f;
  }
};

TEST_F(ThrowStatesTest, TeaseOverManySeeds) {
  const std::set<std::string> dances{"Dance1", "Dance2"};
  bool danced = false;
  for (const bool first : {true, false}) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE((first ? "first throw, seed " : "later throw, seed ") + std::to_string(seed));
      Rack();
      M().Turns().ForceForTest({.FirstThrowOfFrame = first});
      UGUtils::RandSeed(seed);
      std::vector<std::string> before;
      for (int32_t i = 0; i < M().QuibbCount(); ++i) before.push_back(M().QuibbAt(i)->Sequence);
      TGameStateQueue q(G(), M());
      auto& tease = TGameState::Create<TTeaseState>(q);
      q.Update();
      ASSERT_EQ(q.Head(), &tease);
      EXPECT_TRUE(tease.Started());
      EXPECT_TRUE(M().IsSkipHintShown());
      // The teaser is pin 0, the front one.
      const std::string t = M().QuibbByNumber(0)->Sequence;
      EXPECT_TRUE(t == "Tease3" || t == "Tease4") << t;
      for (int32_t i = 0; i < M().QuibbCount(); ++i) {
        const TQuibb& qb = *M().QuibbAt(i);
        // Hidden behind the standing front pins: untouched.
        if (qb.Index == 4 || qb.Index == 7 || qb.Index == 8) {
          EXPECT_EQ(qb.Sequence, before[size_t(i)]);
        }
        if (dances.count(qb.Sequence)) {
          EXPECT_FALSE(first) << "a dance on the first throw of a frame";
          danced = true;
        }
      }
    }
  }
  EXPECT_TRUE(danced);

  // With pin 0 gone, pin 4 is seen and joins in.
  Rack();
  for (int32_t i = 0; i < M().QuibbCount(); ++i)
    if (M().QuibbAt(i)->Index == 0) M().FreeQuibb(size_t(i), true);
  const std::string before4 = M().QuibbByNumber(4)->Sequence;
  ScriptedDraws d(
      {0.9, ScriptedDraws::Int(2, 7), 0.5, ScriptedDraws::Int(3, 7), 0.5, ScriptedDraws::Int(4, 7)});
  TGameStateQueue q(G(), M());
  TGameState::Create<TTeaseState>(q);
  q.Update();
  EXPECT_NE(M().QuibbByNumber(4)->Sequence, before4);
}

TEST_F(ThrowStatesTest, FlagsSkipTheTeaseAndAClickEndsIt) {
  // Flags up: straight on to the glide, within the same frame.
  M().Bonuses().WatchActivations(nullptr);
  M().ActivateBonus(M().BonusIndex(TBonus::Flags));
  TGameState::Create<TTeaseState>(Q);
  Frame(0);
  EXPECT_NE(HeadAs<TReturnCameraInPositionState>(), nullptr);

  // A click skips the taunt; the dance and the long taunt go back to idle.
  M().Bonuses().WatchActivations([](int32_t) {});
  Rack();
  TGameStateQueue q(G(), M());
  TGameState::Create<TTeaseState>(q);
  {
    ScriptedDraws d({0.1});  // the teaser's long taunt
    q.Update();
  }
  ASSERT_EQ(M().QuibbByNumber(0)->Sequence, "Tease4");
  q.MouseDown(0, At(10, 10, 0));
  EXPECT_EQ(q.Head()->Status(), TGameState::gsRunning) << "a press without the left button";
  q.MouseDown(0, At(10, 10, 1));
  EXPECT_EQ(q.Head()->Status(), TGameState::gsFinished);
  q.Update();
  EXPECT_NE(dynamic_cast<TReturnCameraInPositionState*>(q.Head()), nullptr);
  EXPECT_EQ(M().QuibbByNumber(0)->Sequence, "Idle");
  EXPECT_FALSE(M().IsSkipHintShown());
}

TEST_F(ThrowStatesTest, GlideTakesTheShortArcAndFreezesWithTheClock) {
  EXPECT_NEAR(TReturnCameraInPositionState::GlideFraction(0.75f, 1.5f), 0.75f, 1e-6);
  EXPECT_EQ(TReturnCameraInPositionState::GlideFraction(0, 1.5f), 0);
  EXPECT_EQ(TReturnCameraInPositionState::GlideFraction(1.5f, 1.5f), 1);

  const TGVector3 saved = M().Tuning().FThrowAngles;
  {
    TMatchTuning t = M().Tuning();
    t.FThrowAngles = {0, 10, 0};
    M().SetTuning(t);
  }
  M().Camera().SetRotation({0, -10, 0});  // 350 once wrapped
  TGameState::Create<TReturnCameraInPositionState>(Q);
  Frame(0);
  const TGVector3 p0 = M().Camera().Position;
  Frame(0);
  EXPECT_EQ(M().Camera().Position.X, p0.X);
  EXPECT_NEAR(M().Camera().Angles.Y, 350, 1e-3);
  float last = -10;
  for (int i = 0; i < 15 && HeadAs<TReturnCameraInPositionState>(); ++i) {
    Frame(0.1);
    float y = M().Camera().Angles.Y;
    if (y > 180) y -= 360;
    EXPECT_GE(y, last - 1e-4);
    EXPECT_LE(y, 10 + 1e-4);
    last = y;
  }
  Frame(0.1);
  EXPECT_NEAR(M().Camera().Angles.Y, 10, 1e-3);
  EXPECT_NE(HeadAs<TCreateNewBallState>(), nullptr);
  {
    TMatchTuning t = M().Tuning();
    t.FThrowAngles = saved;
    M().SetTuning(t);
  }
}

TEST_F(ThrowStatesTest, HumanSlidesAimsCancelsAndThrows) {
  TCreateNewBallState& s = NewBall();
  TBall& ball = *M().CurrentBall();
  const int32_t w = G().Device->Width;
  const float limit = M().GetTrackWidth() / 2 - ball.Radius();
  struct Slide {
    float mouseSide;
    double seconds;
    float want;
  } slides[] = {
      {0.2f, 0.5, 0},            // inside the dead zone
      {1.0f, 0.25, 15},          // at the edge: 60 a second
      {1.0f, 5, limit},          // held at the lane's edge
      {-0.65f, 0.1, limit - 3},  // halfway out to the left: 30 a second
  };
  for (const Slide& c : slides) {
    Q.MouseMove(At(int32_t(std::lround((c.mouseSide / 2 + 0.5f) * float(w))), 300, 0));
    EXPECT_NEAR(s.MouseSide(), c.mouseSide, 2.0f / float(w));
    Frames(c.seconds);
    EXPECT_NEAR(s.SideOffset(), c.want, 0.05f) << c.mouseSide;
  }
  EXPECT_NEAR(ball.GetPosition().X, M().Tuning().FThrowPosition.X + M().Tuning().FLaneSide.X * s.SideOffset(),
              1e-3);

  // A paused clock holds everything.
  const float side = s.SideOffset();
  Frames(0.5, 0);
  EXPECT_EQ(s.SideOffset(), side);

  // Too weak a pull drops the aim; the ball hangs on and slides again.
  Q.MouseMove(At(w / 2, 300, 0));
  Q.MouseDown(0, At(w / 2, 300, 1));
  ASSERT_TRUE(s.Aiming());
  EXPECT_TRUE(Child("ThrowForce").Visible());
  Q.MouseMove(At(w / 2, 296, 1));
  EXPECT_NEAR(s.Force(), 0.04f, 1e-5);
  Q.MouseUp(0, At(w / 2, 296, 0));
  EXPECT_FALSE(s.Aiming());
  EXPECT_FALSE(Child("ThrowForce").Visible());
  EXPECT_EQ(HeadAs<TCreateNewBallState>(), &s);
  Q.MouseMove(At(0, 300, 0));
  Frames(0.1);
  EXPECT_LT(s.SideOffset(), side);

  // Pushing the mouse up strengthens the throw, sideways turns it; both clamped.
  Q.MouseMove(At(w / 2, 300, 0));
  Q.MouseDown(0, At(w / 2, 300, 1));
  Q.MouseMove(At(w / 2 + 300, 200, 1));
  EXPECT_EQ(s.Angle(), 8);
  EXPECT_EQ(s.Force(), 1);
  Q.MouseMove(At(w / 2 + 300 - 100, 250, 1));
  EXPECT_NEAR(s.Angle(), 3, 1e-4);
  EXPECT_NEAR(s.Force(), 0.5f, 1e-5);
  Frame(0.01);
  EXPECT_NEAR(dynamic_cast<VertBar&>(Child("ThrowForce")).Value, 0.5, 1e-6);
  Q.MouseUp(0, At(w / 2 + 200, 250, 0));
  const TGVector3 v = ball.GetLinearVel();
  const TGVector3 want =
      UGUtils::Vec3Scale(ThrowForward(3), M().Tuning().FThrowForceMin + 0.5f * M().Tuning().FThrowForceRange);
  EXPECT_NEAR(v.X, want.X, 1e-2);
  EXPECT_NEAR(v.Y, want.Y, 1e-2);
  EXPECT_NEAR(v.Z, want.Z, 1e-2);
  EXPECT_FLOAT_EQ(M().LastThrowForce(), 0.5f);
  EXPECT_EQ(s.Status(), TGameState::gsFinished);
  Frame(0);
  EXPECT_NE(HeadAs<TShootBallState>(), nullptr);
  EXPECT_FALSE(Child("ThrowForce").Visible());
}

TEST_F(ThrowStatesTest, ComputerPausesSlidesEasesAndThrows) {
  M().Turns().ForceForTest({.Player = 1});
  ASSERT_TRUE(M().IsCurrentPlayerComputer());
  TCreateNewBallState& s = NewBall();
  // The weakest computer throws from the middle at full force, at the
  // angle of its plan.
  Frame(0.01);
  EXPECT_NEAR(s.AIClock(), -1 + 0.01f, 1e-5);
  EXPECT_EQ(s.AIDuration(), 0);
  // A frozen clock holds the computer too.
  Frames(0.3, 0);
  EXPECT_NEAR(s.AIClock(), -1 + 0.01f, 1e-5);
  Frames(0.98);
  EXPECT_FALSE(s.Aiming());
  Frames(0.02);
  ASSERT_TRUE(s.Aiming());
  EXPECT_NEAR(s.AIDuration(), 0.5f, 1e-6);
  Frames(0.25);
  EXPECT_GT(s.Force(), 0);
  EXPECT_LT(s.Force(), 1);
  const TAIThrowPlan plan = s.AIPlan();
  // The release leaves the state at once and the ball in play takes over
  // in the same frame (its first steps pull the ball down a little).
  for (int i = 0; i < 30 && !HeadAs<TShootBallState>(); ++i) Frame(0.01);
  ASSERT_NE(HeadAs<TShootBallState>(), nullptr);
  const TGVector3 v = M().CurrentBall()->GetLinearVel();
  EXPECT_EQ(plan.Force, 1);
  EXPECT_EQ(plan.Side, 0);
  const TGVector3 want = UGUtils::Vec3Scale(ThrowForward(plan.Angle),
                                            M().Tuning().FThrowForceMin + M().Tuning().FThrowForceRange);
  EXPECT_NEAR(v.X, want.X, 1e-2);
  EXPECT_NEAR(v.Y, want.Y, 1e-2);
}

TEST_F(ThrowStatesTest, ComputerSlidesOverSideOverFifteenSeconds) {
  M().Turns().ForceForTest({.Player = 1});
  TCreateNewBallState& s = NewBall();
  M().AIClearCheckPoints();
  M().AIAddCheckPoint({12, 300});
  // With a rocket bonus the computer plans no point of its own, so the
  // plan is this one.
  M().Bonuses().SetSlotForTest(0, M().BonusIndex(TBonus::Rocket));
  s.StartAIThrow();
  M().Bonuses().SetSlotForTest(0, -1);
  EXPECT_NEAR(s.AIDuration(), 12.0f / 15, 1e-6);
  Frames(1.0);
  EXPECT_NEAR(s.SideOffset(), 0, 1e-4);
  Frames(0.4);
  EXPECT_GT(s.SideOffset(), 0);
  EXPECT_LT(s.SideOffset(), 12);
  Frames(0.41);
  EXPECT_TRUE(s.Aiming());
  EXPECT_EQ(s.SideOffset(), 12);
  M().AIClearCheckPoints();
}

TEST_F(ThrowStatesTest, ComputerPressesTheBadBonusAfterTwoSeconds) {
  // The computer opponent holds a bad bonus against the human thrower.
  Hold(1, {TBonus::SmallBall});
  TCreateNewBallState& s = NewBall();
  ASSERT_TRUE(s.ChoosingBad());
  EXPECT_TRUE(Child("RightPanel").Visible());
  EXPECT_EQ(M().Turns().ShownPlayer(), 1);
  Frames(1.99);
  EXPECT_TRUE(Button(1).Visible());
  EXPECT_EQ(M().Turns().Record(1).BonusCount, 1);
  Frames(0.02);
  EXPECT_FALSE(s.ChoosingBad());
  EXPECT_FALSE(Button(1).Visible());
  EXPECT_EQ(M().Turns().Record(1).BonusCount, 0);
  EXPECT_TRUE(M().IsBonusActive(TBonus::SmallBall));
  EXPECT_EQ(s.AIBonusDelay(), 0);
  // The thrower's own panel waits until the bad one has rolled out.
  Frame(0.01);
  EXPECT_TRUE(Child("RightPanel").Visible());
  EXPECT_FALSE(s.GoodOffered());
  // Once the bad panel has rolled out the thrower's own comes; it is empty.
  Frames(1);
  EXPECT_TRUE(s.GoodOffered());
  EXPECT_EQ(M().Turns().ShownPlayer(), 0);
}

TEST_F(ThrowStatesTest, ComputerThrowsOneSecondAfterItsGoodPanel) {
  M().Turns().ForceForTest({.Player = 1});
  Hold(1, {TBonus::LargeBall});
  TCreateNewBallState& s = NewBall();
  ASSERT_FALSE(s.ChoosingBad());
  Frame(0.01);
  ASSERT_TRUE(s.GoodOffered());
  EXPECT_TRUE(Child("RightPanel").Visible());
  EXPECT_NEAR(s.AIBonusDelay(), 1 - 0.01f, 1e-5);
  // The plan starts when the delay crosses 0, and only then.
  Frames(0.98);
  EXPECT_NEAR(s.AIClock(), -1, 1e-6);
  Frames(0.02);
  EXPECT_EQ(s.AIBonusDelay(), 0);
  const float clock = s.AIClock();
  EXPECT_LT(clock, -0.97f);
  // Without a pending delay nothing more is pressed and no new plan starts.
  const int32_t held = M().Turns().Record(1).BonusCount;
  for (int i = 0; i < 1000 && HeadAs<TCreateNewBallState>() == &s; ++i) {
    Frame(0.001);
    EXPECT_GT(s.AIClock(), clock - 1e-6);
  }
  EXPECT_EQ(M().Turns().Record(1).BonusCount, held);
}

TEST_F(ThrowStatesTest, NoAimWhileTheSlotMachineTurns) {
  Hold(0, {TBonus::Megatron});
  TCreateNewBallState& s = NewBall();
  Frame(0.01);
  ASSERT_TRUE(Button(1).Visible());
  s.BonusButtonClick(Button(1));
  ASSERT_TRUE(s.SlotMachineRunning());
  EXPECT_TRUE(M().Clock().FMusicFadeOut);
  EXPECT_FALSE(Child("RightPanel").GetChild("Bkg").GetChild("Bonus1").Visible());
  const int32_t w = G().Device->Width;
  Q.MouseDown(0, At(w / 2, 300, 1));
  EXPECT_FALSE(s.Aiming());
  // The machine's result: nothing drawn; the thrower aims again.
  s.MegatronDone(Child("Megatron"), -1, -1, -1);
  EXPECT_FALSE(s.SlotMachineRunning());
  EXPECT_FALSE(M().Clock().FMusicFadeOut);
  Q.MouseDown(0, At(w / 2, 300, 1));
  EXPECT_TRUE(s.Aiming());
}

TEST_F(ThrowStatesTest, ShowcaseOfNewShieldsEndsOnAClick) {
  M().Bonuses().WatchActivations(nullptr);
  Hold(1, {TBonus::Shields});
  TCreateNewBallState& s = NewBall();
  ASSERT_TRUE(s.ChoosingBad());
  Frames(2.01);
  EXPECT_NEAR(s.Showcase(), 6, 0.02f);
  EXPECT_TRUE(M().IsSkipHintShown());
  // No aim while the showcase runs; a click ends it.
  Q.MouseDown(0, At(100, 100, 1));
  EXPECT_EQ(s.Showcase(), 0);
  EXPECT_FALSE(M().IsSkipHintShown());
  EXPECT_FALSE(s.Aiming());
}

TEST_F(ThrowStatesTest, RocketFiresOnThePressOnceArmedAndFliesItsPath) {
  TGameState::Create<TCreateNewBallState>(Q);
  Frame(0);
  auto& s = *HeadAs<TCreateNewBallState>();
  TBall& ball = *M().CurrentBall();
  ball.SetRocket(true);
  // Before its first update the rocket is not armed: a press does nothing.
  Q.MouseDown(0, At(100, 100, 1));
  EXPECT_EQ(s.Status(), TGameState::gsRunning);
  Frame(0.01);
  ASSERT_TRUE(s.RocketArmed());
  EXPECT_TRUE(M().RocketArea().Active());
  Frames(0.3);
  Q.MouseDown(0, At(100, 100, 1));
  EXPECT_EQ(s.Status(), TGameState::gsFinished);
  EXPECT_FALSE(M().RocketArea().Active());
  Frame(0);
  ASSERT_NE(HeadAs<TWaitRocketFuseBurnState>(), nullptr);
  EXPECT_TRUE(ball.IsFuseBurning());
  Frames(1.4);
  EXPECT_NE(HeadAs<TWaitRocketFuseBurnState>(), nullptr);
  Frames(0.2);
  EXPECT_NE(HeadAs<TShootBallState>(), nullptr);
  EXPECT_TRUE(ball.IsOnPath());
}

TEST_F(ThrowStatesTest, TheDieTumblesAndFliesAtItsOwnSpeed) {
  M().Turns().ForceForTest({.DiceMode = true});
  TCreateNewBallState& s = NewBall();
  EXPECT_FLOAT_EQ(M().Lane().ShownWidth(),
                  2 * M().Lane().Measures().FTrRunnersWidth + M().Lane().Measures().FTrWidth);
  Frames(0.5);
  EXPECT_NEAR(s.SpinClock(), 0.5f, 1e-4);
  const int32_t w = G().Device->Width;
  Q.MouseDown(0, At(w / 2, 300, 1));
  Q.MouseMove(At(w / 2, 250, 1));
  Q.MouseUp(0, At(w / 2, 250, 0));
  const float speed = UGUtils::Vec3Length(M().CurrentBall()->GetLinearVel());
  EXPECT_NEAR(speed, 150, 1e-2);
  M().Turns().ForceForTest({.DiceMode = false});
}

TEST_F(ThrowStatesTest, TheComputerHoldsItsDieADrawnMomentLongerThanItsPause) {
  M().Turns().ForceForTest({.DiceMode = true});
  M().Turns().ForceForTest({.Player = 1});
  ASSERT_TRUE(M().IsCurrentPlayerComputer());
  // Every draw of the plan (aim noise, force, hold) is 0.75.
  ScriptedDraws d(std::vector<double>(64, 0.75));
  TCreateNewBallState& s = NewBall();
  Frame(0.01);
  EXPECT_NEAR(s.AIClock(), -1 - 0.75f + 0.01f, 1e-5);
  M().Turns().ForceForTest({.DiceMode = false});
}

}  // namespace
