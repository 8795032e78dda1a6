/*
 * Serves millisecond readings from the monotonic system clock, or from the function in gClock
 * while one is installed.
 */
#include "Clock.h"

#include <time.h>

#include <utility>

namespace platform {

namespace {
ClockFunction gClock;
}

uint32_t RealTimeGetTime() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Drops the high bits: 4294967296 ms reads as 0.
  return static_cast<uint32_t>(ms);
}

uint32_t TimeGetTime() {
  return gClock ? gClock() : RealTimeGetTime();
}

ClockFunction SetClock(ClockFunction Clock) {
  return std::exchange(gClock, std::move(Clock));
}

}  // namespace platform
