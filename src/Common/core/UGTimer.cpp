#include "UGTimer.h"

#include <algorithm>

#include "Clock.h"

TGTimer::TGTimer(double Speed) : Speed(Speed) {
  Update(false);
}

void TGTimer::Update(bool Active) {
  const uint32_t t = platform::TimeGetTime();
  // The modular difference stays right across the clock's wrap.
  const uint32_t elapsed = t - LastTime;
  double dt = std::min(elapsed * 0.001, 0.05);
  dt *= Speed;
  Delta = (Active && !Paused) ? dt : 0.0;
  LastTime = t;
}
