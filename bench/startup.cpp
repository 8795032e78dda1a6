// The game's start, in process, from nothing to the first presented frame of
// the shipped configuration (the build's data folder) on the offscreen GL
// driver, the way the main form starts it: the window, the core
// configuration through its cache, the application root (device, sound
// engine), the start-up pass over every resource set and the menu's set,
// then one frame cleared and presented.
// - BM_StartupToFirstFrame_Cold: the per-user folder emptied before each
//   start, so every sequence pool is cut from its images and saved again;
// - BM_StartupToFirstFrame_Warm: the per-user cache as the last start left it.
// Counters: ms of each stage and its share of the whole. "resources" is the
// set logic and every resource but pools and models; "sounds" includes the
// few microseconds of the resource manager and timers made beside it;
// "frame" is the first frame cleared and presented. Closing the game is not
// timed.
// The per-user folder is a private temporary one, so the player's own cache
// is never touched. Mesa keeps what it compiled for one context in the
// process, so the GL driver is warmer than in a fresh process either way.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DataFolder.h"
#include "DeviceRigs.h"
#include "GameWindow.h"
#include "UGBaseAppData.h"
#include "UGConfigProcessor.h"
#include "UGCoreClasses.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGSeqPool.h"
#include "UGameData.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point From, Clock::time_point To) {
  return std::chrono::duration<double, std::milli>(To - From).count();
}

enum Stage { kConfig, kDevice, kSounds, kResources, kPools, kModels, kFrame, kStageCount };
const char* const kStageNames[kStageCount] = {"configuration", "device", "sounds", "resources",
                                              "pools",         "models", "frame"};

// Time spent creating resources of one registered class, measured by a
// stand-in class of the same name and family that calls the real factory.
struct TimedClass {
  const TGResourceClass* Original = nullptr;
  TGResourceClass StandIn{};
  double Ms = 0;
};
std::array<TimedClass, 8> gTimed;

template <size_t N>
std::unique_ptr<TGResource> TimedCreate(const TGResContextRec& Context, const IGXMLNodePtr& Node) {
  const auto start = Clock::now();
  struct Count {
    Clock::time_point Start;
    ~Count() { gTimed[N].Ms += Ms(Start, Clock::now()); }
  } count{start};
  return gTimed[N].Original->CreateFromXML(Context, Node);
}

template <size_t... I>
constexpr std::array<decltype(&TimedCreate<0>), sizeof...(I)> Factories(std::index_sequence<I...>) {
  return {&TimedCreate<I>...};
}
constexpr auto kFactories = Factories(std::make_index_sequence<gTimed.size()>());

// Puts the stand-ins in the registry while it lives, the real classes back
// afterwards; each stand-in's parent is the stand-in of the real parent, so
// set rules by a parent type still find them.
class TimedRegistry {
 public:
  TimedRegistry() : FSaved(UGResource::ResourceClasses()) {
    auto& classes = UGResource::ResourceClasses();
    for (size_t i = 0; i < classes.size() && i < gTimed.size(); ++i) {
      gTimed[i].Original = classes[i];
      gTimed[i].StandIn = {classes[i]->TypeName, classes[i]->Parent, kFactories[i]};
    }
    for (size_t i = 0; i < classes.size() && i < gTimed.size(); ++i) {
      for (size_t p = 0; p < classes.size() && p < gTimed.size(); ++p)
        if (gTimed[i].Original->Parent == gTimed[p].Original) gTimed[i].StandIn.Parent = &gTimed[p].StandIn;
      classes[i] = &gTimed[i].StandIn;
    }
  }
  ~TimedRegistry() { UGResource::ResourceClasses() = FSaved; }
  TimedRegistry(const TimedRegistry&) = delete;
  TimedRegistry& operator=(const TimedRegistry&) = delete;

  // Ms spent creating resources of C or of classes derived from it.
  static double MsOf(const TGResourceClass& C) {
    double ms = 0;
    for (const TimedClass& t : gTimed)
      if (t.Original && t.Original->InheritsFrom(C)) ms += t.Ms;
    return ms;
  }
  static void Clear() {
    for (TimedClass& t : gTimed) t.Ms = 0;
  }

 private:
  std::vector<const TGResourceClass*> FSaved;
};

// The root, noting when its device is up (the gfx cache check runs right
// after the device and before the resource manager and sound engine).
class TimedAppData : public TGBaseAppData {
 public:
  using TGBaseAppData::TGBaseAppData;
  void RegisterResourceClasses() override { UGameData::RegisterResourceClasses(); }
  void CheckGfxCache() override {
    DeviceUp = Clock::now();
    TGBaseAppData::CheckGfxCache();
  }
  Clock::time_point DeviceUp;
};

struct Environment : testsupport::HeadlessVideo {
  std::filesystem::path Home;
  bool Ok = false;
  std::string Error;

  Environment() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char tmpl[] = "/tmp/zv-startup-XXXXXX";
    if (const char* dir = mkdtemp(tmpl)) Home = dir;
    setenv("XDG_DATA_HOME", Home.c_str(), 1);
    const auto data = platform::FindDataFolder({}, platform::ExecutableFolder() + "/..");
    Ok = !Home.empty() && data && platform::EnterFolder(*data) && platform::VideoInit(Error);
    if (!Ok && Error.empty()) Error = "no data folder or no per-user folder";
  }
  ~Environment() {
    std::error_code ec;
    if (!Home.empty()) std::filesystem::remove_all(Home, ec);
  }
  void EmptyPerUserFolder() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Home, ec)) std::filesystem::remove_all(e, ec);
  }
};

Environment& Env() {
  static Environment env;
  return env;
}

// What one start made; closing it is no part of the start.
struct Started {
  std::unique_ptr<platform::GameWindow> Window;
  std::unique_ptr<TimedAppData> App;
  ~Started() {
    App.reset();
    Window.reset();
  }
};

// One start; Stages gains the ms of each stage.
std::unique_ptr<Started> StartOnce(std::array<double, kStageCount>& Stages) {
  TimedRegistry::Clear();
  auto started = std::make_unique<Started>();
  const auto t0 = Clock::now();
  started->Window = std::make_unique<platform::GameWindow>("Zorvex 7", 800, 600);
  const auto t1 = Clock::now();
  const IGXMLNodePtr config = UGConfigProcessor::ReadConfig("CoreConfig.xml");
  const auto t2 = Clock::now();
  started->App = std::make_unique<TimedAppData>(config);
  TimedAppData* app = started->App.get();
  app->Create(started->Window->Handle(), true, {}, false);
  const auto t3 = Clock::now();
  {
    const TimedRegistry timed;
    UGameData::CheckResourceCache(*app->Resources, *app->Config, nullptr);
  }
  const auto t4 = Clock::now();
  if (app->Device->BeginFrame()) {
    app->Device->Clear(0xFF000000u, 1, 0);
    app->Device->EndFrame();
  }
  app->Device->Present();
  const auto t5 = Clock::now();

  const double pools = TimedRegistry::MsOf(TGSeqPool::Class), models = TimedRegistry::MsOf(TGModelRes::Class);
  Stages[kConfig] += Ms(t1, t2);
  Stages[kDevice] += Ms(t0, t1) + Ms(t2, app->DeviceUp);
  Stages[kSounds] += Ms(app->DeviceUp, t3);
  Stages[kPools] += pools;
  Stages[kModels] += models;
  Stages[kResources] += Ms(t3, t4) - pools - models;
  Stages[kFrame] += Ms(t4, t5);
  return started;
}

void Startup(benchmark::State& State, bool Cold) {
  Environment& env = Env();
  if (!env.Ok) {
    State.SkipWithError(env.Error.c_str());
    return;
  }
  UGCoreClasses::RegisterClasses();
  // The warm case starts on what one start left.
  if (!Cold) {
    std::array<double, kStageCount> unused{};
    StartOnce(unused);
  }
  std::array<double, kStageCount> stages{};
  for (auto _ : State) {
    if (Cold) {
      State.PauseTiming();
      env.EmptyPerUserFolder();
      State.ResumeTiming();
    }
    std::unique_ptr<Started> started = StartOnce(stages);
    State.PauseTiming();
    started.reset();
    State.ResumeTiming();
  }
  double total = 0;
  for (double ms : stages) total += ms;
  const double n = double(State.iterations());
  State.counters["ms"] = total / n;
  for (int s = 0; s < kStageCount; ++s) {
    State.counters[std::string(kStageNames[s]) + "_ms"] = stages[size_t(s)] / n;
    State.counters[std::string(kStageNames[s]) + "_share"] = total > 0 ? stages[size_t(s)] / total : 0;
  }
}

void BM_StartupToFirstFrame_Cold(benchmark::State& State) {
  Startup(State, true);
}
void BM_StartupToFirstFrame_Warm(benchmark::State& State) {
  Startup(State, false);
}
BENCHMARK(BM_StartupToFirstFrame_Cold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupToFirstFrame_Warm)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
