// The game screen's whole frame on GL, 800 x 600, on the first shipped
// level entered as the menu enters it: a ball rolling at the full rack, the
// screen's tree over the match's picture. One frame is what the form does
// with it: the widget manager's update (the match's state with its physics
// steps, the widgets) and its drawing. Against it, in the same run, the raw
// side: the same number of plain ODE steps of the same world and a raw GL
// replay of the whole frame's draw calls, captured once on the recording
// back end. Each iteration times one frame of both; the counters give both
// times, engine / raw (goal at most 1.3), the physics steps and the draw
// calls of a frame.
//
// And entering a level: from the menu, SetLevel(0) to the first drawn frame
// of the quibbs' tease, the level's caches already made (warm), in ms.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "FrameReplay.h"
#include "GLTestWindow.h"
#include "GameScreenRig.h"
#include "ODELibraryGuard.h"
#include "PhysicsScene.h"
#include "UBall.h"
#include "UCamera.h"
#include "UGTimer.h"

namespace {

using testsupport::GameScreenRig;

constexpr int32_t kW = 800, kH = 600;
constexpr double kFrameTime = 0.01;

// The level entered through the screen and its first state running; a
// fresh rack with a ball rolling from the throwing spot at it, the camera
// behind the throw.
void EnterThrow(GameScreenRig& Rig) {
  Rig.Players(1);
  Rig.Game->FStoryBriefing = true;
  TGGraphicsDevice& dev = *Rig.Game->Device;
  dev.BeginFrame();
  Rig.Enter(0);
  Rig.FormFrame(kFrameTime);
  dev.EndFrame();
  UGUtils::RandSeed(3);
  dRandSetSeed(3);
  TGameContext& m = Rig.Match();
  m.FActiveBonuses.fill(-1);
  TBall& b = m.CreateBall();
  TGVector3 from = m.FThrowPosition;
  from.Z = m.FBallRadius;
  b.SetEnabled(true);
  b.SetPosition(from);
  b.SetLinearVel(UGUtils::Vec3Scale(m.FLaneForward, 300));
  m.FCamera->SetPosition({0, -40, 30});
  m.FCamera->SetRotation(UGUtils::DirectionToAngles({0, 890, -15}));
  m.FCamera->Fov = 70;
  m.FStepLength = 0.01f;
}

// One frame of the form: its update and drawing, at the fixed step.
void EngineFrame(GameScreenRig& Rig) {
  Rig.Delta(kFrameTime, kFrameTime);
  Rig.Widgets().Update();
  Rig.Widgets().Draw();
}

const benchreplay::CapturedFrame& Captured() {
  static const benchreplay::CapturedFrame frame = [] {
    ODELibraryGuard physics;
    GameScreenRig rig("bench-frame-capture");
    EnterThrow(rig);
    return benchreplay::CaptureFrame(rig.Rec(), *rig.Game->Device, [&] { rig.Widgets().Draw(); });
  }();
  return frame;
}

struct ScreenOnGL {
  ODELibraryGuard Physics;
  gltest::HiddenWindow Window{"bench", kW, kH};
  std::unique_ptr<GameScreenRig> Rig;
  std::string Error;
  ScreenOnGL() {
    if (!Window.Window) {
      Error = Window.Error;
      return;
    }
    try {
      Rig = std::make_unique<GameScreenRig>("bench-frame", Window.Window);
    } catch (const std::exception& e) {
      Error = e.what();
    }
  }
  ~ScreenOnGL() { Rig.reset(); }
  ScreenOnGL(const ScreenOnGL&) = delete;
  ScreenOnGL& operator=(const ScreenOnGL&) = delete;
};

double Seconds(std::chrono::steady_clock::time_point From) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - From).count();
}

// Both sides each iteration; the benchmark's own time is Engine's side or
// the raw one.
void MatchFrames(benchmark::State& State, bool EngineTimed) {
  const benchreplay::CapturedFrame& captured = Captured();
  ScreenOnGL s;
  if (!s.Rig) {
    State.SkipWithError(("no GL game screen: " + s.Error).c_str());
    return;
  }
  GameScreenRig& rig = *s.Rig;
  TGGraphicsDevice& dev = *rig.Game->Device;
  TGameContext& m = rig.Match();
  EnterThrow(rig);
  dev.ApplyState(true);
  const benchreplay::RawReplay replay(captured);
  dev.BeginFrame();
  EngineFrame(rig);  // warm
  dev.ApplyState(true);
  replay.Frame();
  glFinish();
  double engine = 0, raw = 0, steps = 0, drawCalls = 0;
  for (auto _ : State) {
    dev.Clear(0xFF000000u, 1, 0);
    dev.ApplyState(true);
    glFinish();
    const double before = m.GameTime();
    const int32_t calls0 = dev.DrawCalls;
    auto t = std::chrono::steady_clock::now();
    EngineFrame(rig);
    glFinish();
    const double e = Seconds(t);
    drawCalls += dev.DrawCalls - calls0;
    const int32_t n = int32_t(std::lround((m.GameTime() - before) / kFrameTime));
    steps += n;
    dev.Clear(0xFF000000u, 1, 0);
    dev.ApplyState(true);
    glFinish();
    t = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < n; ++i) physicsscene::RawStep(m);
    replay.Frame();
    glFinish();
    const double r = Seconds(t);
    engine += e;
    raw += r;
    State.SetIterationTime(EngineTimed ? e : r);
  }
  dev.ApplyState(true);
  dev.EndFrame();
  const double iters = double(State.iterations());
  State.counters["engine_us"] = engine * 1e6 / iters;
  State.counters["raw_us"] = raw * 1e6 / iters;
  State.counters["engine/raw"] = raw > 0 ? engine / raw : 0;
  State.counters["steps/frame"] = steps / iters;
  State.counters["draw_calls/frame"] = drawCalls / iters;
  State.counters["replayed_draw_calls"] = captured.DrawCalls;
}

void BM_MatchFrame_Engine(benchmark::State& State) {
  MatchFrames(State, true);
}
void BM_MatchFrame_Raw(benchmark::State& State) {
  MatchFrames(State, false);
}
// Sixty frames: the ball is still on its way to the rack at the end.
BENCHMARK(BM_MatchFrame_Engine)->UseManualTime()->Iterations(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchFrame_Raw)->UseManualTime()->Iterations(60)->Unit(benchmark::kMicrosecond);

void BM_EnterLevel(benchmark::State& State) {
  ScreenOnGL s;
  if (!s.Rig) {
    State.SkipWithError(("no GL game screen: " + s.Error).c_str());
    return;
  }
  GameScreenRig& rig = *s.Rig;
  TGameData& game = *rig.Game;
  TGGraphicsDevice& dev = *game.Device;
  rig.Players(1);
  game.FStoryBriefing = true;
  const auto enter = [&] {
    game.SetLevel(0);
    dev.BeginFrame();
    game.UpdateScreen();
    rig.FormFrame(kFrameTime);
    glFinish();
    dev.EndFrame();
  };
  const auto leave = [&] {
    game.SetLevel(-1);
    dev.BeginFrame();
    game.UpdateScreen();
    dev.EndFrame();
  };
  enter();  // the level's caches made
  for (auto _ : State) {
    State.PauseTiming();
    leave();
    State.ResumeTiming();
    enter();
  }
  leave();
}
BENCHMARK(BM_EnterLevel)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
