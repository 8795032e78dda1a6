// The two-player result's numbers as the match hands them to its dialog
// before opening it: both totals and both strike counts of the game. The
// dialog is a screen's class, above the match, so the match knows it only
// through this.
#pragma once
#include <cstdint>

class GameOverScores {
 public:
  virtual ~GameOverScores() = default;
  virtual void SetScores(int32_t Score1, int32_t Score2, int32_t Strikes1, int32_t Strikes2) = 0;
};
