// Scoring and turns on the match: throws felled as real quibbs of the rack,
// the turn order of one and two players, the removal of fallen quibbs, the
// score sheets as drawn, the ball textures' pool, and the saved story match
// kept in the profile and taken up again, also when it is damaged or the
// settings cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "FileIO.h"
#include "MatchRig.h"
#include "ScoringGames.h"
#include "UBall.h"
#include "UGResManager.h"
#include "UGSeqPool.h"
#include "UGameContext.h"
#include "UGameMenus.h"
#include "UModalDialog.h"
#include "UQuibb.h"

namespace {

using testsupport::FakeFont;
using testsupport::FixtureLevel;
using testsupport::MatchRig;
using namespace testsupport::rolls;

constexpr uint8_t kStory = 3;

struct TurnsTest : ::testing::Test {
  static MatchRig& Rig() {
    static MatchRig rig("turns", nullptr, 7, [] {
      testsupport::RecordingScoreFonts();
      testsupport::BallTexturePool();
    });
    return rig;
  }
  void SetUp() override {
    Rig().Players(1);
    Rig().Game->FStoryBriefing = true;
    // Writes of the settings store, counted by the file layer's seam.
    fileio::SetWriteFault([this](const std::string& Path) {
      if (Path.ends_with("/Data")) ++DataWrites;
      return WriteError;
    });
  }
  void TearDown() override { fileio::SetWriteFault(nullptr); }
  TGameContext& M() const { return Rig().Match(); }
  TGameData& G() const { return *Rig().Game; }

  // A two-player match past its dice duel: the rack stands.
  void TwoPlayers(bool Reverse = false) {
    Rig().Players(2);
    Rig().LoadLevel(FixtureLevel());
    M().Turns().ForceForTest({.DiceMode = false});
    M().Turns().ForceForTest({.ReverseOrder = Reverse});
    M().Turns().ForceForTest({.Player = Reverse ? 1 : 0});
    M().NewRack();
  }
  // The profile "Story", made current; its matches are against the first
  // computer opponent.
  TPlayer& StoryProfile() const {
    TPlayer* p = G().FindPlayer("Story");
    if (!p) p = G().AddPlayer("Story");
    G().SetCurrentPlayer(p);
    return *p;
  }
  // A fresh story match unless Resume (then the profile's save is kept).
  void Story(bool Resume = false) {
    TPlayer& p = StoryProfile();
    if (!Resume) p.SavedMatch.clear();
    G().FPlayer1 = &p;
    G().FPlayer2 = &G().GetComputerPlayer(0);
    G().FGameMode = kStory;
    Rig().LoadLevel(FixtureLevel());
  }

  // Fells N standing quibbs, scores the throw and moves on; NextTurn's result.
  bool Throw(int32_t N) {
    Fell(N);
    M().ScoreThrow();
    return M().NextTurn();
  }
  void Fell(int32_t N) const {
    for (int32_t i = 0; i < M().QuibbCount() && N > 0; ++i) {
      TQuibb& q = *M().QuibbAt(i);
      if (q.IsRagdollActive()) continue;
      q.Hit({0, 100, 0});
      --N;
    }
    ASSERT_EQ(N, 0) << "not enough quibbs standing";
  }
  bool ThrowAll(const std::vector<int>& Pins) {
    bool over = false;
    for (int p : Pins) {
      EXPECT_FALSE(over) << "a throw after the end";
      over = Throw(p);
    }
    return over;
  }
  // The stored profile list as the next run reads it.
  std::string StoredSavedMatch(const std::string& Name) {
    const TProfileLoadRec rec = G().ReadProfiles(G().ReadSetting("Data"));
    for (const auto& p : rec.Players)
      if (p->Name == Name) return p->SavedMatch;
    ADD_FAILURE() << "no stored profile " << Name;
    return {};
  }
  bool BriefingShown() const { return Rig().Screen().GetChild("StoryDialog").Visible(); }

  int DataWrites = 0;
  int WriteError = 0;
};

// The rules' table of games, once through the match: each roll fells that
// many quibbs of the rack, and the sheet, the rack and the turn follow.
TEST_F(TurnsTest, RollTableThroughTheMatch) {
  for (const Game& g : Games()) {
    SCOPED_TRACE(g.Name);
    Rig().LoadLevel(FixtureLevel());
    TGameContext& m = M();
    int32_t standing = 10;
    for (size_t k = 0; k < g.Rolls.size(); ++k) {
      SCOPED_TRACE("roll " + std::to_string(k));
      const int32_t frame = m.Turns().Frame(), thrown = m.Turns().Throw();
      Fell(g.Rolls[k]);
      m.ScoreThrow();
      EXPECT_EQ(m.Turns().LastThrowPins(), g.Rolls[k]);
      EXPECT_EQ(m.Turns().IsFrameOver(), g.Lasts[k] == 'F');
      EXPECT_EQ(m.Turns().IsNewRackDue(), g.Lasts[k] != '.');
      EXPECT_EQ(m.Turns().Throw(), g.Lasts[k] == 'F' ? 0 : thrown);
      EXPECT_EQ(m.GetPlayerTotal(0), g.Totals[k]);
      EXPECT_EQ(m.Turns().Record(0).Frames[size_t(frame)].ThrowPrint[size_t(thrown)],
                MarkOf(g.Prints[size_t(frame)], thrown));
      const bool over = m.NextTurn();
      EXPECT_EQ(over, g.Over && k + 1 == g.Rolls.size());
      if (over) break;
      standing = g.Lasts[k] == '.' ? standing - g.Rolls[k] : 10;
      EXPECT_EQ(m.QuibbCount(), standing);
      EXPECT_EQ(m.StandingCount(), standing);
      EXPECT_EQ(m.Turns().IsFirstThrowOfFrame(), g.Lasts[k] != '.');
    }
    const TPlayerRec& p = m.Turns().Record(0);
    for (size_t i = 0; i < 10; ++i) {
      EXPECT_EQ(Marks(p.Frames[i]), g.Prints[i]) << "frame " << i;
      EXPECT_EQ(p.Frames[i].TotalPrint, g.Scores[i] < 0 ? "" : std::to_string(g.Scores[i])) << "frame " << i;
    }
    if (g.Over) {
      EXPECT_EQ(m.Turns().Frame(), 10);
    }
  }
}

// Who throws next and on what: after each throw the player, frame and throw
// to come and the quibbs standing for it.
TEST_F(TurnsTest, TurnOrderOfOneAndTwoPlayers) {
  struct Step {
    int Pins;
    int32_t Player, Frame, Throw, Standing;
  };
  struct Case {
    const char* Name;
    int32_t Players;
    bool Reverse;
    std::vector<Step> Steps;
  } cases[] = {
      {"one player", 1, false, {{3, 0, 0, 1, 7}, {4, 0, 1, 0, 10}, {10, 0, 2, 0, 10}, {0, 0, 2, 1, 10}}},
      // A strike ends the frame: the next player meets a fresh rack.
      {"two players",
       2,
       false,
       {{10, 1, 0, 0, 10}, {3, 1, 0, 1, 7}, {4, 0, 1, 0, 10}, {2, 0, 1, 1, 8}, {8, 1, 1, 0, 10}}},
      {"two players, the second first",
       2,
       true,
       {{6, 1, 0, 1, 4}, {4, 0, 0, 0, 10}, {10, 1, 1, 0, 10}, {0, 1, 1, 1, 10}, {1, 0, 1, 0, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Players == 1)
      Rig().LoadLevel(FixtureLevel());
    else
      TwoPlayers(c.Reverse);
    TGameContext& m = M();
    for (size_t k = 0; k < c.Steps.size(); ++k) {
      SCOPED_TRACE("throw " + std::to_string(k));
      const Step& s = c.Steps[k];
      const int32_t thrower = m.Turns().Player();
      EXPECT_EQ(m.IsCurrentPlayerComputer(), thrower == 1);
      EXPECT_EQ(m.NextPlayerIndex(), c.Players == 1 ? 0 : 1 - thrower);
      EXPECT_FALSE(Throw(s.Pins));
      EXPECT_EQ(m.Turns().Player(), s.Player);
      EXPECT_EQ(m.Turns().Frame(), s.Frame);
      EXPECT_EQ(m.Turns().Throw(), s.Throw);
      EXPECT_EQ(m.QuibbCount(), s.Standing);
      // A fresh rack is numbered 0..9 again.
      if (s.Standing == 10) {
        for (int32_t n = 0; n < 10; ++n) EXPECT_NE(m.QuibbByNumber(n), nullptr) << n;
      }
    }
    EXPECT_EQ(DataWrites, 0);  // saved in the story only
  }
  // Each player's pins went to his own sheet.
  EXPECT_EQ(Marks(M().Turns().Record(1).Frames[0]), "6|/|");
  EXPECT_EQ(Marks(M().Turns().Record(0).Frames[0]), "X||");
  EXPECT_EQ(Marks(M().Turns().Record(1).Frames[1]), "0|1|");
}

// Showing the other player's panel plays "next_player"; showing the same
// one again does not.
TEST_F(TurnsTest, ShownPlayerChangePlaysNextPlayer) {
  TwoPlayers();
  TGameContext& m = M();
  IGAnimotion& next = m.Overlay().Animotion(7);
  ASSERT_FALSE(next.GetVisible());
  m.SetShownPlayer(1);
  EXPECT_EQ(m.Turns().ShownPlayer(), 1);
  EXPECT_TRUE(next.GetVisible());
  next.SetVisible(false);
  m.SetShownPlayer(1);
  EXPECT_FALSE(next.GetVisible());
}

// Fallen quibbs leave the list, the last entry taking each one's place and
// being looked at again; the rest keep their numbers and stand idle again.
TEST_F(TurnsTest, PrepareNextThrowRemovesTheFallen) {
  Rig().LoadLevel(FixtureLevel());
  TGameContext& m = M();
  m.SetCurrentBall(&m.CreateBall());
  m.Turns().RecordForTest(0).ConsecutiveStrikes = 2;
  m.ClockForTest().FMusicFactor = 0.5f;
  for (int32_t n : {0, 3, 9}) m.QuibbByNumber(n)->Hit({0, 100, 0});
  m.TrackQuibb(m.QuibbByNumber(3));
  m.QuibbByNumber(5)->PlaySequence("JumpLooped");
  Rig().Screen().GetChild("Warning").SetVisible(true);

  EXPECT_EQ(m.PrepareNextThrow(), 3);
  std::vector<int32_t> order;
  for (int32_t i = 0; i < m.QuibbCount(); ++i) order.push_back(m.QuibbAt(i)->Index);
  // 9 moved into 0's place and fell too, so 8 took it; 7 took 3's.
  EXPECT_EQ(order, (std::vector<int32_t>{8, 1, 2, 7, 4, 5, 6}));
  for (int32_t n : {0, 3, 9}) EXPECT_EQ(m.QuibbByNumber(n), nullptr) << n;
  for (int32_t i = 0; i < m.QuibbCount(); ++i) {
    EXPECT_EQ(m.QuibbAt(i)->Sequence, "Idle");
    EXPECT_EQ(m.QuibbAt(i)->BlendTimer, 0);
  }
  EXPECT_EQ(m.TrackedQuibb(), nullptr);
  EXPECT_EQ(m.CurrentBall(), nullptr);
  EXPECT_TRUE(m.Balls().empty());
  EXPECT_FALSE(m.Turns().IsFirstThrowOfFrame());
  EXPECT_EQ(m.Turns().Record(0).ConsecutiveStrikes, 0);
  EXPECT_EQ(m.Clock().FMusicFactor, 1);
  EXPECT_FALSE(Rig().Screen().GetChild("Warning").Visible());
}

struct Drawn {
  std::string Text;
  double X, Y;
  bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& O, const Drawn& D) {
  return O << '"' << D.Text << "\" at " << D.X << ", " << D.Y;
}

// What the score panel's "Bkg" drew with the font Id, and forgets it.
std::vector<Drawn> TakeDraws(TGameData& G, const std::string& Id) {
  auto& font = static_cast<FakeFont&>(G.Resources->GetFont(Id));
  std::vector<Drawn> out;
  for (const auto& d : font.Draws) {
    EXPECT_EQ(d.Color, 0xFFFFFFFFu) << d.Text;
    out.push_back({d.Text, d.X, d.Y});
  }
  font.Draws.clear();
  return out;
}

// The sheets as the "Bkg" of a score panel draws them: the marks left in
// their cells, the frame totals and the running total centred (fake glyphs
// 10 wide and 20 high), only frames up to the one being played.
TEST_F(TurnsTest, ScoreSheetsMidMatchAndAfterTheEnd) {
  Rig().LoadLevel(FixtureLevel());
  TGameData& g = G();
  for (const char* id : {"frame", "frame_total", "total"}) TakeDraws(g, id);
  ThrowAll({10, 3, 7, 4});
  TGWidget& bkg = Rig().Screen().GetChild("SPScorePanel").GetChild("Bkg");
  ASSERT_TRUE(bkg.OnDraw);
  bkg.OnDraw(bkg);
  // One player at (208, 11): X, then 3 /, then 4 in frame 2.
  EXPECT_EQ(TakeDraws(g, "frame"),
            (std::vector<Drawn>{{"X", 219, 20}, {"3", 252, 20}, {"/", 263, 20}, {"4", 285, 20}}));
  // 20 and 34 centred under frames 0 and 1 (x 225 and 258, y 45).
  EXPECT_EQ(TakeDraws(g, "frame_total"), (std::vector<Drawn>{{"20", 215, 35}, {"34", 248, 35}}));
  EXPECT_EQ(TakeDraws(g, "total"), (std::vector<Drawn>{{"38", 558, 26}}));

  // Two players to the end: a perfect game against nine open frames and
  // a spare in the tenth.
  TwoPlayers();
  for (const char* id : {"frame", "frame_total", "total"}) TakeDraws(g, id);
  std::vector<int> rolls;
  for (int f = 0; f < 9; ++f) rolls.insert(rolls.end(), {10, 4, 3});
  rolls.insert(rolls.end(), {10, 10, 10, 5, 5, 6});
  ASSERT_TRUE(ThrowAll(rolls));
  TGameContext& m = M();
  EXPECT_EQ(m.Turns().Frame(), 10);
  m.Turns().SetShownPlayer(1);
  TGWidget& mpBkg = Rig().Screen().GetChild("MPScorePanel").GetChild("Bkg");
  mpBkg.OnDraw(mpBkg);
  const std::vector<Drawn> marks = TakeDraws(g, "frame");
  const std::vector<Drawn> totals = TakeDraws(g, "frame_total");
  // Twelve marks and ten totals of the first sheet, 21 and ten of the second: no frame past the tenth.
  ASSERT_EQ(marks.size(), 12u + 21u);
  ASSERT_EQ(totals.size(), 20u);
  // The first sheet at (9, 0): the tenth's three strikes, its total
  // centred in the wider column (x 328.5).
  EXPECT_EQ(marks[9], (Drawn{"X", 317, 9}));
  EXPECT_EQ(marks[11], (Drawn{"X", 339, 9}));
  EXPECT_EQ(totals[9], (Drawn{"300", 314, 24}));
  // The second at (406, 0): 4 3 in frame 0, the tenth's 5 / 6.
  EXPECT_EQ(marks[12], (Drawn{"4", 417, 9}));
  EXPECT_EQ(marks[13], (Drawn{"3", 428, 9}));
  EXPECT_EQ(marks[30], (Drawn{"5", 714, 9}));
  EXPECT_EQ(marks[31], (Drawn{"/", 725, 9}));
  EXPECT_EQ(marks[32], (Drawn{"6", 736, 9}));
  EXPECT_EQ(totals[10], (Drawn{"7", 418, 24}));
  EXPECT_EQ(totals[19], (Drawn{"79", 716, 24}));
  EXPECT_EQ(TakeDraws(g, "total"), (std::vector<Drawn>{{"300", 354, 15}, {"79", 756, 15}}));
  // The sheet of the player not shown is shaded; in the dice duel both are.
  TGWidget& mp = Rig().Screen().GetChild("MPScorePanel");
  auto shadow = [&](const char* Name) { return static_cast<TSoftTurningImage&>(mp.GetChild(Name)).State; };
  EXPECT_TRUE(shadow("Shadow1"));
  EXPECT_FALSE(shadow("Shadow2"));
  m.Turns().ForceForTest({.DiceMode = true});
  m.DrawScoreSheets();
  EXPECT_TRUE(shadow("Shadow1"));
  EXPECT_TRUE(shadow("Shadow2"));
}

// The pool keeps the two players' textures only, and loads them again once
// player 1's has gone from it, never while it is there.
TEST_F(TurnsTest, BallTexturesKeptInTheirPool) {
  G().GetGuestPlayer().Ball = 0;
  G().GetComputerPlayer(0).Ball = 1;
  TwoPlayers();
  TGameContext& m = M();
  const std::string first = m.Turns().Record(0).BallTexture, second = m.Turns().Record(1).BallTexture;
  ASSERT_NE(first, second);
  TGSeqPool& pool = G().Resources->GetSeqPool("BallTextures");
  std::set<std::string> names;
  for (const auto& s : pool.Sequences) names.insert(s->Name);
  EXPECT_EQ(names, (std::set<std::string>{first, second}));

  auto drop = [&](const std::string& Name) {
    std::erase_if(pool.Sequences, [&](const auto& S) { return S->Name == Name; });
  };
  const TGSequence* kept = pool.FindSeq(first);
  m.EnsureBallTextures();
  EXPECT_EQ(pool.FindSeq(first), kept);  // nothing read again
  drop(second);
  m.EnsureBallTextures();
  EXPECT_EQ(pool.FindSeq(second), nullptr);
  drop(first);
  m.EnsureBallTextures();
  EXPECT_NE(pool.FindSeq(first), nullptr);
  EXPECT_NE(pool.FindSeq(second), nullptr);
  EXPECT_EQ(pool.SeqCount(), 2);
}

// A story match saves after every new rack and not after its last throw;
// it scores to its end with the expected totals.
TEST_F(TurnsTest, StoryMatchSavedAfterEveryRackToItsEnd) {
  Story();
  TGameContext& m = M();
  const int before = DataWrites;
  // The first player throws a perfect game, the second 5 / in every frame.
  std::vector<int> rolls;
  for (int f = 0; f < 9; ++f) rolls.insert(rolls.end(), {10, 5, 5});
  rolls.insert(rolls.end(), {10, 10, 10, 5, 5});
  ASSERT_FALSE(ThrowAll(rolls));
  // Twelve racks after the first player's throws, ten after the second's.
  EXPECT_EQ(DataWrites - before, 22);
  const UScoring::TSavedMatchRead last =
      UScoring::ReadSavedMatchText(StoryProfile().SavedMatch, 2, int32_t(m.Bonuses().Types().size()));
  ASSERT_TRUE(last.Match) << last.Problem;
  EXPECT_EQ(last.Match->FFrame, 9);
  EXPECT_EQ(last.Match->FThrow, 2);
  EXPECT_EQ(last.Match->FPlayer, 1);
  EXPECT_EQ(last.Match->Players[0].Frames[9].TotalPrint, "300");
  const std::string saved = StoryProfile().SavedMatch;
  EXPECT_TRUE(Throw(5));
  EXPECT_EQ(DataWrites - before, 22);
  EXPECT_EQ(StoryProfile().SavedMatch, saved);
  EXPECT_EQ(m.GetPlayerTotal(0), 300);
  EXPECT_EQ(m.GetPlayerTotal(1), 150);
}

// A strike on the tenth's first throw is saved as its second throw, and
// the story takes it up there on a full rack: in the same run and after
// the game starts again on the same folder.
TEST_F(TurnsTest, TenthFrameStrikeResumesOnAFullRack) {
  G().FStoryBriefing = true;
  Story();
  ASSERT_TRUE(BriefingShown());
  Rig().Screen().GetChild("StoryDialog").SetVisible(false);
  std::vector<int> rolls;
  for (int f = 0; f < 9; ++f) rolls.insert(rolls.end(), {3, 4, 10});
  rolls.push_back(10);
  ASSERT_FALSE(ThrowAll(rolls));
  TGameContext& m = M();
  ASSERT_EQ(m.Turns().Frame(), 9);
  ASSERT_EQ(m.Turns().Throw(), 1);
  const UScoring::TSavedPlayer p0 = UScoring::SavedPlayer(m.Turns().Record(0)),
                               p1 = UScoring::SavedPlayer(m.Turns().Record(1));
  const std::string saved = StoryProfile().SavedMatch;
  EXPECT_EQ(StoredSavedMatch("Story"), saved);

  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "after a restart" : "in the same run");
    if (restart) {
      fileio::SetWriteFault(nullptr);
      Rig().Restart();
    }
    ASSERT_EQ(StoryProfile().SavedMatch, saved);
    Story(true);
    EXPECT_FALSE(BriefingShown());
    TGameContext& r = M();
    EXPECT_EQ(r.Turns().Frame(), 9);
    EXPECT_EQ(r.Turns().Throw(), 1);
    EXPECT_EQ(r.Turns().Player(), 0);
    EXPECT_EQ(r.Turns().SavedMatch().FSavedMatchMarker, -1);
    EXPECT_EQ(UScoring::SavedPlayer(r.Turns().Record(0)), p0);
    EXPECT_EQ(UScoring::SavedPlayer(r.Turns().Record(1)), p1);
    EXPECT_EQ(r.Turns().Record(0).Name, "Story");
    EXPECT_EQ(r.QuibbCount(), 10);
    EXPECT_TRUE(r.Turns().IsFirstThrowOfFrame());
    // The second throw of the tenth: a miss leaves the third at the rest.
    EXPECT_FALSE(Throw(6));
    EXPECT_EQ(r.Turns().Throw(), 2);
    EXPECT_EQ(r.QuibbCount(), 4);
    EXPECT_EQ(r.Turns().Record(0).Frames[9].ThrowPrint[1], "6");
    StoryProfile().SavedMatch = saved;
  }
}

// A saved match the match cannot play on is dropped from the profile and
// from the store, and a fresh match starts with its briefing.
TEST_F(TurnsTest, DamagedSavesStartFresh) {
  Story();
  ThrowAll({10, 10});  // something on both sheets, then a rack: saved
  const std::string good = StoryProfile().SavedMatch;
  ASSERT_FALSE(good.empty());
  const std::string bytes = UGUtils::HexToStr(good);
  const int32_t bonusTypes = int32_t(M().Bonuses().Types().size());
  auto edited = [&](auto Edit) {
    UScoring::TSavedMatch s = *UScoring::ReadSavedMatch(bytes, 2, bonusTypes).Match;
    Edit(s);
    return UGUtils::StrToHex(UScoring::WriteSavedMatch(s));
  };
  struct Case {
    const char* Name;
    std::string Text;
  } cases[] = {
      {"odd length", good.substr(1)},
      {"a bad digit", "G" + good.substr(1)},
      {"cut short", good.substr(0, good.size() - 2)},
      {"trailing bytes", good + "00"},
      {"frame 12", edited([](auto& S) { S.FFrame = 12; })},
      {"a bonus past the table", edited([&](auto& S) {
         S.Players[1].BonusCount = 1;
         S.Players[1].Bonuses[0] = bonusTypes;
       })},
      {"the second player of one", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool onePlayer = c.Text.empty();
    StoryProfile().SavedMatch = onePlayer ? edited([](auto& S) { S.FPlayer = 1; }) : c.Text;
    G().SaveSettings();
    const int before = DataWrites;
    if (onePlayer) {
      G().FPlayer1 = &StoryProfile();
      G().FPlayer2 = nullptr;
      G().FGameMode = kStory;
      Rig().LoadLevel(FixtureLevel());
    } else {
      Story(true);
    }
    TGameContext& m = M();
    EXPECT_EQ(m.Turns().Frame(), 0);
    EXPECT_EQ(m.Turns().Throw(), 0);
    EXPECT_EQ(m.Turns().Player(), 0);
    // Nothing of the save was applied: both strikes are gone.
    for (const int32_t seat : {0, 1}) {
      const TPlayerRec& p = m.Turns().Record(seat);
      EXPECT_EQ(p.LastScoredFrame, -1);
      EXPECT_TRUE(p.Frames[0].ThrowPrint[0].empty());
    }
    EXPECT_EQ(m.QuibbCount(), 10);
    EXPECT_TRUE(BriefingShown());
    Rig().Screen().GetChild("StoryDialog").SetVisible(false);
    EXPECT_TRUE(StoryProfile().SavedMatch.empty());
    EXPECT_EQ(DataWrites, before + 1);
    EXPECT_EQ(StoredSavedMatch("Story"), "");
  }
}

// A settings store that cannot be written stops neither the match nor its
// resume; the profile keeps the save for the next write.
TEST_F(TurnsTest, FailingWritesPlayOn) {
  Story();
  WriteError = ENOSPC;
  EXPECT_FALSE(Throw(10));
  EXPECT_EQ(M().QuibbCount(), 10);
  const std::string saved = StoryProfile().SavedMatch;
  EXPECT_FALSE(saved.empty());
  EXPECT_EQ(M().Turns().Player(), 1);
  // A damaged save is dropped in memory even when the store stays as it was.
  StoryProfile().SavedMatch = "G";
  Story(true);
  EXPECT_TRUE(StoryProfile().SavedMatch.empty());
  EXPECT_EQ(M().Turns().Frame(), 0);
  WriteError = 0;
  StoryProfile().SavedMatch = saved;
  Story(true);
  EXPECT_EQ(M().Turns().Player(), 1);
  EXPECT_EQ(M().Turns().Record(0).Frames[0].ThrowPrint[0], "X");
}

}  // namespace
