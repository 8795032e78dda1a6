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
#include <stdexcept>
#include <string>

#include "FrameReplay.h"
#include "GLTestWindow.h"
#include "GameScreenRig.h"
#include "ODELibraryGuard.h"
#include "PhysicsScene.h"
#include "UGTimer.h"

namespace {

using testsupport::GameScreenRig;

constexpr int32_t kW = 800, kH = 600;
constexpr double kFrameTime = 0.01;

// The level entered through the screen and played by the mouse up to the
// ball's release: the frames that follow are the ball in play rolling at
// the full rack.
void EnterThrow(GameScreenRig& Rig) {
  Rig.Players(1);
  Rig.Game->FStoryBriefing = true;
  UGUtils::RandSeed(3);
  dRandSetSeed(3);
  Rig.Enter(0);
  testsupport::ScriptedPlayer player;
  player.Move = [&](int32_t X, int32_t Y) { Rig.Widgets().MouseMove(X, Y); };
  player.Button = [&](bool Down) { Down ? Rig.Widgets().MouseDown(0) : Rig.Widgets().MouseUp(0); };
  for (int32_t i = 0; i < 5000 && (player.Heads.empty() || player.Heads.back() != "shot"); ++i) {
    player.Act(Rig.GameScreen());
    Rig.FormFrame(kFrameTime);
    if (rdev::RecordingDevice* rec = Rig.Api->LastDevice) rec->ClearLog();
  }
  if (player.Heads.empty() || player.Heads.back() != "shot") throw std::runtime_error("no throw was made");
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
// Sixty frames from the release: the ball reaches the rack among them.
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
    dev.EndFrame();
    rig.FormFrame(kFrameTime);
    glFinish();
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
