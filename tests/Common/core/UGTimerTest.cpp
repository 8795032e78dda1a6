// The frame timer against a fake clock.
#include <gtest/gtest.h>

#include "Clock.h"
#include "UGTimer.h"

namespace {

// Replaces the platform clock with one that returns FNow, so a test moves time by adding
// milliseconds to it. TearDown puts the previous clock back, because the replacement refers to
// this fixture object.
class UGTimerTest : public testing::Test {
 protected:
  void SetUp() override {
    FOld = platform::SetClock([this] { return FNow; });
  }
  void TearDown() override { platform::SetClock(FOld); }
  uint32_t FNow = 1000;
  platform::ClockFunction FOld;
};

}  // namespace

TEST_F(UGTimerTest, StepIsElapsedTimeCappedThenScaled) {
  // The cap of 50 ms applies before the speed: at speed 4, 200 ms becomes 50 ms and then 0.2.
  const struct {
    double Speed;
    uint32_t Ms;
    double Delta;
  } cases[] = {
      {1, 16, 0.016}, {1, 50, 0.05}, {1, 51, 0.05},    {1, 200, 0.05},     {1, 0, 0.0},
      {4, 10, 0.04},  {4, 200, 0.2}, {0.5, 30, 0.015}, {1, 3600000, 0.05},
  };
  for (const auto& c : cases) {
    TGTimer t(c.Speed);
    EXPECT_EQ(t.Delta, 0.0);
    EXPECT_EQ(t.LastTime, FNow);
    FNow += c.Ms;
    t.Update(true);
    EXPECT_DOUBLE_EQ(t.Delta, c.Delta) << c.Speed << " " << c.Ms;
    EXPECT_EQ(t.LastTime, FNow);
  }
}

TEST_F(UGTimerTest, InactiveAndPausedStandStillAndDoNotMakeUpTime) {
  TGTimer game(1), real(1);
  for (int i = 0; i < 5; ++i) {
    FNow += 20;
    game.Update(false);
    real.Update(true);
    EXPECT_EQ(game.Delta, 0.0);
    EXPECT_DOUBLE_EQ(real.Delta, 0.02);
  }
  game.Paused = true;
  FNow += 20;
  game.Update(true);
  EXPECT_EQ(game.Delta, 0.0);
  game.Paused = false;
  FNow += 500;
  game.Update(true);
  // The 500 ms step is capped, and the next 10 ms give 0.01, so neither the cut part nor the pause
  // is added later.
  EXPECT_DOUBLE_EQ(game.Delta, 0.05);
  FNow += 10;
  game.Update(true);
  EXPECT_DOUBLE_EQ(game.Delta, 0.01);
}

TEST_F(UGTimerTest, StepAcrossTheClockWrap) {
  FNow = 0xFFFFFFF6u;  // 10 ms before the wrap
  TGTimer t(1);
  // Unsigned subtraction still gives 25 across the wrap, as 15 - 0xFFFFFFF6 is taken modulo 2^32.
  FNow += 25;  // wraps to 15
  EXPECT_EQ(FNow, 15u);
  t.Update(true);
  EXPECT_DOUBLE_EQ(t.Delta, 0.025);
}

TEST_F(UGTimerTest, DeltaHelpers) {
  TGTimer t(2);
  FNow += 10;
  t.Update(true);
  double d = 1;
  float f = 1;
  t.IncByDelta(d);
  t.DecByDelta(f);
  EXPECT_DOUBLE_EQ(d, 1.02);
  EXPECT_FLOAT_EQ(f, 0.98f);
  // Delta is 0.02 here, 10 ms at speed 2, so a rate of 50 adds 1.
  t.IncByRate(d, 50);
  EXPECT_DOUBLE_EQ(d, 2.02);
}
