// The ten-pin rules driven by bare pin counts, the rolls they refuse, and the
// saved story match: its bytes, its round trip and the damage it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "ScoringGames.h"
#include "UGUtils.h"
#include "UScoring.h"

namespace {

using testsupport::ErrorOf;
using UScoring::TSavedMatch;
using UScoring::TScoreSheet;

using namespace testsupport::rolls;

// Replays each table game roll by roll on a fresh sheet. The table keeps parallel lists: one entry
// per roll in Rolls, Lasts, Totals and Scored, and one per frame in Prints and Scores.
TEST(UScoringSheet, RollSequences) {
  for (const Game& g : Games()) {
    SCOPED_TRACE(g.Name);
    // The loop below indexes these lists by the roll number, so a list of the wrong length must
    // stop the test here instead of being read past its end.
    ASSERT_EQ(g.Lasts.size(), g.Rolls.size());
    ASSERT_EQ(g.Totals.size(), g.Rolls.size());
    ASSERT_EQ(g.Scored.size(), g.Rolls.size());
    TScoreSheet s;
    for (size_t k = 0; k < g.Rolls.size(); ++k) {
      SCOPED_TRACE("roll " + std::to_string(k));
      // Roll moves the sheet on to the next throw, so the place of this roll has to be taken
      // before the call; its mark is looked up there afterwards.
      const int32_t frame = s.Frame, thrown = s.Throw;
      const bool ended = s.Roll(g.Rolls[k]);
      // An unfinished game expects false from each roll; a finished one expects true from its last
      // roll alone.
      EXPECT_EQ(ended, g.Over && k + 1 == g.Rolls.size());
      EXPECT_EQ(s.Over(), ended);
      // 'F' stands for a finished frame, which also brings a new rack. '.' stands for neither, and
      // another letter for a new rack inside the same frame.
      EXPECT_EQ(s.Last.FrameOver, g.Lasts[k] == 'F');
      EXPECT_EQ(s.Last.NewRack, g.Lasts[k] != '.');
      EXPECT_EQ(s.Total(), g.Totals[k]);
      // The mark appears with its throw and never changes afterwards.
      EXPECT_EQ(s.Player.Frames[static_cast<size_t>(frame)].ThrowPrint[static_cast<size_t>(thrown)],
                MarkOf(g.Prints[static_cast<size_t>(frame)], thrown));
      // Exactly the frames final so far show their total, and it is the
      // finished game's.
      for (int32_t i = 0; i < 10; ++i) {
        // Scored[k] counts the frames whose totals are settled after roll k. A frame still waiting
        // for bonus throws reports -1 and prints an empty total.
        const bool final = i < g.Scored[k];
        EXPECT_EQ(s.FrameScore(i), final ? g.Scores[static_cast<size_t>(i)] : -1) << "frame " << i;
        EXPECT_EQ(s.Player.Frames[static_cast<size_t>(i)].TotalPrint,
                  final ? std::to_string(g.Scores[static_cast<size_t>(i)]) : "")
            << "frame " << i;
      }
    }
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(Marks(s.Player.Frames[i]), g.Prints[i]) << "frame " << i;
    EXPECT_EQ(s.Over(), g.Over);
  }
}

// Setup rolls, then one roll the rules cannot hold: it raises at the
// scoring and leaves the sheet as it was.
TEST(UScoringSheet, RefusedRollsChangeNothing) {
  // The setup rolls must be legal, as they run outside the error check. With {7} and then 4, three
  // pins stand and four are asked for; after a tenth-frame strike and 3, seven stand, so 8 is
  // refused.
  struct Case {
    const char* Name;
    std::vector<int> Setup;
    int Pins;
  } cases[] = {
      {"below 0", {}, -1},
      {"above a fresh rack", {}, 11},
      {"above those left", {7}, 4},
      {"after a tenth strike and 3", Cat({Rep(18, {0}), {10, 3}}), 8},
      {"above the tenth's fresh rack after a spare", Cat({Rep(18, {0}), {5, 5}}), 11},
      {"after a perfect game", Rep(12, {10}), 0},
      {"after an open tenth", Cat({Rep(18, {0}), {4, 3}}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TScoreSheet s;
    for (int p : c.Setup) s.Roll(p);
    const TScoreSheet before = s;
    // Finding the prefix with rfind at position 0 yields 0 only when the text starts with it, so
    // the test pins down where the error was raised but not its full wording.
    EXPECT_EQ(ErrorOf([&] { s.Roll(c.Pins); }).rfind("UScoring.ScoreThrow: ", 0), 0u);
    EXPECT_EQ(UScoring::SavedPlayer(s.Player), UScoring::SavedPlayer(before.Player));
    EXPECT_EQ(s.Frame, before.Frame);
    EXPECT_EQ(s.Throw, before.Throw);
    EXPECT_EQ(s.Last, before.Last);
  }
}

// Frames and throws the match never asks for.
TEST(UScoringSheet, RefusedFramesAndThrows) {
  // A strike in frame index 3 ends that frame at once, which makes its throw 1 impossible.
  TPlayerRec strikeIn3;
  UScoring::ScoreThrow(strikeIn3, 3, 0, 10);
  // The tenth frame opened with 4 has neither a strike nor a spare, so nothing has earned its
  // throw 2.
  TPlayerRec tenthOpen4;
  UScoring::ScoreThrow(tenthOpen4, 9, 0, 4);
  struct Case {
    const char* Name;
    TPlayerRec P;
    int32_t Frame, Throw;
  } cases[] = {
      {"frame -1", {}, -1, 0},
      {"frame 10", {}, 10, 0},
      {"throw 1 after a strike", strikeIn3, 3, 1},
      {"throw 2 before the tenth", {}, 5, 2},
      {"throw 2 of the tenth without strike or spare", tenthOpen4, 9, 2},
      {"throw 3", {}, 9, 3},
      {"throw -1", {}, 0, -1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const UScoring::TSavedPlayer before = UScoring::SavedPlayer(c.P);
    // The roll is 0 pins, a count that fits whatever is standing, so the refusal can come only
    // from the frame or the throw.
    EXPECT_EQ(
        ErrorOf([&] { UScoring::ScoreThrow(c.P, c.Frame, c.Throw, 0); }).rfind("UScoring.ScoreThrow: ", 0),
        0u);
    EXPECT_EQ(UScoring::SavedPlayer(c.P), before);
  }
}

// --- the saved match ---

constexpr int32_t kBonusTypes = 12;

// The sheet keeps the frame and throw itself, so a flat list of pins is enough: {10, 7, 3} leaves
// it at the start of frame 2.
TScoreSheet Played(std::initializer_list<int> Rolls) {
  TScoreSheet s;
  for (int p : Rolls) s.Roll(p);
  return s;
}

// Two players mid-match with every kind of value in play: both at the start
// of frame 4, player 1 (who throws first) to throw, bonuses held, a strike
// waiting for its bonus and both strike counters in use.
TSavedMatch Busy() {
  TSavedMatch m;
  // Player 0's totals run 20, 39, 48, and the strike in frame 3 still waits for two throws, so the
  // last scored frame is 2. Player 1's run 7, 27, 37, 39 with nothing pending. Several damage
  // cases below depend on these numbers.
  TScoreSheet a = Played({10, 7, 3, 9, 0, 10});
  TScoreSheet b = Played({3, 4, 10, 5, 5, 0, 2});
  m.Players[0] = UScoring::SavedPlayer(a.Player);
  m.Players[1] = UScoring::SavedPlayer(b.Player);
  // The first four entries are held, as BonusCount says, and 11 is the highest index that
  // kBonusTypes allows. The 5 in the last slot lies beyond the held ones.
  m.Players[0].Bonuses = {3, 11, 0, 7, 0, 0, 0, 0, 0, 5};
  m.Players[0].BonusCount = 4;
  m.Players[0].ConsecutiveStrikes = 2;
  m.Players[0].StrikesThisGame = 3;
  m.Players[0].Fair = true;
  m.Players[1].Agility = true;
  m.Players[1].SandwichDone = true;
  m.Players[1].StrikesThisGame = 1;
  // The turn has to agree with the marks. Both players have thrown frames 0 to 3, so the next
  // throw is throw 0 of frame 4; moving FFrame to 5 is one of the refused cases.
  m.FThrow = 0;
  m.FPlayer = 1;
  m.FFrame = 4;
  m.FShownPlayer = 1;
  m.FSavedMatchMarker = 70000;  // the 32-bit form
  m.FReverseOrder = true;
  return m;
}

TEST(UScoringSavedMatch, BusyMatchReadsBackEqual) {
  const TSavedMatch m = Busy();
  const std::string bytes = UScoring::WriteSavedMatch(m);
  const UScoring::TSavedMatchRead back = UScoring::ReadSavedMatch(bytes, 2, kBonusTypes);
  ASSERT_TRUE(back.Match) << back.Problem;
  EXPECT_EQ(*back.Match, m);
  const UScoring::TSavedMatchRead text =
      UScoring::ReadSavedMatchText(UGUtils::StrToHex(bytes), 2, kBonusTypes);
  ASSERT_TRUE(text.Match) << text.Problem;
  EXPECT_EQ(*text.Match, m);
}

// A tiny match, byte for byte as the profile keeps it (two hex digits per
// byte, low nibble first).
TEST(UScoringSavedMatch, GoldenText) {
  TSavedMatch m;
  // Frame 0 is a lone strike: 10 pins so far, two bonus throws to come and no printed total yet.
  TFrameScoreRec& f = m.Players[0].Frames[0];
  f.Throws[0] = 10;
  f.ThrowPrint[0] = "X";
  f.Total = 10;
  f.PendingBonus = 2;
  m.Players[0].Fair = true;
  m.Players[0].Agility = true;
  m.FFrame = 1;
  m.FSavedMatchMarker = 300;  // the 16-bit form

  // Each value is a tag byte followed by its data, with the nibbles of each byte swapped. "2020"
  // is 02 02, the number 2, and "20FF" is 02 FF, which is -1.
  const std::string zero = "2000", two = "2020", empty = "6000", minus1 = "20FF", no = "80", yes = "90";
  // "20A0" is 02 0A, the number 10. The mark X is 06 01 58: tag, length 1, then the character. 300
  // is hex 012C, stored low byte first as 2C 01, which gives "C2" and "10" after the tag.
  const std::string ten = "20A0",
                    x = "60"
                        "10"
                        "85",
                    k300 =
                        "30"
                        "C2"
                        "10";
  // A frame is written as three pairs of pins and mark, then the total and the pending bonus, then
  // a string and a number that stay at their defaults here.
  const std::string plainFrame = RepS(3, zero + empty) + zero + zero + empty + zero;
  const std::string frame0 = ten + x + zero + empty + zero + empty + ten + two + empty + zero;
  const std::string player0 = frame0 + RepS(9, plainFrame) + minus1 + zero + zero + zero + yes + yes + no;
  const std::string player1 = RepS(10, plainFrame) + minus1 + zero + zero + zero + no + no + no;
  // The turn follows both players. Its "2010" is FFrame at 1, and the marker and one flag close
  // the text.
  const std::string turn = zero + zero + "2010" + zero + k300 + no;
  const std::string golden = player0 + player1 + turn;

  EXPECT_EQ(UGUtils::StrToHex(UScoring::WriteSavedMatch(m)), golden);
  // The player count is 1, yet the text still carries two player records: the layout doesn't
  // shrink for a single player.
  const UScoring::TSavedMatchRead back = UScoring::ReadSavedMatchText(golden, 1, kBonusTypes);
  ASSERT_TRUE(back.Match) << back.Problem;
  EXPECT_EQ(*back.Match, m);
}

// A save right after a first-throw strike in the tenth keeps the second
// throw of the tenth, which resumes on a fresh rack.
TEST(UScoringSavedMatch, TenthFrameStrikeResumes) {
  // Nine strikes fill the first nine frames and the tenth strike opens the last one, so the sheet
  // stands at throw 1 of frame 9.
  TScoreSheet s = Played({10, 10, 10, 10, 10, 10, 10, 10, 10, 10});
  ASSERT_EQ(s.Frame, 9);
  ASSERT_EQ(s.Throw, 1);
  TSavedMatch m;
  m.Players[0] = UScoring::SavedPlayer(s.Player);
  m.FFrame = s.Frame;
  m.FThrow = s.Throw;
  const UScoring::TSavedMatchRead back =
      UScoring::ReadSavedMatch(UScoring::WriteSavedMatch(m), 1, kBonusTypes);
  ASSERT_TRUE(back.Match) << back.Problem;

  TScoreSheet resumed;
  // The saved player has no part in the name, so restoring into a player who already has one must
  // leave it alone.
  resumed.Player.Name = "kept";
  UScoring::RestorePlayer(back.Match->Players[0], resumed.Player);
  // RestorePlayer fills the player only; the place in the game has to be carried over from the
  // match by hand.
  resumed.Frame = back.Match->FFrame;
  resumed.Throw = back.Match->FThrow;
  EXPECT_EQ(resumed.Player.Name, "kept");
  EXPECT_FALSE(resumed.Roll(10));
  EXPECT_TRUE(resumed.Roll(10));
  // Ten strikes before the save and two after it make the twelve of a perfect game.
  EXPECT_EQ(resumed.Total(), 300);
}

// Damage of every kind is refused whole: no copy comes out, only a reason.
TEST(UScoringSavedMatch, DamageIsRefused) {
  // The texts below are damaged copies of this one. The replaced digits keep the length even, so
  // those cases fail for the digit and not for the length.
  const std::string good = UGUtils::StrToHex(UScoring::WriteSavedMatch(Busy()));
  struct TextCase {
    const char* Name;
    std::string Text;
    const char* Why;
  } texts[] = {
      {"odd length", good.substr(1), "HexToStr failed"},
      {"lower-case digit", "a" + good.substr(1), "HexToStr failed"},
      {"bad digit", good.substr(0, 10) + "G" + good.substr(11), "HexToStr failed"},
      {"empty", "", "bytes needed"},
      {"trailing bytes", good + "2000", "2 bytes after"},
  };
  for (const TextCase& c : texts) {
    SCOPED_TRACE(c.Name);
    const UScoring::TSavedMatchRead r = UScoring::ReadSavedMatchText(c.Text, 2, kBonusTypes);
    EXPECT_FALSE(r.Match);
    EXPECT_NE(r.Problem.find(c.Why), std::string::npos) << r.Problem;
  }

  // Damage works on the match before it is written, so the bytes are well formed and the reader
  // must refuse the values. PlayerCount differs from 2 only where player 1's turn is read as a
  // one-player match.
  struct ValueCase {
    const char* Name;
    std::function<void(TSavedMatch&)> Damage;
    int32_t PlayerCount;
    const char* Why;
  } values[] = {
      {"frame 12", [](TSavedMatch& m) { m.FFrame = 12; }, 2, "frame 12"},
      {"throw 2 in frame 3",
       [](TSavedMatch& m) {
         m.FFrame = 3;
         m.FThrow = 2;
       },
       2, "throw 2 of frame 3"},
      {"throw 1 of the tenth without its strike",
       [](TSavedMatch& m) {
         // Busy has no mark in its tenth frame. The same place is accepted in
         // TenthFrameStrikeResumes, where a strike was thrown first.
         m.FFrame = 9;
         m.FThrow = 1;
       },
       2, "throw 1 of frame 9"},
      {"bonus count 11", [](TSavedMatch& m) { m.Players[1].BonusCount = 11; }, 2, "bonus count 11"},
      {"a held index past the table", [](TSavedMatch& m) { m.Players[0].Bonuses[3] = kBonusTypes; }, 2,
       "bonus 3"},
      {"a negative held index", [](TSavedMatch& m) { m.Players[0].Bonuses[0] = -1; }, 2, "bonus 0"},
      {"player 1 of one", [](TSavedMatch&) {}, 1, "player to throw 1"},
      {"shown player 2", [](TSavedMatch& m) { m.FShownPlayer = 2; }, 2, "shown player 2"},
      {"last scored frame 10", [](TSavedMatch& m) { m.Players[0].LastScoredFrame = 10; }, 2,
       "last scored frame"},
      {"the player to throw has scored this frame", [](TSavedMatch& m) { m.Players[1].LastScoredFrame = 4; },
       2, "last scored frame 4"},
      {"a throw of 11", [](TSavedMatch& m) { m.Players[1].Frames[6].Throws[2] = 11; }, 2, "frame 6"},
      {"a throw of -1", [](TSavedMatch& m) { m.Players[0].Frames[0].Throws[0] = -1; }, 2, "frame 0"},
      {"a total of 301", [](TSavedMatch& m) { m.Players[0].Frames[9].Total = 301; }, 2, "total 301"},
      {"pending bonus 3", [](TSavedMatch& m) { m.Players[1].Frames[2].PendingBonus = 3; }, 2,
       "pending bonus 3"},
      {"negative strike streak", [](TSavedMatch& m) { m.Players[0].ConsecutiveStrikes = -1; }, 2, "streak"},
      {"negative strike count", [](TSavedMatch& m) { m.Players[1].StrikesThisGame = -1; }, 2, "strike count"},
      // Values each in range that no match can reach together.
      {"throws of 9 and 9",
       [](TSavedMatch& m) {
         m.Players[1].Frames[0].Throws = {9, 9, 0};
       },
       2, "frame 0, throw 1: 9 pins felled of 1 standing"},
      {"a total of 300 in frame 0", [](TSavedMatch& m) { m.Players[0].Frames[0].Total = 300; }, 2,
       "frame 0 does not agree"},
      {"a mark of 300 bytes",
       [](TSavedMatch& m) { m.Players[1].Frames[1].ThrowPrint[0] = std::string(300, '\xFF'); }, 2,
       "frame 1 does not agree"},
      {"a mark on a throw not yet made",
       [](TSavedMatch& m) {
         m.Players[0].Frames[6].Throws[0] = 4;
         m.Players[0].Frames[6].ThrowPrint[0] = "4";
       },
       2, "frame 6, throw 0: a mark where"},
      {"a spare printed as a number", [](TSavedMatch& m) { m.Players[0].Frames[1].ThrowPrint[1] = "3"; }, 2,
       "frame 1 does not agree"},
      {"a bonus already paid still pending", [](TSavedMatch& m) { m.Players[1].Frames[1].PendingBonus = 2; },
       2, "frame 1 does not agree"},
      {"the last scored frame ahead of the totals", [](TSavedMatch& m) { m.Players[0].LastScoredFrame = 3; },
       2, "last scored frame 3 does not agree"},
      {"the player to throw a frame ahead of its marks", [](TSavedMatch& m) { m.FFrame = 5; }, 2,
       "not the saved turn"},
      {"the other player two frames behind",
       [](TSavedMatch& m) {
         // Rewinds player 0 to a consistent state after 10, 7, 3: frame 0 is final at 20 and the
         // spare in frame 1 waits for one throw. The record is sound by itself, so only the
         // comparison with player 1's turn in frame 4 can refuse it.
         for (size_t f = 2; f < 4; ++f) m.Players[0].Frames[f] = TFrameScoreRec{};
         m.Players[0].Frames[1].PendingBonus = 1;
         m.Players[0].Frames[1].TotalPrint.clear();
         m.Players[0].Frames[1].Total = 10;
         m.Players[0].Frames[0].Total = 20;
         m.Players[0].Frames[0].PendingBonus = 0;
         m.Players[0].Frames[0].TotalPrint = "20";
         m.Players[0].LastScoredFrame = 0;
         m.Players[0].StrikesThisGame = 1;
         m.Players[0].ConsecutiveStrikes = 0;
       },
       2, "other player has marks up to frame 2"},
      // Counters beyond what the frames thrown can reach, up to the largest
      // an int32_t holds (one more strike would run them over).
      {"the largest strike count", [](TSavedMatch& m) { m.Players[0].StrikesThisGame = INT32_MAX; }, 2,
       "strike count 2147483647"},
      {"the largest streak and count",
       [](TSavedMatch& m) {
         // Both counters are equal, so the streak doesn't exceed the count and the refusal has to
         // name the strike count.
         m.Players[1].ConsecutiveStrikes = INT32_MAX;
         m.Players[1].StrikesThisGame = INT32_MAX;
       },
       2, "player 1, the strike count 2147483647"},
      {"more strikes than full racks", [](TSavedMatch& m) { m.Players[1].StrikesThisGame = 5; }, 2,
       "strike count 5 is outside 0..4"},
      {"a streak longer than the game's strikes", [](TSavedMatch& m) { m.Players[0].ConsecutiveStrikes = 4; },
       2, "strike streak 4 is outside 0..3"},
  };
  for (const ValueCase& c : values) {
    SCOPED_TRACE(c.Name);
    // Each case starts from a fresh match, so one case's damage can't explain another's refusal.
    TSavedMatch m = Busy();
    c.Damage(m);
    const UScoring::TSavedMatchRead r =
        UScoring::ReadSavedMatch(UScoring::WriteSavedMatch(m), c.PlayerCount, kBonusTypes);
    EXPECT_FALSE(r.Match);
    EXPECT_NE(r.Problem.find(c.Why), std::string::npos) << r.Problem;
  }
}

TEST(UScoringSavedMatch, EveryCutIsRefused) {
  const std::string bytes = UScoring::WriteSavedMatch(Busy());
  // The cut runs from no bytes to one byte short. The full length is left out because
  // BusyMatchReadsBackEqual reads it successfully.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const UScoring::TSavedMatchRead r = UScoring::ReadSavedMatch(bytes.substr(0, n), 2, kBonusTypes);
    EXPECT_FALSE(r.Match) << "cut at " << n;
    EXPECT_FALSE(r.Problem.empty()) << "cut at " << n;
  }
}

}  // namespace
