/*
 * Runs the match's common state, the developer keys and the free-look states through a state
 * queue, on one match that all the fixture's tests share. Tests with a queue put a state at its
 * head, run a frame to start it, then send keys, mouse input or more frames and read the outcome
 * from the match, the queue or a log of hook calls. The match, the game data and the timer outlive
 * each test, so SetUp brings back the level, the speed and the developer's profile. A key that
 * changes state only finishes the head and queues a successor, which takes over at the next
 * update. The tables at the end check the mouse-look angles and the oil region as plain functions.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "FakeArt.h"
#include "KeyMap.h"
#include "MatchRig.h"
#include "UBall.h"
#include "UCamera.h"
#include "UCorpseCleaner.h"
#include "UEndOfThrowStates.h"
#include "UGGraphicsDevice.h"
#include "UGTimer.h"
#include "UGameCommonState.h"
#include "UOilPath.h"
#include "UParticleWidget.h"
#include "URocketArea.h"
#include "UThrowStates.h"

namespace {

using testsupport::MatchRig;
using Log = std::vector<std::string>;

// A concrete state that logs its hooks.
struct Hooks : TGameCommonState {
  // The log is held by reference, so states in different queues can write to the test's one log,
  // which stays readable after a state has gone.
  Hooks(TGameStateQueue& Q, Log& L) : TGameCommonState(Q), log(L) {}
  // Counts its calls so that a test can tell that the scale is read once a frame, and not once for
  // each physics step.
  float TimeScale() override {
    ++scaleReads;
    return scale;
  }
  void BeforePhysicsStep() override { log.push_back("before"); }
  void AfterPhysicsStep() override { log.push_back("after"); }
  // std::to_string writes six decimals, so expected lines have to be built from the same float
  // with the same call.
  void FrameUpdate(float Dt) override { log.push_back("frame " + std::to_string(Dt)); }
  void GameMouseDown(uint8_t B, TGInputState I) override {
    log.push_back("press" + std::to_string(B) + " " + std::to_string(I.Y));
  }
  Log& log;
  float scale = 1;
  int32_t scaleReads = 0;
};

struct CommonStateTest : ::testing::Test {
  static MatchRig& Rig() {
    // The reference is static so that the lambda, and with it the loading of the resource set,
    // runs only at the first call. Later calls get the same rig.
    static MatchRig& rig = []() -> MatchRig& {
      // The developer texts' font records what it draws.
      static MatchRig r("commonstate", nullptr, 7, [] {
        testsupport::RegisterFakeArt();
        testsupport::WriteFile(std::filesystem::path("Generated") / "12px.xml",
                               testsupport::FakeFontXml("12px"));
      });
      r.Game->Resources->SetResourceSet("Level01");
      return r;
    }();
    return rig;
  }
  // The developer keys as the game screen binds them for a match.
  static void BindDevKeys(TGameStateQueue& Queue) {
    // The key table belongs to a queue, so a test that makes a queue of its own has to bind the
    // keys again.
    UGameCommonState::BindDevKeys(Queue.DevKeys());
    UThrowStates::BindDevKeys(Queue.DevKeys());
    UEndOfThrowStates::BindDevKeys(Queue.DevKeys());
  }
  void SetUp() override {
    BindDevKeys(Q);
    Rig().Players(1);
    Rig().LoadShippedLevel(0);
    G().SetLevel(0);
    G().GameTimer->Speed = 1;
    Developer(true);
  }
  // The timer is shared, so a speed set by one test would otherwise carry over into whatever runs
  // next.
  void TearDown() override { G().GameTimer->Speed = 1; }
  TGameContext& M() const { return Rig().Match(); }
  TGameData& G() const { return *Rig().Game; }
  // The developer profile or another one as the current player.
  void Developer(bool On) const {
    const std::string name = On ? "Halvorquin" : "Ordinary";
    // Profiles stay in the shared game data, so a name is added only the first time and found
    // again after that.
    TPlayer* p = G().FindPlayer(name);
    G().SetCurrentPlayer(p ? p : G().AddPlayer(name));
  }

  TGameStateQueue Q{*Rig().Game, Rig().Match()};
  Log L;
  // A running hooks state at the head.
  Hooks& Running() {
    // A created state starts only at the next update. That frame has no length, and its log is
    // cleared, so a test sees just its own frames; it does count as one read of the time scale.
    Hooks& h = TGameState::Create<Hooks>(Q, L);
    Rig().Delta(0, 0);
    Q.Update();
    L.clear();
    return h;
  }
};

TEST_F(CommonStateTest, FrameAtTimeScaleZeroStillStepsAndPassesNoTime) {
  Hooks& h = Running();
  h.scale = 0;
  const float accBefore = M().Clock().FStepAccumulator;
  const double timeBefore = M().GameTime();
  Rig().Delta(0.05, 0.05);
  Q.Update();
  // The steps taken are worked out from what the accumulator lost: from 0, with 0.05 added and 0
  // left, 0.05 / 0.01 gives 5. Rounding takes away the float error, and the check below allows 4,
  // as that error can leave the last step to the next frame.
  const int32_t steps = int32_t(std::lround((accBefore + 0.05f - M().Clock().FStepAccumulator) / 0.01f));
  ASSERT_GE(steps, 4);
  Log expected;
  for (int32_t i = 0; i < steps; ++i) expected.insert(expected.end(), {"before", "after"});
  expected.push_back("frame " + std::to_string(0.0f));
  EXPECT_EQ(L, expected);
  EXPECT_EQ(M().GameTime(), timeBefore);
  EXPECT_EQ(h.scaleReads, 2);  // once in each of the two frames

  // At half speed the frame hook gets half the frame.
  h.scale = 0.5f;
  L.clear();
  // A frame of 4 ms is shorter than a 10 ms step and none falls due, so the log holds the frame
  // hook alone.
  Rig().Delta(0.004, 0.004);
  Q.Update();
  EXPECT_EQ(L, (Log{"frame " + std::to_string(float(0.5 * 0.004))}));
}

TEST_F(CommonStateTest, MouseMoveAndPressReachTheMatchAndTheGame) {
  Running();
  TGInputState in;
  in.X = 12;
  in.Y = 34;
  Q.MouseMove(in);
  EXPECT_EQ(M().MouseX(), 12);
  EXPECT_EQ(M().MouseY(), 34);
  // The exact log also shows that the move before it called no hook, and that the press carried
  // its button and its position.
  Q.MouseDown(1, in);
  EXPECT_EQ(L, (Log{"press1 34"}));
}

TEST_F(CommonStateTest, SpeedKeysKeepTheClockBetweenOneAndFour) {
  Running();
  std::vector<double> speeds;
  // Each press doubles the speed, from 1 to 2 to 4, and the third finds it at its upper end. Minus
  // halves it, from 4 to 2, and leaves 1 as it is.
  for (int i = 0; i < 3; ++i) {
    Q.KeyDown(platform::vk::OemPlus, {});
    speeds.push_back(G().GameTimer->Speed);
  }
  EXPECT_EQ(speeds, (std::vector<double>{2, 4, 4}));
  G().GameTimer->Speed = 1;
  Q.KeyDown(platform::vk::OemMinus, {});
  EXPECT_EQ(G().GameTimer->Speed, 1);
  G().GameTimer->Speed = 4;
  Q.KeyDown(platform::vk::OemMinus, {});
  EXPECT_EQ(G().GameTimer->Speed, 2);
}

TEST_F(CommonStateTest, DeveloperKeysActOnlyForTheDeveloper) {
  // The same keys go to both profiles, and each expected value is written in terms of dev, so the
  // first round shows that an ordinary player's keys change nothing.
  for (const bool dev : {false, true}) {
    SCOPED_TRACE(dev ? "developer" : "another profile");
    Developer(dev);
    TGameStateQueue q(G(), M());
    BindDevKeys(q);
    TGameState::Create<Hooks>(q, L);
    q.Update();
    Rig().LoadShippedLevel(0);
    TDevFlags& flags = M().DevFlagsForTest();
    // The flags live in the shared match and may still be set from another test, so they are
    // cleared before the keys are tried.
    flags.FDebugRagdolls = flags.FShowCamPath = flags.FCheatStrikeMode = false;
    const float width = M().GetTrackWidth();
    const size_t quibbs = size_t(M().QuibbCount());
    ASSERT_GT(quibbs, 1u);
    TGWidget& viewer = M().GameScreen().GetChild("SequenceViewer");
    viewer.SetVisible(false);
    // The codes of the function keys follow one another, so F1 + 1 is F2 and F1 + 5 is F6. Six
    // keys go in together, and the six checks below each look at a different effect.
    for (const uint8_t k : {uint8_t('W'), uint8_t(platform::vk::F1 + 1), uint8_t('S'),
                            uint8_t(platform::vk::F1 + 5), platform::vk::OemPlus, platform::vk::OemPeriod})
      q.KeyDown(k, {});
    EXPECT_EQ(M().DevFlags().FDebugRagdolls, dev);
    EXPECT_EQ(M().DevFlags().FShowCamPath, dev);
    EXPECT_EQ(M().DevFlags().FCheatStrikeMode, dev);
    EXPECT_EQ(viewer.Visible(), dev);
    EXPECT_EQ(G().GameTimer->Speed, dev ? 2 : 1);
    EXPECT_FLOAT_EQ(M().GetTrackWidth(), dev ? width - 2 : width);
    q.KeyDown(platform::vk::Oem2, {});
    EXPECT_FLOAT_EQ(M().GetTrackWidth(), width);
    // F7 and F8 open the bonus menu to activate or to drop; E and C set off
    // the game screen's fireworks.
    const auto menu = [&] {
      return std::array<bool, 2>{M().Bonuses().IsMenuOpen(), M().Bonuses().MenuActivatesNow()};
    };
    M().Bonuses().CloseMenu();
    q.KeyDown(uint8_t(platform::vk::F1 + 7), {});
    EXPECT_EQ(menu(), (std::array<bool, 2>{dev, false}));
    // The menu is still open from F8, so this also shows that F7 turns an open menu from dropping
    // to activating.
    q.KeyDown(uint8_t(platform::vk::F1 + 6), {});
    EXPECT_EQ(menu(), (std::array<bool, 2>{dev, dev}));
    M().Bonuses().CloseMenu();
    auto& fireworks = dynamic_cast<TGameWidParticles&>(M().GameScreen().GetChild("Particles"));
    // E is judged by the number of sparks and C by the timer. The timer starts from zero, so a
    // value above it means that fireworks were set going.
    fireworks.FireworksTimer = 0;
    const int32_t sparks = fireworks.System->Count();
    q.KeyDown('E', {});
    EXPECT_EQ(fireworks.System->Count() > sparks, dev);
    q.KeyDown('C', {});
    EXPECT_EQ(fireworks.FireworksTimer > 0, dev);
    fireworks.FireworksTimer = 0;
    // R shows the rocket's aiming sector and hides it again.
    q.KeyDown('R', {});
    EXPECT_EQ(M().RocketArea().Active(), dev);
    q.KeyDown('R', {});
    EXPECT_FALSE(M().RocketArea().Active());

    // O keeps the first quibb; Q starts the cleaner and Space reloads the
    // level with a full rack and the cleaner stopped.
    TQuibb* first = M().QuibbAt(0);
    q.KeyDown('O', {});
    EXPECT_EQ(size_t(M().QuibbCount()), dev ? 1u : quibbs);
    EXPECT_EQ(M().QuibbAt(0), first);
    q.KeyDown('Q', {});
    EXPECT_EQ(M().CorpseCleaner().IsActive(), dev);
    q.KeyDown(platform::vk::Space, {});
    EXPECT_EQ(size_t(M().QuibbCount()), quibbs);
    EXPECT_FALSE(M().CorpseCleaner().IsActive());
    // The restart goes on with a new ball.
    EXPECT_EQ(q.Count(), dev ? 2u : 1u);
    q.Update();
    EXPECT_EQ(dynamic_cast<TCreateNewBallState*>(q.Head()) != nullptr, dev);

    // M and D hand over to the developer's free-look states.
    q.KeyDown('M', {});
    // The old head is only marked finished here. It stays in the queue with its successor behind
    // it, hence the count of two before any update.
    EXPECT_EQ(q.Head()->Status(), dev ? TGameState::gsFinished : TGameState::gsRunning);
    EXPECT_EQ(q.Count(), dev ? 2u : 1u);
    G().GameTimer->Speed = 1;
  }
}

TEST_F(CommonStateTest, EndAndRestartKeys) {
  // X ends the match, but not a match already over.
  Running();
  Q.KeyDown('X', {});
  Rig().Delta(0, 0);
  Q.Update();
  ASSERT_NE(dynamic_cast<TGameOverState*>(Q.Head()), nullptr);
  Q.KeyDown('X', {});
  EXPECT_EQ(Q.Count(), 1u);
  EXPECT_EQ(Q.Head()->Status(), TGameState::gsRunning);

  // Space in the dice duel with the second player to throw: the duel is
  // skipped and the second player goes second in the match.
  Rig().Players(2);
  Rig().LoadShippedLevel(0);
  // The fixture's queue now stands at the end of the match, so the duel is tried on a queue of its
  // own.
  TGameStateQueue q(G(), M());
  BindDevKeys(q);
  TGameState::Create<Hooks>(q, L);
  q.Update();
  M().Turns().ForceForTest({.DiceMode = true});
  M().Turns().ForceForTest({.ReverseOrder = false});
  M().Turns().ForceForTest({.Player = 1});
  q.KeyDown(platform::vk::Space, {});
  EXPECT_FALSE(M().Turns().IsDiceMode());
  EXPECT_TRUE(M().Turns().IsReverseOrder());
  EXPECT_EQ(q.Head()->Status(), TGameState::gsFinished);
  q.Update();
  EXPECT_NE(dynamic_cast<TCreateNewBallState*>(q.Head()), nullptr);
  EXPECT_FALSE(M().CurrentBall()->IsDice());
  // The order of play belongs to the shared match, so it is put back for the tests that follow.
  M().Turns().ForceForTest({.ReverseOrder = false});
}

TEST_F(CommonStateTest, FreeLookStatesReplaceEachOtherButNotThemselves) {
  Running();
  Q.KeyDown('M', {});
  Rig().Delta(0, 0);
  Q.Update();
  ASSERT_NE(dynamic_cast<TThrowBallsState*>(Q.Head()), nullptr);
  // The state for this key is already at the head, so a second press must queue nothing; the count
  // would otherwise be two.
  Q.KeyDown('M', {});
  EXPECT_EQ(Q.Count(), 1u);
  Q.KeyDown('D', {});
  Q.Update();
  ASSERT_NE(dynamic_cast<TOilPaintState*>(Q.Head()), nullptr);
  EXPECT_TRUE(M().DevFlags().FOilPaintMode);
  EXPECT_EQ(M().OilPath().TextureName, "textures/oil_tile");
  Q.KeyDown('D', {});
  EXPECT_EQ(Q.Count(), 1u);
  // F throws a ball from the camera, down its view.
  const size_t balls = M().Balls().size();
  Q.KeyDown('F', {});
  EXPECT_EQ(M().Balls().size(), balls + 1);
}

TEST_F(CommonStateTest, DeveloperTextsOverTheMatch) {
  using Rec = std::tuple<std::string, uint32_t, double, double>;
  auto& font = dynamic_cast<testsupport::FakeFont&>(G().GetFont("12px"));
  // Hands over the recorded texts and empties the font's list, so each check sees the texts of one
  // draw only. The call before the first draw drops whatever earlier drawing left there.
  auto take = [&font] {
    std::vector<Rec> r;
    for (const auto& d : font.Draws) r.emplace_back(d.Text, d.Color, d.X, d.Y);
    font.Draws.clear();
    return r;
  };
  // The match draws its scene under the texts, inside a frame.
  auto draw = [this] {
    TGGraphicsDevice& dev = *G().Device;
    dev.BeginFrame();
    Q.Draw();
    dev.EndFrame();
  };
  Running();
  M().DevFlagsForTest().FCheatStrikeMode = false;
  take();
  draw();
  EXPECT_TRUE(take().empty());
  M().DevFlagsForTest().FCheatStrikeMode = true;
  G().GameTimer->Speed = 4;
  draw();
  EXPECT_EQ(take(), (std::vector<Rec>{{"CheatStrikeMode enabled", 0xFFFFFFFF, 3, 500},
                                      {"speed: 4x", 0xFFFFFFFF, 100, 710}}));
  M().DevFlagsForTest().FCheatStrikeMode = false;
  G().GameTimer->Speed = 1;

  // The free-look states explain themselves while the statistics show.
  Q.KeyDown('M', {});
  Rig().Delta(0, 0);
  Q.Update();
  G().FShowStats = true;
  draw();
  G().FShowStats = false;
  const double w = G().Device->Width, h = G().Device->Height;
  // The fake font counts 10 for each character. "Free look mode" has 14, so it is 140 wide and
  // would start at 442 on a screen 1024 wide.
  auto centred = [w](const std::string& T) { return std::round((w - 10.0 * double(T.size())) / 2); };
  const std::string look = "Free look mode", hint = "Use LMB and RMB to rotate and move camera",
                    balls = "Balls: " + std::to_string(M().Balls().size()), press = "Press F to throw a ball";
  EXPECT_EQ(take(), (std::vector<Rec>{{look, 0xFFFFFFFF, centred(look), h - 40},
                                      {hint, 0xFFFFFFFF, centred(hint), h - 20},
                                      {balls, 0xFFFFFFFF, centred(balls), 100},
                                      {press, 0xFFFFFFFF, centred(press), 120}}));
}

TEST_F(CommonStateTest, MouseLookPitchTable) {
  // A pixel turns the view by 0.3 degrees, so 100 pixels up add 30 to the pitch. Looking up runs
  // from 0 to 90 and looking down from 360 back to 270, which is why 300 - 60 = 240 is held at
  // 270.
  struct Case {
    TGVector3 from;
    int32_t dx, dy;
    TGVector3 to;
  } cases[] = {
      {{0, 0, 0}, 0, -100, {30, 0, 0}},    // up a little
      {{80, 0, 0}, 0, -100, {90, 0, 0}},   // past straight up: held there
      {{300, 0, 0}, 0, 200, {270, 0, 0}},  // past straight down: held there
      {{10, 0, 0}, 0, 100, {340, 0, 0}},   // wrapped below 0
      {{0, 350, 5}, 100, 0, {0, 20, 0}},   // yaw wrapped, roll dropped
      {{179, 0, 0}, 0, -10, {270, 0, 0}},  // 182 lies in the lower half
  };
  for (const Case& c : cases) {
    const TGVector3 a = TMouseLookState::LookAngles(c.from, c.dx, c.dy);
    EXPECT_NEAR(a.X, c.to.X, 1e-3) << c.from.X << " dy " << c.dy;
    EXPECT_NEAR(a.Y, c.to.Y, 1e-3) << c.from.Y << " dx " << c.dx;
    EXPECT_EQ(a.Z, 0);
  }
}

TEST_F(CommonStateTest, OilRegionTable) {
  // The view ray is followed to the plane at height 0: from height 10, the direction {1, 0, -1}
  // lands 10 to the side. X must lie strictly within 30 of the middle, and Y = 0 is still inside
  // while 800 is not.
  struct Case {
    TGVector3 pos, dir;
    bool hit;
    TGVector2 at;
  } cases[] = {
      {{0, 0, 10}, {0, 0, -1}, true, {0, 0}},  {{29.9f, 799.9f, 10}, {0, 0, -1}, true, {29.9f, 799.9f}},
      {{0, 0, 10}, {1, 0, -1}, true, {10, 0}}, {{30, 0, 10}, {0, 0, -1}, false, {}},
      {{-30, 0, 10}, {0, 0, -1}, false, {}},   {{0, 800, 10}, {0, 0, -1}, false, {}},
      {{0, -100, 10}, {0, 0, -1}, false, {}},  {{0, 0, 10}, {0, 1, 0}, false, {}},  // along the plane
      {{0, 0, 10}, {0, 0, 1}, false, {}},                                           // looking up
      {{0, 0, 0}, {0, 0, -1}, false, {}},                                           // camera on the plane
  };
  for (const Case& c : cases) {
    // Starts outside the region, so a hit that left the point unwritten would fail the comparison.
    TGVector2 p{-99, -99};
    EXPECT_EQ(TOilPaintState::OilPoint(c.pos, c.dir, p), c.hit) << c.pos.X << " " << c.pos.Y;
    if (c.hit) {
      EXPECT_NEAR(p.X, c.at.X, 1e-3);
      EXPECT_NEAR(p.Y, c.at.Y, 1e-3);
    }
  }
}

TEST_F(CommonStateTest, OilBrushPaintsUnderTheMouseAndHoldsTheCamera) {
  TGameState::Create<TOilPaintState>(Q);
  Rig().Delta(0, 0);
  Q.Update();
  TCamera& cam = M().Camera();
  cam.SetPosition({0, 100, 50});
  // Looking down the lane at 45 degrees.
  const TGVector3 look = UGUtils::DirectionToAngles({0, 1, -1});
  // From height 50 at Y = 100, the middle of the screen looks at the lane near Y = 150, well
  // inside the oil region, so the stroke has somewhere to land.
  cam.SetRotation(look);
  const TGGraphicsDevice& d = *G().Device;
  TGInputState in;
  in.X = d.Width / 2;
  in.Y = d.Height / 2;
  in.Buttons = 1;
  Q.MouseDown(0, in);
  in.X += 4;
  Q.MouseMove(in);
  TGVector2 expected;
  // The expected point comes from the pick ray at the moved mouse position, so this also shows
  // that the move paints and not just the press.
  ASSERT_TRUE(
      TOilPaintState::OilPoint(cam.Position, cam.GetPickRay(d.Width, d.Height, in.X, in.Y), expected));
  EXPECT_NEAR(M().OilPath().Last.X, expected.X, 1e-3);
  EXPECT_NEAR(M().OilPath().Last.Y, expected.Y, 1e-3);
  EXPECT_EQ(cam.Angles.X, look.X);
  EXPECT_EQ(cam.Angles.Y, look.Y);
  // Off the lane the left button turns the camera as in free look.
  const TGVector3 level = UGUtils::DirectionToAngles({0, 1, 0});
  cam.SetRotation(level);
  // Screen Y grows downwards, so ten pixels less lifts the ray above the level view. It never
  // meets the lane, and the drag turns the camera by 10 * 0.3 = 3 degrees instead.
  in.Y -= 10;
  Q.MouseMove(in);
  EXPECT_NEAR(cam.Angles.X, TMouseLookState::LookAngles(level, 0, -10).X, 1e-3);
  EXPECT_NE(cam.Angles.X, level.X);
}

}  // namespace
