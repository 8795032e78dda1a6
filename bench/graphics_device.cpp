// Benchmarks of the graphics device on the GL back end (headless):
// - the state stack: push, set texture and blend, apply, pop;
// - 5000 sprite-sized quads a frame through the common vertex buffer, as a
//   ratio against the same quads drawn with raw GL calls (goal: <= 1.3);
// - an empty 800x600 frame (depth clear and present).
#include <epoxy/gl.h>
// epoxy first.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "DeviceRigs.h"
#include "RenderDeviceRecording.h"
#include "UGGraphicsDevice.h"

namespace {

using GLRig = testsupport::HeadlessGLDeviceRig;

void StateCycles(TGGraphicsDevice& dev, const IGTexturePtr& a, const IGTexturePtr& b, bool alternate, int n) {
  for (int i = 0; i < n; ++i) {
    dev.PushState();
    dev.State.Stages[0].Texture = (alternate && (i & 1)) ? b : a;
    dev.State.BlendMode = bmAdd;
    dev.ApplyState(false);
    dev.PopState();
  }
}

// The device calls one cycle sends, counted on the recording back end.
double DeviceCallsPerCycle(bool alternate) {
  testsupport::RecordingRig rig;
  TGGraphicsDevice& dev = *rig.Dev;
  dev.Initialize({});
  auto a = dev.CreateTexture(64, 64, TGPixelFormat::pfA8R8G8B8, false);
  auto b = dev.CreateTexture(64, 64, TGPixelFormat::pfA8R8G8B8, false);
  StateCycles(dev, a, b, alternate, 2);
  rig.Rec().ClearLog();
  StateCycles(dev, a, b, alternate, 10000);
  return rig.Rec().Calls.size() / 10000.0;
}

void BM_StateStackCycles(benchmark::State& st) {
  const bool alternate = st.range(0) != 0;
  GLRig rig(800, 600);
  auto a = rig.Dev->CreateTexture(64, 64, TGPixelFormat::pfA8R8G8B8, false);
  auto b = rig.Dev->CreateTexture(64, 64, TGPixelFormat::pfA8R8G8B8, false);
  for (auto _ : st) StateCycles(*rig.Dev, a, b, alternate, 10000);
  st.counters["ns_per_cycle"] = benchmark::Counter(double(st.iterations()) * 10000,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  st.counters["device_calls_per_cycle"] = DeviceCallsPerCycle(alternate);
  st.SetLabel(alternate ? "alternating two textures" : "nothing changing");
}
BENCHMARK(BM_StateStackCycles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr int kQuads = 5000;

void DeviceQuadFrame(TGGraphicsDevice& dev) {
  dev.BeginFrame();
  for (int i = 0; i < kQuads; ++i) {
    const float x = float((i * 37) % 760), y = float((i * 53) % 560);
    dev.DrawRect({x, y}, {x + 32, y + 32}, 0x80FFFFFFu, bmDefault);
  }
  dev.EndFrame();
  uint32_t px;
  glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &px);  // waits for the frame
}

void RawQuadFrame() {
  struct V {
    float X, Y, Z;
    uint32_t C;
  } v[4];
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  for (int i = 0; i < kQuads; ++i) {
    const float x = float((i * 37) % 760) - 0.5f, y = float((i * 53) % 560) - 0.5f;
    v[0] = {x, y + 32, 0, 0x80FFFFFFu};
    v[1] = {x + 32, y + 32, 0, 0x80FFFFFFu};
    v[2] = {x, y, 0, 0x80FFFFFFu};
    v[3] = {x + 32, y, 0, 0x80FFFFFFu};
    glVertexPointer(3, GL_FLOAT, sizeof(V), &v[0].X);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(V), &v[0].C);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  uint32_t px;
  glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &px);
}

template <class F>
double MsPerFrame(F f, int frames) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
}

void BM_SpriteQuadsThroughCommonBuffer(benchmark::State& st) {
  GLRig rig(800, 600);
  DeviceQuadFrame(*rig.Dev);  // warm the state combination
  for (auto _ : st) DeviceQuadFrame(*rig.Dev);
  const double dev = MsPerFrame([&] { DeviceQuadFrame(*rig.Dev); }, 10);
  // The raw baseline runs in the same context with the state the device left.
  rig.Dev->BeginFrame();
  rig.Dev->DrawRect({0, 0}, {1, 1}, 0x80FFFFFFu, bmDefault);
  RawQuadFrame();
  const double raw = MsPerFrame(RawQuadFrame, 10);
  rig.Dev->EndFrame();
  st.counters["device_ms"] = dev;
  st.counters["raw_gl_ms"] = raw;
  st.counters["ratio"] = dev / raw;
}
BENCHMARK(BM_SpriteQuadsThroughCommonBuffer)->Unit(benchmark::kMillisecond);

void BM_EmptyFrame800x600(benchmark::State& st) {
  GLRig rig(800, 600);
  for (auto _ : st) {
    rig.Dev->Present();
    rig.Dev->BeginFrame();
    rig.Dev->ClearDepth(1, 0);
    rig.Dev->EndFrame();
  }
}
BENCHMARK(BM_EmptyFrame800x600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
