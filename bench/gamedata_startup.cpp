// The game data's warm start-up on the offscreen GL driver, from a copy of
// the shipped configuration with "fastload" (no pause between steps) and a
// private per-user folder whose caches one earlier start has built: the
// whole TGameData::Create, each loading step timed, then the first frame
// (cleared, the game data's switch inside the scene, presented).
// Counters: ms of the whole start to the first frame, and ms of each stage
// between two steps of the loading window.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "DataFolder.h"
#include "DeviceRigs.h"
#include "GameWindow.h"
#include "ODELibraryGuard.h"
#include "UGameData.h"
#include "WidgetClasses.h"

namespace {

// The game data makes the match's physics world: the library is held for
// the whole run.
const ODELibraryGuard kPhysics;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point From, Clock::time_point To) {
  return std::chrono::duration<double, std::milli>(To - From).count();
}

// Notes the time each step's text first shows; the stage before it ends there.
class TimingWindow : public IGProgressWindow {
 public:
  TimingWindow(std::map<std::string, double>& Stages, Clock::time_point Start)
      : FStages(Stages), FLast(Start), FLastText("window") {}
  // The last stage ends when the start-up frees the window.
  ~TimingWindow() override { Mark(""); }
  void Progress(const std::string& Text, int32_t) override { Mark(Text); }
  // The stage from the last step to now, under the last step's text.
  void Mark(const std::string& Next) {
    const Clock::time_point now = Clock::now();
    FStages[FLastText] += Ms(FLast, now);
    FLast = now;
    FLastText = Next;
  }

 private:
  std::map<std::string, double>& FStages;
  Clock::time_point FLast;
  std::string FLastText;
};

struct Environment : testsupport::HeadlessVideo {
  fs::path Home, Data;
  bool Ok = false;
  std::string Error;

  Environment() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char tmpl[] = "/tmp/zv-gamedata-start-XXXXXX";
    if (const char* dir = mkdtemp(tmpl)) Home = dir;
    setenv("XDG_DATA_HOME", (Home / "home").c_str(), 1);
    const auto shipped = platform::FindDataFolder({}, platform::ExecutableFolder() + "/..");
    std::error_code ec;
    if (!Home.empty() && shipped) {
      Data = Home / "data";
      fs::copy(*shipped, Data, fs::copy_options::recursive, ec);
      std::ofstream(Data / "fastload");
    }
    Ok = !ec && !Data.empty() && platform::EnterFolder(Data.string()) && platform::VideoInit(Error);
    if (!Ok && Error.empty()) Error = "no data folder or no per-user folder";
  }
  ~Environment() {
    std::error_code ec;
    if (!Home.empty()) fs::remove_all(Home, ec);
  }
};

void BM_GameDataWarmStartToFirstFrame(benchmark::State& State) {
  static Environment env;
  if (!env.Ok) {
    State.SkipWithError(env.Error.c_str());
    return;
  }
  WidgetClasses::RegisterWidgetClasses();
  platform::GameWindow window("Zorvex 7", 800, 600);
  std::map<std::string, double> stages;
  const auto start = [&](std::map<std::string, double>& Into) {
    const Clock::time_point t0 = Clock::now();
    auto data = TGameData::Create("GameConfig.xml", window.Handle(), "CoreConfig.xml", {}, [&] {
      return std::unique_ptr<IGProgressWindow>(std::make_unique<TimingWindow>(Into, t0));
    });
    const Clock::time_point t1 = Clock::now();
    if (data->Device->BeginFrame()) {
      data->Device->Clear(0, 1, 0);
      data->UpdateScreen();
      data->Device->EndFrame();
    }
    data->Device->Present();
    Into["first frame"] += Ms(t1, Clock::now());
    Into["total"] += Ms(t0, Clock::now());
    return data;
  };
  {
    // The caches as a first start leaves them.
    std::map<std::string, double> unused;
    start(unused);
  }
  for (auto _ : State) {
    auto data = start(stages);
    State.PauseTiming();
    data.reset();
    State.ResumeTiming();
  }
  const double n = double(State.iterations());
  for (const auto& [name, ms] : stages) State.counters[name + " ms"] = ms / n;
}
BENCHMARK(BM_GameDataWarmStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
