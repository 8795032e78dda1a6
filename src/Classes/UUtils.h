// Small helpers of the game: two clamps, the user clip-plane setter, and the
// interval timers with which game code runs something a fixed number of times
// per second whatever the frame rate (one spark every 0.05 s, one magnet wave
// every 0.5 s).
//
// A TITimers set holds one TIntervalTimer per distinct period. Its owner
// advances it once per frame (Update) before the frame's queries; a query
// loop `while (Timers.Tick(0.05f)) Spawn();` then runs its action once per
// whole period that the frame completed, and a second loop in the same frame
// gets the same count again. A period's timer is made on its first query and
// kept; after that no query allocates.
#pragma once
#include <cstdint>
#include <vector>

#include "RenderDevice.h"
#include "UGUtils.h"

namespace UUtils {

// Value clamped into [Min, Max]; Min wins when Max < Min (or Max is NaN), and
// a NaN Value becomes Min.
float ClampF(float Min, float Max, float Value);
// The smaller of max(A, Min) and max(B, Min): Value clamped into [Min, Max]
// with the value and the upper bound in either of the last two places.
int32_t ClampI(int32_t Min, int32_t A, int32_t B);
// Sets user clip plane Index of Device to the plane through Point with that
// Normal: (Normal, -(Normal . Point)); the side the normal points to stays.
// A negative Index, or one the device refuses, raises TMyException.
void SetClipPlane(rdev::Device& Device, int32_t Index, const TGVector3& Normal, const TGVector3& Point);

}  // namespace UUtils

// One period's tick counter.
class TIntervalTimer {
 public:
  // Period not > 0 (NaN included) raises "TIntervalTimer.Create: Period is <= 0".
  explicit TIntervalTimer(float Period);

  // Adds the frame's step and turns whole periods into this frame's ticks;
  // the rest carries into the next frame. A step that leaves the carried time
  // NaN or infinite is dropped (no ticks, nothing carried); more periods than
  // an int32_t holds give INT32_MAX ticks and carry nothing.
  void Advance(float Dt);
  // True Ticks times in a row, then false once (which rearms the count for
  // another loop in the same frame).
  bool Tick() {
    if (FRemaining < 1) {
      FRemaining = FTicks;
      return false;
    }
    --FRemaining;
    return true;
  }

  float Period() const { return FPeriod; }
  float Accumulated() const { return FAccumulated; }
  int32_t Ticks() const { return FTicks; }

 private:
  float FAccumulated = 0;
  float FPeriod;
  int32_t FTicks = 0;
  int32_t FRemaining = 0;
};

class TITimers {
 public:
  TITimers() = default;

  // Stores Dt as the frame's step and advances every timer by it.
  void Update(float Dt);
  // The tick of the timer of exactly this Period (see TIntervalTimer::Tick).
  // A period seen for the first time gets its timer, advanced at once by
  // the frame's step so that it can tick in this frame already. A loop's
  // repeated query of one period is answered inline from the timer queried
  // last.
  bool Tick(float Period) {
    if (FLast < FTimers.size() && FTimers[FLast].Period() == Period) return FTimers[FLast].Tick();
    return Find(Period).Tick();
  }

  // The timers made so far, one per distinct period.
  int32_t Count() const { return static_cast<int32_t>(FTimers.size()); }
  float Step() const { return FStep; }

 private:
  // The timer of exactly Period, made when missing; it becomes the last one.
  TIntervalTimer& Find(float Period);

  std::vector<TIntervalTimer> FTimers;
  float FStep = 0;
  // The timer queried last: a loop asks for the same period many times.
  size_t FLast = 0;
};
