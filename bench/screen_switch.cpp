// The game data's per-frame screen work on the shipped configuration (a
// copy of the build's data, a private per-user folder) over the recording
// device, so only the game's own code is timed:
// - BM_UpdateScreenMenuFrame: UpdateScreen on a menu frame with a current
//   profile (no switch: the six greetings set again), against
// - BM_SixSetCaptionsBaseline: the same six SetCaption calls on labels held
//   in advance, the least a frame can do (ratio goal <= 1.2);
// - BM_MenuSplashMenuSwitch: the splash built over the menu and the menu
//   again, two screen builds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DataFolder.h"
#include "DeviceRigs.h"
#include "ODELibraryGuard.h"
#include "UGWidLabel.h"
#include "UGameData.h"
#include "WidgetClasses.h"

namespace {

// The game data makes the match's physics world: the library is held for
// the whole run.
const ODELibraryGuard kPhysics;

namespace fs = std::filesystem;

struct Environment {
  fs::path Home;
  std::unique_ptr<TGameData> Data;
  std::string Error;

  Environment() {
    char tmpl[] = "/tmp/zv-screens-XXXXXX";
    if (const char* dir = mkdtemp(tmpl)) Home = dir;
    setenv("XDG_DATA_HOME", (Home / "home").c_str(), 1);
    const auto shipped = platform::FindDataFolder({}, platform::ExecutableFolder() + "/..");
    std::error_code ec;
    if (Home.empty() || !shipped) {
      Error = "no data folder or no per-user folder";
      return;
    }
    fs::copy(*shipped, Home / "data", fs::copy_options::recursive, ec);
    if (ec || !platform::EnterFolder((Home / "data").string())) {
      Error = "cannot copy the data folder";
      return;
    }
    WidgetClasses::RegisterWidgetClasses();
    Data = TGameData::Create(
        "GameConfig.xml", nullptr, "CoreConfig.xml",
        testsupport::RecordingFactory(std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical())));
    Data->SetCurrentPlayer(Data->AddPlayer("Bob"));
    Data->SetNextScreen(UGameData::kMenuScreen);
    Data->UpdateScreen();
  }
  ~Environment() {
    Data.reset();
    std::error_code ec;
    if (!Home.empty()) fs::remove_all(Home, ec);
  }
};

Environment& Env() {
  static Environment env;
  return env;
}

void BM_UpdateScreenMenuFrame(benchmark::State& State) {
  Environment& env = Env();
  if (!env.Data) return State.SkipWithError(env.Error.c_str());
  for (auto _ : State) env.Data->UpdateScreen();
}
BENCHMARK(BM_UpdateScreenMenuFrame);

void BM_SixSetCaptionsBaseline(benchmark::State& State) {
  Environment& env = Env();
  if (!env.Data) return State.SkipWithError(env.Error.c_str());
  TGWidget& menu = env.Data->RootWidget->GetChild(UGameData::kMenuScreen);
  TGWidLabel* labels[6];
  for (int i = 0; i < 6; ++i)
    labels[i] = &dynamic_cast<TGWidLabel&>(menu.GetChild(UGameData::kPlayerLabel + std::to_string(i + 1)));
  const std::string text = UGameData::kGreetingNew + "Bob!";
  for (auto _ : State)
    for (TGWidLabel* l : labels) l->SetCaption(text);
}
BENCHMARK(BM_SixSetCaptionsBaseline);

void BM_MenuSplashMenuSwitch(benchmark::State& State) {
  Environment& env = Env();
  if (!env.Data) return State.SkipWithError(env.Error.c_str());
  for (auto _ : State) {
    env.Data->SetNextScreen(UGameData::kSplashScreen);
    env.Data->UpdateScreen();
    env.Data->SetNextScreen(UGameData::kMenuScreen);
    env.Data->UpdateScreen();
  }
}
BENCHMARK(BM_MenuSplashMenuSwitch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
