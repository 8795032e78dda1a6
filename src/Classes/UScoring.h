// The ten-pin rules of a match: one player's score sheet with its printed
// marks, and the records the match keeps per player. The unit knows nothing
// of the world, the device or the game data, so the rules can be checked
// with bare pin counts; the match calls it after every throw.
#pragma once
#include <array>
#include <cstdint>
#include <string>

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
};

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
  std::array<int32_t, 10> Bonuses{};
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
