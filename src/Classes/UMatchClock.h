// The match's clocks: the game time the effects run on, the physics step's
// length and the time owed to the next one, the music's fade (the factor
// the player's volume is played at), the silence since the ball was last
// heard rolling, and the quibbs' idle timers. The match alone advances them
// in its frame update; the states and screens read them through Clock() and
// Idle() and change them only through the match's named operations
// (FadeMusicOut, SetIdleMode...), so a frame's times are never bent from
// outside.
#pragma once
#include <cstdint>

struct TMatchClock {
  // Game time since the level started, scaled by the running state.
  double FGameTime = 0;
  // The coming physics step's length: the fixed step scaled by the running
  // state (0 while the match stands still).
  float FStepLength = 0;
  // Unscaled time owed to the physics beyond its last step.
  float FStepAccumulator = 0;
  // Physics steps taken since the match was made.
  int32_t FStepCount = 0;
  // 0..1: the share of the player's music volume that plays; it falls while
  // FMusicFadeOut is set and rises again otherwise.
  float FMusicFactor = 0;
  bool FMusicFadeOut = false;
  // Seconds since a ball was last heard rolling on the lane.
  double FRollSoundTime = 0;
};

// The quibbs' idle behaviour between throws: how long they have stood about
// (0: not idle), when the next of them picks an idle animation, when the
// next bored mutter comes, and when they next look out for a ball to fear.
struct TIdleTimers {
  float FIdleTime = 0;
  float FNextIdlePick = 0;
  float FBoringSoundTimer = 0;
  float FFearCheckTimer = 0;
};
