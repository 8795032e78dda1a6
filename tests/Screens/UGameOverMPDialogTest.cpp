// The two-player result over the game data on the recording device: the
// title, winner and skill texts, the winner effect after a second on the
// winner's side (moved 430 left for the first player) and never for a
// draw, the four score texts on their bottom lines with fonts of known
// sizes, Ok back to the menu, and "no scenes" from both result dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "FakeArt.h"
#include "RenderDeviceRecording.h"
#include "StoryScreensRig.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UGameContext.h"

namespace fs = std::filesystem;

namespace {

class GameOverMPTest : public testing::Test {
 protected:
  fs::path Dir = testsupport::MakeTempDir("gameovermp");
  storyrig::Rig R{Dir, storyrig::GameScreen()};
  TGameOverMPDialog& Dialog() { return R.Find<TGameOverMPDialog>("GameScreen/GameOverMPDialog"); }
  std::string Caption(const std::string& Label) {
    return textcodec::Cp1251ToUtf8(R.Find<TGWidLabel>("GameScreen/GameOverMPDialog/" + Label).Caption);
  }
  // Two profiles, or a profile against the hard computer opponent.
  void Players(bool Computer) {
    R.Game->FPlayer1 = R.Game->AddPlayer("Ann");
    R.Game->FPlayer2 = Computer ? &R.Game->GetComputerPlayer(1) : R.Game->AddPlayer("Bob");
    R.Game->SetLevel(4);
    R.Show("GameScreen");
  }
  void Open(int32_t Score1, int32_t Score2, int32_t Strikes1 = 0, int32_t Strikes2 = 0) {
    TGameOverMPDialog& d = Dialog();
    d.Score1 = Score1;
    d.Score2 = Score2;
    d.Strikes1 = Strikes1;
    d.Strikes2 = Strikes2;
    d.DialogShow({}, {});
  }
};

TEST_F(GameOverMPTest, TitleWinnerAndSkillTexts) {
  struct Case {
    bool Computer;
    int32_t Score1, Score2;
    const char* Title;
    const char* Winner;
    const char* Skill;
  } cases[] = {
      {false, 150, 120, "Multiplayer", "Ann крут!", ""},
      {true, 100, 180, "Vs Комп    ", "Hard крут!", "Слож"},
      {false, 90, 90, "Multiplayer", "Draw!", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Winner);
    Players(c.Computer);
    Open(c.Score1, c.Score2);
    EXPECT_EQ(Caption("Title"), c.Title);
    EXPECT_EQ(Caption("WinnerName"), c.Winner);
    EXPECT_EQ(Caption("AISkill"), c.Skill);
    EXPECT_EQ(Caption("Player1Name"), "Ann");
    EXPECT_EQ(Caption("Player2Name"), c.Computer ? "Hard" : "Bob");
    EXPECT_EQ(Caption("LocationName"), "Sea");
    EXPECT_EQ(R.Find<TGWidImage>("GameScreen/GameOverMPDialog/Avatar2").SeqId,
              c.Computer ? "a/three" : "a/one");
    for (TPlayer* p : {R.Game->FPlayer1, R.Game->FPlayer2})
      if (!p->IsComputer()) R.Game->DeletePlayer(p);
  }
}

TEST_F(GameOverMPTest, TheWinnerEffectComesAfterASecondOnTheWinnersSide) {
  struct Case {
    int32_t Score1, Score2;
    bool Shown;
    float Shift;  // the world's X translation while the effect draws
  } cases[] = {{150, 120, true, -430}, {120, 150, true, 0}, {90, 90, false, 0}};
  Players(false);
  auto& loop = R.Find<TGWidAnimotion>("GameScreen/GameOverMPDialog/WinPlayerFXLoop");
  rdev::RecordingDevice& dev = R.Data.Rec();
  dev.KeepVertices = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Score1);
    Open(c.Score1, c.Score2);
    for (int f = 0; f < 18; ++f) R.Frame(0.05);
    EXPECT_FALSE(loop.Visible());  // 0.9 s
    for (int f = 0; f < 4; ++f) R.Frame(0.05);
    EXPECT_EQ(loop.Visible(), c.Shown);
    dev.Drawn.clear();
    R.Frame(0.05);
    // The effect's picture: the only one laid out at x 600 (its first
    // corner half a pixel before it), and the world it was drawn under.
    std::vector<float> effect;
    for (const auto& d : dev.Drawn) {
      float x = 0;
      if (d.Vertices.size() >= sizeof x) std::memcpy(&x, d.Vertices.data(), sizeof x);
      if (std::fabs(x - 599.5f) < 1) effect.push_back(d.World.m[3][0]);
    }
    EXPECT_EQ(effect, c.Shown ? std::vector<float>{c.Shift} : std::vector<float>{});
    d3dx::Matrix world;
    dev.GetTransform(rdev::TransformKind::World, world);
    EXPECT_EQ(world.m[3][0], 0);
    Dialog().Ok();
    R.Game->SetLevel(4);
  }
}

TEST_F(GameOverMPTest, ScoreTextsStandOnOneBottomLineCentredOnTheirPoints) {
  Players(false);
  testsupport::FakeFont& big = static_cast<testsupport::FakeFont&>(R.Game->GetFont("18px"));
  testsupport::FakeFont& small = static_cast<testsupport::FakeFont&>(R.Game->GetFont("12px"));
  Open(150, 120, 3, 11);
  big.Draws.clear();
  small.Draws.clear();
  R.Frame();
  // Numbers 12 x 24 a glyph, suffixes 8 x 16: the suffix 8 lower to share
  // the bottom line, and one unit higher. The colour is the score green
  // under an opaque white.
  const auto texts = [](const std::vector<testsupport::FakeFont::DrawRec>& Draws) {
    std::vector<std::string> s;
    for (const auto& d : Draws) {
      if (d.Color == 0xFFFFFFFFu) continue;  // the labels
      char colour[9];
      std::snprintf(colour, sizeof colour, "%08X", unsigned(d.Color));
      s.push_back(textcodec::Cp1251ToUtf8(d.Text) + " " + UGUtils::FloatToText(d.X) + "," +
                  UGUtils::FloatToText(d.Y) + " " + colour);
    }
    return s;
  };
  ASSERT_EQ(UGUtils::ModulateColor(0xFF40925Bu, 0xFFFFFFFFu), 0xFE3F915Au);
  EXPECT_EQ(texts(big.Draws), (std::vector<std::string>{"150 95,394 FE3F915A", "3 91,415 FE3F915A",
                                                        "120 523,394 FE3F915A", "11 513,415 FE3F915A"}));
  EXPECT_EQ(texts(small.Draws),
            (std::vector<std::string>{" очк 131,401 FE3F915A", " страйк  103,422 FE3F915A",
                                      " очк 559,401 FE3F915A", " страйк  537,422 FE3F915A"}));
}

TEST_F(GameOverMPTest, OkLeavesTheLevelForTheMenu) {
  Players(true);
  int calls = 0;
  Dialog().DialogShow([&](TGWidget&) { ++calls; }, {});
  Dialog().DoOk();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(R.Game->LevelId(), -1);
  EXPECT_EQ(R.Game->NextResourceSet(), "MenuScreen");
  EXPECT_EQ(R.Game->NextScreen(), "MenuScreen");
}

TEST_F(GameOverMPTest, TheMatchHandsOverBothTotalsAndStrikeCounts) {
  Players(true);
  TGameContext& match = R.Game->GameContext();
  match.Turns().ForceForTest({.PlayerCount = 2});
  const int32_t totals[2] = {170, 150}, strikes[2] = {4, 2};
  for (size_t i = 0; i < 2; ++i) {
    TPlayerRec& rec = match.Turns().RecordForTest(i);
    rec.LastScoredFrame = 9;
    rec.Frames[9].Total = totals[i];
    rec.StrikesThisGame = strikes[i];
  }
  match.ShowGameOverDialog();
  ASSERT_TRUE(Dialog().Visible());
  EXPECT_EQ(Dialog().Score1, 170);
  EXPECT_EQ(Dialog().Score2, 150);
  EXPECT_EQ(Dialog().Strikes1, 4);
  EXPECT_EQ(Dialog().Strikes2, 2);
  EXPECT_EQ(Caption("WinnerName"), "Ann крут!");
  R.Sound->Calls.clear();
  Dialog().DoOk();
  EXPECT_EQ(R.Sound->Calls, (std::vector<std::string>{"SetMusicVolume(70)"}));
  EXPECT_EQ(R.Game->NextScreen(), "MenuScreen");
}

TEST(ResultDialogsTest, WithoutLevelsBothResultDialogsSayNoScenes) {
  storyrig::Rig r(testsupport::MakeTempDir("noscenes"), storyrig::GameScreen(), "", false);
  r.Game->FPlayer1 = r.Game->AddPlayer("Ann");
  r.Game->FPlayer2 = &r.Game->GetComputerPlayer(0);
  r.Show("GameScreen");
  EXPECT_EQ(testsupport::ErrorOf([&] { r.Find<TStoryDialog>("GameScreen/StoryDialog").DialogShow({}, {}); }),
            "TStoryDialog.DialogShow: no scenes");
  EXPECT_EQ(testsupport::ErrorOf(
                [&] { r.Find<TGameOverMPDialog>("GameScreen/GameOverMPDialog").DialogShow({}, {}); }),
            "TGameOverMPDialog.DialogShow: no scenes");
}

}  // namespace
