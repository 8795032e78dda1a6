#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MatchRig.h"
#include "UBall.h"
#include "UCamera.h"
#include "UCorpseCleaner.h"
#include "UEndOfThrowStates.h"
#include "UGGraphicsDevice.h"
#include "UGTimer.h"
#include "UGWidAnimotion.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UModalDialog.h"
#include "UQuibb.h"
#include "UThrowStates.h"

namespace {

using testsupport::MatchRig;

TEST(GameOverTimers, EachFiresOnceAtZeroOrBelow) {
  const struct {
    float start, dt;
    int32_t firesAt;  // frame number, 0 = never
  } cases[] = {
      {1, 0.25f, 4},   // lands exactly on 0
      {4, 0.25f, 16},  // exactly on 0 after sixteen frames
      {1, 0.3f, 4},    // passes below 0
      {-1, 0.25f, 0},  // off
      {0, 0.25f, 0},   // spent
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    float timer = c.start;
    std::vector<int32_t> fired;
    for (int32_t frame = 1; frame <= 40; ++frame)
      if (TGameOverState::CountDown(timer, c.dt)) fired.push_back(frame);
    EXPECT_EQ(fired, c.firesAt ? std::vector<int32_t>{c.firesAt} : std::vector<int32_t>{});
  }
}

struct EndStatesTest : ::testing::Test {
  static MatchRig& Rig() {
    static MatchRig& rig = []() -> MatchRig& {
      static MatchRig r("endofthrow");
      r.Game->Resources->SetResourceSet("Level01");
      return r;
    }();
    return rig;
  }
  void SetUp() override {
    Queue = std::make_unique<TGameStateQueue>(*Rig().Game, Rig().Match());
    Rig().Players(1);
    G().SetLevel(0);
    Rig().LoadShippedLevel(0);
    Rig().Sound->Calls.clear();
  }
  void TearDown() override {
    M().CorpseCleaner().SetActive(false);
    if (G().WidgetManager) G().WidgetManager->Shift = {};
  }
  TGameContext& M() const { return Rig().Match(); }
  TGameData& G() const { return *Rig().Game; }
  void Developer(bool On) const {
    const std::string name = On ? "Halvorquin" : "Ordinary";
    TPlayer* p = G().FindPlayer(name);
    G().SetCurrentPlayer(p ? p : G().AddPlayer(name));
  }
  TBall& NewBall(const TGVector3& P) {
    TBall& b = M().CreateBall();
    M().SetCurrentBall(&b);
    b.SetPosition(P, M().Tuning().FLaneForward, M().Tuning().FLaneUp, M().Tuning().FLaneSide);
    return b;
  }
  // A fresh queue for each case.
  std::unique_ptr<TGameStateQueue> Queue;
  TGameStateQueue& Q() const { return *Queue; }
  template <class T>
  T& Start() {
    T& s = TGameState::Create<T>(Q());
    Frame(0);
    return s;
  }
  void Frame(double Dt) {
    Rig().Delta(Dt, Dt);
    Q().Update();
  }
  template <class T>
  bool HeadIs() const {
    return dynamic_cast<T*>(Q().Head()) != nullptr;
  }
};

TEST_F(EndStatesTest, TheSweepParksABallInItsWay) {
  const struct {
    const char* name;
    float y;
    bool rubber, parked;
  } cases[] = {
      {"rubber in the pit", 850, true, true},
      {"plain in the pit", 850, false, false},
      {"plain on the lane", 700, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TBall& b = NewBall({0, c.y, 5});
    b.Rubber = c.rubber;
    Start<TRemoveCorpsesState>();
    EXPECT_TRUE(M().CorpseCleaner().IsActive());
    const TGVector3 p = b.GetPosition();
    EXPECT_EQ(p.Y == 895 && p.Z == -73 && p.X == 0, c.parked) << p.X << " " << p.Y << " " << p.Z;
    M().CorpseCleaner().SetActive(false);
  }
}

TEST_F(EndStatesTest, AClickStopsTheSweeperAndTheTurnAdvancesOnce) {
  NewBall({0, 900, 5});
  TRemoveCorpsesState& s = Start<TRemoveCorpsesState>();
  EXPECT_TRUE(M().IsSkipHintShown());
  Frame(0.05);
  // The camera watches the sweeper from beside the lane.
  EXPECT_NEAR(M().Camera().Position.X, M().Tuning().FThrowPosition.X + 100 * M().Tuning().FLaneSide.X, 1e-3f);
  TGInputState in;
  in.Buttons = 2;  // the right button alone does not skip
  Q().MouseDown(1, in);
  EXPECT_EQ(s.Status(), TGameState::gsRunning);
  in.Buttons = 1;
  Q().MouseDown(0, in);
  EXPECT_FALSE(M().CorpseCleaner().IsActive());
  const int32_t throwBefore = M().Turns().Throw();
  Frame(0);
  // No trophy: the next state moved the turn on once and handed over.
  EXPECT_EQ(M().Turns().Throw(), throwBefore + 1);
  EXPECT_TRUE(HeadIs<TTeaseState>());
}

TEST_F(EndStatesTest, TheSweepEndsWhenTheSweeperStops) {
  NewBall({0, 900, 5});
  Start<TRemoveCorpsesState>();
  Frame(0.05);
  EXPECT_TRUE(HeadIs<TRemoveCorpsesState>());
  M().CorpseCleaner().SetActive(false);
  Frame(0.05);
  EXPECT_FALSE(HeadIs<TRemoveCorpsesState>());
}

TEST_F(EndStatesTest, AClosedTrophyDialogRestoresTheSheetOnceHidden) {
  M().Turns().SetShownPlayer(0);
  auto& s = TGameState::Create<TNewTrophyState>(Q());
  TGWidget& dialog = Rig().Screen().GetChild("TrophyDialog");
  dialog.Show();
  s.TrophyClosed(dialog);
  EXPECT_TRUE(s.IsClosed());
  // The state draws the match's picture, inside a frame.
  auto draw = [this, &s] {
    G().Device->BeginFrame();
    s.Draw();
    G().Device->EndFrame();
  };
  M().Turns().SetShownPlayer(1);
  draw();
  EXPECT_EQ(Q().Count(), 1u);  // still hiding
  dialog.Hide();
  draw();
  EXPECT_EQ(M().Turns().ShownPlayer(), 0);
  EXPECT_EQ(s.Status(), TGameState::gsFinished);
  EXPECT_EQ(Q().Count(), 2u);
}

TEST_F(EndStatesTest, TheLastFrameEndsInTheGameOver) {
  M().Turns().ForceForTest({.Frame = 9, .FrameOver = true});
  Start<TNewTrophyState>();
  EXPECT_TRUE(HeadIs<TGameOverState>());
}

TEST_F(EndStatesTest, GameOverTimersWithTheDevelopersShift) {
  for (const bool shift : {true, false}) {
    SCOPED_TRACE(shift);
    SetUp();
    Developer(true);
    ASSERT_TRUE(G().IsDebugPlayer());
    G().WidgetManager->Shift = shift ? platform::TShiftState{platform::ssShift} : platform::TShiftState{};
    M().QuibbAt(0)->Hit({0, 50000, 10000});
    ASSERT_EQ(M().FallenCount(), 1);
    TGameOverState& s = Start<TGameOverState>();
    EXPECT_EQ(M().QuibbCount(), 9);  // the fallen one cleared
    EXPECT_TRUE(M().Clock().FMusicFadeOut);
    // The match is booked: the single player fell short of the goal (2),
    // unless the developer's Shift makes it a win.
    EXPECT_EQ(s.Result(), shift ? 1 : 2);
    std::vector<int32_t> resultOff, dialogOff;
    for (int32_t frame = 1; frame <= 20; ++frame) {
      const float r = s.ResultTimer(), d = s.DialogTimer();
      Frame(0.25);
      if (r > 0 && s.ResultTimer() == -1) resultOff.push_back(frame);
      if (d > 0 && s.DialogTimer() == -1) dialogOff.push_back(frame);
    }
    EXPECT_EQ(resultOff, std::vector<int32_t>{4});
    EXPECT_EQ(dialogOff, std::vector<int32_t>{16});
    EXPECT_TRUE(HeadIs<TGameOverState>());  // it never finishes
    M().FadeMusicOut(false);
  }
  Developer(false);
}

// Two trophies of one throw: each dialog in turn, its glow hidden when it
// closes, the sheet shown before it back afterwards, and the turn moves on
// only after the last.
TEST_F(EndStatesTest, TrophiesOfOneThrowAreShownOneAfterAnother) {
  Developer(false);
  TPlayer& p = *G().GetCurrentPlayer();
  p.Trophies = 0;
  p.Strikes = 15;
  G().FPlayer1 = &p;
  Rig().LoadShippedLevel(0);
  M().Turns().SetShownPlayer(0);
  auto& dialog = dynamic_cast<TModalDialog&>(M().GameScreen().GetChild("TrophyDialog"));
  auto& glow = *dynamic_cast<TGWidAnimotion&>(dialog.GetChild("AniEffect")).Animotion;
  Start<TNewTrophyState>();
  for (const char* name : {"Rookie", "Experienced"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(HeadIs<TNewTrophyState>());
    EXPECT_TRUE(dialog.Visible());
    EXPECT_TRUE(p.HasTrophy(name));
    glow.SetVisible(true);
    dialog.Ok();
    EXPECT_FALSE(glow.GetVisible());
    TGGraphicsDevice& dev = *G().Device;
    ASSERT_TRUE(dev.BeginFrame());
    Q().Draw();
    dev.EndFrame();
    Frame(0);
  }
  EXPECT_TRUE(HeadIs<TTeaseState>());
  EXPECT_FALSE(dialog.Visible());
  p.Strikes = 0;
}

// The end of a match against the goal: booked at once, the celebration a
// second in, the continue dialog at four; two human players see their
// dialog at once and no celebration.
TEST_F(EndStatesTest, TheMatchsEndCelebratesThenOpensItsDialog) {
  Developer(false);
  TPlayer& p = *G().GetCurrentPlayer();
  p.Challenge = 0;
  p.AllChallenges = false;
  G().FPlayer1 = &p;
  Rig().LoadShippedLevel(0);
  M().Turns().RecordForTest(0).LastScoredFrame = 9;
  M().Turns().RecordForTest(0).Frames[9].Total = 120;
  TGWidget& dialog = M().GameScreen().GetChild("SingleplayerContinueDialog");
  dialog.SetVisible(false);
  M().GetAnimotion(11).SetVisible(false);
  TGameOverState& s = Start<TGameOverState>();
  EXPECT_EQ(s.Result(), 1);
  EXPECT_EQ(p.Challenge, 1);
  int32_t celebrated = 0;
  for (int32_t frame = 1; frame <= 16; ++frame) {
    Frame(0.25);
    if (!celebrated && M().GetAnimotion(11).GetVisible()) celebrated = frame;  // "LevelComplete"
    EXPECT_EQ(dialog.Visible(), frame >= 16) << frame;
  }
  EXPECT_EQ(celebrated, 4);
  dialog.SetVisible(false);

  // The state never finishes: the next match gets a queue of its own.
  Queue = std::make_unique<TGameStateQueue>(*Rig().Game, Rig().Match());
  Rig().Players(2);
  G().FPlayer2 = &p;
  Rig().LoadShippedLevel(0);
  TGWidget& mp = M().GameScreen().GetChild("GameOverMPDialog");
  mp.SetVisible(false);
  EXPECT_EQ(Start<TGameOverState>().Result(), -1);
  EXPECT_TRUE(mp.Visible());
  mp.SetVisible(false);
  M().FadeMusicOut(false);
}

}  // namespace
