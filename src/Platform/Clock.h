// The millisecond clock of the whole program (the multimedia clock the game
// was designed around): 32 bits, wraps after about 49.7 days, so intervals
// are always taken as modular differences. Tests install their own clock.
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
