// 2,000 particles a frame, as the match runs them: an additive and an
// alpha-blended system of 1000 each, full of mixed kinds (flames, smoke,
// sparks, arcs, plux, sand puffs, magnet waves, custom particles), aged and
// drawn under a 3D camera on the GL back end; against raw GL drawing the
// same 12,000 vertices (captured from the engine on the recording back end)
// with the same texture, blending and depth state in two client-array draws.
// Their time ratio is engine / raw. Also reported: heap allocations per
// frame of the engine run, which should be none.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "DeviceRigs.h"
#include "FakeArt.h"
#include "RenderDeviceRecording.h"
#include "UParticleClasses.h"
#include "USimpleParticles.h"

using testsupport::gAllocations;

namespace {

constexpr int32_t kW = 800, kH = 600, kPerSystem = 1000;
constexpr float kLongLife = 1e6f;  // nobody dies while measured: the count stays 2,000

std::string ParticlePool() {
  std::vector<testsupport::FakeSeq> seqs;
  // Pools hold their sequence names in lower case.
  for (std::string name : UParticleClasses::kFrameSequences) {
    for (char& c : name) c = char(std::tolower(uint8_t(c)));
    seqs.push_back({name, 32, 32, 1});
  }
  return testsupport::FakePool("Particles", seqs);
}

// One particle of kind I mod 8 somewhere on a lane before the camera.
std::unique_ptr<TAbstractParticle> MakeParticle(int32_t I) {
  using UGUtils::RandomRange;
  const TGVector3 p{RandomRange(-40, 40), RandomRange(100, 800), RandomRange(0, 40)};
  const TGVector3 v{RandomRange(-50, 50), RandomRange(-50, 50), RandomRange(0, 60)};
  std::unique_ptr<TBaseLifeTimeParticle> out;
  switch (I % 8) {
    case 0:
      out = std::make_unique<TBurnParticle>(p, UGUtils::RandomInt(5), 1.0f);
      break;
    case 1:
      out = std::make_unique<TSmokeParticle>(p, 5 + UGUtils::RandomInt(2), 0.7f);
      break;
    case 2:
      out = std::make_unique<TSpark>(p, v, 0.2f, -40.0f);
      break;
    case 3:
      out = std::make_unique<TElectroSpark>(TGVector3{37, 400, 18}, p, I % 16 == 3);
      break;
    case 4: {
      auto x = std::make_unique<TPluxParticle>();
      x->Position = p;
      x->Velocity = v;
      x->AngularSpeed = 2;
      out = std::move(x);
      break;
    }
    case 5: {
      auto x = std::make_unique<TSandPuffParticle>();
      x->Position = p;
      x->Velocity = v;
      x->HalfSize = 10;
      x->Frame = 18;
      x->Color = 0x50AC9744u;
      x->Gravity = {0, 0, -10};
      out = std::move(x);
      break;
    }
    case 6: {
      auto x = std::make_unique<TMagnetWaveParticle>();
      x->From = p;
      x->To = {0, 400, 10};
      out = std::move(x);
      break;
    }
    default: {
      auto x = std::make_unique<TCustomSpark>();
      x->Position = p;
      x->Velocity = v;
      x->StreakScale = 0.02f;
      x->HalfSize = 1;
      x->SpeedScale = 1;
      x->Frame = 8;
      out = std::move(x);
      break;
    }
  }
  out->Life = kLongLife;
  out->Age = 0.1f;
  return out;
}

// The match's two systems on Dev, full.
struct Scene {
  testsupport::FakeArt Art;
  TParticleSystem Add, Alpha;
  explicit Scene(TGGraphicsDevice& Dev)
      : Art(Dev, ParticlePool()),
        Add(Dev, *Art.Manager, kPerSystem, "Particles", psPoolPage, bmIntense),
        Alpha(Dev, *Art.Manager, kPerSystem, "Particles", psPoolPage, bmDefault) {
    UParticleClasses::InitParticleFrames(*Art.Manager);
    UGUtils::RandSeed(11);
    for (int32_t i = 0; i < kPerSystem; ++i) {
      Add.AddParticle(MakeParticle(i));
      Alpha.AddParticle(MakeParticle(i + 1));
    }
  }
  void Frame(TGGraphicsDevice& Dev) {
    Alpha.Update(0.0001f);
    Add.Update(0.0001f);
    Alpha.Draw(Dev.State.CameraPos, Dev.State.CameraAngles);
    Add.Draw(Dev.State.CameraPos, Dev.State.CameraAngles);
  }
};

void SetCamera(TGGraphicsDevice& Dev) {
  Dev.State.Is3D = true;
  Dev.State.CameraPos = {0, -60, 60};
  Dev.State.CameraAngles = {20, 90, 0};
  Dev.State.Fov = 70;
  Dev.State.ZEnable = true;
  Dev.State.ZWrite = true;
}

struct Window : testsupport::HeadlessGLDeviceRig {
  Window() : HeadlessGLDeviceRig(kW, kH) {}
};

void BM_Particles2000_Engine(benchmark::State& State) {
  Window Win;
  TGGraphicsDevice& Dev = *Win.Dev;
  Scene S(Dev);
  Dev.PushState();
  SetCamera(Dev);
  Dev.BeginFrame();
  S.Frame(Dev);  // warm: buffers made, textures found, states sent once
  Dev.EndFrame();
  double Seconds = 0;
  int64_t Allocations = 0;
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    const int64_t Before = gAllocations;
    Dev.BeginFrame();
    Dev.Clear(0xFF000000u, 1, 0);
    S.Frame(Dev);
    Dev.EndFrame();
    Allocations += gAllocations - Before;
    glFinish();
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  }
  Dev.PopState();
  State.counters["us_per_frame"] = Seconds * 1e6 / double(State.iterations());
  State.counters["allocations_per_frame"] = double(Allocations) / double(State.iterations());
}
BENCHMARK(BM_Particles2000_Engine)->Unit(benchmark::kMillisecond);

// The vertices the engine sends for the two systems, captured on the
// recording back end from the same scene.
std::vector<std::vector<testsupport::TexturedVertex>> CapturedVertices() {
  testsupport::RecordingRig Rig;
  TGDeviceParamsRec P;
  P.Width = kW;
  P.Height = kH;
  Rig.Dev->Initialize(P);
  Scene S(*Rig.Dev);
  Rig.Dev->BeginFrame();
  Rig.Rec().KeepVertices = true;
  SetCamera(*Rig.Dev);
  S.Frame(*Rig.Dev);
  auto out = testsupport::TakeDrawn<testsupport::TexturedVertex>(Rig.Rec());
  Rig.Dev->EndFrame();
  return out;
}

// The baseline: the same two lists, the alpha-blended one then the
// additive one, drawn with raw GL under the state the engine's draw sets
// (its camera, the pool's page texture with its filtering, no lighting,
// depth test without writes, counter-clockwise faces culled), sent once
// through the engine before the loop.
void BM_Particles2000_RawGL(benchmark::State& State) {
  Window Win;
  TGGraphicsDevice& Dev = *Win.Dev;
  const auto Lists = CapturedVertices();
  Scene S(Dev);
  Dev.PushState();
  SetCamera(Dev);
  Dev.State.Lighting = false;
  Dev.State.ZWrite = false;
  Dev.State.CullMode = 1;
  Dev.State.BlendMode = bmDefault;
  Dev.State.Stages[0].Texture = S.Art.Manager->GetSeqPool("Particles").Pack->GetPage(0);
  Dev.State.Stages[0].Op = soModulate;
  Dev.BeginFrame();
  Dev.ApplyState(true);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  double Seconds = 0;
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    Dev.Clear(0xFF000000u, 1, 0);
    for (size_t L = 0; L < Lists.size(); ++L) {
      if (L == 0)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      const testsupport::TexturedVertex* V = Lists[L].data();
      glVertexPointer(3, GL_FLOAT, sizeof(*V), &V->X);
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(*V), &V->Color);
      glTexCoordPointer(2, GL_FLOAT, sizeof(*V), &V->U);
      glDrawArrays(GL_TRIANGLES, 0, GLsizei(Lists[L].size()));
    }
    glFinish();
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  }
  Dev.EndFrame();
  Dev.PopState();
  size_t Vertices = 0;
  for (const auto& L : Lists) Vertices += L.size();
  State.counters["us_per_frame"] = Seconds * 1e6 / double(State.iterations());
  State.counters["vertices"] = double(Vertices);
}
BENCHMARK(BM_Particles2000_RawGL)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
