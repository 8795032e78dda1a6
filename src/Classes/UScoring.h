// The ten-pin rules of a match: one player's score sheet with its printed
// marks, the records the match keeps per player, and the saved story match
// that carries both players' sheets and the turn. The unit knows nothing
// of the world, the device or the game data, so the rules can be checked
// with bare pin counts; the match calls it after every throw.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One frame of one player's sheet.
struct TFrameScoreRec {
  // Quibbs felled by throw 0, 1, 2 of the frame (throw 2 only in the tenth).
  std::array<int32_t, 3> Throws{};
  // The sum of the frame's own throws until the frame is scored, then the
  // cumulative total up to and including this frame.
  int32_t Total = 0;
  // Bonus throws still to be added: 2 after a strike, 1 after a spare.
  int32_t PendingBonus = 0;
  // The decimal count, "X" or "/" per throw; empty before the throw.
  std::array<std::string, 3> ThrowPrint;
  // The cumulative total once the frame is scored, else empty.
  std::string TotalPrint;

  bool operator==(const TFrameScoreRec&) const = default;
};

// The most bonuses a player holds at once.
inline constexpr int32_t kInventorySize = 10;

// One player of the match.
struct TPlayerRec {
  std::array<TFrameScoreRec, 10> Frames;
  // Highest frame whose cumulative total is final; -1 before any.
  int32_t LastScoredFrame = -1;
  int32_t ConsecutiveStrikes = 0;
  int32_t StrikesThisGame = 0;
  std::string Avatar;
  std::string BallTexture;
  std::string Name;
  bool IsComputer = false;
  // The bonus inventory: indices into the match's bonus table.
  std::array<int32_t, kInventorySize> Bonuses{};
  int32_t BonusCount = 0;
  bool MayUseBonus = false;
  // Face of the player's last dice throw, 1..6.
  int32_t DieValue = 0;
  // Trophy conditions: no bonus used, no gutter ball this match.
  bool Fair = false;
  bool Agility = false;
  // The "Sandwich" comment was already played this match.
  bool SandwichDone = false;
};

namespace UScoring {
// The score a one-player match must reach, by the profile's challenge; the
// challenge dialog names its buttons by them.
inline constexpr std::array<int32_t, 10> kChallengeGoals = {100, 120, 150, 170, 190, 210, 230, 250, 280, 300};

// What one scored throw means for the turn: the player's frame is over,
// and the next throw (of whoever throws next) meets a full rack.
struct TThrowResult {
  bool FrameOver = false;
  bool NewRack = false;
  bool operator==(const TThrowResult&) const = default;
};

// Enters Pins felled quibbs as throw Throw (0..2) of frame Frame (0..9) in
// P's sheet: earlier frames waiting for bonus throws collect them first,
// then the throw's mark is printed and the frame is scored once it is over
// and no bonus is pending. A roll the rules cannot hold (pins below 0 or
// above those standing, a frame outside 0..9, a throw the frame lacks, any
// roll once the tenth frame is scored) raises TMyException at
// "UScoring.ScoreThrow" and leaves P as it was.
TThrowResult ScoreThrow(TPlayerRec& P, int32_t Frame, int32_t Throw, int32_t Pins);

// V plus one, or V when it is already the largest an int32_t holds: the
// counters a match keeps stop there rather than run over.
int32_t OneMore(int32_t V);

// A strike thrown: one more in P's streak and in the game's strikes.
void CountStrike(TPlayerRec& P);

// The running total shown under the sheet: the last final cumulative total
// plus every pin thrown in later frames, counted while bonuses are pending.
int32_t PlayerTotal(const TPlayerRec& P);

// One player's game driven by bare pin counts, advancing frame and throw as
// the match's turns do for a lone player.
struct TScoreSheet {
  TPlayerRec Player;
  int32_t Frame = 0;
  int32_t Throw = 0;
  // What the last roll gave.
  TThrowResult Last;

  // Scores a roll and moves on; true once the tenth frame is over. A refused
  // roll raises as ScoreThrow does and moves nothing.
  bool Roll(int32_t Pins);
  bool Over() const { return Frame > 9; }
  int32_t Total() const { return PlayerTotal(Player); }
  // Frame I's cumulative total once it is final, else -1.
  int32_t FrameScore(int32_t I) const;
};

// --- the saved story match ---

// What the saved match keeps of one player: the sheet, the streaks, the
// bonus inventory and the trophy conditions. Names, pictures and the
// computer flag come again from the match set-up when the level loads.
struct TSavedPlayer {
  std::array<TFrameScoreRec, 10> Frames;
  int32_t LastScoredFrame = -1;
  int32_t ConsecutiveStrikes = 0;
  int32_t StrikesThisGame = 0;
  std::array<int32_t, kInventorySize> Bonuses{};
  int32_t BonusCount = 0;
  bool Fair = false;
  bool Agility = false;
  bool SandwichDone = false;
  bool operator==(const TSavedPlayer&) const = default;
};

// Everything the saved match holds: both players (also in a one-player
// match) and the turn. A save always stands at the start of a rack.
struct TSavedMatch {
  std::array<TSavedPlayer, 2> Players;
  int32_t FThrow = 0;
  int32_t FPlayer = 0;
  int32_t FFrame = 0;
  int32_t FShownPlayer = 0;
  // Kept and given back unchanged.
  int32_t FSavedMatchMarker = -1;
  bool FReverseOrder = false;
  bool operator==(const TSavedMatch&) const = default;
};

// The stored part of a player's record, and its return into a record
// (the fields not stored are left as they are).
TSavedPlayer SavedPlayer(const TPlayerRec& P);
void RestorePlayer(const TSavedPlayer& S, TPlayerRec& P);

// The saved match as a value stream: per player, per frame the three
// throws each with its mark, the total, the pending bonus, the total's
// mark and inventory entry f; then the player's counters and conditions;
// last the turn. No header, count or end marker.
std::string WriteSavedMatch(const TSavedMatch& M);

// What reading a saved match gave: a whole copy that passed every check,
// or none and why (for the log).
struct TSavedMatchRead {
  std::optional<TSavedMatch> Match;
  std::string Problem;
};

// Reads a saved match into a scratch copy and hands it out only when every
// value was read, no byte is left over and the copy can be played on:
// frame 0..9 at the start of a rack (throw 0 before the tenth; in the tenth
// 1 after a first-throw strike, 2 after two strikes or a spare), the player
// to throw and the shown player below PlayerCount (1 or 2), the current
// player's tenth not yet scored, and per player last scored frame -1..9,
// throws 0..10, totals 0..300, pending bonuses 0..2, streaks >= 0 and at
// most ten held bonuses, each below BonusTypes (the bonus table's size).
// Each sheet must also be what the rules make of its throws: the throws
// that have a mark, played again in order from a blank sheet, give every
// stored throw, mark, total and pending bonus and the last scored frame;
// the player to throw stands where those throws end and the other player
// of two is at the same frame or one further; the strikes of the game are
// no more than the throws made on a full rack, and the streak no more
// than those. Never raises on bad bytes.
TSavedMatchRead ReadSavedMatch(std::string_view Bytes, int32_t PlayerCount, int32_t BonusTypes);

// The same from the profile's hexadecimal text; text that is not whole
// hexadecimal is refused with the decoder's error. An empty text is no
// saved match, which the caller tells apart before it gets here (read
// here it is a stream cut at its first byte).
TSavedMatchRead ReadSavedMatchText(std::string_view Text, int32_t PlayerCount, int32_t BonusTypes);

}  // namespace UScoring
