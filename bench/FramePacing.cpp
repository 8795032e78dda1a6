// The main form's paced loop with "MaxFPS" 60 for 2 s against a bare SDL
// loop paced the same way: how far the ticks stray from 1000 div 60 ms
// apart, and the process time each loop costs (the form's as a ratio
// against the bare loop's).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Clock.h"
#include "QuietFormRoot.h"
#include "UGGameForm.h"
#include "UGXML.h"

namespace {

constexpr uint32_t kRunMs = 2000;
constexpr uint32_t kMaxFPS = 60;
constexpr uint32_t kInterval = 1000 / kMaxFPS;

double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

struct PacingResult {
  std::vector<uint32_t> Ticks;
  double CpuMs = 0;
};

// A root with nothing behind it: it only notes the tick times and ends the
// loop after the run.
class TimingRoot : public testsupport::QuietFormRoot<TGFormRootWithoutWidgets> {
 public:
  IGXMLNodePtr Config = UGXML::LoadXML("<CoreConfig MaxFPS=\"60\"/>");
  TGGameForm* Form = nullptr;
  uint32_t Start = 0;
  std::vector<uint32_t>* Ticks = nullptr;

  const IGXMLNode* CoreConfig() const override { return Config.get(); }
  void UpdateTimers(bool) override {
    const uint32_t t = platform::TimeGetTime();
    Ticks->push_back(t);
    if (t - Start >= kRunMs) Form->Terminate();
  }
  bool DeviceBeginFrame() override { return false; }
};

class TimingForm : public TGGameForm {
 public:
  TimingRoot Root;
  TGFormRoot* GetAppData() override { return &Root; }
};

PacingResult RunForm() {
  PacingResult r;
  TimingForm form;
  form.Root.Form = &form;
  form.Root.Ticks = &r.Ticks;
  form.Create();
  const double cpu = CpuMs();
  form.Root.Start = platform::TimeGetTime();
  form.Run();
  r.CpuMs = CpuMs() - cpu;
  return r;
}

// The same pacing written directly on SDL: poll, tick when due, wait for an
// event or the next frame time.
PacingResult RunBare() {
  PacingResult r;
  SDL_Window* w =
      SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600, SDL_WINDOW_OPENGL);
  const double cpu = CpuMs();
  const uint32_t start = platform::TimeGetTime();
  uint32_t next = start;
  SDL_Event e;
  for (;;) {
    while (SDL_PollEvent(&e)) {
    }
    uint32_t t = platform::TimeGetTime();
    if (static_cast<int32_t>(t - next) >= 0) {
      r.Ticks.push_back(t);
      if (t - start >= kRunMs) break;
      next = t + kInterval;
    }
    t = platform::TimeGetTime();
    const int32_t wait = static_cast<int32_t>(next - t);
    if (wait > 0) SDL_WaitEventTimeout(&e, wait);
  }
  r.CpuMs = CpuMs() - cpu;
  SDL_DestroyWindow(w);
  return r;
}

// Mean and largest distance of the tick intervals from the paced interval.
void PacingError(const std::vector<uint32_t>& Ticks, double& Mean, double& Max) {
  Mean = Max = 0;
  if (Ticks.size() < 2) return;
  for (size_t i = 1; i < Ticks.size(); ++i) {
    const double err = std::fabs(static_cast<double>(Ticks[i] - Ticks[i - 1]) - kInterval);
    Mean += err;
    Max = std::max(Max, err);
  }
  Mean /= static_cast<double>(Ticks.size() - 1);
}

void BM_PacedLoop60(benchmark::State& State) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string error;
  if (!platform::VideoInit(error)) {
    State.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : State) {
    const PacingResult form = RunForm();
    const PacingResult bare = RunBare();
    double formMean, formMax, bareMean, bareMax;
    PacingError(form.Ticks, formMean, formMax);
    PacingError(bare.Ticks, bareMean, bareMax);
    State.counters["form_ticks"] = static_cast<double>(form.Ticks.size());
    State.counters["bare_ticks"] = static_cast<double>(bare.Ticks.size());
    State.counters["form_err_mean_ms"] = formMean;
    State.counters["form_err_max_ms"] = formMax;
    State.counters["bare_err_mean_ms"] = bareMean;
    State.counters["bare_err_max_ms"] = bareMax;
    State.counters["form_cpu_ms"] = form.CpuMs;
    State.counters["bare_cpu_ms"] = bare.CpuMs;
    State.counters["cpu_ratio"] = bare.CpuMs > 0 ? form.CpuMs / bare.CpuMs : 0;
  }
}
BENCHMARK(BM_PacedLoop60)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
