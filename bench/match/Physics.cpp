// The match's physics step against raw ODE: 100 steps of the match's world
// on the first shipped level in four scenes (a standing rack and a rolling
// ball; the strike moment with ten ragdolls, the ball and the sweeper; a
// broken sand ball; eight bonuses' lane objects and props with a full
// inventory and three pickups),
// each run once through the match's PhysicsStep with its contact rules and
// once over the same bodies, joints, geoms and contact surface with the raw
// ODE calls and a minimal near callback. The counters are the match's time
// over raw ODE's (goal at most 1.3) and the heap allocations per step, in
// the whole step and in the collision pass alone (goal 0 there).
#include <benchmark/benchmark.h>
#include <ode/ode.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "AllocationCount.h"
#include "PhysicsScene.h"

namespace {

using namespace physicsscene;

constexpr int kSteps = 100;

void CountedCollide(void* Data, dGeomID A, dGeomID B) {
  UGameContext::NearCallback(Data, A, B);
}

// Both sides on the same scene in each iteration; Engine times the match's
// steps, RawODE the raw ones, and each reports the other's time too.
void MatchPhysics(benchmark::State& State, bool EngineTimed) {
  const auto scene = TScene(State.range(0));
  double engine = 0, raw = 0;
  int64_t stepAllocs = 0, callbackAllocs = 0, rawCallbackAllocs = 0;
  for (auto _ : State) {
    State.PauseTiming();
    BuildScene(scene);
    TGameContext& m = Rig().Match();
    if (EngineTimed) State.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const int64_t a0 = testsupport::gAllocations;
    for (int i = 0; i < kSteps; ++i) m.PhysicsStep();
    stepAllocs += testsupport::gAllocations - a0;
    const auto t1 = std::chrono::steady_clock::now();
    if (EngineTimed) State.PauseTiming();
    // The collision pass alone, on the scene as the steps left it.
    const int64_t c0 = testsupport::gAllocations;
    dSpaceCollide(m.Space().ID(), &m, &CountedCollide);
    callbackAllocs += testsupport::gAllocations - c0;
    m.ContactGroup().Empty();
    const int64_t r0 = testsupport::gAllocations;
    dSpaceCollide(m.Space().ID(), &m, &RawNearCallback);
    rawCallbackAllocs += testsupport::gAllocations - r0;
    m.ContactGroup().Empty();
    BuildScene(scene);
    if (!EngineTimed) State.ResumeTiming();
    const auto t2 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) RawStep(m);
    const auto t3 = std::chrono::steady_clock::now();
    if (!EngineTimed) State.PauseTiming();
    engine += std::chrono::duration<double>(t1 - t0).count();
    raw += std::chrono::duration<double>(t3 - t2).count();
    State.ResumeTiming();
  }
  const double n = double(State.iterations());
  State.counters["engine/raw"] = raw > 0 ? engine / raw : 0;
  State.counters["engine_ms"] = engine * 1000 / n;
  State.counters["raw_ms"] = raw * 1000 / n;
  State.counters["allocs/step"] = double(stepAllocs) / (n * kSteps);
  State.counters["allocs/collide_pass"] = double(callbackAllocs) / n;
  State.counters["raw_allocs/collide_pass"] = double(rawCallbackAllocs) / n;
}

void BM_MatchPhysics_Engine(benchmark::State& State) {
  MatchPhysics(State, true);
}
void BM_MatchPhysics_RawODE(benchmark::State& State) {
  MatchPhysics(State, false);
}
// Scenes: 0 rolling ball and standing rack, 1 strike with the sweeper, 2 broken sand ball,
// 3 eight bonuses at work, a full inventory and three pickups.
BENCHMARK(BM_MatchPhysics_Engine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MatchPhysics_RawODE)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
