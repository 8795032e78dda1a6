// The match's voice and head-up display on the match rig with the shipped
// score panels: strike streaks and spares celebrated, the comment table
// with its priorities, taunts that avoid their group's last two, the
// quibbs' fear of a coming ball, the gutter test, the developer's quibb
// removals (the tracked quibb among the freed), the panels for one and two
// players and the story, the markers of the standing quibbs and the jumps
// over the corpse cleaner.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "MatchRig.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UBall.h"
#include "UCamera.h"
#include "UCorpseCleaner.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGameContext.h"
#include "UGameMenus.h"
#include "UQuibb.h"
#include "USceneDecorations.h"
#include "UScoring.h"
#include "USimpleParticles.h"
#include "UTrophyThumbDraw.h"

namespace {

using testsupport::FixtureLevel;
using testsupport::MatchRig;
using testsupport::ScriptedDraws;

// Checks the match's comments, celebrations, taunts, fears and score panels on one rig shared by
// the tests. The helpers bring the match into a wanted state: Fell and LeaveStanding knock quibbs
// over, Activate fills a bonus slot, Equip swaps a quibb for one with a prop and BallAt supplies
// the current ball. A test then calls one match method and reads the outcome from the quibbs'
// sequences, the widgets or Sounds. Random choices are fixed by ScriptedDraws, whose count of
// unused draws shows how far the code went. Profiles outlive the single test, so changes to them
// are undone or measured as differences.
struct PanelsTest : ::testing::Test {
  static MatchRig& Rig() {
    static MatchRig rig("panels");
    return rig;
  }
  void SetUp() override {
    Rig().Players(1);
    Rig().LoadLevel(FixtureLevel());
    // Tests that check which channel a voice got set their own first number, so the count is put
    // back here for the tests after them.
    Rig().Sound->NextChannel = 0;
    Rig().Game->FShowStats = false;
  }
  TGameContext& M() const { return Rig().Match(); }
  TGameData& G() const { return *Rig().Game; }
  TGWidget& Screen() const { return M().GameScreen(); }

  // The sounds played since the last call.
  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    // The prefix "PlaySound(" has 10 characters and the closing bracket is one more:
    // "PlaySound(Weak)" has 15, and the 4 from position 10 on are "Weak".
    for (const std::string& c : Rig().Sound->Calls)
      if (c.starts_with("PlaySound(")) out.push_back(c.substr(10, c.size() - 11));
    // Empties the whole log, other calls included. Tests therefore also call Sounds() without
    // using its result, to drop the noise of their own preparations.
    Rig().Sound->Calls.clear();
    return out;
  }
  void Fell(int32_t Number) const { M().QuibbByNumber(Number)->Hit({0, 100, 0}); }
  // Fells every quibb of the rack but those numbered in Standing.
  void LeaveStanding(const std::set<int32_t>& Standing) const {
    for (int32_t k = 0; k < 10; ++k)
      if (!Standing.count(k)) Fell(k);
  }
  void Activate(TBonus B) const {
    // A negative entry marks a free slot, and the first one found is taken, so several bonuses
    // fill one slot after another. With no free slot nothing happens and the test would run
    // without the bonus.
    const TMatchBonusBoard::TSlots& slots = M().Bonuses().Slots();
    for (size_t i = 0; i < slots.size(); ++i)
      if (slots[i] < 0) {
        M().Bonuses().SetSlotForTest(i, M().BonusIndex(B));
        return;
      }
  }
  // The one visible celebration of 2..15, -1 for none.
  int32_t VisibleCelebration() const {
    // The loop goes on after a hit so that a second visible celebration is reported too. Number 6
    // is passed over because it is the menu's mask, not a celebration.
    int32_t found = -1;
    for (int32_t i = 2; i < UGameContext::kAnimotionCount; ++i)
      if (i != 6 && M().GetAnimotion(i).GetVisible()) {
        EXPECT_EQ(found, -1) << "two celebrations at once";
        found = i;
      }
    return found;
  }
  // Quibb Number of the rack made again in its place with a shield, or
  // else with flags.
  void Equip(int32_t Number, bool Shield) const {
    // The rack is swapped out, changed and swapped back, and until the second swap the match must
    // not be stepped. The replaced quibb is destroyed, so references to it taken earlier are no
    // longer valid; the other quibbs keep their addresses, as only their pointers move.
    std::vector<std::unique_ptr<TQuibb>> rack;
    M().SwapRackForTest(rack);
    for (auto& slot : rack)
      if (slot->Index == Number) {
        auto q = std::make_unique<TQuibb>(Number, M().World(), M().Space(), G(), M().Sequences(),
                                          M().Tuning().FQuibbsScale, 0.0f, M().Tuning().FQuibbsMass, Shield,
                                          !Shield);
        q->Position = slot->Position;
        slot = std::move(q);
      }
    M().SwapRackForTest(rack);
  }
  // Also makes the new ball the current one. Older balls stay in the match, so a test that loops
  // over several cases clears them first.
  TBall& BallAt(const TGVector3& P, const TGVector3& V) const {
    TBall& b = M().CreateBall();
    b.SetPosition(P);
    b.SetLinearVel(V);
    M().SetCurrentBall(&b);
    return b;
  }
};

// ---------------------------------------------------------------- celebrations

TEST_F(PanelsTest, SixStrikesCallTheStreakAndTheSixthIsAStrikeWithSixPack) {
  // The count belongs to the profile, which earlier tests may have raised already; only the growth
  // by six is checked.
  const int32_t before = G().FPlayer1->Strikes;
  const struct {
    int32_t Animotion;
    std::vector<std::string> Sounds;
  } strikes[] = {{3, {}}, {4, {}}, {5, {"Turkey"}}, {14, {}}, {15, {}}, {3, {"SixPack"}}};
  Sounds();
  int32_t k = 0;
  for (const auto& s : strikes) {
    SCOPED_TRACE(k + 1);
    // The new rack allows the next celebration but leaves the streak alone, which is why k can
    // count up through the loop.
    M().NewRack();
    M().CelebrateAllDown();
    // Once per rack.
    M().CelebrateAllDown();
    EXPECT_EQ(Sounds(), s.Sounds);
    // CelebrateAllDown doesn't have to show the picture at once; the frame lets the celebration
    // come up before it is looked for.
    Rig().Frame(0.01, 0.01);
    EXPECT_EQ(VisibleCelebration(), s.Animotion);
    ++k;
    EXPECT_EQ(M().Turns().Record(0).ConsecutiveStrikes, k);
    EXPECT_EQ(M().Turns().Record(0).StrikesThisGame, k);
  }
  EXPECT_EQ(G().FPlayer1->Strikes, before + 6);
}

// Counters already at the largest value they hold (an edited profile) stay
// there: a strike never runs them over.
TEST_F(PanelsTest, AStrikeKeepsCountersAtTheirLimit) {
  const int32_t before = G().FPlayer1->Strikes;
  TPlayerRec& p = M().Turns().RecordForTest(0);
  // One more increment of a signed number at this value would overflow, which is undefined in C++,
  // so the code has to test the limit before it adds.
  p.ConsecutiveStrikes = p.StrikesThisGame = G().FPlayer1->Strikes = INT32_MAX;
  M().NewRack();
  M().CelebrateAllDown();
  EXPECT_EQ(p.ConsecutiveStrikes, INT32_MAX);
  EXPECT_EQ(p.StrikesThisGame, INT32_MAX);
  EXPECT_EQ(G().FPlayer1->Strikes, INT32_MAX);
  // Strikes sits in the profile, which later tests use as well; left at the limit, it could no
  // longer show their strikes.
  p.ConsecutiveStrikes = p.StrikesThisGame = 0;
  G().FPlayer1->Strikes = before;
  Rig().Frame(0.01, 0.01);
}

TEST_F(PanelsTest, ASpareIsASpareWhateverTheStreakAndAComputerWaits) {
  // As strikes, these streaks would show 3, 5 with "Turkey" and 3 with "SixPack". On the second
  // throw all three must give 2, in silence and with the streak as it was.
  for (int32_t streak : {0, 2, 5}) {
    SCOPED_TRACE(streak);
    M().NewRack();
    M().Turns().RecordForTest(0).ConsecutiveStrikes = streak;
    M().Turns().ForceForTest({.FirstThrowOfFrame = false});
    Sounds();
    M().CelebrateAllDown();
    Rig().Frame(0.01, 0.01);
    EXPECT_EQ(VisibleCelebration(), 2);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(M().Turns().Record(0).ConsecutiveStrikes, streak);
  }
  // The computer's celebration comes 1.5 s after its throw.
  M().NewRack();
  // The loop leaves a streak of 5, so this is the sixth strike, which shows 3 as in the streak
  // test above.
  M().Turns().RecordForTest(0).IsComputer = true;
  M().CelebrateAllDown();
  EXPECT_FLOAT_EQ(M().Overlay().CelebrationDelay(), 1.5f);
  // The two runs lie on either side of the delay: nothing is visible after 1.4 s, and after 1.6 s
  // in all the celebration has come.
  Rig().Run(1.4);
  EXPECT_EQ(VisibleCelebration(), -1);
  Rig().Run(0.2);
  EXPECT_EQ(VisibleCelebration(), 3);
  M().Turns().RecordForTest(0).IsComputer = false;
}

// ---------------------------------------------------------------- comments

TEST_F(PanelsTest, CommentTableFirstMatchingRuleOnly) {
  const struct {
    const char* Case;
    std::set<int32_t> Standing;
    bool First;
    std::vector<TBonus> Bonuses;
    // 1 is a full throw and 0.3 a weak one. Weakness is only remarked on when nothing higher in
    // the table fits: four down beats it, and the extra speed bonus silences it.
    float Force;
    const char* Sound;  // nullptr: silence
  } rows[] = {
      {"strike with extra speed", {}, true, {TBonus::ExtraSpeed}, 1, "Splasher"},
      {"strike with the rocket", {}, true, {TBonus::Rocket}, 1, "Splasher"},
      {"strike with sand", {}, true, {TBonus::SandBall}, 1, "Splasher"},
      {"rubber strike", {}, true, {TBonus::RubberBall}, 1, "Tumbler"},
      {"rubber rocket strike", {}, true, {TBonus::RubberBall, TBonus::Rocket}, 1, "Splasher"},
      {"plain strike", {}, true, {}, 1, "Deadwood"},
      {"cherry", {6, 7, 8, 9}, true, {}, 1, "Cherry"},
      {"cherry with flags", {6, 7, 8, 9}, true, {TBonus::Flags}, 1, "Deadwood"},
      {"cherry on the second throw", {6, 7, 8, 9}, false, {}, 1, "Deadwood"},
      {"bedpost", {6, 9}, true, {}, 1, "BedPost"},
      {"cincinnati", {7, 9}, true, {}, 1, "Cincinnati"},
      {"fence", {0, 1, 3, 6}, true, {}, 1, "Fence"},
      {"mother-in-law front", {0, 4}, true, {}, 1, "MtrInLaw"},
      {"mother-in-law left", {1, 7}, true, {}, 1, "MtrInLaw"},
      {"mother-in-law right", {2, 8}, true, {}, 1, "MtrInLaw"},
      {"two others", {2, 7}, true, {}, 1, "Deadwood"},
      {"four down", {0, 1, 2, 3, 4, 5}, false, {}, 1, "Deadwood"},
      {"three down", {0, 1, 2, 3, 4, 5, 6}, false, {}, 1, nullptr},
      {"weak throw", {0, 1, 2, 3, 4, 5, 6}, false, {}, 0.3f, "Weak"},
      {"weak but fast", {0, 1, 2, 3, 4, 5, 6}, false, {TBonus::ExtraSpeed}, 0.3f, nullptr},
      {"weak four down", {0, 1, 2, 3, 4, 5}, false, {}, 0.3f, "Deadwood"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Case);
    // The new rack must also free the bonus slots: the plain strike follows the rubber rocket
    // strike and would otherwise still be called "Splasher".
    M().NewRack();
    for (TBonus b : r.Bonuses) Activate(b);
    // Quibbs are felled before the throw is reported, and the log is emptied after both, so that
    // only the sound of the comment itself is left to compare.
    LeaveStanding(r.Standing);
    M().Turns().ForceForTest({.FirstThrowOfFrame = r.First});
    M().ThrowMade(r.Force);
    Sounds();
    M().AfterThrowComment();
    // The whole list is compared, so a second matching rule that also spoke would fail the row
    // just as a wrong sound would.
    EXPECT_EQ(Sounds(), r.Sound ? std::vector<std::string>{r.Sound} : std::vector<std::string>{});
  }
}

TEST_F(PanelsTest, SandwichOncePerPlayerAboveTheOtherComments) {
  UScoring::TScoreSheet sheet;
  // Of eight strikes in a row only the first six have both their bonus rolls, which makes 180. The
  // total passes 199 only because the unfinished frames count as well.
  for (int32_t i = 0; i < 8; ++i) sheet.Roll(10);
  ASSERT_GT(UScoring::PlayerTotal(sheet.Player), 199);
  M().Turns().RecordForTest(0).Frames = sheet.Player.Frames;
  M().Turns().RecordForTest(0).LastScoredFrame = sheet.Player.LastScoredFrame;
  // Both rounds have the same score and the same strike with the rocket. The first uses up the
  // "Sandwich", so the second falls through to the ordinary rule for the rocket.
  for (const char* expected : {"Sandwich", "Splasher"}) {
    M().NewRack();
    Activate(TBonus::Rocket);
    LeaveStanding({});
    Sounds();
    M().AfterThrowComment();
    EXPECT_EQ(Sounds(), std::vector<std::string>{expected});
  }
  EXPECT_TRUE(M().Turns().Record(0).SandwichDone);
}

TEST_F(PanelsTest, StandingQuibbsDropTheirPropsAfterTheThrow) {
  M().NewRack();
  // These two references stay valid through the calls of Equip below, which replace only quibbs 0
  // and 3.
  TQuibb& plain = *M().QuibbByNumber(1);
  TQuibb& scared = *M().QuibbByNumber(2);
  plain.PlaySequence("JumpLooped");
  scared.PlaySequence("Fear2");
  // Quibbs 0 and 3 carry a shield and flags.
  Equip(0, true);
  Equip(3, false);
  M().ThrowMade(1);
  M().AfterThrowComment();
  EXPECT_EQ(M().QuibbByNumber(0)->Sequence, "RemoveShield");
  EXPECT_FLOAT_EQ(M().QuibbByNumber(0)->Speed, 2);
  EXPECT_EQ(M().QuibbByNumber(3)->Sequence, "RemoveFlag");
  EXPECT_FLOAT_EQ(M().QuibbByNumber(3)->Speed, 3);
  // A jump that loops would go on for ever, so the quibb is sent back to idling, while a
  // frightened one keeps its fear.
  EXPECT_EQ(plain.Sequence, "Idle");
  EXPECT_EQ(scared.Sequence, "Fear2");
}

// ---------------------------------------------------------------- taunts

TEST_F(PanelsTest, TauntsAvoidTheGroupsLastTwoUnderScriptedDraws) {
  // Taunts are numbered from 1 but drawn from 0, so draw(5) scripts the number 4 out of 16 and
  // leads to "Tease5".
  const auto draw = [](int32_t N) { return ScriptedDraws::Int(N - 1, 16); };
  Rig().Sound->NextChannel = 40;
  M().Turns().ForceForTest({.LastThrowPins = -1});
  // The steps build on each other through the group's memory. After the first two it holds 5 and
  // 7; the third takes 7 by exhaustion and changes nothing; the fourth does the same with 5 and
  // leaves its 21st draw unused; the fifth refuses 7, plays 3 and pushes 5 out.
  const struct {
    std::vector<double> Draws;
    const char* Sound;
    size_t Left;
  } steps[] = {
      {{draw(5)}, "Tease5", 0},
      {{draw(5), draw(5), draw(7)}, "Tease7", 0},
      // Twenty repeats: the last is taken and not remembered.
      {std::vector<double>(20, draw(7)), "Tease7", 0},
      {std::vector<double>(21, draw(5)), "Tease5", 1},
      {{draw(7), draw(3)}, "Tease3", 0},
      // 5 is free again: the group now remembers 7 and 3.
      {{draw(5)}, "Tease5", 0},
  };
  Sounds();
  uint32_t channel = 40;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Sound);
    ScriptedDraws script(s.Draws);
    // The channel of the voice is handed back. One is used for each step, however many draws were
    // refused, so the numbers run on from 40 without gaps.
    EXPECT_EQ(M().PlayTease(), channel++);
    EXPECT_EQ(Sounds(), std::vector<std::string>{s.Sound});
    EXPECT_EQ(script.Left(), s.Left);
  }
  // Each group by the last throw, its highest number the last draw of its range.
  const struct {
    // The last throw picks the group: none down, one to three, or four to nine. The rows for 1 and
    // 3, and for 4 and 9, hold both ends of the ranges.
    int32_t Pins;
    int32_t Count;
    const char* Sound;
  } groups[] = {
      {0, 11, "Loser11"}, {1, 9, "FewHit9"}, {3, 9, "FewHit9"}, {4, 12, "ManyHit12"}, {9, 12, "ManyHit12"}};
  for (const auto& g : groups) {
    SCOPED_TRACE(g.Pins);
    // Two neighbouring rows expect the same sound, "FewHit9". Without forgetting, the second would
    // be refused as a repeat and would need more draws than the one scripted.
    M().Overlay().ForgetComments();
    M().Turns().ForceForTest({.LastThrowPins = g.Pins});
    ScriptedDraws script({ScriptedDraws::Int(g.Count - 1, g.Count)});
    M().PlayTease();
    EXPECT_EQ(Sounds(), std::vector<std::string>{g.Sound});
  }
}

// ---------------------------------------------------------------- fear

TEST_F(PanelsTest, IsBallInGutterByTheCentresHeight) {
  TBall& b = BallAt({0, 100, 5}, {0, 0, 0});
  // Floor 0, runners 10: the gutter lies below radius - 4.5.
  const float edge = b.Radius() - 4.5f;
  // The first two heights lie 0.01 to either side of the edge. The last is a ball resting on the
  // floor, whose centre is one radius up, well out of the gutter.
  for (auto [z, gutter] : {std::pair{edge - 0.01f, true}, std::pair{edge + 0.01f, false},
                           std::pair{-20.0f, true}, std::pair{b.Radius(), false}}) {
    b.SetPosition({0, 100, z});
    EXPECT_EQ(M().IsBallInGutter(b), gutter) << z;
  }
}

TEST_F(PanelsTest, QuibbFearByTheBallsApproach) {
  M().NewRack();
  // With a single quibb left, each scripted draw belongs to it, and the number of draws left tells
  // exactly which decisions were made.
  M().KeepOneQuibb();
  TQuibb& q = *M().QuibbAt(0);
  const float qy = q.Position.Y, r = M().Tuning().FBallRadius;
  const struct {
    const char* Case;
    TGVector3 Pos, Vel;
    std::vector<TBonus> Bonuses;
    const char* Before;
    // In the order of use: first the chance, then which of four frights. The last of the four, 3,
    // gives "Fear5", because "Fear4" is kept for the last quibb with a ball on its path. With the
    // rubber ball the chance is 3 * 0.25 = 0.75 and no second draw is taken.
    std::vector<double> Draws;
    const char* After;
    // Draws not used. A row that ends at the chance, or never gets that far because of distance,
    // direction or the current sequence, leaves the rest in the script.
    size_t Left;
  } rows[] = {
      // 400 behind at 500: chance 0.5 x 1 x (1 - 0.5) = 0.25.
      {"straight on, lucky",
       {0, qy - 400, r},
       {0, 500, 0},
       {},
       "Idle",
       {0.24, ScriptedDraws::Int(3, 4)},
       "Fear5",
       0},
      {"straight on, unlucky", {0, qy - 400, r}, {0, 500, 0}, {}, "Idle", {0.26, 0}, "Idle", 1},
      {"the slowest counts a tenth", {0, qy - 400, r}, {0, 100, 0}, {}, "Boring1", {0.04, 0}, "Fear1", 0},
      {"rubber: three times, always Fear1",
       {0, qy - 400, r},
       {0, 500, 0},
       {TBonus::RubberBall},
       "Idle",
       {0.74, 0},
       "Fear1",
       1},
      {"rolling away", {0, qy + 20, r}, {0, 500, 0}, {}, "Idle", {0.0, 0}, "Idle", 1},
      {"beyond 800", {0, qy - 810, r}, {0, 500, 0}, {}, "Idle", {0.0, 0}, "Idle", 1},
      {"already afraid", {0, qy - 400, r}, {0, 500, 0}, {}, "Fear3", {0.0}, "Fear3", 1},
      {"busy teasing", {0, qy - 400, r}, {0, 500, 0}, {}, "Tease3", {0.0}, "Tease3", 1},
      // No ball comes: the frightened calm down one time in twenty.
      {"too slow, calms", {0, qy - 400, r}, {0, 79, 0}, {}, "Fear2", {ScriptedDraws::Int(4, 100)}, "Idle", 0},
      {"too slow, stays",
       {0, qy - 400, r},
       {0, 79, 0},
       {},
       "Fear2",
       {ScriptedDraws::Int(5, 100)},
       "Fear2",
       0},
      {"in the gutter",
       {0, qy - 400, -10},
       {0, 500, 0},
       {},
       "Fear1",
       {ScriptedDraws::Int(0, 100)},
       "Idle",
       0},
      {"Fear4 is no fright to calm", {0, qy - 400, r}, {0, 79, 0}, {}, "Fear4", {0.0}, "Fear4", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    M().ClearBallsForTest();
    // There is no new rack between the rows, so the bonuses of the row before have to be taken out
    // by hand.
    M().Bonuses().FreeSlots();
    for (TBonus b : row.Bonuses) Activate(b);
    BallAt(row.Pos, row.Vel);
    q.PlaySequence(row.Before);
    // A step of 0.1 runs the remaining 0.05 out, so exactly one check takes place and the timer
    // starts again at 0.2.
    M().IdleForTest().FFearCheckTimer = 0.05f;
    ScriptedDraws script(row.Draws);
    M().QuibbFear(0.1f);
    EXPECT_FLOAT_EQ(M().Idle().FFearCheckTimer, 0.2f);
    EXPECT_EQ(q.Sequence, row.After);
    EXPECT_EQ(script.Left(), row.Left);
  }
  // Between checks nothing is looked at.
  q.PlaySequence("Idle");
  // Here 0.1 of the 0.2 is still left after the step. The ball and the scripted zeros would
  // frighten the quibb if a check were made, so an idle quibb and two unused draws prove there was
  // none.
  M().IdleForTest().FFearCheckTimer = 0.2f;
  ScriptedDraws script({0.0, 0.0});
  M().QuibbFear(0.1f);
  EXPECT_EQ(q.Sequence, "Idle");
  EXPECT_EQ(script.Left(), 2u);
}

TEST_F(PanelsTest, LastQuibbFearsABallOnItsPath) {
  M().NewRack();
  M().KeepOneQuibb();
  TQuibb& q = *M().QuibbAt(0);
  const TGVector3 at = q.Position;
  const float r = M().Tuning().FBallRadius;
  Rig().Sound->NextChannel = 9;
  const struct {
    const char* Case;
    // The limit lies between 1.4 and 1.6 ball radii.
    float Side;  // the path's offset across the lane
    bool Rubber, Fallen, Result;
    const char* Sequence;
  } rows[] = {
      {"on the path", 0, false, false, true, "Fear4"},
      {"just within", 1.4f * r, false, false, true, "Fear4"},
      {"passing by", 1.6f * r, false, false, false, "Idle"},
      {"rubber ball", 0, true, false, false, "Idle"},
      {"fallen already", 3 * r, false, true, true, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    q.PlaySequence("Idle");
    M().ClearBallsForTest();
    M().Bonuses().FreeSlots();
    if (row.Rubber) Activate(TBonus::RubberBall);
    BallAt({at.X + row.Side, at.Y - 300, r}, {0, 400, 30});
    // The ball of this row passes 3 radii to the side, so the result can only come from the fall.
    // The row stands last because nothing in the loop makes a new rack.
    if (row.Fallen) q.Hit({0, 100, 0});
    Sounds();
    ScriptedDraws script({ScriptedDraws::Int(2, 4)});
    EXPECT_EQ(M().LastQuibbFear(), row.Result);
    if (!row.Sequence) continue;
    EXPECT_EQ(q.Sequence, row.Sequence);
    if (std::string(row.Sequence) == "Fear4") {
      EXPECT_FLOAT_EQ(q.Speed, 1.5f);
      EXPECT_EQ(Sounds(), std::vector<std::string>{"Tease9"});
      // Channels are given out in rising order, so the one just used is one below the next.
      EXPECT_EQ(q.Voice, Rig().Sound->NextChannel - 1);
    } else {
      EXPECT_TRUE(Sounds().empty());
    }
  }
  // Asking for the fear without a current ball is an error of the caller and throws; it is not
  // answered with false.
  M().SetCurrentBall(nullptr);
  EXPECT_THROW(M().LastQuibbFear(), TMyException);
}

// ---------------------------------------------------------------- developer removals

TEST_F(PanelsTest, KeepOneQuibbFreesTheTrackedQuibbThroughTheRemoval) {
  M().NewRack();
  // Quibb 6 is among those removed. The match would be left with a pointer to a freed quibb if the
  // removal did not clear the tracked one.
  M().TrackQuibb(M().QuibbByNumber(6));
  M().KeepOneQuibb();
  ASSERT_EQ(M().QuibbCount(), 1);
  EXPECT_EQ(M().QuibbAt(0)->Index, 0);
  EXPECT_EQ(M().TrackedQuibb(), nullptr);
  // The first one stays followed.
  M().NewRack();
  M().TrackQuibb(M().QuibbAt(0));
  M().KeepOneQuibb();
  EXPECT_EQ(M().TrackedQuibb(), M().QuibbAt(0));
  // Calling it again with one quibb left must keep that quibb instead of emptying the rack.
  M().KeepOneQuibb();
  EXPECT_EQ(M().QuibbCount(), 1);
}

TEST_F(PanelsTest, MarkerClickTakesTheQuibbOffForTheDeveloperWithShift) {
  TPlayer* dev = G().FindPlayer("Halvorquin");
  if (!dev) dev = G().AddPlayer("Halvorquin");
  TPlayer* was = G().GetCurrentPlayer();
  // An ordinary profile for the player without the developer's rights: the
  // current one may be the developer's, as an earlier test of the run left
  // it in the shared per-user folder.
  TPlayer* ordinary = G().FindPlayer("Ordinary");
  if (!ordinary) ordinary = G().AddPlayer("Ordinary");
  auto& shift = G().WidgetManager->Shift;
  TGWidget& p3 = Screen().GetChild("SPScorePanel").GetChild("CorpseMarker").GetChild("P3");
  for (const char* panel : {"SPScorePanel", "MPScorePanel"})
    for (int32_t k = 0; k < 10; ++k)
      EXPECT_TRUE(
          Screen().GetChild(panel).GetChild("CorpseMarker").GetChild(testsupport::Numbered("P", k)).OnClick);
  // A click of the mouse on the marker, as the player makes it.
  const auto click = [&] {
    // Brings the panels up to date before the marker's position is read, so that the mouse events
    // land on a marker that is visible. The 2 added to each coordinate puts the pointer inside it.
    M().DrawScorePanels();
    const TGVector2 at = p3.GetAbsolutePos();
    TGWidgetManager& manager = *G().WidgetManager;
    manager.MouseMove(int32_t(at.X) + 2, int32_t(at.Y) + 2);
    manager.MouseDown(0);
    manager.MouseUp(0);
  };
  // Each half of the condition alone: Shift held under an ordinary profile, then the developer's
  // profile without Shift. Neither may remove a quibb.
  for (auto [developer, held] : {std::pair{false, true}, std::pair{true, false}}) {
    M().NewRack();
    G().SetCurrentPlayer(developer ? dev : ordinary);
    if (held)
      shift.Include(platform::ssShift);
    else
      shift.Exclude(platform::ssShift);
    click();
    EXPECT_EQ(M().QuibbCount(), 10);
  }
  G().SetCurrentPlayer(dev);
  shift.Include(platform::ssShift);
  M().NewRack();
  M().TrackQuibb(M().QuibbByNumber(3));
  click();
  std::vector<int32_t> numbers;
  for (int32_t i = 0; i < M().QuibbCount(); ++i) numbers.push_back(M().QuibbAt(i)->Index);
  // The list closes up after the removal, but each quibb keeps its own number, so exactly 3 is
  // missing.
  EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(M().TrackedQuibb(), nullptr);
  // A marker whose name is not "P" and a digit fails the check.
  TGWidget& markers = Screen().GetChild("SPScorePanel").GetChild("CorpseMarker");
  EXPECT_THROW(M().CorpseMarkerClick(markers), TMyException);
  // The key state and the current profile belong to the shared game and are both put back for the
  // tests that follow.
  shift.Exclude(platform::ssShift);
  G().SetCurrentPlayer(was);
}

// ---------------------------------------------------------------- panels

TEST_F(PanelsTest, OnePlayerPanelShowsTheProfile) {
  TPlayer& guest = *G().FPlayer1;
  guest.Trophies = 0b101;
  M().DrawScorePanels();
  TGWidget& sp = Screen().GetChild("SPScorePanel");
  EXPECT_TRUE(sp.Visible());
  EXPECT_FALSE(Screen().GetChild("MPScorePanel").Visible());
  EXPECT_EQ(dynamic_cast<TGWidImage&>(sp.GetChild("PlayerAvatar")).SeqId, M().Turns().Record(0).Avatar);
  EXPECT_EQ(dynamic_cast<TGWidLabel&>(sp.GetChild("PlayerName")).Caption, guest.Name);
  EXPECT_EQ(dynamic_cast<TTrophyThumbDraw&>(sp.GetChild("PlayerTrophy")).TrophyBits, 0b101u);
  EXPECT_EQ(dynamic_cast<TGWidLabel&>(sp.GetChild("PlayerAISkill")).Caption, guest.GetSkillName());
  guest.Trophies = 0;
}

TEST_F(PanelsTest, TwoPlayerPanelsRollTheShownPlayersCardInAndStorySeatsSanta) {
  for (uint8_t mode : {uint8_t(0), uint8_t(3)}) {
    SCOPED_TRACE(int(mode));
    Rig().Players(2, mode);
    Rig().LoadLevel(FixtureLevel());
    const bool story = mode == 3;
    M().Turns().SetShownPlayer(0);
    M().DrawScorePanels();
    TGWidget& mp = Screen().GetChild("MPScorePanel");
    EXPECT_TRUE(mp.Visible());
    EXPECT_FALSE(Screen().GetChild("SPScorePanel").Visible());
    auto& card1 = dynamic_cast<TRollOutPanel&>(mp.GetChild("Player1Panel"));
    auto& card2 = dynamic_cast<TRollOutPanel&>(mp.GetChild("Player2Panel"));
    EXPECT_TRUE(card1.IsShown());
    EXPECT_FALSE(card2.IsShown());
    const TPlayer& second = *G().FPlayer2;
    // Captions are kept in code page 1251 while this source is UTF-8, so the expected name has to
    // be converted before it is compared.
    EXPECT_EQ(dynamic_cast<TGWidLabel&>(mp.GetChild("Player1Name")).Caption,
              story ? textcodec::Utf8ToCp1251("Санта") : G().FPlayer1->Name);
    EXPECT_EQ(dynamic_cast<TGWidImage&>(card1.GetChild("Avatar")).SeqId,
              story ? "avatars/santa" : M().Turns().Record(0).Avatar);
    EXPECT_EQ(dynamic_cast<TGWidLabel&>(card1.GetChild("AISkill")).Caption,
              story ? "" : G().FPlayer1->GetSkillName());
    EXPECT_EQ(dynamic_cast<TGWidLabel&>(mp.GetChild("Player2Name")).Caption, second.Name);
    EXPECT_EQ(dynamic_cast<TGWidImage&>(card2.GetChild("Avatar")).SeqId, M().Turns().Record(1).Avatar);
    EXPECT_EQ(dynamic_cast<TGWidLabel&>(card2.GetChild("AISkill")).Caption, second.GetSkillName());
    // Makes sure the comparison above was not between two empty strings, as an empty skill is what
    // the story shows for Santa.
    EXPECT_FALSE(second.GetSkillName().empty());
    // The other player's turn: the cards swap.
    M().Turns().SetShownPlayer(1);
    M().DrawScorePanels();
    EXPECT_FALSE(card1.IsShown());
    EXPECT_TRUE(card2.IsShown());
  }
}

TEST_F(PanelsTest, StorySantaHasNoTrophies) {
  Rig().Players(2, 3);
  Rig().LoadLevel(FixtureLevel());
  // The profile does own two trophies. The story has to hide them, and the ordinary game for two
  // below must show the same bits, so the zero cannot come from an empty profile.
  G().FPlayer1->Trophies = 0b11;
  M().DrawScorePanels();
  TGWidget& mp = Screen().GetChild("MPScorePanel");
  EXPECT_EQ(dynamic_cast<TTrophyThumbDraw&>(mp.GetChild("Player1Panel").GetChild("Trophy")).TrophyBits, 0u);
  Rig().Players(2, 0);
  M().DrawScorePanels();
  EXPECT_EQ(dynamic_cast<TTrophyThumbDraw&>(mp.GetChild("Player1Panel").GetChild("Trophy")).TrophyBits,
            0b11u);
  G().FPlayer1->Trophies = 0;
}

TEST_F(PanelsTest, SkipHintBlinksOnInterfaceTime) {
  auto& hint = dynamic_cast<TGWidLabel&>(Screen().GetChild("SkipLabel"));
  M().DrawScorePanels();
  EXPECT_FALSE(hint.Visible());
  M().ShowSkipHint(true);
  EXPECT_TRUE(M().IsSkipHintShown());
  for (double t : {0.1, 0.3}) {
    // The second argument is the interface time, chosen to bring the hint to exactly t. The 0.5 of
    // game time beside it must have no effect on the blinking.
    Rig().Delta(0.5, t - M().SkipHintTime());
    M().DrawScorePanels();
    EXPECT_NEAR(M().SkipHintTime(), t, 1e-6);
    EXPECT_TRUE(hint.Visible());
    EXPECT_EQ(hint.Color & 0xFFFFFFu, 0xFFFFFFu);
    // The top byte is the opacity, which swings between 0.25 and 0.75: at t = 0.1 it is 0.5 +
    // sin(0.8) / 4 = 0.679. The tolerance allows for the rounding to 255 steps.
    EXPECT_NEAR(double(hint.Color >> 24) / 255, 0.5 + std::sin(8 * t) / 4, 0.003);
  }
  // Showing it again does not restart it.
  M().ShowSkipHint(true);
  EXPECT_GT(M().SkipHintTime(), 0.2f);
  M().ShowSkipHint(false);
  M().DrawScorePanels();
  EXPECT_FALSE(hint.Visible());
  // A time of -1 stands for a hidden hint.
  EXPECT_FLOAT_EQ(M().SkipHintTime(), -1);
}

TEST_F(PanelsTest, MarkersShowTheStandingQuibbsEveryStep) {
  for (int32_t players : {1, 2}) {
    SCOPED_TRACE(players);
    Rig().Players(players);
    Rig().LoadLevel(FixtureLevel());
    M().Turns().ForceForTest({.DiceMode = false});
    M().NewRack();
    for (int32_t k : {0, 4, 9}) Fell(k);
    // Quibbs 0 and 4 are down but still listed, while 9 is gone altogether. The markers have to go
    // by the quibbs' numbers and cope with one that can no longer be found.
    M().FreeQuibb(size_t(M().QuibbCount() - 1), true);  // quibb 9 leaves the list
    Rig().Frame(0.01, 0.01);
    TGWidget& markers =
        Screen().GetChild(players == 1 ? "SPScorePanel" : "MPScorePanel").GetChild("CorpseMarker");
    for (int32_t k = 0; k < 10; ++k)
      EXPECT_EQ(markers.GetChild(testsupport::Numbered("P", k)).Visible(), k != 0 && k != 4 && k != 9) << k;
  }
}

// ---------------------------------------------------------------- jumps

TEST_F(PanelsTest, QuibbsJumpOverTheComingCleanerRowByRow) {
  // Rows stand at 820 + 13.86 l; the cleaner waits at 800 (its mark 790)
  // while it grows for about 0.94 s, then comes on at 30 a second.
  const struct {
    const char* Case;
    // Seconds since the cleaner became active. The mark needs about 0.2 + 1 s to reach the head
    // pin at 820 from 0.74, too long for a jump, and 1.17 s from 0.77, which is enough. At 2.2 it
    // stands near 828, past the head pin, and the last row at 861.6 is some 1.13 s away.
    float Time;
    std::vector<TBonus> Bonuses;
    std::set<int32_t> Jumping;
    // For a row without jumpers this is the sequence that no quibb may have started.
    const char* Jump;
  } rows[] = {
      {"not yet", 0.74f, {}, {}, "JumpOnce"},
      {"the head pin", 0.77f, {}, {0}, "JumpOnce"},
      {"small quibbs jump high and early", 0.72f, {TBonus::SmallQuibbs}, {0}, "HighJump"},
      {"small and large", 0.72f, {TBonus::SmallQuibbs, TBonus::LargeQuibbs}, {}, "JumpOnce"},
      {"the second row", 1.4f, {}, {0, 1, 2}, "JumpOnce"},
      {"the head pin passed", 2.2f, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, "JumpOnce"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    M().NewRack();
    for (TBonus b : row.Bonuses) Activate(b);
    // Gives one quibb something else to go back to: its queue must hold the interrupted sequence
    // with its speed of 0.5, where the others return to "Idle" at 1.
    M().QuibbByNumber(1)->PlaySequence("Tease3");
    M().QuibbByNumber(1)->Speed = 0.5f;
    TCorpseCleaner& cleaner = M().CorpseCleaner();
    cleaner.SetActive(true);
    while (cleaner.ActiveTime() < row.Time) cleaner.Update(0.01f);
    // The cleaner was moved on alone, without frames, so the check of the jumps is made once by
    // hand and sees exactly the wanted time.
    M().StepCorpseMarkers();
    for (int32_t k = 0; k < 10; ++k) {
      const TQuibb& q = *M().QuibbByNumber(k);
      if (!row.Jumping.count(k)) {
        EXPECT_NE(q.Sequence, row.Jump) << k;
        continue;
      }
      EXPECT_EQ(q.Sequence, row.Jump) << k;
      ASSERT_EQ(q.Queue.size(), 1u) << k;
      EXPECT_EQ(q.Queue[0].Name, k == 1 ? "Tease3" : "Idle") << k;
      EXPECT_FLOAT_EQ(q.Queue[0].Speed, k == 1 ? 0.5f : 1) << k;
    }
    // A quibb in the air is left to land.
    M().StepCorpseMarkers();
    // A second jump started in mid-air would queue another sequence to return to, so the length of
    // the queue gives it away.
    for (int32_t k : row.Jumping) EXPECT_EQ(M().QuibbByNumber(k)->Queue.size(), 1u);
    // Switched off so that the next row activates it afresh and its time counts from the start
    // again.
    cleaner.SetActive(false);
  }
}

TEST_F(PanelsTest, JumpersBringTheirShieldOrFlagsBack) {
  M().NewRack();
  // At 1.4 s the first two rows jump, so both quibbs with props are among them. Each queues the
  // return of its prop, at double speed, in place of plain idling.
  Equip(0, true);
  Equip(1, false);
  TCorpseCleaner& cleaner = M().CorpseCleaner();
  cleaner.SetActive(true);
  while (cleaner.ActiveTime() < 1.4f) cleaner.Update(0.01f);
  M().StepCorpseMarkers();
  for (auto [number, bring] : {std::pair{0, "BringShield"}, std::pair{1, "BringFlag"}}) {
    const TQuibb& q = *M().QuibbByNumber(number);
    ASSERT_EQ(q.Queue.size(), 1u);
    EXPECT_EQ(q.Queue[0].Name, bring);
    EXPECT_FLOAT_EQ(q.Queue[0].Speed, 2);
  }
  cleaner.SetActive(false);
}

// ---------------------------------------------------------------- small operations

TEST_F(PanelsTest, SmallOperations) {
  // Valid numbers run from 0 to 15; these are the nearest ones outside. The comparison of
  // addresses below shows that the overlay's own object is returned, not a copy.
  EXPECT_THROW(M().GetAnimotion(-1), TMyException);
  EXPECT_THROW(M().GetAnimotion(16), TMyException);
  EXPECT_EQ(&M().GetAnimotion(6), &M().Overlay().Animotion(6));
  for (auto [show, index] :
       {std::pair{&TGameContext::ShowNextPlayer, 7}, std::pair{&TGameContext::ShowDirtyTrick, 8}}) {
    IGAnimotion& a = M().GetAnimotion(index);
    // Run out, hidden: played again from its start.
    a.Update(100);
    a.SetVisible(false);
    (M().*show)();
    EXPECT_TRUE(a.GetVisible());
    EXPECT_FALSE(a.IsFinished());
  }
  // Entering the idle mode starts both timers at 1 and picks the next idle act somewhere from 8 up
  // to, but not including, 12.
  M().SetIdleMode(true);
  EXPECT_TRUE(M().IsIdleMode());
  EXPECT_FLOAT_EQ(M().Idle().FIdleTime, 1);
  EXPECT_FLOAT_EQ(M().Idle().FBoringSoundTimer, 1);
  EXPECT_GE(M().Idle().FNextIdlePick, 8);
  EXPECT_LT(M().Idle().FNextIdlePick, 12);
  M().IdleForTest().FIdleTime = 5;
  // Switching on a mode that is already on must not start it again, so the time of 5 stays.
  // Switching it off sets the next pick back to 0.
  M().SetIdleMode(true);
  EXPECT_FLOAT_EQ(M().Idle().FIdleTime, 5);
  M().SetIdleMode(false);
  EXPECT_FALSE(M().IsIdleMode());
  EXPECT_FLOAT_EQ(M().Idle().FNextIdlePick, 0);
}

}  // namespace

namespace {

// The overlay on a rig whose "12px" is a recording font.
TEST(PanelsOverlayTest, ParticlesOnTopAndTheStatisticsVerbatim) {
  // This test has a rig of its own because the fake font has to be registered and its file written
  // while the rig is being set up, before the match asks for "12px".
  static MatchRig rig("overlay", nullptr, 7, [] {
    testsupport::RegisterFakeArt();
    testsupport::WriteFile(std::filesystem::path("Generated") / "12px.xml", testsupport::FakeFontXml("12px"));
  });
  rig.Players(1);
  rig.LoadLevel(FixtureLevel());
  TGameContext& m = rig.Match();
  TGWidget& screen = m.GameScreen();
  TGWidget& particles = screen.GetChild("Particles");
  // The cast is not checked at run time. It holds only because this rig put the recording font
  // under the name "12px".
  auto& font = static_cast<testsupport::FakeFont&>(rig.Game->Resources->GetFont("12px"));

  // The widget is hidden while the screen draws, and DrawOverlay makes it visible again, so the
  // particles come after everything else.
  m.HideParticlesWidget(screen);
  EXPECT_FALSE(particles.Visible());
  font.Draws.clear();
  rig.Game->FShowStats = false;
  m.DrawOverlay(screen);
  EXPECT_TRUE(particles.Visible());
  EXPECT_TRUE(font.Draws.empty());

  rig.Game->FShowStats = true;
  m.Camera().Position = {1, 2, 3};
  for (bool snow : {true, false}) {
    SCOPED_TRACE(snow);
    m.SetSnowVisibleForTest(snow);
    font.Draws.clear();
    m.DrawOverlay(screen);
    // Three lines are drawn whether it snows or not; without snow the flakes are still counted and
    // the line merely ends in "(off)".
    ASSERT_EQ(font.Draws.size(), 3u);
    const std::string flakes = UGUtils::IntToStr(m.Snow().ParticleCount());
    const std::vector<std::pair<std::string, double>> lines = {
        {"camera pos: " + UGUtils::Vec3ToStr({1, 2, 3}), 500},
        {"snow particles: " + flakes + (snow ? "" : " (off)"), 560},
        {"common particles (additive): 0 (multiply): 0", 580}};
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(font.Draws[i].Text, lines[i].first);
      EXPECT_DOUBLE_EQ(font.Draws[i].X, 10);
      // The lines stand at heights 500, 560 and 580, and the order of the draws is part of the
      // check.
      EXPECT_DOUBLE_EQ(font.Draws[i].Y, lines[i].second);
      EXPECT_EQ(font.Draws[i].Color, 0xFFFFFFFFu);
    }
  }
  rig.Game->FShowStats = false;
}

}  // namespace
