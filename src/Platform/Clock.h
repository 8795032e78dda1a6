// The millisecond clock of the whole program: the frame pacing, the game's
// timers, the frame counter and the photographs' timing all read this one
// clock, so they never disagree about how much time a frame took. It counts
// in 32 bits and wraps after about 49.7 days; intervals are always taken as
// modular differences, so a game left running across the wrap keeps its
// pace. Tests install their own clock.
#pragma once
#include <cstdint>
#include <functional>

namespace platform {

using ClockFunction = std::function<uint32_t()>;

// Milliseconds of a monotonic clock, truncated to 32 bits (or the installed
// clock's reading).
uint32_t TimeGetTime();

// Installs Clock as the program's clock (nullptr restores the real one) and
// returns the one it replaces.
ClockFunction SetClock(ClockFunction Clock);

// The real clock, whatever is installed.
uint32_t RealTimeGetTime();

// Milliseconds from From to To on the wrapping clock, negative when To lies
// before From (valid for intervals shorter than about 24.8 days).
inline int32_t ClockDiff(uint32_t From, uint32_t To) {
  return static_cast<int32_t>(To - From);
}

}  // namespace platform
