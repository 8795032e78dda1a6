// The scenery on the GL back end: the snow's frame (Update and Draw of 800
// flakes, the match's steady load; the goal is under 0.3 ms) and the sea's
// pass (the four layers rendered into the 256 x 256 texture and the plane
// drawn with it), in ms on the software rasteriser.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>

#include "DeviceRigs.h"
#include "FakeArt.h"
#include "USceneDecorations.h"

namespace {

constexpr int32_t kW = 800, kH = 600;

struct Scene : testsupport::HeadlessGLDeviceRig {
  testsupport::FakeArt Art;
  Scene()
      : HeadlessGLDeviceRig(kW, kH),
        Art(*Dev, testsupport::FakePool("scene", {{"textures/snow", 32, 32, 1},
                                                  {"models/scene_ice/lvliceseatilediff", 256, 256, 1}})) {
    Dev->State.Is3D = true;
    Dev->State.CameraPos = {0, 0, 300};
    Dev->State.CameraAngles = {0, 90, 0};
    Dev->State.Fov = 70;
    Dev->State.FarPlane = 10000;
  }
};

template <class F>
void Timed(benchmark::State& State, TGGraphicsDevice& Dev, F&& Frame) {
  Dev.BeginFrame();
  Frame();  // warm: buffers made, textures found
  Dev.EndFrame();
  double seconds = 0;
  for (auto _ : State) {
    const auto start = std::chrono::steady_clock::now();
    Dev.BeginFrame();
    Frame();
    Dev.EndFrame();
    glFinish();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  State.counters["ms_per_frame"] = seconds * 1e3 / double(State.iterations());
}

void BM_Snow800_UpdateDraw(benchmark::State& State) {
  Scene s;
  UGUtils::RandSeed(3);
  TSnowEffect snow(*s.Dev, *s.Art.Manager);
  // 800 flakes held there: in frames of almost no time they neither fall out
  // nor spawn, and every one is aged and drawn.
  while (snow.ParticleCount() < 800)
    snow.System().AddParticle(std::make_unique<TSnowflake>(
        TGVector3{UGUtils::RandomRange(-400, 400), UGUtils::RandomRange(500, 1100), 300},
        TGVector3{0, 0, -22}, 0.8f));
  State.counters["flakes"] = snow.ParticleCount();
  Timed(State, *s.Dev, [&] {
    snow.Update(1e-6f);
    snow.Draw(s.Dev->State.CameraPos, s.Dev->State.CameraAngles);
  });
}
BENCHMARK(BM_Snow800_UpdateDraw)->Unit(benchmark::kMillisecond);

void BM_WaterPass(benchmark::State& State) {
  Scene s;
  TGWaterEffect water(*s.Dev, s.Art.Manager.get());
  Timed(State, *s.Dev, [&] {
    water.Update(1.0f / 60);
    water.RenderTexture();
    water.Draw();
  });
}
BENCHMARK(BM_WaterPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
