// 2,000 particles a frame, as the match runs them: an additive and an
// alpha-blended system of 1000 each, full of mixed kinds (flames, smoke,
// sparks, arcs, plux, sand puffs, magnet waves, custom particles), aged and
// drawn under a 3D camera looking down the lane at them, on the GL back
// end; against raw GL drawing the same 12,000 vertices (captured from the
// engine on the recording back end) with the same texture, blending and
// depth state in two client-array draws. Their time ratio is engine / raw.
//
// Both sides time the same frame around the draws: BeginFrame, a clear of
// colour and depth, EndFrame (which flushes) and glFinish, so the
// rasteriser's work is inside each figure. The engine side adds what the
// match adds: the aging of the 2,000 particles, their draw records and
// quads written into the device's buffer, and the state the engine sends
// (the clear applies the frame's own state, each system pushes its own and
// pops it). The raw side sends its two blend functions and array pointers
// and nothing else: the engine's particle state reaches GL through one
// engine frame before the loop (the GL device sends matrices and texture
// stages at its next draw, so only a draw puts them into GL). That frame's
// picture is kept, and the raw side reports how many of its pixels differ
// from it (0: both sides draw the same picture).
//
// The Away pair runs the same frames with the camera turned round: every
// particle lies behind it, nothing is rasterised but the clear, and what
// is left is the vertex path, where the engine's own work weighs most.
//
// The ages move by a ten-millionth of a second a frame: the particles age
// every frame as in a match, yet the picture, and so the rasteriser's work,
// stays the same however many frames the run takes.
//
// BM_Particles2000_Aging times the aging pass of the 2,000 particles
// alone, the part of the engine's frame the raw side has no counterpart
// for. Also reported: heap allocations per frame of the engine run, which
// should be none, and the lit pixels of each side's last frame.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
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
constexpr float kLongLife = 1e6f;    // nobody dies while measured: the count stays 2,000
constexpr float kFrameTime = 1e-7f;  // a frame's aging: a real step that leaves the picture as it is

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
  void Age() {
    Alpha.Update(kFrameTime);
    Add.Update(kFrameTime);
  }
  void Frame(TGGraphicsDevice& Dev) {
    Age();
    Alpha.Draw(Dev.State.CameraPos, Dev.State.CameraAngles);
    Add.Draw(Dev.State.CameraPos, Dev.State.CameraAngles);
  }
};

// Behind the lane's start, looking down it at the middle of the particles;
// or, InView false, turned the other way, so that every particle lies
// behind the camera and the frame is the vertex path alone.
void SetCamera(TGGraphicsDevice& Dev, bool InView) {
  const TGVector3 Camera{0, -60, 60}, Middle{0, 450, 20};
  Dev.State.Is3D = true;
  Dev.State.CameraPos = Camera;
  Dev.State.CameraAngles = UGUtils::DirectionToAngles(InView ? UGUtils::Vec3Sub(Middle, Camera)
                                                             : UGUtils::Vec3Sub(Camera, Middle));
  Dev.State.Fov = 70;
  Dev.State.ZEnable = true;
  Dev.State.ZWrite = true;
}

// The back buffer as ARGB values with the alpha set, row 0 first.
std::vector<uint32_t> ReadPicture(TGGraphicsDevice& Dev) {
  std::shared_ptr<rdev::Surface> back;
  Dev.D3DDevice->GetBackBuffer(back);
  const rdev::SurfaceDesc d = back->GetDesc();
  std::vector<uint32_t> out(size_t(d.Width) * d.Height);
  rdev::LockedRect locked;
  if (back->LockRect(locked, nullptr, rdev::kLockReadOnly) != 0 || !locked.Bits) return out;
  const auto* bits = static_cast<const uint8_t*>(locked.Bits);
  const int32_t bpp = rdev::BytesPerPixel(d.Fmt);
  for (uint32_t y = 0; y < d.Height; ++y)
    for (uint32_t x = 0; x < d.Width; ++x)
      out[size_t(y) * d.Width + x] =
          rdev::DecodePixel(d.Fmt, bits + size_t(y) * size_t(locked.Pitch) + size_t(x) * size_t(bpp)) |
          0xFF000000u;
  back->UnlockRect();
  return out;
}

double LitPixels(const std::vector<uint32_t>& Picture) {
  return double(std::count_if(Picture.begin(), Picture.end(), [](uint32_t c) { return c != 0xFF000000u; }));
}

struct Window : testsupport::HeadlessGLDeviceRig {
  Window() : HeadlessGLDeviceRig(kW, kH) {}
};

void EngineFrames(benchmark::State& State, bool InView) {
  Window Win;
  TGGraphicsDevice& Dev = *Win.Dev;
  Scene S(Dev);
  Dev.PushState();
  SetCamera(Dev, InView);
  Dev.BeginFrame();
  S.Frame(Dev);  // warm: buffers made, textures found, states sent once
  Dev.EndFrame();
  int64_t Allocations = 0;
  for (auto _ : State) {
    const int64_t Before = gAllocations;
    Dev.BeginFrame();
    Dev.Clear(0xFF000000u, 1, 0);
    S.Frame(Dev);
    Dev.EndFrame();
    Allocations += gAllocations - Before;
    glFinish();
  }
  State.counters["lit_pixels"] = LitPixels(ReadPicture(Dev));
  Dev.PopState();
  State.counters["allocations_per_frame"] = double(Allocations) / double(State.iterations());
}

// The vertices the engine sends for the two systems, captured on the
// recording back end from the same scene.
std::vector<std::vector<testsupport::TexturedVertex>> CapturedVertices(bool InView) {
  testsupport::RecordingRig Rig;
  TGDeviceParamsRec P;
  P.Width = kW;
  P.Height = kH;
  Rig.Dev->Initialize(P);
  Scene S(*Rig.Dev);
  Rig.Dev->BeginFrame();
  Rig.Rec().KeepVertices = true;
  SetCamera(*Rig.Dev, InView);
  S.Frame(*Rig.Dev);
  auto out = testsupport::TakeDrawn<testsupport::TexturedVertex>(Rig.Rec());
  Rig.Dev->EndFrame();
  return out;
}

// The baseline: the same two lists, the alpha-blended one then the
// additive one, drawn with raw GL under the state the engine's draw sets
// (its camera, the pool's page texture with its filtering and combiner, no
// lighting, depth test without writes, counter-clockwise faces culled),
// which one engine frame of the scene sends before the loop; the device's
// state is left as that frame sent it, so its clear sends nothing more.
void RawFrames(benchmark::State& State, bool InView) {
  Window Win;
  TGGraphicsDevice& Dev = *Win.Dev;
  const auto Lists = CapturedVertices(InView);
  Scene S(Dev);
  Dev.PushState();
  SetCamera(Dev, InView);
  Dev.BeginFrame();
  Dev.Clear(0xFF000000u, 1, 0);
  S.Frame(Dev);
  Dev.EndFrame();
  const std::vector<uint32_t> EnginePicture = ReadPicture(Dev);
  Dev.State.Lighting = false;
  Dev.State.ZWrite = false;
  Dev.State.CullMode = 1;
  Dev.State.BlendMode = bmIntense;
  Dev.State.Stages[0].Texture = S.Art.Manager->GetSeqPool("Particles").Pack->GetPage(0);
  Dev.State.Stages[0].Op = soModulate;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  for (auto _ : State) {
    Dev.BeginFrame();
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
    Dev.EndFrame();
    glFinish();
  }
  const std::vector<uint32_t> RawPicture = ReadPicture(Dev);
  Dev.PopState();
  size_t Vertices = 0;
  for (const auto& L : Lists) Vertices += L.size();
  State.counters["vertices"] = double(Vertices);
  State.counters["lit_pixels"] = LitPixels(RawPicture);
  double Differing = 0;
  for (size_t i = 0; i < RawPicture.size(); ++i) Differing += RawPicture[i] != EnginePicture[i];
  State.counters["pixels_differing_from_engine"] = Differing;
}

void BM_Particles2000_Engine(benchmark::State& State) {
  EngineFrames(State, true);
}
BENCHMARK(BM_Particles2000_Engine)->Unit(benchmark::kMillisecond);
void BM_Particles2000_RawGL(benchmark::State& State) {
  RawFrames(State, true);
}
BENCHMARK(BM_Particles2000_RawGL)->Unit(benchmark::kMillisecond);

void BM_Particles2000Away_Engine(benchmark::State& State) {
  EngineFrames(State, false);
}
BENCHMARK(BM_Particles2000Away_Engine)->Unit(benchmark::kMillisecond);
void BM_Particles2000Away_RawGL(benchmark::State& State) {
  RawFrames(State, false);
}
BENCHMARK(BM_Particles2000Away_RawGL)->Unit(benchmark::kMillisecond);

// The aging pass of the two systems alone, on the recording back end: no
// drawing at all.
void BM_Particles2000_Aging(benchmark::State& State) {
  testsupport::RecordingRig Rig;
  TGDeviceParamsRec P;
  P.Width = kW;
  P.Height = kH;
  Rig.Dev->Initialize(P);
  Scene S(*Rig.Dev);
  for (auto _ : State) S.Age();
  State.counters["particles"] = double(S.Alpha.Count() + S.Add.Count());
}
BENCHMARK(BM_Particles2000_Aging)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
