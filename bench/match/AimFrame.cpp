// A frame of the aiming state over a standing rack on the first shipped
// level, on the recording device: the queue's update of a
// TCreateNewBallState with a 0.01 s frame (the match's clock, its one
// physics step with the contact rules, the quibbs' idling, the state's
// stages: the panels checked, the ball slid and placed, the camera set),
// against the raw ODE step of the same world in the same run. The counters
// are the engine's time over raw ODE's (goal at most 1.3), the widget
// look-ups by name and the heap allocations per frame, the engine's beside
// raw ODE's (ODE's own step and collision pass make nearly all of them).
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>

#include "AllocationCount.h"
#include "MatchRig.h"
#include "ODELibraryGuard.h"
#include "PhysicsScene.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UGameStateQueue.h"
#include "UThrowStates.h"

namespace {

using testsupport::MatchRig;

constexpr double kFrame = 0.01;

// The physics benchmarks' match on the first shipped level.
using physicsscene::Rig;

void AimFrame(benchmark::State& State, bool EngineTimed) {
  MatchRig& rig = Rig();
  rig.LoadShippedLevel(0);
  rig.Game->SetLevel(0);
  UGUtils::RandSeed(3);
  dRandSetSeed(3);
  TGameContext& m = rig.Match();
  m.Turns().ForceForTest({.Throw = 1});  // no trick of the quibbs on the lone player
  TGameStateQueue q(*rig.Game, m);
  TGameState::Create<TCreateNewBallState>(q);
  rig.Delta(0, 0);
  q.Update();
  // The bonus panels dealt with: the state aims.
  for (int i = 0; i < 10; ++i) {
    rig.Delta(kFrame, kFrame);
    q.Update();
  }
  TGInputState mouse;
  mouse.X = rig.Game->Device->Width / 2;
  q.MouseMove(mouse);

  double engine = 0, raw = 0;
  int64_t allocs = 0, rawAllocs = 0;
  uint64_t lookups = 0;
  for (auto _ : State) {
    if (!EngineTimed) State.PauseTiming();
    rig.Delta(kFrame, kFrame);
    const uint64_t l0 = TGWidget::ChildLookups;
    const int64_t a0 = testsupport::gAllocations;
    const auto t0 = std::chrono::steady_clock::now();
    q.Update();
    const auto t1 = std::chrono::steady_clock::now();
    allocs += testsupport::gAllocations - a0;
    lookups += TGWidget::ChildLookups - l0;
    if (EngineTimed)
      State.PauseTiming();
    else
      State.ResumeTiming();
    const auto t2 = std::chrono::steady_clock::now();
    const int64_t r0 = testsupport::gAllocations;
    physicsscene::RawStep(m);
    rawAllocs += testsupport::gAllocations - r0;
    const auto t3 = std::chrono::steady_clock::now();
    if (EngineTimed) State.ResumeTiming();
    engine += std::chrono::duration<double>(t1 - t0).count();
    raw += std::chrono::duration<double>(t3 - t2).count();
  }
  if (!dynamic_cast<TCreateNewBallState*>(q.Head())) State.SkipWithError("the aiming state is gone");
  const double n = double(State.iterations());
  State.counters["engine/raw"] = raw > 0 ? engine / raw : 0;
  State.counters["engine_us"] = engine * 1e6 / n;
  State.counters["raw_us"] = raw * 1e6 / n;
  State.counters["lookups/frame"] = double(lookups) / n;
  State.counters["allocs/frame"] = double(allocs) / n;
  State.counters["raw_allocs/frame"] = double(rawAllocs) / n;
}

void BM_AimFrame_Engine(benchmark::State& State) {
  AimFrame(State, true);
}
void BM_AimFrame_RawODE(benchmark::State& State) {
  AimFrame(State, false);
}
BENCHMARK(BM_AimFrame_Engine)->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_AimFrame_RawODE)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
