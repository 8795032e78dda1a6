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
// the counters give the draw calls and the device state calls per frame.
//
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

using testsupport::MatchRig;
using Drawn = rdev::RecordingDevice::DrawnPrimitive;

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
  m.FActiveBonuses.fill(-1);
  Rig.Frame(0.01, 0.01);
  TBall& b = m.CreateBall();
  b.SetPosition({0, 300, m.FBallRadius}, m.FLaneForward, m.FLaneUp, m.FLaneSide);
  b.SetLinearVel({0, 300, 0});
  for (TParticleSystem* sys : {&m.Particles(), &m.ParticlesMul()})
    for (int32_t i = 0; i < 1000; ++i) {
      const TGVector3 at = {UGUtils::RandomRange(-40, 40), UGUtils::RandomRange(100, 850),
                            UGUtils::RandomRange(2, 60)};
      sys->AddParticle(std::make_unique<TSpark>(at, TGVector3{0, 0, 20}, 1e6f, 0));
    }
  m.FCamera->SetPosition({0, -40, 30});
  m.FCamera->SetRotation(UGUtils::DirectionToAngles({0, 890, -15}));
  m.FCamera->Fov = 70;
  Rig.Delta(0, 0);
}

// The frame the game screen draws: the match's scene, then the screen's tree
// over it (the score panels with their sheet and markers).
void DrawFrame(MatchRig& Rig) {
  Rig.Match().Draw();
  Rig.Screen().Draw();
}

// One draw of the pass as raw GL replays it.
struct RawDraw {
  GLenum Mode;
  GLsizei Count;
  uint32_t Fvf, Stride;
  size_t Offset;
  int32_t Texture;  // into the texture table; -1 none
  d3dx::Matrix ModelView, View, Projection;
  rdev::Viewport Vp;
  std::array<uint32_t, rdev::kRenderStateCount> States;
  rdev::Material Mat;
  rdev::Light Light0;
  bool Light0On;
  uint32_t ColorOp, ColorArg1;
};

struct CapturedFrame {
  std::vector<uint8_t> Vertices;
  std::vector<RawDraw> Draws;
  // Each texture drawn with, as 32-bit ARGB rows.
  struct Picture {
    uint32_t W, H;
    std::vector<uint32_t> Pixels;
  };
  std::vector<Picture> Pictures;
  double DrawCalls = 0, StateCalls = 0;
};

softblit::PixelLayout LayoutOf(rdev::Format F) {
  switch (F) {
    case rdev::Format::A4R4G4B4:
      return softblit::PixelLayout::A4R4G4B4;
    case rdev::Format::A1R5G5B5:
      return softblit::PixelLayout::A1R5G5B5;
    case rdev::Format::X8R8G8B8:
      return softblit::PixelLayout::X8R8G8B8;
    case rdev::Format::X1R5G5B5:
      return softblit::PixelLayout::X1R5G5B5;
    case rdev::Format::R5G6B5:
      return softblit::PixelLayout::R5G6B5;
    default:
      return softblit::PixelLayout::A8R8G8B8;
  }
}

GLenum ModeOf(rdev::Primitive P) {
  switch (P) {
    case rdev::Primitive::TriangleStrip:
      return GL_TRIANGLE_STRIP;
    case rdev::Primitive::TriangleFan:
      return GL_TRIANGLE_FAN;
    case rdev::Primitive::LineList:
      return GL_LINES;
    case rdev::Primitive::LineStrip:
      return GL_LINE_STRIP;
    case rdev::Primitive::PointList:
      return GL_POINTS;
    default:
      return GL_TRIANGLES;
  }
}

// Draw's calls on the recording back end, for one frame of the scene (or
// what Pass draws in its place).
CapturedFrame CaptureMatchFrame(const std::function<void(MatchRig&)>& Pass = DrawFrame) {
  CapturedFrame out;
  MatchRig rig("bench-draw-capture");
  BuildMatchScene(rig);
  rdev::RecordingDevice& rec = rig.Rec();
  TGGraphicsDevice& dev = *rig.Game->Device;
  dev.BeginFrame();
  Pass(rig);  // warm: buffers made, states sent once
  dev.EndFrame();
  dev.BeginFrame();
  rec.ClearLog();
  rec.KeepVertices = true;
  rec.Drawn.clear();
  Pass(rig);
  out.DrawCalls = double(rec.Count(rdev::Call::DrawPrimitive) + rec.Count(rdev::Call::DrawIndexedPrimitive));
  out.StateCalls = double(rec.StateCalls());
  std::map<const rdev::Texture*, int32_t> index;
  for (const Drawn& d : rec.Drawn) {
    RawDraw r{};
    r.Mode = ModeOf(d.Type);
    r.Stride = d.Stride;
    r.Count = GLsizei(d.Vertices.size() / d.Stride);
    r.Fvf = d.Fvf;
    r.Offset = out.Vertices.size();
    out.Vertices.insert(out.Vertices.end(), d.Vertices.begin(), d.Vertices.end());
    r.Texture = -1;
    if (d.Texture0) {
      auto [it, fresh] = index.emplace(d.Texture0.get(), int32_t(out.Pictures.size()));
      if (fresh) {
        rdev::SurfaceDesc desc;
        d.Texture0->GetLevelDesc(0, desc);
        rdev::LockedRect lr;
        d.Texture0->LockRect(0, lr, nullptr, 0);
        const softblit::PixelLayout layout = LayoutOf(desc.Fmt);
        const softblit::ChannelMasks masks = softblit::MasksOf(layout);
        const int32_t bytes = softblit::BitsPerPixel(layout) / 8;
        CapturedFrame::Picture pic{desc.Width, desc.Height, {}};
        pic.Pixels.resize(size_t(desc.Width) * desc.Height);
        for (uint32_t y = 0; y < desc.Height; ++y)
          for (uint32_t x = 0; x < desc.Width; ++x) {
            const uint8_t* p =
                static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch + size_t(x) * bytes;
            uint32_t v = 0;
            std::memcpy(&v, p, size_t(bytes));
            pic.Pixels[size_t(y) * desc.Width + x] = softblit::ToArgb(masks, v);
          }
        d.Texture0->UnlockRect(0);
        out.Pictures.push_back(std::move(pic));
      }
      r.Texture = it->second;
    }
    r.ModelView = d3dx::MatrixMultiply(d.World, d.View);
    r.View = d.View;
    // Direct3D's projection made GL's, as the GL back end does: y down,
    // depth -1..1, half a pixel of shift.
    d3dx::Matrix fix{};
    fix.m[0][0] = 1;
    fix.m[1][1] = -1;
    fix.m[2][2] = 2;
    fix.m[3][2] = -1;
    fix.m[3][3] = 1;
    fix.m[3][0] = d.Vp.Width ? 1.0f / float(d.Vp.Width) : 0;
    fix.m[3][1] = d.Vp.Height ? 1.0f / float(d.Vp.Height) : 0;
    r.Projection = d3dx::MatrixMultiply(d.Projection, fix);
    r.Vp = d.Vp;
    r.States = d.States;
    r.Mat = d.Mat;
    r.Light0 = d.Light0;
    r.Light0On = d.Light0On;
    r.ColorOp = d.Stage0[size_t(rdev::TSS::ColorOp)];
    r.ColorArg1 = d.Stage0[size_t(rdev::TSS::ColorArg1)];
    out.Draws.push_back(r);
  }
  dev.EndFrame();
  return out;
}

GLenum BlendFactor(uint32_t B) {
  static const GLenum t[] = {GL_ONE,
                             GL_ZERO,
                             GL_ONE,
                             GL_SRC_COLOR,
                             GL_ONE_MINUS_SRC_COLOR,
                             GL_SRC_ALPHA,
                             GL_ONE_MINUS_SRC_ALPHA,
                             GL_DST_ALPHA,
                             GL_ONE_MINUS_DST_ALPHA,
                             GL_DST_COLOR,
                             GL_ONE_MINUS_DST_COLOR};
  return B < 11 ? t[B] : GL_ONE;
}

// The replay: every draw's vertices from client memory with its texture,
// matrices, viewport and states, each state sent only when it differs from
// the draw before.
struct RawReplay {
  const CapturedFrame& C;
  std::vector<GLuint> Textures;
  explicit RawReplay(const CapturedFrame& F) : C(F) {
    Textures.resize(C.Pictures.size());
    glGenTextures(GLsizei(Textures.size()), Textures.data());
    for (size_t i = 0; i < Textures.size(); ++i) {
      glBindTexture(GL_TEXTURE_2D, Textures[i]);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(C.Pictures[i].W), GLsizei(C.Pictures[i].H), 0, GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, C.Pictures[i].Pixels.data());
    }
  }
  ~RawReplay() { glDeleteTextures(GLsizei(Textures.size()), Textures.data()); }

  static void Enable(GLenum Cap, bool On) { On ? glEnable(Cap) : glDisable(Cap); }

  void Frame() const {
    const RawDraw* last = nullptr;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_NOTEQUAL, 0);
    glEnable(GL_NORMALIZE);
    for (const RawDraw& d : C.Draws) {
      using rdev::RS;
      const auto st = [&](RS S) { return d.States[size_t(S)]; };
      const auto changed = [&](RS S) { return !last || last->States[size_t(S)] != d.States[size_t(S)]; };
      if (!last || std::memcmp(&last->Vp, &d.Vp, sizeof d.Vp) != 0) {
        glViewport(GLint(d.Vp.X), GLint(d.Vp.Y), GLsizei(d.Vp.Width), GLsizei(d.Vp.Height));
        glDepthRange(d.Vp.MinZ, d.Vp.MaxZ);
      }
      if (!last || std::memcmp(&last->Projection, &d.Projection, sizeof d.Projection) != 0) {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&d.Projection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
      }
      const bool lit = st(RS::Lighting) != 0;
      if (changed(RS::Lighting)) Enable(GL_LIGHTING, lit);
      if (lit && (!last || std::memcmp(&last->Light0, &d.Light0, sizeof d.Light0) != 0 ||
                  std::memcmp(&last->View, &d.View, sizeof d.View) != 0 || last->Light0On != d.Light0On)) {
        glLoadMatrixf(&d.View.m[0][0]);
        Enable(GL_LIGHT0, d.Light0On);
        const GLfloat dif[4] = {d.Light0.Diffuse.R, d.Light0.Diffuse.G, d.Light0.Diffuse.B, 1};
        const GLfloat spe[4] = {d.Light0.Specular.R, d.Light0.Specular.G, d.Light0.Specular.B, 1};
        const GLfloat amb[4] = {d.Light0.Ambient.R, d.Light0.Ambient.G, d.Light0.Ambient.B, 1};
        const GLfloat pos[4] = {-d.Light0.Direction.X, -d.Light0.Direction.Y, -d.Light0.Direction.Z, 0};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, dif);
        glLightfv(GL_LIGHT0, GL_SPECULAR, spe);
        glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
        glLightfv(GL_LIGHT0, GL_POSITION, pos);
      }
      if (lit && changed(RS::Ambient)) {
        const uint32_t v = st(RS::Ambient);
        const GLfloat a[4] = {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, a);
      }
      if (lit &&
          (!last || std::memcmp(&last->Mat, &d.Mat, sizeof d.Mat) != 0 || changed(RS::SpecularEnable) ||
           last->Fvf != d.Fvf || changed(RS::ColorVertex) || changed(RS::DiffuseMaterialSource))) {
        const auto put = [](GLenum What, const rdev::ColorValue& C) {
          const GLfloat c[4] = {C.R, C.G, C.B, C.A};
          glMaterialfv(GL_FRONT_AND_BACK, What, c);
        };
        put(GL_DIFFUSE, d.Mat.Diffuse);
        put(GL_AMBIENT, d.Mat.Ambient);
        put(GL_EMISSION, d.Mat.Emissive);
        put(GL_SPECULAR, st(RS::SpecularEnable) ? d.Mat.Specular : rdev::ColorValue{0, 0, 0, 0});
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min(std::max(d.Mat.Power, 0.0f), 128.0f));
        const bool tracks = st(RS::ColorVertex) && (d.Fvf & rdev::kFvfDiffuse) &&
                            st(RS::DiffuseMaterialSource) == rdev::kMcsColor1;
        if (tracks) glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        Enable(GL_COLOR_MATERIAL, tracks);
      }
      glLoadMatrixf(&d.ModelView.m[0][0]);
      if (changed(RS::ZEnable)) Enable(GL_DEPTH_TEST, st(RS::ZEnable) != 0);
      if (changed(RS::ZWriteEnable)) glDepthMask(st(RS::ZWriteEnable) ? GL_TRUE : GL_FALSE);
      if (changed(RS::AlphaBlendEnable)) Enable(GL_BLEND, st(RS::AlphaBlendEnable) != 0);
      if (changed(RS::SrcBlend) || changed(RS::DestBlend))
        glBlendFunc(BlendFactor(st(RS::SrcBlend)), BlendFactor(st(RS::DestBlend)));
      if (changed(RS::CullMode)) {
        const uint32_t v = st(RS::CullMode);
        Enable(GL_CULL_FACE, v != rdev::kCullNone);
        if (v != rdev::kCullNone) glCullFace(v == rdev::kCullCCW ? GL_BACK : GL_FRONT);
      }
      const bool textured = d.Texture >= 0 && d.ColorOp != rdev::kTopDisable;
      if (!last || (last->Texture >= 0) != textured) Enable(GL_TEXTURE_2D, textured);
      if (textured && (!last || last->Texture != d.Texture))
        glBindTexture(GL_TEXTURE_2D, Textures[size_t(d.Texture)]);
      if (!last || last->ColorOp != d.ColorOp)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE,
                  d.ColorOp == rdev::kTopSelectArg1 ? GL_REPLACE : GL_MODULATE);

      const uint8_t* v = C.Vertices.data() + d.Offset;
      size_t at = 12;
      glVertexPointer(3, GL_FLOAT, GLsizei(d.Stride), v);
      const bool normal = d.Fvf & rdev::kFvfNormal;
      EnableArray(GL_NORMAL_ARRAY, normal);
      if (normal) {
        glNormalPointer(GL_FLOAT, GLsizei(d.Stride), v + at);
        at += 12;
      }
      const bool colour = d.Fvf & rdev::kFvfDiffuse;
      colour ? glEnableClientState(GL_COLOR_ARRAY) : glDisableClientState(GL_COLOR_ARRAY);
      if (colour) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(d.Stride), v + at);
        at += 4;
      } else {
        glColor4f(1, 1, 1, 1);
      }
      if (d.Fvf & rdev::kFvfSpecular) at += 4;
      const bool uv = (d.Fvf & rdev::kFvfTexCountMask) != 0;
      uv ? glEnableClientState(GL_TEXTURE_COORD_ARRAY) : glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      if (uv) glTexCoordPointer(2, GL_FLOAT, GLsizei(d.Stride), v + at);
      glDrawArrays(d.Mode, 0, d.Count);
      last = &d;
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  static void EnableArray(GLenum Array, bool On) {
    On ? glEnableClientState(Array) : glDisableClientState(Array);
  }
};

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
  m.FPhotoRequest = true;
  m.TakePhoto();
}

const CapturedFrame& CapturedPhoto() {
  static const CapturedFrame frame = [] {
    ODELibraryGuard physics;
    return CaptureMatchFrame(TakeOnePhoto);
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
  State.counters["draw_calls"] = double(CapturedPhoto().Draws.size());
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
  State.counters["draw_calls"] = double(C.Draws.size());
}
BENCHMARK(BM_Photo_RawGL)->Unit(benchmark::kMicrosecond);

}  // namespace
