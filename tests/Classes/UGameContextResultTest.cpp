// The end of a match on the match rig: the result booked into the profiles
// (the single player's challenge and its unlocked ball, two players, the
// story's cups and the "Dust" trophy), the trophies a throw earns in their
// order, and the trophy and result dialogs by the kind of match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "FileIO.h"
#include "MatchRig.h"
#include "TextCodec.h"
#include "UGWidAnimotion.h"
#include "UGWidButton.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGameContext.h"
#include "UModalDialog.h"
#include "UQuibb.h"

namespace {

using testsupport::FixtureLevel;
using testsupport::MatchRig;

// Passed as Mode to Match(), which stores it in FGameMode. With this value the tests expect cups
// to be counted and the cup score to choose the celebration.
constexpr uint8_t kStory = 3;

// A show effect that has finished as soon as it is asked.
struct DoneEffect : IGEffect {
  void Start() override {}
  // True from the first call, so the trophy dialog test can report the show as over without
  // running a single frame.
  bool IsFinished() override { return true; }
  void Draw(double, double) override {}
  bool IsBlocking() override { return false; }
};

// How often the sound Name was played.
int32_t Played(const testsupport::RecordingSoundEngine& Sound, const std::string& Name) {
  // The whole recorded string is compared, so a sound whose name merely begins with Name is not
  // counted. The count reaches back to the last clearing of Calls.
  return int32_t(std::count(Sound.Calls.begin(), Sound.Calls.end(), "PlaySound(" + Name + ")"));
}

// Fixture for the end of a match. All tests share one rig, so SetUp drops every profile and the
// recorded sounds, and TearDown hides the dialogs again. A test usually takes a Profile(), starts
// a Match() with it, writes the sheets with Total() and then asks the match for its result, trophy
// or dialog.
struct ResultTest : ::testing::Test {
  static MatchRig& Rig() {
    // A static local is built on the first call and lives until the process ends, so whatever a
    // test leaves in the match, the screen or the game data is still there for the next one.
    static MatchRig rig("result", nullptr, 7, [] {
      testsupport::RecordingScoreFonts();
      testsupport::BallTexturePool();
    });
    return rig;
  }
  void SetUp() override {
    // The hook captures this fixture object, which gtest makes anew for each test. It answers
    // every path with WriteError but counts only the paths that end in "/Data", and it counts an
    // attempt even when that attempt is then made to fail.
    fileio::SetWriteFault([this](const std::string& Path) {
      if (Path.ends_with("/Data")) ++DataWrites;
      return WriteError;
    });
    WriteError = 0;
    Rig().Sound->Calls.clear();
    // Each test makes the profiles it plays with.
    G().SetCurrentPlayer(nullptr);
    while (G().PlayerCount() > 0) G().DeletePlayer(G().GetPlayer(0));
  }
  void TearDown() override {
    // The hook must go before the fixture object does, otherwise a later write would call into a
    // destroyed object.
    fileio::SetWriteFault(nullptr);
    HideDialogs();
  }
  // Also called in the middle of a test: a dialog left open by one case would make the Visible()
  // check of the next case pass without the call under test.
  static void HideDialogs() {
    for (const char* d :
         {"TrophyDialog", "NewBallDialog", "StoryDialog", "SingleplayerContinueDialog", "GameOverMPDialog"})
      Rig().Screen().GetChild(d).SetVisible(false);
  }
  TGameContext& M() const { return Rig().Match(); }
  TGameData& G() const { return *Rig().Game; }

  // A fresh profile of that name (its old self deleted first).
  TPlayer& Profile(const std::string& Name) const {
    // Deleting the old profile ends every reference taken to it, so loops that reuse a name must
    // take the new reference in each round. The current player is cleared first so that it does
    // not go on naming a deleted profile.
    if (TPlayer* old = G().FindPlayer(Name)) {
      if (G().GetCurrentPlayer() == old) G().SetCurrentPlayer(nullptr);
      G().DeletePlayer(old);
    }
    TPlayer* p = G().AddPlayer(Name);
    EXPECT_NE(p, nullptr) << "the profile list is full";
    return *p;
  }
  // A match of Player1 (and Player2) in Mode on the fixture level.
  void Match(TPlayer& Player1, TPlayer* Player2 = nullptr, uint8_t Mode = 0) {
    // Players, mode and briefing flag have to be in place before LoadLevel, which sets the match
    // up from them.
    G().FPlayer1 = &Player1;
    G().FPlayer2 = Player2;
    G().FGameMode = Mode;
    // With the flag on, loading a story match opens the briefing and pauses the game timer until
    // its Ok.
    G().FStoryBriefing = false;
    Rig().LoadLevel(FixtureLevel());
    // Loading a two-player match outside the story starts it with the dice duel. Switching that
    // off afterwards puts the match into normal play.
    M().Turns().ForceForTest({.DiceMode = false});
  }
  // The sheet of Player ends on Total.
  void Total(int32_t Player, int32_t Value) const {
    // Frames count from 0, so index 9 is the tenth and last frame. LastScoredFrame is set along
    // with it to mark the sheet as scored up to there; the eight frames between the first and the
    // last keep whatever they held.
    TPlayerRec& r = M().Turns().RecordForTest(Player);
    r.LastScoredFrame = 9;
    r.Frames[9].Total = Value;
  }
  // Hits the quibbs at positions 0 to N - 1 along +Y, the direction of the throw. N may be at most
  // the ten of a full rack, because QuibbAt(10) gives null.
  void Fell(int32_t N) const {
    for (int32_t i = 0; i < N; ++i) M().QuibbAt(i)->Hit({0, 100, 0});
  }
  // Slot 0 is overwritten each time, so a second call replaces the bonus of the first instead of
  // adding to it.
  void Activate(TBonus B) const { M().Bonuses().SetSlotForTest(0, M().BonusIndex(B)); }
  // A trophy id is the position of its element in the config's Trophy collection, so the name can
  // be read back by index.
  std::string TrophyName(int32_t Id) const {
    return G()
        .FGameConfig->GetCollection("Trophies")
        ->Item(0)
        ->GetCollection("Trophy")
        ->Item(Id)
        ->GetString("Name");
  }
  // Every trophy CheckNewTrophy hands out now, one call after another.
  std::vector<std::string> Awards() const {
    std::vector<std::string> out;
    // The loop ends only because CheckNewTrophy marks what it returns as owned and gives a
    // negative number once nothing is left. FindNewTrophy would not do here: it looks without
    // giving, and would return the same id forever.
    for (int32_t t = M().CheckNewTrophy(); t >= 0; t = M().CheckNewTrophy()) out.push_back(TrophyName(t));
    return out;
  }
  int32_t DataWrites = 0;
  // The error number that the write hook returns; 0 lets writes through.
  int WriteError = 0;
};

// Result 1 is a pass and 2 a miss. At challenge 0 a score of 99 misses and 100 passes, so the goal
// itself is enough. Passing challenge 9 cannot raise the number further and sets AllChallenges
// instead.
TEST_F(ResultTest, OnePlayerPassesAtTheGoalAndUnlocksTheStagesBall) {
  const struct {
    int32_t Challenge;
    bool AllBefore;
    int32_t Score;
    int32_t Result, ChallengeAfter;
    bool AllAfter;
    // Empty where the match unlocks no ball.
    std::string Thumb;
  } cases[] = {
      {0, false, 99, 2, 0, false, ""},
      {0, false, 100, 1, 1, false, ""},
      {1, false, 120, 1, 2, false, "ui/ballthumbs/ball3"},
      {3, false, 169, 2, 3, false, ""},
      {8, false, 280, 1, 9, false, "ui/ballthumbs/ball6"},
      {9, false, 300, 1, 9, true, ""},
      // Once every challenge is passed, no pass unlocks a ball again.
      {8, true, 290, 1, 9, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Score);
    TPlayer& p = Profile("Single");
    p.Challenge = c.Challenge;
    p.AllChallenges = c.AllBefore;
    // A best score between the rows' values shows both outcomes: 99 leaves it at 150, 280 replaces
    // it. The total grows in either case, for example from 1000 to 1099 after the missed 99.
    p.Best = 150;
    p.Total = 1000;
    Match(p);
    Total(0, c.Score);
    // Reset after the profile and the level are set up, so that the one write expected below is
    // the booking's own.
    DataWrites = 0;
    EXPECT_EQ(M().MatchResult(), c.Result);
    EXPECT_EQ(p.Challenge, c.ChallengeAfter);
    EXPECT_EQ(p.AllChallenges, c.AllAfter);
    EXPECT_EQ(M().Turns().UnlockedBallThumb(), c.Thumb);
    EXPECT_EQ(p.Best, std::max(150, c.Score));
    EXPECT_EQ(p.Total, 1000 + c.Score);
    EXPECT_EQ(DataWrites, 1);
  }
}

TEST_F(ResultTest, AStoreThatCannotBeWrittenKeepsTheBookedMatch) {
  TPlayer& p = Profile("Full");
  Match(p);
  Total(0, 130);
  // Set only now, so that making the profile and loading the level still write normally and the
  // booking alone meets the full disk.
  WriteError = ENOSPC;
  int32_t result = 0;
  // The result starts at 0, a value the check below refuses, so a call that threw could not pass
  // as a win. 130 is above the first goal of 100, hence result 1 and challenge 1.
  EXPECT_NO_THROW(result = M().MatchResult());
  EXPECT_EQ(result, 1);
  EXPECT_EQ(p.Challenge, 1);
  EXPECT_EQ(p.Total, 130);
}

// Against the computer the result is 1, 2 or 0 for a win, a loss or a draw of the first player.
// Between two people it is -1 whatever the totals, since neither side is "the" player.
TEST_F(ResultTest, TwoPlayersGiveTheWinnerADrawOrNoWinner) {
  TPlayer& a = Profile("Alpha");
  TPlayer& b = Profile("Beta");
  const struct {
    bool Computer;
    int32_t T1, T2, Result, Shown;
  } cases[] = {{true, 150, 120, 1, 0},
               {true, 120, 150, 2, 1},
               {true, 130, 130, 0, 1},
               {false, 150, 120, -1, 1},
               {false, 130, 130, -1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Result);
    Match(a, c.Computer ? &G().GetComputerPlayer(0) : &b);
    Total(0, c.T1);
    Total(1, c.T2);
    // Starts at the second player, so the one case that moves the view to the first, the win over
    // the computer, can be told from the others.
    M().Turns().SetShownPlayer(1);
    EXPECT_EQ(M().MatchResult(), c.Result);
    EXPECT_EQ(M().Turns().ShownPlayer(), c.Shown);
  }
  // Beta sits in the last two cases only. The totals of the first three went to the computer
  // player, so 250 is left.
  EXPECT_EQ(b.Total, 120 + 130);
}

// Two cups decide a stage. With 1 cup, 200 against 150 makes it 2 and sets StageDone; with one
// loss already, 100 against 150 makes Cups2 2 and puts StageGames back to 0 so that the stage can
// be replayed.
TEST_F(ResultTest, TheStoryCountsCupsAndGivesDustForTheLastStageOnce) {
  const struct {
    int32_t Stage, Cups1, Cups2, StageGames;
    bool LastDone;
    int32_t Score;  // against the opponent's 150
    int32_t Cups1After, Cups2After, StageGamesAfter;
    bool ShowIntro, StageDone, Dust;
  } cases[] = {
      // The first game of a stage without a middle comic shows nothing.
      {0, 0, 0, 0, false, 200, 1, 0, 1, false, false, false},
      {0, 1, 0, 1, false, 200, 2, 0, 1, true, true, false},
      {1, 0, 1, 1, false, 100, 0, 2, 0, true, false, false},
      {3, 1, 1, 2, false, 200, 2, 1, 2, true, true, true},
      // Won again later: no second "Dust".
      {3, 1, 0, 1, true, 200, 2, 0, 1, true, true, false},
  };
  for (const auto& c : cases) {
    // Stage and cups read as one number: 10 is stage 1 without a cup. The last two rows both show
    // 31 and differ in LastDone.
    SCOPED_TRACE(c.Stage * 10 + c.Cups1);
    TPlayer& p = Profile("Story");
    p.Stage = c.Stage;
    p.Cups1 = c.Cups1;
    p.Cups2 = c.Cups2;
    p.StageGames = c.StageGames;
    p.StageCompleted[3] = c.LastDone;
    // A profile that has completed the last stage already owns "Dust", and the booking must then
    // not report it as new.
    if (c.LastDone) p.SetTrophy("Dust", true);
    p.ShowIntro = false;
    p.StageDone = false;
    Match(p, &G().GetComputerPlayer(0), kStory);
    // Stored after the level is loaded, so that finding it empty below shows the booking itself
    // dropped the saved match.
    p.SavedMatch = "00";
    Total(0, c.Score);
    Total(1, 150);
    const int32_t result = M().MatchResult();
    EXPECT_EQ(p.LastStoryResult, result);
    EXPECT_EQ(p.Cups1, c.Cups1After);
    EXPECT_EQ(p.Cups2, c.Cups2After);
    EXPECT_EQ(p.StageGames, c.StageGamesAfter);
    EXPECT_EQ(p.ShowIntro, c.ShowIntro);
    EXPECT_EQ(p.StageDone, c.StageDone);
    EXPECT_EQ(M().Turns().IsDustTrophyNew(), c.Dust);
    EXPECT_TRUE(p.SavedMatch.empty());
    // Only the stage just played is looked at, and it counts as completed exactly when the first
    // player holds two cups after booking.
    EXPECT_EQ(p.StageCompleted[size_t(c.Stage)], c.Cups1After == 2);
    EXPECT_TRUE(p.HasTrophy("Dust") == (c.Dust || c.LastDone));
  }
}

TEST_F(ResultTest, ThreeTrophiesOfOneThrowComeInTheTablesOrder) {
  TPlayer& p = Profile("Collector");
  // Thirty strikes over all games and three in this one satisfy several entries at once. Each
  // CheckNewTrophy call gives one of them, so the order of the calls shows the order of the table.
  p.Strikes = 30;
  Match(p);
  M().Turns().RecordForTest(0).StrikesThisGame = 3;
  EXPECT_EQ(Awards(), (std::vector<std::string>{"3Strikes", "Rookie", "Experienced", "StrikeMaster"}));
  EXPECT_TRUE(p.HasTrophy("StrikeMaster"));
  // Owned ones are never given again.
  EXPECT_EQ(M().CheckNewTrophy(), -1);
}

TEST_F(ResultTest, AWholeRackFelledByTheFirstThrowEarnsTheBonusesTrophies) {
  TPlayer& p = Profile("Sneak");
  const struct {
    TBonus Bonus;
    int32_t Felled;
    const char* Trophy;  // nullptr: none
  } cases[] = {{TBonus::SmallBall, 10, "Sneaky"},
               {TBonus::SmallBall, 9, nullptr},
               {TBonus::Shields, 10, "Mighty"},
               {TBonus::Flags, 10, "Morale"},
               {TBonus::Rocket, 10, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Felled);
    // The profile is shared by all cases, so the trophies are wiped to keep an owned one from
    // hiding a later hit.
    p.Trophies = 0;
    Match(p);
    // The bonuses' trophies need all ten down with the frame's first throw. Nine with SmallBall
    // earn nothing, and neither does a full rack with Rocket, which has no such trophy.
    M().Turns().ForceForTest({.FirstThrowOfFrame = true});
    Activate(c.Bonus);
    Fell(c.Felled);
    const int32_t t = M().FindNewTrophy(0);
    if (c.Trophy)
      EXPECT_EQ(t, G().TrophyId(c.Trophy));
    else
      EXPECT_EQ(t, -1);
  }
}

TEST_F(ResultTest, TheLastFramesTrophiesWaitForTheMatchsEnd) {
  TPlayer& p = Profile("Ender");
  TPlayer& q = Profile("Other");
  p.Total = 900;
  Match(p, &q);
  // Frame 9 is the last one. Player numbers passed to the calls count from 0, so "player 1" in the
  // comments below is seat 0.
  M().Turns().ForceForTest({.Frame = 9, .FrameOver = true});
  Total(0, 150);
  Total(1, 120);
  // Player 1's last frame is over, but player 2 still throws: Agility only.
  M().Turns().ForceForTest({.Player = 0});
  EXPECT_EQ(M().FindNewTrophy(0), G().TrophyId("Agility"));
  // FindNewTrophy only looks, so the trophy has to be marked as owned by hand before the search
  // can go past it.
  p.SetTrophy("Agility", true);
  EXPECT_EQ(M().FindNewTrophy(0), -1);
  // Player 2 has thrown last: player 1, ahead and fair, gets Fair, then Kicker.
  M().Turns().ForceForTest({.Player = 1});
  EXPECT_EQ(M().FindNewTrophy(0), G().TrophyId("Fair"));
  // Without the Fair flag the search passes over that entry and reaches the next one that is
  // earned, although Fair was not given to the profile.
  M().Turns().RecordForTest(0).Fair = false;
  EXPECT_EQ(M().FindNewTrophy(0), G().TrophyId("Kicker"));
  // Behind, Fair is skipped and Kicker still counts.
  M().Turns().RecordForTest(0).Fair = true;
  // 150 against 200 now: seat 0 has lost its lead, which Fair needs and Kicker does not.
  Total(1, 200);
  EXPECT_EQ(M().FindNewTrophy(0), G().TrophyId("Kicker"));
  // In reverse order player 1 throws last.
  M().Turns().ForceForTest({.ReverseOrder = true});
  M().Turns().ForceForTest({.Player = 1});
  EXPECT_EQ(M().FindNewTrophy(0), -1);
}

TEST_F(ResultTest, TheComputerAndTheGuestNeverEarnTrophies) {
  Match(G().GetGuestPlayer(), &G().GetComputerPlayer(0));
  // Five strikes are more than the three that bring a person "3Strikes", so -1 here comes from who
  // is playing and not from too few strikes.
  for (int32_t i = 0; i < 2; ++i) M().Turns().RecordForTest(i).StrikesThisGame = 5;
  EXPECT_EQ(M().FindNewTrophy(0), -1);
  EXPECT_EQ(M().FindNewTrophy(1), -1);
  EXPECT_EQ(M().CheckNewTrophy(), -1);
}

TEST_F(ResultTest, TheOtherPlayerGetsATrophyTheThrowerDidNotAndIsShown) {
  TPlayer& a = Profile("First");
  TPlayer& b = Profile("Second");
  // The thrower in seat 0 has no strikes, so the search finds nothing there and goes on to seat 1.
  // The shown player has to follow, from 0 to 1.
  b.Strikes = 5;
  Match(a, &b);
  M().Turns().SetShownPlayer(0);
  M().Turns().ForceForTest({.Player = 0});
  EXPECT_EQ(M().CheckNewTrophy(), G().TrophyId("Rookie"));
  EXPECT_TRUE(b.HasTrophy("Rookie"));
  EXPECT_EQ(M().Turns().ShownPlayer(), 1);
}

// Order matters: ShowTrophyDialog leaves the medal faint and its glow stopped, TrophyDialogShown
// brings both to full once the show effect is over, and HideTrophyEffect takes the glow away
// before the dialog closes.
TEST_F(ResultTest, TheTrophyDialogShowsTheMedalAndCelebratesOnlyItsArrival) {
  TPlayer& p = Profile("Shown");
  Match(p);
  bool done = false;
  const int32_t id = G().TrophyId("StrikeMaster");
  M().ShowTrophyDialog(
      id, [&](TGWidget&) { done = true; }, nullptr);
  TGWidget& dialog = Rig().Screen().GetChild("TrophyDialog");
  EXPECT_TRUE(dialog.Visible());
  EXPECT_EQ(dynamic_cast<TGWidLabel&>(dialog.GetChild("TrophyName")).Caption,
            textcodec::Utf8ToCp1251("Мастер страйка"));
  EXPECT_EQ(dynamic_cast<TGWidLabel&>(dialog.GetChild("TrophyDesc")).Caption,
            textcodec::Utf8ToCp1251("Тридцать страйков за всё время"));
  auto& image = dynamic_cast<TGWidImage&>(dialog.GetChild("TrophyImage"));
  EXPECT_EQ(image.SeqId, "ui/trophiesicons/strikemaster");
  EXPECT_DOUBLE_EQ(image.Alpha, 0.2);
  EXPECT_GT(image.Width(), 0);
  // The medal is centred in the dialog and rounded to whole pixels.
  EXPECT_DOUBLE_EQ(image.X, double(UGUtils::Round((dialog.Width() - image.Width()) / 2)));
  EXPECT_DOUBLE_EQ(image.Y, double(UGUtils::Round((dialog.Height() - image.Height()) / 2)));
  IGAnimotion& glow = *dynamic_cast<TGWidAnimotion&>(dialog.GetChild("AniEffect")).Animotion;
  EXPECT_TRUE(glow.GetPaused());
  EXPECT_FALSE(glow.GetVisible());
  const IGActiveChannelPtr& channel = glow.Channel(0);
  EXPECT_EQ(channel->GetSeqId(), image.SeqId);
  auto motion = std::dynamic_pointer_cast<IGMotionSeg>(channel->Segment(0));
  // The cast gives null for a segment of another class, so the test has to stop before motion is
  // used.
  ASSERT_TRUE(motion);
  // Both ends of the segment give the same point, so the glow stays in one place over the medal
  // instead of travelling.
  for (const double t : {0.0, 1.0}) {
    EXPECT_DOUBLE_EQ(motion->X().GetP(t), image.X + 180);
    EXPECT_DOUBLE_EQ(motion->Y().GetP(t), image.Y + 121);
  }
  EXPECT_EQ(Played(*Rig().Sound, "GetTrophy"), 1);

  // Another effect finishing (the hide) changes nothing; the show does.
  M().TrophyDialogShown(dialog);
  EXPECT_DOUBLE_EQ(image.Alpha, 0.2);
  dialog.ShowEffect = std::make_shared<DoneEffect>();
  // The same object stands in both places, and that is how the finished effect is recognised as
  // the show and not the hide.
  dialog.CurrentEffect = dialog.ShowEffect;
  M().TrophyDialogShown(dialog);
  dialog.CurrentEffect = nullptr;
  EXPECT_DOUBLE_EQ(image.Alpha, 1.0);
  EXPECT_FALSE(glow.GetPaused());
  EXPECT_TRUE(glow.GetVisible());
  M().HideTrophyEffect(dialog);
  EXPECT_FALSE(glow.GetVisible());
  dynamic_cast<TModalDialog&>(dialog).Ok();
  EXPECT_TRUE(done);
}

TEST_F(ResultTest, TheResultDialogFitsTheMatch) {
  TPlayer& p = Profile("Ender");
  TGWidget& screen = Rig().Screen();
  // One player who unlocked a ball: the continue dialog under the new ball.
  Match(p);
  // No result was booked here, so the unlocked ball is noted by hand; the dialog takes its picture
  // from that note.
  M().Turns().NoteUnlockedBall("ui/ballthumbs/ball3");
  M().ShowGameOverDialog();
  EXPECT_TRUE(screen.GetChild("SingleplayerContinueDialog").Visible());
  EXPECT_TRUE(screen.GetChild("NewBallDialog").Visible());
  EXPECT_EQ(dynamic_cast<TGWidImage&>(screen.GetChild("NewBallDialog").GetChild("BallTexture")).SeqId,
            "ui/ballthumbs/ball3");
  HideDialogs();

  // The story: "Дальше  " (two blanks) to go on, "Try again" after the second loss; "Dust" over it.
  for (const int32_t cups2 : {1, 2}) {
    p.Cups2 = cups2;
    Match(p, &G().GetComputerPlayer(0), kStory);
    // Only the first round notes a new "Dust", so the trophy dialog has to appear over the story
    // dialog there and stay away in the second.
    M().Turns().NoteDustTrophy(cups2 == 1);
    M().ShowGameOverDialog();
    auto& story = dynamic_cast<TModalDialog&>(screen.GetChild("StoryDialog"));
    EXPECT_TRUE(story.Visible());
    EXPECT_EQ(dynamic_cast<TGWidButton&>(story.GetChild("Ok")).Caption,
              cups2 == 2 ? std::string("Try again") : textcodec::Utf8ToCp1251("Дальше  "));
    EXPECT_EQ(screen.GetChild("TrophyDialog").Visible(), cups2 == 1);
    HideDialogs();
  }

  // Two players: the two-player dialog, and Ok brings the music back.
  Match(p, &G().GetComputerPlayer(0));
  // Starts from a lowered factor with a fade running, so that both the 1 and the ended fade after
  // Ok must come from Ok.
  M().ClockForTest().FMusicFactor = 0.2f;
  M().FadeMusicOut(true);
  M().ShowGameOverDialog();
  auto& mp = dynamic_cast<TModalDialog&>(screen.GetChild("GameOverMPDialog"));
  EXPECT_TRUE(mp.Visible());
  mp.Ok();
  EXPECT_FLOAT_EQ(M().Clock().FMusicFactor, 1);
  EXPECT_FALSE(M().Clock().FMusicFadeOut);
}

// In the story two cups on either side turn the celebration from the match's into the level's:
// Cups1 2 gives "LevelComplete", Cups1 1 only "YouWin". A single player gets the level's version
// each time, and a draw shares its sound with the loss.
TEST_F(ResultTest, TheCelebrationFitsTheResult) {
  TPlayer& p = Profile("Cheer");
  const struct {
    int32_t Players;
    uint8_t Mode;
    int32_t Cups1, Cups2;
    void (TGameContext::*Show)();
    const char* Animotion;
    const char* Sound;
  } cases[] = {
      {1, 0, 0, 0, &TGameContext::ShowWinAnimotion, "LevelComplete", "YouWin"},
      {2, 0, 0, 0, &TGameContext::ShowWinAnimotion, "YouWin", "YouWin"},
      {2, kStory, 2, 0, &TGameContext::ShowWinAnimotion, "LevelComplete", "YouWin"},
      {2, kStory, 1, 0, &TGameContext::ShowWinAnimotion, "YouWin", "YouWin"},
      {1, 0, 0, 0, &TGameContext::ShowLoseAnimotion, "LevelFailed", "YouLose"},
      {2, 0, 0, 0, &TGameContext::ShowLoseAnimotion, "YouLose", "YouLose"},
      {2, kStory, 0, 2, &TGameContext::ShowLoseAnimotion, "LevelFailed", "YouLose"},
      {2, 0, 0, 0, &TGameContext::ShowDrawAnimotion, "Draw", "YouLose"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Animotion) + " " + std::to_string(c.Players));
    p.Cups1 = c.Cups1;
    p.Cups2 = c.Cups2;
    Match(p, c.Players > 1 ? &G().GetComputerPlayer(0) : nullptr, c.Mode);
    // Everything is hidden first, so that the one animotion seen afterwards was shown by the call
    // under test.
    for (int32_t i = 0; i < UGameContext::kAnimotionCount; ++i) M().GetAnimotion(i).SetVisible(false);
    Rig().Sound->Calls.clear();
    (M().*c.Show)();
    // Walks all animotions, so a second one shown by mistake fails as well as a missing one.
    for (int32_t i = 0; i < UGameContext::kAnimotionCount; ++i)
      EXPECT_EQ(M().GetAnimotion(i).GetVisible(),
                std::string(UGameContext::kAnimotionNames[size_t(i)]) == c.Animotion)
          << UGameContext::kAnimotionNames[size_t(i)];
    EXPECT_EQ(Played(*Rig().Sound, c.Sound), 1);
  }
}

}  // namespace
