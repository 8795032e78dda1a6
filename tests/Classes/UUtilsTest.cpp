// The game's clamps, clip-plane setter and interval timers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CoreErrors.h"
#include "RenderDeviceRecording.h"
#include "UUtils.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// How often a query loop runs its action in one frame.
int32_t LoopCount(TITimers& Timers, float Period) {
  int32_t n = 0;
  while (Timers.Tick(Period)) ++n;
  return n;
}

TEST(UUtilsClamp, ClampFTable) {
  struct Case {
    float Min, Max, Value, Want;
  } cases[] = {
      {0, 1, 1.5f, 1},  {0, 1, 0.5f, 0.5f}, {0, 1, -2, 0},   {1, 0, 0.5f, 1},  // Max < Min: Min wins
      {1, 0, 7, 1},     {0, 1, kNaN, 0},    {0, kNaN, 5, 0}, {0, 1, kInf, 1},
      {0, 1, -kInf, 0}, {-1, -1, 3, -1},    {0, kInf, 3, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UUtils::ClampF(c.Min, c.Max, c.Value), c.Want) << c.Min << " " << c.Max << " " << c.Value;
}

TEST(UUtilsClamp, ClampITakesTheBoundInEitherPlace) {
  struct Case {
    int32_t Min, A, B, Want;
  } cases[] = {
      {0, 5, 10, 5},
      {0, 10, 5, 5},
      {0, 15, 10, 10},
      {0, 10, 15, 10},
      {0, -3, 10, 0},
      {0, 10, -3, 0},
      {5, 1, 2, 5},  // both below Min
      {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UUtils::ClampI(c.Min, c.A, c.B), c.Want) << c.Min << " " << c.A << " " << c.B;
}

// A recording device that also keeps the planes it is given.
class PlaneDevice : public rdev::RecordingDevice {
 public:
  PlaneDevice() : RecordingDevice(rdev::FakeAdapter::Typical(), rdev::PresentParams{}) {}
  int32_t SetClipPlane(uint32_t Index, const d3dx::Plane& P) override {
    LastIndex = Index;
    Last = P;
    return RecordingDevice::SetClipPlane(Index, P);
  }
  uint32_t LastIndex = 99;
  d3dx::Plane Last{};
};

TEST(UUtilsClipPlane, PlaneThroughThePointKeepsTheNormalsSide) {
  struct Case {
    int32_t Index;
    TGVector3 Normal, Point;
    d3dx::Plane Want;
  } cases[] = {
      {0, {0, 0, 1}, {1, 2, 3}, {0, 0, 1, -3}},   // above the ring of a ball at z 3
      {0, {0, 0, -1}, {1, 2, 3}, {0, 0, -1, 3}},  // below it
      {1, {1, 0, 0}, {-4, 9, 9}, {1, 0, 0, 4}},   //
      {7, {0.6f, 0.8f, 0}, {5, 10, 0}, {0.6f, 0.8f, 0, -11}},
      {2, {0, 0, 1}, {0, 0, 0}, {0, 0, 1, 0}},  // through the origin
  };
  for (const Case& c : cases) {
    PlaneDevice dev;
    UUtils::SetClipPlane(dev, c.Index, c.Normal, c.Point);
    EXPECT_EQ(dev.LastIndex, uint32_t(c.Index));
    EXPECT_FLOAT_EQ(dev.Last.A, c.Want.A);
    EXPECT_FLOAT_EQ(dev.Last.B, c.Want.B);
    EXPECT_FLOAT_EQ(dev.Last.C, c.Want.C);
    EXPECT_FLOAT_EQ(dev.Last.D, c.Want.D);
    // The point lies on the plane, and a step along the normal is kept.
    const auto side = [&](const TGVector3& p) {
      return c.Want.A * p.X + c.Want.B * p.Y + c.Want.C * p.Z + dev.Last.D;
    };
    EXPECT_NEAR(side(c.Point), 0, 1e-5);
    EXPECT_GT(side({c.Point.X + c.Normal.X, c.Point.Y + c.Normal.Y, c.Point.Z + c.Normal.Z}), 0);
  }
}

TEST(UUtilsClipPlane, BadIndexRaises) {
  PlaneDevice dev;  // eight user planes
  EXPECT_EQ(testsupport::ErrorOf([&] {
              UUtils::SetClipPlane(dev, -1, {0, 0, 1}, {0, 0, 0});
            }),
            "UUtils.SetClipPlane: negative plane index -1");
  EXPECT_EQ(dev.LastIndex, 99u) << "nothing reached the device";
  EXPECT_EQ(testsupport::ErrorOf([&] {
              UUtils::SetClipPlane(dev, 8, {0, 0, 1}, {0, 0, 0});
            }),
            "UUtils.SetClipPlane: SetClipPlane(8) returned D3DERR_INVALIDCALL");
}

TEST(IntervalTimer, PeriodMustBePositive) {
  for (const float p : {0.0f, -0.0f, -1.0f, kNaN, -kInf})
    EXPECT_EQ(testsupport::ErrorOf([&] { TIntervalTimer t(p); }), "TIntervalTimer.Create: Period is <= 0")
        << p;
  TITimers timers;
  EXPECT_EQ(testsupport::ErrorOf([&] { timers.Tick(0); }), "TIntervalTimer.Create: Period is <= 0");
  EXPECT_EQ(timers.Count(), 0);
}

TEST(IntervalTimer, TicksPerFrameCarryTheRest) {
  // 0.1 s against frames of 0.25 s: 2 ticks, then 3 (0.05 carried, then
  // 0.30), alternating; the total follows the elapsed time.
  TITimers timers;
  timers.Update(0.25f);
  std::vector<int32_t> perFrame;
  int32_t total = 0;
  for (int frame = 0; frame < 400; ++frame) {
    if (frame > 0) timers.Update(0.25f);
    const int32_t n = LoopCount(timers, 0.1f);
    if (frame < 4) perFrame.push_back(n);
    total += n;
  }
  EXPECT_EQ(perFrame, (std::vector<int32_t>{2, 3, 2, 3}));
  EXPECT_NEAR(total, 400 * 0.25 / 0.1, 1);
}

TEST(IntervalTimer, QuotientJustBelowAWholeNumberDoesNotRoundUp) {
  // One second is 2.9999999 periods of the single nearest 1/3: two ticks, and
  // the rest (just below a period) carries; a single-precision quotient would
  // round to 3 and carry a negative rest.
  TIntervalTimer t(1.0f / 3.0f);
  t.Advance(1.0f);
  EXPECT_EQ(t.Ticks(), 2);
  EXPECT_GT(t.Accumulated(), 0.33f);
  EXPECT_LT(t.Accumulated(), t.Period());
  t.Advance(0.0f);
  EXPECT_EQ(t.Ticks(), 0);
}

TEST(IntervalTimer, QueryLoopsInOneFrame) {
  TITimers timers;
  // A step of 0 yields nothing: the loop ends at once.
  timers.Update(0);
  EXPECT_EQ(LoopCount(timers, 0.05f), 0);
  EXPECT_EQ(timers.Count(), 1);
  // A second loop in the same frame gets the same count again; other
  // periods queried in between keep their own counts.
  timers.Update(0.16f);
  EXPECT_TRUE(timers.Tick(0.05f));
  EXPECT_EQ(LoopCount(timers, 0.5f), 0);
  EXPECT_EQ(LoopCount(timers, 0.05f), 2) << "the rest of the first loop";
  EXPECT_EQ(LoopCount(timers, 0.05f), 3);
  EXPECT_EQ(timers.Count(), 2);
}

TEST(IntervalTimer, PeriodFirstUsedAfterUpdateTicksInThatFrame) {
  TITimers timers;
  timers.Update(0.25f);
  EXPECT_EQ(LoopCount(timers, 0.1f), 2);  // made now, advanced by the stored 0.25
  timers.Update(0.25f);
  EXPECT_EQ(LoopCount(timers, 0.1f), 3);
  EXPECT_FLOAT_EQ(timers.Step(), 0.25f);
}

TEST(IntervalTimer, PeriodsAreMatchedExactly) {
  const float p = 0.05f, next = std::nextafter(0.05f, 1.0f);
  TITimers timers;
  timers.Update(0.2f);
  EXPECT_EQ(LoopCount(timers, p), 4);
  EXPECT_EQ(LoopCount(timers, next), 3) << "a timer of its own: 0.2 is just short of 4 such periods";
  EXPECT_EQ(timers.Count(), 2);
  EXPECT_TRUE(timers.Tick(p));
  EXPECT_TRUE(timers.Tick(next));
  EXPECT_EQ(timers.Count(), 2);
}

TEST(IntervalTimer, BrokenStepsAreDropped) {
  struct Case {
    float Dt;
    int32_t Want;
  } cases[] = {{kNaN, 0}, {kInf, 0}, {-kInf, 0}, {1e30f, INT32_MAX}, {-0.25f, -2}};
  for (const Case& c : cases) {
    TIntervalTimer t(0.1f);
    t.Advance(0.05f);
    t.Advance(c.Dt);
    EXPECT_EQ(t.Ticks(), c.Want) << c.Dt;
    EXPECT_TRUE(std::isfinite(t.Accumulated())) << c.Dt;
    if (c.Want <= 0) {
      EXPECT_FALSE(t.Tick()) << c.Dt;
    }
    // Nothing of it carries: the timer goes on with the next good step.
    EXPECT_EQ(t.Accumulated(), 0) << c.Dt;
    t.Advance(0.2f);
    EXPECT_EQ(t.Ticks(), 2) << c.Dt;
  }
}

}  // namespace
