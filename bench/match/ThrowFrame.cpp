// A throw's frames: the ball in play from the release into the full rack on
// the first shipped level until the quibbs have settled and the throw is
// scored, frame by frame through the state queue on the recording device,
// against raw ODE stepping the same bodies for as many steps on the same
// scene. The counters are the frames' time over raw ODE's (goal at most
// 1.3), the steps of a throw, and the microseconds per physics step spent
// in the shooting state's own hooks (steering, control, camera and the
// staging, goal under 5).
#include <benchmark/benchmark.h>

#include <chrono>

#include "PhysicsScene.h"
#include "UGTimer.h"
#include "UShootBallState.h"

namespace {

using namespace physicsscene;
using Clock = std::chrono::steady_clock;

// The frames of a throw end well before this.
constexpr int kMaxFrames = 3000;
constexpr double kFrame = 0.01;

// The time spent in the shooting state's hooks and the physics steps it
// saw, kept outside it: the state is freed in the frame that ends it.
struct TTally {
  double HookSeconds = 0;
  int64_t Steps = 0;
};
TTally gTally;

// The shooting state with its hooks timed.
class TTimedShoot final : public TShootBallState {
 public:
  using TShootBallState::TShootBallState;

  float TimeScale() override {
    const auto t = Clock::now();
    const float s = TShootBallState::TimeScale();
    Add(t);
    return s;
  }
  void BeforePhysicsStep() override {
    const auto t = Clock::now();
    TShootBallState::BeforePhysicsStep();
    ++gTally.Steps;
    Add(t);
  }
  void AfterPhysicsStep() override {
    const auto t = Clock::now();
    TShootBallState::AfterPhysicsStep();
    Add(t);
  }
  void FrameUpdate(float Dt) override {
    const auto t = Clock::now();
    TShootBallState::FrameUpdate(Dt);
    Add(t);
  }

 private:
  static void Add(Clock::time_point From) {
    gTally.HookSeconds += std::chrono::duration<double>(Clock::now() - From).count();
  }
};

void ThrowFrames(benchmark::State& State, bool EngineTimed) {
  MatchRig& rig = Rig();
  double engine = 0, raw = 0, hooks = 0;
  int64_t steps = 0;
  for (auto _ : State) {
    State.PauseTiming();
    BuildScene(scRolling);
    TGameContext& m = rig.Match();
    m.SetCurrentBall(m.Balls().back().get());
    m.Turns().ForceForTest({.FirstThrowOfFrame = false});  // no replay: the throw's own frames
    rig.Sound->Calls.clear();
    gTally = {};
    {
      TGameStateQueue queue(*rig.Game, m);
      TTimedShoot& shoot = TGameState::Create<TTimedShoot>(queue);
      rig.Delta(0, 0);
      queue.Update();
      if (EngineTimed) State.ResumeTiming();
      const auto t0 = Clock::now();
      for (int f = 0; f < kMaxFrames && queue.Head() == &shoot; ++f) {
        rig.Delta(kFrame, kFrame);
        queue.Update();
        if (queue.Head() != &shoot) break;
      }
      const auto t1 = Clock::now();
      if (EngineTimed) State.PauseTiming();
      engine += std::chrono::duration<double>(t1 - t0).count();
    }
    const int64_t n = gTally.Steps;
    hooks += gTally.HookSeconds;
    m.CorpseCleaner().SetActive(false);
    BuildScene(scRolling);
    if (!EngineTimed) State.ResumeTiming();
    const auto t2 = Clock::now();
    for (int64_t i = 0; i < n; ++i) RawStep(m);
    const auto t3 = Clock::now();
    if (!EngineTimed) State.PauseTiming();
    raw += std::chrono::duration<double>(t3 - t2).count();
    steps += n;
    State.ResumeTiming();
  }
  const double it = double(State.iterations());
  State.counters["engine/raw"] = raw > 0 ? engine / raw : 0;
  State.counters["engine_ms"] = engine * 1000 / it;
  State.counters["raw_ms"] = raw * 1000 / it;
  State.counters["steps"] = double(steps) / it;
  State.counters["hooks_us/step"] = steps > 0 ? hooks * 1e6 / double(steps) : 0;
}

void BM_ThrowFrame_Engine(benchmark::State& State) {
  ThrowFrames(State, true);
}
void BM_ThrowFrame_RawODE(benchmark::State& State) {
  ThrowFrames(State, false);
}
BENCHMARK(BM_ThrowFrame_Engine)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ThrowFrame_RawODE)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
