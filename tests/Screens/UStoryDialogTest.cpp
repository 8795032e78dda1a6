// The story briefing over the game data on the recording device: the view
// of the stage, both sides' cups with the one just won shown faint and the
// cup animation carried onto it by the world transform once the show
// effect has ended, the transform put back after it, and where Ok and
// Cancel lead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RenderDeviceRecording.h"
#include "StoryScreensRig.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UGameContext.h"

namespace fs = std::filesystem;

namespace {

class StoryDialogTest : public testing::Test {
 protected:
  fs::path Dir = testsupport::MakeTempDir("storydialog");
  storyrig::Rig R{Dir, storyrig::GameScreen()};
  TStoryDialog& Dialog() { return R.Find<TStoryDialog>("GameScreen/StoryDialog"); }
  double Alpha(const std::string& Cup) { return R.Find<TGWidImage>("GameScreen/StoryDialog/" + Cup).Alpha; }
  // The world translations the frame's sprites were drawn under, other than none.
  std::vector<std::pair<float, float>> MovedDraws() {
    std::vector<std::pair<float, float>> moved;
    for (const auto& d : R.Data.Rec().Drawn)
      if (d.World.m[3][0] != 0 || d.World.m[3][1] != 0) moved.push_back({d.World.m[3][0], d.World.m[3][1]});
    return moved;
  }
  bool WorldIsIdentity() {
    d3dx::Matrix m;
    R.Data.Rec().GetTransform(rdev::TransformKind::World, m);
    const d3dx::Matrix id = d3dx::MatrixIdentity();
    return std::equal(&m.m[0][0], &m.m[0][0] + 16, &id.m[0][0]);
  }
};

TEST_F(StoryDialogTest, ShowsTheStageAndItsOpponent) {
  TPlayer& p = R.StoryPlayer();
  p.Stage = 1;
  p.Trophies = 5;
  R.Game->SetLevel(4);
  R.Show("GameScreen");
  Dialog().DialogShow({}, {});
  EXPECT_EQ(R.Find<TGWidImage>("GameScreen/StoryDialog/LocationImg").SeqId, "t/sea");
  EXPECT_EQ(R.Find<TGWidLabel>("GameScreen/StoryDialog/LocationName").Caption, "Sea");
  EXPECT_EQ(R.Find<TGWidImage>("GameScreen/StoryDialog/Avatar2").SeqId, "a/three");
  EXPECT_EQ(R.Find<TGWidLabel>("GameScreen/StoryDialog/Player2Label").Caption, "Hard");
  EXPECT_EQ(R.Find<TGWidLabel>("GameScreen/StoryDialog/StoryDesc").Caption, "Story 2");
  EXPECT_EQ(R.Find<TTrophyThumbDraw>("GameScreen/StoryDialog/Player1Trophy").TrophyBits, 5u);
}

TEST_F(StoryDialogTest, TheCupJustWonIsFaintUntilTheAnimationPlaysOverIt) {
  struct Case {
    int32_t Cups1, Cups2, LastResult;
    std::vector<double> Alphas;  // Pl1Cup1, Pl1Cup2, Pl2Cup1, Pl2Cup2
    float CupX, CupY;            // where the animation draws (none: no animation)
  } cases[] = {
      // The player's first cup: still empty, the animation on it (the dialog
      // stands at (50, 20), the cup at (100, 300) in it).
      {1, 0, 1, {0.2, 0.2, 0.2, 0.2}, 50 + 100 + 21, 20 + 300 + 20},
      // The opponent's second cup.
      {1, 2, 2, {1, 0.2, 1, 0.2}, 50 + 460 + 21, 20 + 300 + 20},
      // No game played yet: the cups as they stand, no animation.
      {2, 1, 0, {1, 1, 1, 0.2}, 0, 0},
  };
  TPlayer& p = R.StoryPlayer();
  R.Game->SetLevel(2);
  R.Show("GameScreen");
  R.Data.Rec().KeepVertices = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.LastResult);
    p.Cups1 = c.Cups1;
    p.Cups2 = c.Cups2;
    p.LastStoryResult = c.LastResult;
    Dialog().DialogShow({}, {});
    EXPECT_EQ(Alpha("Pl1Cup1"), c.Alphas[0]);
    EXPECT_EQ(Alpha("Pl1Cup2"), c.Alphas[1]);
    EXPECT_EQ(Alpha("Pl2Cup1"), c.Alphas[2]);
    EXPECT_EQ(Alpha("Pl2Cup2"), c.Alphas[3]);
    auto& cup = R.Find<TGWidAnimotion>("GameScreen/StoryDialog/CupAni");
    // Nothing moves while the dialog comes in.
    for (int f = 0; f < 9; ++f) R.Frame(0.05);
    EXPECT_FALSE(cup.Visible());
    EXPECT_TRUE(cup.Animotion->GetPaused());
    for (int f = 0; f < 3; ++f) R.Frame(0.05);
    R.Data.Rec().Drawn.clear();
    R.Frame(0.05);
    EXPECT_EQ(cup.Visible(), c.LastResult > 0);
    EXPECT_EQ(!cup.Animotion->GetPaused(), c.LastResult > 0);
    if (c.LastResult > 0)
      EXPECT_EQ(MovedDraws(), (std::vector<std::pair<float, float>>{{c.CupX, c.CupY}}));
    else
      EXPECT_TRUE(MovedDraws().empty());
    EXPECT_TRUE(WorldIsIdentity());
    Dialog().Ok();
  }
}

TEST_F(StoryDialogTest, OkGoesOnWithTheOpenersCallbackAndCancelLeavesForTheMenu) {
  TPlayer& p = R.StoryPlayer();
  R.Game->SetLevel(7);
  R.Show("GameScreen");
  TGameContext& match = R.Game->GameContext();
  // The briefing at the level's start: Ok starts the match, Cancel leaves.
  R.Game->GameTimer->Paused = true;
  Dialog().DialogShow([&](TGWidget& S) { match.StoryStartConfirmed(S); },
                      [&](TGWidget& S) { match.RestoreMusic(S); });
  Dialog().DoOk();
  EXPECT_FALSE(R.Game->GameTimer->Paused);
  EXPECT_EQ(R.Game->NextScreen(), "GameScreen");
  EXPECT_EQ(R.Game->LevelId(), 7);
  R.Sound->Calls.clear();
  Dialog().DialogShow([&](TGWidget& S) { match.StoryStartConfirmed(S); },
                      [&](TGWidget& S) { match.RestoreMusic(S); });
  Dialog().DoCancel();
  EXPECT_FALSE(Dialog().Visible());
  EXPECT_EQ(R.Sound->Calls, (std::vector<std::string>{"SetMusicVolume(70)"}));
  EXPECT_EQ(R.Game->NextResourceSet(), "MenuScreen");
  EXPECT_EQ(R.Game->NextScreen(), "MenuScreen");
  EXPECT_EQ(p.Stage, 0);
}

TEST_F(StoryDialogTest, AfterAStoryGameOkGoesOnWithTheStoryAndCancelToTheMenu) {
  struct Case {
    const char* What;
    bool Ok;
    int32_t Stage, StageGames;
    bool ShowIntro, StageDone;
    const char* Set;
    const char* Screen;
  } cases[] = {
      // The stage goes on with its next match (stage 0 plays level 4).
      {"next match", true, 0, 1, false, false, "Level05", "GameScreen"},
      // The second stage's middle comic after its first game.
      {"middle comic", true, 1, 1, true, false, "ComixScreen", "S2Middle"},
      // A won stage's ending comic.
      {"ending", true, 0, 2, true, true, "ComixScreen", "S1Ending"},
      // Cancel: the music back and the menu, whatever the story would do.
      {"cancel", false, 0, 2, true, true, "MenuScreen", "MenuScreen"},
  };
  TPlayer& p = R.StoryPlayer();
  R.Show("GameScreen");
  TGameContext& match = R.Game->GameContext();
  match.Turns().ForceForTest({.PlayerCount = 2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    R.Game->SetLevel(4);
    p.Stage = c.Stage;
    p.StageGames = c.StageGames;
    p.ShowIntro = c.ShowIntro;
    p.StageDone = c.StageDone;
    p.Cups1 = 1;
    p.LastStoryResult = 1;
    match.ShowGameOverDialog();
    ASSERT_TRUE(Dialog().Visible());
    EXPECT_EQ(R.Find<TGWidButton>("GameScreen/StoryDialog/Ok").Caption, textcodec::Utf8ToCp1251("Дальше  "));
    R.Sound->Calls.clear();
    if (c.Ok)
      Dialog().DoOk();
    else
      Dialog().DoCancel();
    EXPECT_EQ(R.Sound->Calls, (std::vector<std::string>{"SetMusicVolume(70)"}));
    EXPECT_EQ(R.Game->NextResourceSet(), c.Set);
    EXPECT_EQ(R.Game->NextScreen(), c.Screen);
    // Going on with the story leaves the next match without a briefing of its own.
    EXPECT_EQ(R.Game->FStoryBriefing, !c.Ok);
    R.Game->FStoryBriefing = true;
  }
}

}  // namespace
