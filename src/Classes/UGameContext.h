// The match object: one per run, made by the game data at start-up and kept
// for the whole run. It holds the match's world, its players and its
// queue of game states; for now it keeps the game data and starts the
// random generator, and the match's own parts join it as they are built.
#pragma once

class TGameData;

class TGameContext {
 public:
  // Seeds the random generator from the clock and keeps the game data.
  explicit TGameContext(TGameData* GameData);
  TGameContext(const TGameContext&) = delete;
  TGameContext& operator=(const TGameContext&) = delete;

  TGameData* GameData() const { return FGameData; }

 private:
  TGameData* FGameData;
};
