// The oil trail: AddPoint along a wavy path (points 4 units apart, so most
// calls reshape the open end and every few commit a pair), on the recording
// back end; the trail is cleared whenever a full buffer stops it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "DeviceRigs.h"
#include "UGGraphicsDevice.h"
#include "UOilPath.h"

namespace {

void BM_AddPoint10000(benchmark::State& State) {
  testsupport::RecordingRig rig;
  rig.Dev->Initialize(TGDeviceParamsRec{});
  TOilPath path(*rig.Dev, nullptr);
  int64_t clears = 0;
  for (auto _ : State) {
    path.Clear();
    for (int i = 0; i < 10000; ++i) {
      const float t = static_cast<float>(i) * 4.0f;
      path.AddPoint({30.0f * std::sin(t * 0.01f), t});
      if (path.Stopped()) {
        ++clears;
        path.Clear();
      }
    }
  }
  State.SetItemsProcessed(State.iterations() * 10000);
  State.counters["clears"] =
      benchmark::Counter(static_cast<double>(clears), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AddPoint10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
