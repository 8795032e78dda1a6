// The match object: one per run, made by the game data at start-up and kept
// for the whole run. It holds the match's world, its players and its
// queue of game states; for now it keeps the game data, starts the random
// generator and answers the computer opponent's tuning values, and the
// match's own parts join it as they are built.
#pragma once
#include <cstdint>
#include <string>

class TGameData;

class TGameContext {
 public:
  // Seeds the random generator from the clock and keeps the game data.
  explicit TGameContext(TGameData* GameData);
  TGameContext(const TGameContext&) = delete;
  TGameContext& operator=(const TGameContext&) = delete;

  TGameData* GameData() const { return FGameData; }

  // The computer opponent's skill, which picks its block of tuning values;
  // 0 while the match has no computer player, so the lane objects that read
  // a value use block 0.
  int32_t AISkill() const { return 0; }
  // Attribute Name of the "AISettings" block number AISkill of the game
  // configuration (blocks in document order). A missing block raises from
  // "TGameContext.AIFloatSetting"; a missing attribute raises as the
  // configuration reader does.
  float AIFloatSetting(const std::string& Name) const;

 private:
  TGameData* FGameData;
};
