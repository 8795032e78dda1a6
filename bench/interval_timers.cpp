// The interval timers' query: 8 periods, 1,000 queries a frame, in the two
// shapes the game uses them (each period's query loop in turn, and queries
// of changing periods one after the other). Reports the time per query and the
// allocations made in the timed frames (the periods are first used before
// timing starts; none may allocate after that) and in a frame that first
// uses all eight.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "UUtils.h"

namespace {

using testsupport::gAllocations;

constexpr int kQueries = 1000;
constexpr float kPeriods[8] = {0.01f, 0.02f, 0.05f, 0.1f, 0.2f, 0.25f, 0.5f, 1.0f};
constexpr float kFrame = 1.0f / 60.0f;

// Each query asks for the period after the last one's: the cache of the
// timer used last never hits.
int32_t Interleaved(TITimers& Timers) {
  int32_t ticks = 0;
  for (int i = 0; i < kQueries; ++i) ticks += Timers.Tick(kPeriods[i % 8]);
  return ticks;
}

// 125 queries of one period, then the next: a loop per effect.
int32_t Looped(TITimers& Timers) {
  int32_t ticks = 0;
  for (int p = 0; p < 8; ++p)
    for (int i = 0; i < kQueries / 8; ++i) ticks += Timers.Tick(kPeriods[p]);
  return ticks;
}

template <int32_t (*Queries)(TITimers&)>
void BM_TITimersTick(benchmark::State& state) {
  TITimers timers;
  const int64_t before = gAllocations.load();
  timers.Update(kFrame);
  benchmark::DoNotOptimize(Queries(timers));
  const int64_t firstUse = gAllocations.load() - before;

  const int64_t start = gAllocations.load();
  for (auto _ : state) {
    timers.Update(kFrame);
    benchmark::DoNotOptimize(Queries(timers));
  }
  const int64_t timed = gAllocations.load() - start;
  // Seconds per query (printed with an SI prefix: "4n" is 4 ns).
  state.counters["per_query"] = benchmark::Counter(double(state.iterations()) * kQueries,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_timed"] = double(timed);
  state.counters["allocs_first_use"] = double(firstUse);
  state.counters["timers"] = timers.Count();
}

BENCHMARK_TEMPLATE(BM_TITimersTick, Interleaved);
BENCHMARK_TEMPLATE(BM_TITimersTick, Looped);

}  // namespace

BENCHMARK_MAIN();
