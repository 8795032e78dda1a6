// Whole matches through the game screen on the shipped data, headless: the
// level entered as the menu enters it, frames at a fixed step as the form
// runs them, and a scripted player at the widget manager's mouse sliding,
// pressing, dragging and releasing every ball. One player's ten frames to
// game over, scored as an independent count of the same pins says; and one
// throw on every shipped level. No body of the world ever leaves the finite.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameScreenRig.h"
#include "ScoringGames.h"
#include "UEndOfThrowStates.h"
#include "UGameScreen.h"

using testsupport::GameScreenRig;
using testsupport::ScriptedPlayer;
using testsupport::rolls::IndependentScore;
using testsupport::rolls::SheetRolls;

namespace {

constexpr double kFrameTime = 0.02;
// A match of ten frames takes some minutes of game time; far less than this.
constexpr int32_t kMaxFrames = 60000;

struct ScreenMatch {
  GameScreenRig& Rig;
  ScriptedPlayer Player;
  bool Finite = true;
  int32_t Frames = 0;

  explicit ScreenMatch(GameScreenRig& R) : Rig(R) {
    Player.Move = [this](int32_t X, int32_t Y) { Rig.Widgets().MouseMove(X, Y); };
    Player.Button = [this](bool Down) { Down ? Rig.Widgets().MouseDown(0) : Rig.Widgets().MouseUp(0); };
  }
  // Frames until Done says so or the frames run out; false then.
  template <class F>
  bool RunUntil(F&& Done) {
    while (Frames < kMaxFrames) {
      TGameScreen& s = Rig.GameScreen();
      if (Done(s)) return true;
      Player.Act(s);
      Rig.FormFrame(kFrameTime);
      Rig.Rec().ClearLog();
      Finite = Finite && testsupport::EveryBodyFinite(Rig.Match());
      ++Frames;
    }
    return false;
  }
  int32_t Shots() const {
    return int32_t(std::count(Player.Heads.begin(), Player.Heads.end(), std::string("shot")));
  }
};

TEST(GameScreenMatch, OnePlayersTenFramesByTheMouseReachGameOverScoredRight) {
  GameScreenRig rig("screenmatch");
  rig.Players(1);
  rig.Enter(0);
  ScreenMatch match(rig);
  match.Player.Side = 0.05;
  const bool over = match.RunUntil(
      [](const TGameScreen& S) { return dynamic_cast<TGameOverState*>(S.Queue().Head()) != nullptr; });
  ASSERT_TRUE(over) << ::testing::PrintToString(match.Player.Heads);
  const TPlayerRec& player = rig.Match().Turns().Record(0);
  const std::vector<int32_t> rolls = SheetRolls(player);
  EXPECT_EQ(match.Shots(), int32_t(rolls.size()));
  EXPECT_EQ(player.LastScoredFrame, 9);
  EXPECT_EQ(player.Frames[9].Total, IndependentScore(rolls)) << ::testing::PrintToString(rolls);
  EXPECT_GT(IndependentScore(rolls), 0);
  EXPECT_TRUE(match.Finite);
}

TEST(GameScreenMatch, EveryShippedLevelPlaysAThrowThroughTheScreen) {
  GameScreenRig rig("screenlevels");
  rig.Players(1);
  const int32_t levels = rig.Game->FGameConfig->GetCollection(UGameScreen::kLevelElement)->Count();
  ASSERT_GT(levels, 0);
  for (int32_t level = 0; level < levels; ++level) {
    SCOPED_TRACE(level);
    rig.ToMenu();
    rig.Enter(level);
    ScreenMatch match(rig);
    match.Player.Side = level % 2 ? -0.1 : 0.1;
    const bool teaseAgain = match.RunUntil([&](const TGameScreen& S) {
      return match.Shots() == 1 && S.Queue().Head() && ScriptedPlayer::Kind(*S.Queue().Head()) == "tease" &&
             match.Player.Heads.back() == "tease";
    });
    EXPECT_TRUE(teaseAgain) << ::testing::PrintToString(match.Player.Heads);
    EXPECT_TRUE(match.Finite);
    const int32_t felled = rig.Match().Turns().Record(0).Frames[0].Throws[0];
    EXPECT_TRUE(felled >= 0 && felled <= 10) << felled;
  }
}

}  // namespace
