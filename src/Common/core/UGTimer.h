// The frame clock: once per frame it measures the time since the previous
// frame on the millisecond clock, caps it at 50 ms, scales it by Speed and
// offers the result as Delta, the frame's time step in seconds.
#pragma once
#include <cstdint>

class TGTimer {
 public:
  // Starts with Delta 0, measuring from now.
  explicit TGTimer(double Speed);

  // The step of this frame: 0 while not Active or Paused. Time spent so is
  // not made up later; the step after it is at most 0.05 * Speed.
  void Update(bool Active);

  void DecByDelta(double& X) const { X -= Delta; }
  void DecByDelta(float& X) const { X = static_cast<float>(X - Delta); }
  void IncByDelta(double& X) const { X += Delta; }
  void IncByDelta(float& X) const { X = static_cast<float>(X + Delta); }
  void IncByRate(double& X, double Rate) const { X += Rate * Delta; }
  void IncByRate(float& X, double Rate) const { X = static_cast<float>(X + Rate * Delta); }

  uint32_t LastTime = 0;  // the clock at the previous update, ms
  double Delta = 0;       // seconds
  double Speed = 1;
  bool Paused = false;
};
