#include "UUtils.h"

#include <cmath>
#include <limits>

namespace UUtils {

float ClampF(float Min, float Max, float Value) {
  if (!(Max >= Min)) Max = Min;
  if (!(Value >= Min)) Value = Min;
  if (Value > Max) Value = Max;
  return Value;
}

int32_t ClampI(int32_t Min, int32_t A, int32_t B) {
  const int32_t a = A > Min ? A : Min;
  const int32_t b = B > Min ? B : Min;
  return a < b ? a : b;
}

void SetClipPlane(rdev::Device& Device, int32_t Index, const TGVector3& Normal, const TGVector3& Point) {
  if (Index < 0)
    UGUtils::RaiseError("UUtils.SetClipPlane", "negative plane index " + UGUtils::IntToStr(Index));
  const d3dx::Plane plane{Normal.X, Normal.Y, Normal.Z, -UGUtils::Vec3Dot(Normal, Point)};
  const int32_t hr = Device.SetClipPlane(static_cast<uint32_t>(Index), plane);
  if (hr != 0)
    UGUtils::RaiseError("UUtils.SetClipPlane", "SetClipPlane(" + UGUtils::IntToStr(Index) + ") returned " +
                                                   UGUtils::D3DErrorName(hr));
}

}  // namespace UUtils

TIntervalTimer::TIntervalTimer(float Period) : FPeriod(Period) {
  if (!(Period > 0)) UGUtils::RaiseError("TIntervalTimer.Create", "Period is <= 0");
}

void TIntervalTimer::Advance(float Dt) {
  // The carried time is a single; the quotient and the rest are taken in
  // double, so a quotient a hair below a whole number never rounds up to it
  // (which would hand out a tick early and carry a negative rest).
  FAccumulated = static_cast<float>(double(FAccumulated) + double(Dt));
  if (!std::isfinite(FAccumulated)) {
    FAccumulated = 0;
    FTicks = FRemaining = 0;
    return;
  }
  const double periods = std::trunc(double(FAccumulated) / double(FPeriod));
  // A tiny period against a huge step saturates the count and carries
  // nothing, so the flood is not repeated in the next frame.
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  if (std::fabs(periods) > kMax) {
    FTicks = FRemaining = periods > 0 ? INT32_MAX : -INT32_MAX;
    FAccumulated = 0;
    return;
  }
  const int32_t n = static_cast<int32_t>(periods);
  FTicks = FRemaining = n;
  FAccumulated = static_cast<float>(double(FAccumulated) - double(n) * double(FPeriod));
}

void TITimers::Update(float Dt) {
  FStep = Dt;
  for (TIntervalTimer& t : FTimers) t.Advance(Dt);
}

TIntervalTimer& TITimers::Find(float Period) {
  for (size_t i = 0; i < FTimers.size(); ++i)
    if (FTimers[i].Period() == Period) {
      FLast = i;
      return FTimers[i];
    }
  TIntervalTimer timer(Period);
  timer.Advance(FStep);
  FTimers.push_back(timer);
  FLast = FTimers.size() - 1;
  UGUtils::Log("Created new Interval timer for " + UGUtils::FloatToText(Period));
  return FTimers.back();
}
