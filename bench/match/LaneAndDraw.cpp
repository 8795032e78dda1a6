// The match's drawing of its lane, seen from behind the throw on the GL back
// end on the first shipped level (its measures, its lane tile and the
// shipped shadow, from its resource set): the lane mesh rebuilt for the
// shown width and drawn with its troughs and eight shadows (a ball's and
// seven pickups'), against
// raw GL drawing the same triangles and shadow quads (captured from the
// engine on the recording back end, the shadows moved into the world
// beforehand) in the same states, in the same run. Their time ratio is
// engine / raw. The argument is the shown width: 70 a plain rack, 50 large
// runners, 90 no runners left. Also reported: heap allocations per frame of
// the engine run, the software driver's own included (it compiles its
// shaders on the drawing thread).
//
// The match's whole frame picture (Draw) on the first shipped level, seen
// from behind the throw: the full rack, a rolling ball and 1000 particles
// in each of the two particle systems, against its draw calls captured once
// on the recording back end (vertices, textures, matrices, viewport and
// states) and replayed by raw GL in the same run, sending only the state
// that changes from one draw to the next. Their time ratio is engine / raw;
// the counters give the draw calls and the device state calls per frame.//
// One photograph of that scene (BM_Photo_Engine: the shot camera's scene
// into the photo target, the device's copy into the placeholder, the sepia
// toning and the upload) against the same draws captured once, replayed
// into a framebuffer, read back, toned and uploaded by direct GL calls
// (BM_Photo_RawGL), in the same run.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "DeviceRigs.h"
#include "FrameReplay.h"
#include "GLTestWindow.h"
#include "GameWindow.h"
#include "MatchRig.h"
#include "ODELibraryGuard.h"
#include "RenderDeviceRecording.h"
#include "ShippedArt.h"
#include "SoftwareBlit.h"
#include "UBall.h"
#include "UCamera.h"
#include "UGConfigProcessor.h"
#include "UGSprite.h"
#include "UGXML.h"
#include "UParticleClasses.h"
#include "USimpleParticles.h"
#include "UTrackMesh.h"

using testsupport::gAllocations;
using namespace UTrackMesh;

namespace {

constexpr int32_t kW = 800, kH = 600;

constexpr const char kLevelSet[] = "Level01";
constexpr const char kShadow[] = "effects/shadow_circle";

// The first shipped level's lane: its measures and its tile's name, read
// from the game configuration in the current (data) folder.
struct ShippedLane {
  TTrackMeasures M;
  std::string Tile;
};
const ShippedLane& Level0() {
  static const ShippedLane lane = [] {
    const IGXMLNodePtr config = UGConfigProcessor::ReadConfig("GameConfig.xml");
    const IGXMLNodePtr level = config->GetCollection("Level")->Item(0);
    const auto f = [&](const char* Name) { return float(level->GetFloat(Name)); };
    return ShippedLane{{f("TrWidth"), f("TrRunnersWidth"), f("TrFwdDist"), f("TrBackDist"),
                        f("TrNonShrinkedSpace"), f("TrFloorHeight")},
                       level->GetString("TrackTexture")};
  }();
  return lane;
}

TTrackAxes Axes() {
  TTrackAxes a;
  a.T = {0, 0, 5};
  UGUtils::AnglesToAxes({0, 270, 0}, a.F, a.S, a.U);
  return a;
}

// The lane's inputs on Dev's resources, and one frame of the match's call.
struct Lane {
  IGTexturePtr Tile;
  TGSprite* Shadow = nullptr;
  TTrackAxes A = Axes();
  std::vector<TShadowSprite> Shadows;
  TTrackMesh Mesh;
  TTrackDrawParts Parts;

  explicit Lane(const TGResManager& Res) {
    Tile = UDebugPrimitives::SequenceFrameTexture(Res, Level0().Tile, 0);
    Shadow = &Res.GetSeq(kShadow).GetFrame(0);
    const float floor = Level0().M.H;
    Shadows.push_back(*BallShadow({3, 120, floor + 5.5f}, {0, 300, 0}, 0.004f, 5, floor));
    for (int32_t i = 0; i < 7; ++i)
      Shadows.push_back(PickupShadow({float(i * 8 - 24), float(200 + i * 60), floor + 12}, 0.8f, floor));
    Parts.Texture = Tile;
    Parts.ShadowSprite = Shadow;
    Parts.Shadows = &Shadows;
    Parts.F = A.F;
    Parts.S = A.S;
  }
  void Frame(TGGraphicsDevice& Dev, float Width) {
    BuildTrackMesh(Level0().M, Width, A, float(Tile->Width()), float(Tile->Height()), Mesh);
    DrawTrack(Dev, Mesh, Parts);
  }
};

// The match's 3D pass: behind the throw, lit by one light from above.
void SetCamera(TGGraphicsDevice& Dev) {
  TGDeviceStateRec& s = Dev.State;
  s.Is3D = true;
  s.CameraPos = {0, -60, 60};
  s.CameraAngles = {-30, 270, 0};
  s.Fov = 70;
  s.FarPlane = 2000;
  s.ZEnable = s.ZWrite = s.Lighting = true;
  s.Ambient = 0xFF404040u;
  s.Lights[0].Enabled = true;
  s.Lights[0].LightType = 3;
  s.Lights[0].Direction = {0.2f, 0.3f, -1};
}

struct Scene {
  testsupport::ShippedArt Art{kW, kH};
  std::unique_ptr<Lane> L;
  Scene() {
    if (!Art.Ok()) return;
    Art.Res->SetResourceSet(kLevelSet);
    L = std::make_unique<Lane>(*Art.Res);
  }
  bool Ok() const { return L != nullptr; }
};

void BM_DrawTrack_Engine(benchmark::State& State) {
  Scene S;
  if (!S.Ok()) {
    State.SkipWithError("no GL window or no shipped data");
    return;
  }
  TGGraphicsDevice& Dev = *S.Art.Dev;
  const float Width = float(State.range(0));
  Dev.PushState();
  SetCamera(Dev);
  Dev.BeginFrame();
  S.L->Frame(Dev, Width);  // warm: buffers made and grown, states sent once
  Dev.Clear(0xFF000000u, 1, 0);
  // One frame round the loop, as the raw run has: only the lane is timed.
  double Seconds = 0;
  int64_t Allocations = 0;
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    const int64_t Before = gAllocations;
    Dev.Clear(0xFF000000u, 1, 0);
    S.L->Frame(Dev, Width);
    Allocations += gAllocations - Before;
    glFinish();
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  }
  Dev.EndFrame();
  Dev.PopState();
  State.counters["us_per_frame"] = Seconds * 1e6 / double(State.iterations());
  State.counters["allocations_per_frame"] = double(Allocations) / double(State.iterations());
  State.counters["triangles"] =
      double(S.L->Mesh.LaneTriangles() + S.L->Mesh.RunnerTriangles() + S.L->Mesh.FrontTriangles());
}
BENCHMARK(BM_DrawTrack_Engine)->Arg(70)->Arg(50)->Arg(90)->Unit(benchmark::kMicrosecond);

struct NTVertex {
  float X, Y, Z, NX, NY, NZ, U, V;
};
struct CTVertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};

// What the engine sends for one frame, captured on the recording back end:
// the lane, the shadow quads in world space, then the runners and front.
struct Captured {
  std::vector<NTVertex> Lane, Rest;
  std::vector<CTVertex> Shadows;  // strips of four
};

Captured Capture(float Width) {
  testsupport::RecordingRig Rig;
  TGDeviceParamsRec P;
  P.Width = kW;
  P.Height = kH;
  Rig.Dev->Initialize(P);
  // Scene's steps without its window: the shipped folder, the resource
  // types and the configuration.
  testsupport::EnterShippedDataFolder();
  UGCoreClasses::RegisterClasses();
  UGameData::RegisterResourceClasses();
  TGResContextRec ctx;
  ctx.Device = Rig.Dev.get();
  ctx.Config = UGConfigProcessor::ReadConfig("CoreConfig.xml");
  TGResManager Res(ctx);
  Res.Set32Bit(true);
  Res.SetResourceSet(kLevelSet);
  Lane L(Res);
  Rig.Dev->BeginFrame();
  Rig.Rec().KeepVertices = true;
  SetCamera(*Rig.Dev);
  L.Frame(*Rig.Dev, Width);
  Captured out;
  const auto& drawn = Rig.Rec().Drawn;
  for (size_t i = 0; i < drawn.size(); ++i) {
    const auto& d = drawn[i];
    if (d.Stride == sizeof(NTVertex)) {
      auto& to = i == 0 ? out.Lane : out.Rest;
      const auto* v = reinterpret_cast<const NTVertex*>(d.Vertices.data());
      to.insert(to.end(), v, v + d.Vertices.size() / sizeof(NTVertex));
    } else {
      const auto* v = reinterpret_cast<const CTVertex*>(d.Vertices.data());
      for (size_t k = 0; k < d.Vertices.size() / sizeof(CTVertex); ++k) {
        CTVertex w = v[k];
        const TGVector3 p = d3dx::Vec3TransformCoord({w.X, w.Y, w.Z}, d.World);
        w.X = p.X;
        w.Y = p.Y;
        w.Z = p.Z;
        out.Shadows.push_back(w);
      }
    }
  }
  Rig.Dev->EndFrame();
  return out;
}

void DrawNT(const std::vector<NTVertex>& V) {
  if (V.empty()) return;
  glVertexPointer(3, GL_FLOAT, sizeof(NTVertex), &V[0].X);
  glNormalPointer(GL_FLOAT, sizeof(NTVertex), &V[0].NX);
  glTexCoordPointer(2, GL_FLOAT, sizeof(NTVertex), &V[0].U);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(V.size()));
}

// The baseline: the engine's lane state sent once through the engine (its
// camera, light, material, culling), then per frame raw GL: the lane, the
// shadows (blended, no depth, no lighting, their page bound, one strip
// each), the runners and front edge, with the engine's texture objects.
void BM_DrawTrack_RawGL(benchmark::State& State) {
  const Captured C = Capture(float(State.range(0)));
  Scene S;
  if (!S.Ok()) {
    State.SkipWithError("no GL window or no shipped data");
    return;
  }
  TGGraphicsDevice& Dev = *S.Art.Dev;
  Dev.PushState();
  SetCamera(Dev);
  Dev.State.BlendMode = bmNone;
  Dev.State.MaterialDiffuse = 0xFFFFFFFFu;
  Dev.State.MaterialSpecular = 0;
  Dev.State.CullMode = 1;
  Dev.State.Stages[0].Texture = S.L->Tile;
  Dev.State.Stages[0].Op = soModulate;
  Dev.BeginFrame();
  // The engine's own texture objects (with their filtering), as its draws
  // leave them bound: the shadow's page after a faint shadow, the tile after
  // a frame of the lane.
  GLint Bound = 0;
  UDebugPrimitives::DrawSprite3D(Dev, *S.L->Shadow, S.L->A.F, S.L->A.S, {0, -1000, 0}, bmDefault,
                                 0x01FFFFFFu);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
  const GLuint Shadow = GLuint(Bound);
  S.L->Frame(Dev, float(State.range(0)));
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
  const GLuint Tile = GLuint(Bound);
  Dev.ApplyState(true);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  double Seconds = 0;
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    Dev.Clear(0xFF000000u, 1, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glBindTexture(GL_TEXTURE_2D, Tile);
    DrawNT(C.Lane);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, Shadow);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (size_t q = 0; q + 4 <= C.Shadows.size(); q += 4) {
      const CTVertex* V = &C.Shadows[q];
      glVertexPointer(3, GL_FLOAT, sizeof(CTVertex), &V->X);
      glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(CTVertex), &V->Color);
      glTexCoordPointer(2, GL_FLOAT, sizeof(CTVertex), &V->U);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glBindTexture(GL_TEXTURE_2D, Tile);
    DrawNT(C.Rest);
    glFinish();
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  }
  Dev.EndFrame();
  Dev.PopState();
  State.counters["us_per_frame"] = Seconds * 1e6 / double(State.iterations());
  State.counters["triangles"] = double(C.Lane.size() + C.Rest.size()) / 3;
  State.counters["shadows"] = double(C.Shadows.size() / 4);
}
BENCHMARK(BM_DrawTrack_RawGL)->Arg(70)->Arg(50)->Arg(90)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- the whole frame

using benchreplay::CapturedFrame;
using benchreplay::RawReplay;
using testsupport::MatchRig;

// The first shipped level behind the throw: the full rack, a ball rolling
// down the lane and both particle systems full; the game clock stands, so
// every frame draws the same picture. The one-player score panels lie over
// it.
void BuildMatchScene(MatchRig& Rig) {
  Rig.Players(1);
  Rig.Game->FStoryBriefing = true;
  Rig.Game->Resources->SetResourceSet(kLevelSet);
  Rig.LoadShippedLevel(0);
  UGUtils::RandSeed(3);
  TGameContext& m = Rig.Match();
  m.Bonuses().FreeSlots();
  Rig.Frame(0.01, 0.01);
  TBall& b = m.CreateBall();
  b.SetPosition({0, 300, m.Tuning().FBallRadius}, m.Tuning().FLaneForward, m.Tuning().FLaneUp,
                m.Tuning().FLaneSide);
  b.SetLinearVel({0, 300, 0});
  for (TParticleSystem* sys : {&m.Particles(), &m.ParticlesMul()})
    for (int32_t i = 0; i < 1000; ++i) {
      const TGVector3 at = {UGUtils::RandomRange(-40, 40), UGUtils::RandomRange(100, 850),
                            UGUtils::RandomRange(2, 60)};
      sys->AddParticle(std::make_unique<TSpark>(at, TGVector3{0, 0, 20}, 1e6f, 0));
    }
  m.Camera().SetPosition({0, -40, 30});
  m.Camera().SetRotation(UGUtils::DirectionToAngles({0, 890, -15}));
  m.Camera().Fov = 70;
  Rig.Delta(0, 0);
}

// The frame the game screen draws: the match's scene, then the screen's tree
// over it (the score panels with their sheet and markers).
void DrawFrame(MatchRig& Rig) {
  Rig.Match().Draw();
  Rig.Screen().Draw();
}

// Draw's calls on the recording back end, for one frame of the scene (or
// what Pass draws in its place).
CapturedFrame CaptureMatchFrame(const std::function<void(MatchRig&)>& Pass = DrawFrame) {
  MatchRig rig("bench-draw-capture");
  BuildMatchScene(rig);
  return benchreplay::CaptureFrame(rig.Rec(), *rig.Game->Device, [&] { Pass(rig); });
}

struct MatchScene {
  ODELibraryGuard Physics;
  gltest::HiddenWindow Window{"bench", kW, kH};
  std::unique_ptr<MatchRig> Rig;
  std::string Error;
  MatchScene() {
    if (!Window.Window) {
      Error = Window.Error;
      return;
    }
    try {
      Rig = std::make_unique<MatchRig>("bench-draw", Window.Window);
      BuildMatchScene(*Rig);
    } catch (const std::exception& e) {
      Error = e.what();
      Rig.reset();
    }
  }
  ~MatchScene() { Rig.reset(); }
  MatchScene(const MatchScene&) = delete;
  MatchScene& operator=(const MatchScene&) = delete;
};

// The capture is made once and shared by both runs.
const CapturedFrame& Captured() {
  static const CapturedFrame frame = [] {
    ODELibraryGuard physics;
    return CaptureMatchFrame();
  }();
  return frame;
}

// Times Frame once per iteration from a finished clear to a finished frame.
template <class F>
void TimeFrames(benchmark::State& State, TGGraphicsDevice& Dev, F&& Frame) {
  Dev.BeginFrame();
  Frame();  // warm
  glFinish();
  double Seconds = 0;
  for (auto _ : State) {
    Dev.Clear(0xFF000000u, 1, 0);
    glFinish();
    const auto Start = std::chrono::steady_clock::now();
    Frame();
    glFinish();
    Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  }
  Dev.EndFrame();
  State.counters["us_per_frame"] = Seconds * 1e6 / double(State.iterations());
  State.counters["draw_calls"] = Captured().DrawCalls;
  State.counters["state_calls"] = Captured().StateCalls;
}

void BM_MatchDraw_Engine(benchmark::State& State) {
  (void)Captured();
  MatchScene S;
  if (!S.Rig) {
    State.SkipWithError(("no GL match: " + S.Error).c_str());
    return;
  }
  TimeFrames(State, *S.Rig->Game->Device, [&] { DrawFrame(*S.Rig); });
}
BENCHMARK(BM_MatchDraw_Engine)->Unit(benchmark::kMicrosecond);

void BM_MatchDraw_RawGL(benchmark::State& State) {
  const CapturedFrame& C = Captured();
  MatchScene S;
  if (!S.Rig) {
    State.SkipWithError(("no GL match: " + S.Error).c_str());
    return;
  }
  TGGraphicsDevice& Dev = *S.Rig->Game->Device;
  // The engine's frame state once, then nothing of the engine while timed.
  Dev.ApplyState(true);
  const RawReplay replay(C);
  // How far the replay's picture is from the engine's: the share of pixels
  // differing by more than 24 in a channel.
  const auto picture = [&](const std::function<void()>& Frame) {
    Dev.BeginFrame();
    Dev.Clear(0xFF000000u, 1, 0);
    Frame();
    glFinish();
    std::vector<uint32_t> img(size_t(kW) * kH);
    glReadPixels(0, 0, kW, kH, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, img.data());
    Dev.EndFrame();
    return img;
  };
  const std::vector<uint32_t> engine = picture([&] { DrawFrame(*S.Rig); });
  Dev.ApplyState(true);
  const std::vector<uint32_t> raw = picture([&] { replay.Frame(); });
  size_t off = 0;
  for (size_t i = 0; i < engine.size(); ++i)
    for (int sh = 0; sh < 24; sh += 8)
      if (std::abs(int((engine[i] >> sh) & 255) - int((raw[i] >> sh) & 255)) > 24) {
        ++off;
        break;
      }
  Dev.ApplyState(true);
  TimeFrames(State, Dev, [&] { replay.Frame(); });
  Dev.ApplyState(true);
  State.counters["pixels_off_percent"] = 100.0 * double(off) / double(engine.size());
}
BENCHMARK(BM_MatchDraw_RawGL)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- the photograph

// One picture of the scene above: the photo frames free again and the shot
// camera's draws the same each time.
void TakeOnePhoto(MatchRig& Rig) {
  TGameContext& m = Rig.Match();
  m.ResetPhotos();
  UGUtils::RandSeed(11);
  m.Cinematics().QueuePhoto();
  m.TakePhoto();
}

const CapturedFrame& CapturedPhoto() {
  static const CapturedFrame frame = [] {
    ODELibraryGuard physics;
    MatchRig rig("bench-photo-capture");
    BuildMatchScene(rig);
    return benchreplay::CaptureFrame(rig.Rec(), *rig.Game->Device, [&] { TakeOnePhoto(rig); });
  }();
  return frame;
}

// The photo's own target and placeholder in raw GL: a 256 x 256 colour
// texture with a depth buffer to draw into, and the texture the toned
// picture goes up into.
struct RawPhotoTarget {
  GLuint Fbo = 0, Colour = 0, Depth = 0, Picture = 0;
  std::vector<uint32_t> Pixels = std::vector<uint32_t>(size_t(256) * 256);
  RawPhotoTarget() {
    glGenTextures(1, &Colour);
    glBindTexture(GL_TEXTURE_2D, Colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glGenTextures(1, &Picture);
    glBindTexture(GL_TEXTURE_2D, Picture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glGenRenderbuffers(1, &Depth);
    glBindRenderbuffer(GL_RENDERBUFFER, Depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 256, 256);
    glGenFramebuffers(1, &Fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, Depth);
  }
  ~RawPhotoTarget() {
    glDeleteFramebuffers(1, &Fbo);
    glDeleteRenderbuffers(1, &Depth);
    glDeleteTextures(1, &Colour);
    glDeleteTextures(1, &Picture);
  }
  RawPhotoTarget(const RawPhotoTarget&) = delete;
  RawPhotoTarget& operator=(const RawPhotoTarget&) = delete;

  // Render, read back, tone and upload, by direct calls.
  void Photo(const RawReplay& Replay) {
    GLint was = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &was);
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
    glViewport(0, 0, 256, 256);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Replay.Frame();
    glReadPixels(0, 0, 256, 256, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, Pixels.data());
    UGameContext::TonePixels(TGPixelFormat::pfA8R8G8B8, Pixels.data(), 256 * 4, 256, 256);
    glBindTexture(GL_TEXTURE_2D, Picture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 256, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, Pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(was));
  }
};

// Times one photograph of the first level on GL through the match: the
// scene into the photo target, the copy, the toning and the upload.
void BM_Photo_Engine(benchmark::State& State) {
  (void)CapturedPhoto();
  MatchScene S;
  if (!S.Rig) {
    State.SkipWithError(("no GL match: " + S.Error).c_str());
    return;
  }
  TGGraphicsDevice& Dev = *S.Rig->Game->Device;
  TimeFrames(State, Dev, [&] { TakeOnePhoto(*S.Rig); });
  State.counters["draw_calls"] = CapturedPhoto().DrawCalls;
  State.counters["state_calls"] = CapturedPhoto().StateCalls;
}
BENCHMARK(BM_Photo_Engine)->Unit(benchmark::kMicrosecond);

// The same draws captured once and replayed into a framebuffer, read back,
// toned and uploaded by direct calls.
void BM_Photo_RawGL(benchmark::State& State) {
  const CapturedFrame& C = CapturedPhoto();
  MatchScene S;
  if (!S.Rig) {
    State.SkipWithError(("no GL match: " + S.Error).c_str());
    return;
  }
  TGGraphicsDevice& Dev = *S.Rig->Game->Device;
  Dev.ApplyState(true);
  const RawReplay replay(C);
  RawPhotoTarget target;
  TimeFrames(State, Dev, [&] { target.Photo(replay); });
  Dev.ApplyState(true);
  State.counters["draw_calls"] = C.DrawCalls;
  State.counters["state_calls"] = C.StateCalls;
}
BENCHMARK(BM_Photo_RawGL)->Unit(benchmark::kMicrosecond);

}  // namespace
