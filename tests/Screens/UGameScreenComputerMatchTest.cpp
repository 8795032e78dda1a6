// Two computer opponents play whole matches on the shipped data through the
// game screen and its queue, headless: from the dice duel to the two-player
// result dialog, nobody at the mouse. Every body stays finite, no quibb has
// to be rebuilt, both sheets are complete and agree with an independent
// count of the pins recorded throw by throw, the result follows the
// totals and no computer earns a trophy. A match that runs past forty
// minutes of game time fails naming the state it stuck in.
//
// ZV_SOAK_SEEDS (a number) turns the soak case on: that many seeds on every
// shipped level, in both modes (CTest label "soak", left out of the
// default run); ZV_SOAK_FIRST_SEED (default 1) starts the seeds later, so
// the soak can be shared among several processes; ZV_SOAK_LEVEL (a level
// number) keeps it to that one level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameScreenRig.h"
#include "ScoringGames.h"
#include "UEndOfThrowStates.h"
#include "UGUtils.h"
#include "UGameScreen.h"
#include "UQuibb.h"
#include "UTrackObjects.h"

using testsupport::GameScreenRig;
using testsupport::ScriptedPlayer;
using testsupport::rolls::IndependentScore;
using testsupport::rolls::SheetRolls;

namespace {

constexpr double kFrameTime = 0.02;
constexpr int32_t kMaxFrames = int32_t(40 * 60 / kFrameTime);
constexpr uint8_t kStandard = 0, kBonusSet = 1;

// What one match left behind.
struct TMatchRun {
  bool Over = false;
  bool Finite = true;
  bool Rebuilt = false;
  bool TrophyShown = false;
  int32_t Frames = 0;
  std::string StuckIn;
  std::vector<std::string> Heads;
  std::vector<std::vector<int32_t>> Pins{2};
  int32_t Result = -2;
  uint32_t Trophies[2] = {0, 0};  // the profiles' trophies before the match
};

// A match of two computer profiles (skills 1 and 2) in Mode on level Level,
// the random generators seeded with Seed.
TMatchRun PlayComputerMatch(GameScreenRig& Rig, int32_t Level, uint8_t Mode, uint32_t Seed) {
  // As the form's start-up does: the lane objects the bonuses lay.
  UTrackObjects::RegisterClasses();
  TGameData& game = *Rig.Game;
  game.FPlayer1 = &game.GetComputerPlayer(1);
  game.FPlayer2 = &game.GetComputerPlayer(3);
  game.FGameMode = Mode;
  // Twenty bonuses to set up the bonus set, every one of the table.
  for (size_t i = 0; i < game.BonusSlots.size(); ++i) game.BonusSlots[i] = int32_t(i);
  UGUtils::RandSeed(Seed);
  dRandSetSeed(Seed);
  // The sound log holds this match's calls only, however many came before.
  Rig.Sound->ClearLog();
  Rig.ToMenu();
  Rig.Enter(Level);
  TGameContext& m = Rig.Match();

  TMatchRun run;
  run.Trophies[0] = game.FPlayer1->Trophies;
  run.Trophies[1] = game.FPlayer2->Trophies;
  std::vector<const TQuibb*> quibbs;
  const TGameState* last = nullptr;
  while (run.Frames < kMaxFrames) {
    const TGameScreen& s = Rig.GameScreen();
    const TGameState* head = s.Queue().Head();
    if (s.GetChild("GameOverMPDialog").Visible()) {
      run.Over = true;
      break;
    }
    if (head && head != last) {
      const std::string kind = ScriptedPlayer::Kind(*head);
      if (run.Heads.empty() || run.Heads.back() != kind) run.Heads.push_back(kind);
      // The sweep follows a scored ball: its pins are the thrower's roll.
      if (dynamic_cast<const TRemoveCorpsesState*>(head))
        run.Pins[size_t(m.Turns().Player())].push_back(m.Turns().LastThrowPins());
      last = head;
    }
    if (auto* over = dynamic_cast<const TGameOverState*>(head)) run.Result = over->Result();
    quibbs.clear();
    for (const auto& q : m.Quibbs()) quibbs.push_back(q.get());
    Rig.FormFrame(kFrameTime);
    Rig.Rec().ClearLog();
    run.Finite = run.Finite && testsupport::EveryBodyFinite(m);
    // Within one state the rack only loses quibbs, or has its standing ones
    // made again by a bonus: a fallen quibb that is a new object in the
    // same place of the list was rebuilt for NaN.
    if (Rig.GameScreen().Queue().Head() == head && m.Quibbs().size() == quibbs.size())
      for (size_t i = 0; i < quibbs.size(); ++i)
        run.Rebuilt = run.Rebuilt || (m.Quibbs()[i].get() != quibbs[i] && m.Quibbs()[i]->IsRagdollActive());
    run.TrophyShown = run.TrophyShown || s.GetChild("TrophyDialog").Visible();
    ++run.Frames;
  }
  if (!run.Over) {
    const TGameState* head = Rig.GameScreen().Queue().Head();
    run.StuckIn = head ? ScriptedPlayer::Kind(*head) : "no state";
  }
  return run;
}

void CheckRun(const GameScreenRig& Rig, const TMatchRun& Run) {
  ASSERT_TRUE(Run.Over) << "stuck in " << Run.StuckIn << " after " << Run.Frames * kFrameTime
                        << " s: " << ::testing::PrintToString(Run.Heads);
  EXPECT_TRUE(Run.Finite);
  EXPECT_FALSE(Run.Rebuilt);
  EXPECT_FALSE(Run.TrophyShown);
  TGameContext& m = Rig.Match();
  int32_t totals[2] = {0, 0};
  for (int32_t p = 0; p < 2; ++p) {
    SCOPED_TRACE("player " + std::to_string(p + 1));
    const TPlayerRec& rec = m.Turns().Record(p);
    EXPECT_EQ(rec.LastScoredFrame, 9);
    EXPECT_EQ(SheetRolls(rec), Run.Pins[size_t(p)]);
    totals[p] = IndependentScore(Run.Pins[size_t(p)]);
    EXPECT_EQ(m.GetPlayerTotal(p), totals[p]) << ::testing::PrintToString(Run.Pins[size_t(p)]);
  }
  EXPECT_EQ(Run.Result, totals[0] > totals[1] ? 1 : totals[1] > totals[0] ? 2 : 0);
  EXPECT_EQ(Rig.Game->FPlayer1->Trophies, Run.Trophies[0]);
  EXPECT_EQ(Rig.Game->FPlayer2->Trophies, Run.Trophies[1]);
}

// One match on level 0 from the duel to the result; the two modes are two
// tests, so a parallel run plays them side by side.
void PlayTheDuelToTheResult(uint8_t Mode) {
  GameScreenRig rig("computermatch");
  // A call left from an earlier match: the soak plays hundreds in one rig,
  // and a log that kept them all grew without bound.
  rig.Sound->Calls.push_back("PlaySound(earlier match)");
  const TMatchRun run = PlayComputerMatch(rig, 0, Mode, 5);
  CheckRun(rig, run);
  EXPECT_EQ(run.Heads.front(), "new ball") << "the duel opens the match";
  const std::vector<std::string>& calls = rig.Sound->Calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "PlaySound(earlier match)"), 0);
  EXPECT_FALSE(calls.empty()) << "the match's own calls are kept";
}

TEST(ComputerMatch, TwoComputersPlayAStandardMatchToTheResult) {
  PlayTheDuelToTheResult(kStandard);
}

TEST(ComputerMatch, TwoComputersPlayABonusSetToTheResult) {
  PlayTheDuelToTheResult(kBonusSet);
}

TEST(ComputerMatch, Soak) {
  const char* seeds = std::getenv("ZV_SOAK_SEEDS");
  if (!seeds) GTEST_SKIP() << "ZV_SOAK_SEEDS not set";
  GameScreenRig rig("computersoak");
  const int32_t levels = rig.Game->FGameConfig->GetCollection(UGameScreen::kLevelElement)->Count();
  const int32_t n = std::atoi(seeds);
  const char* first = std::getenv("ZV_SOAK_FIRST_SEED");
  const int32_t from = first ? std::atoi(first) : 1;
  const char* only = std::getenv("ZV_SOAK_LEVEL");
  const int32_t firstLevel = only ? std::atoi(only) : 0, lastLevel = only ? firstLevel : levels - 1;
  for (int32_t level = firstLevel; level <= lastLevel; ++level)
    for (int32_t seed = from; seed < from + n; ++seed)
      for (const uint8_t mode : {kStandard, kBonusSet}) {
        SCOPED_TRACE("level " + std::to_string(level) + " seed " + std::to_string(seed) + " mode " +
                     std::to_string(mode));
        CheckRun(rig, PlayComputerMatch(rig, level, mode, uint32_t(seed)));
      }
}

}  // namespace
