// A steady electric field over the shipped data on the recording back end:
// ten seconds of game time at 60 frames a second, each frame advancing the
// shared interval timers and both particle systems and drawing the field
// and both systems, as the match does. Reports the live particles of each
// system at the end (the systems hold 1000 each; the field must stay well
// below) and the microseconds a frame takes on the CPU.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "DeviceRigs.h"
#include "ODELibraryGuard.h"
#include "ShippedDataFolder.h"
#include "UGameData.h"
#include "USimpleParticles.h"
#include "UTrackObjects.h"

namespace {

// The shipped game data on the recording back end with the menu's
// resources loaded; null when the data folder is missing.
std::unique_ptr<TGameData> ShippedGame() {
  if (!testsupport::EnterShippedDataFolder()) return nullptr;
  auto game = TGameData::Create(
      "GameConfig.xml", nullptr, "CoreConfig.xml",
      testsupport::RecordingFactory(std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical())));
  game->Resources->SetResourceSet("MenuScreen");
  game->Resources->Activate();
  return game;
}

void BM_SteadyShockField10s(benchmark::State& State) {
  ODELibraryGuard ode;
  const std::unique_ptr<TGameData> shipped = ShippedGame();
  if (!shipped) return State.SkipWithError("no data folder");
  TGameData& game = *shipped;
  UTrackObjects::RegisterClasses();
  UGUtils::RandSeed(5);
  TODEWorld world;
  TODESpaceHash space(nullptr);
  TParticleSystem add(game, 1000, "Particles", psPoolPage, bmIntense);
  TParticleSystem alpha(game, 1000, "Particles", psPoolPage, bmDefault);
  TShockObject shock(game, world, space, {0, 1, 0}, {1, 0, 0}, add, alpha);
  shock.Position = {0, 300, 10};
  constexpr float kDt = 1.0f / 60;
  constexpr int32_t kFrames = 600;
  game.Device->BeginFrame();
  game.Device->State.Is3D = true;
  game.Device->State.CameraPos = {0, -100, 80};
  game.Device->State.CameraAngles = {20, -90, 0};
  const auto frame = [&] {
    game.GameTimer->Delta = kDt;
    game.IntervalTimers().Update(kDt);
    add.Update(kDt);
    alpha.Update(kDt);
    shock.Draw();
    add.Draw(game.Device->State.CameraPos, game.Device->State.CameraAngles);
    alpha.Draw(game.Device->State.CameraPos, game.Device->State.CameraAngles);
  };
  double seconds = 0;
  int64_t frames = 0;
  int32_t maxAdd = 0, maxAlpha = 0;
  for (auto _ : State) {
    State.PauseTiming();
    shock.Time = 0;
    add.Clear();
    alpha.Clear();
    State.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < kFrames; ++i) {
      frame();
      maxAdd = std::max(maxAdd, add.Count());
      maxAlpha = std::max(maxAlpha, alpha.Count());
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frames += kFrames;
  }
  game.Device->EndFrame();
  State.counters["us_per_frame"] = seconds * 1e6 / double(frames);
  State.counters["add_live_end"] = add.Count();
  State.counters["alpha_live_end"] = alpha.Count();
  State.counters["add_live_max"] = maxAdd;
  State.counters["alpha_live_max"] = maxAlpha;
}
BENCHMARK(BM_SteadyShockField10s)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
