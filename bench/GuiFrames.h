// The frames the interface benchmarks time on the GL back end: the widget
// manager's frame (Update, then Draw inside one device frame) and a frame
// drawn straight through the device, each finished on the GPU so the clock
// sees the whole frame; and the two timed side by side.
#pragma once

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "GuiRig.h"
#include "UGSprite.h"

namespace benchframes {

inline double Seconds(std::chrono::steady_clock::time_point Since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

// One engine frame: update, draw, then the frame's mouse move; the draw calls it made.
inline int32_t EngineFrame(TGAppData& App, TGPoint Move) {
  TGWidgetManager& m = *App.WidgetManager;
  m.Update();
  App.Device->BeginFrame();
  App.Device->Clear(0xFF000000u, 1, 0);
  m.Draw();
  const int32_t draws = App.Device->DrawCalls;
  App.Device->EndFrame();
  glFinish();
  m.MouseMove(Move.X, Move.Y);
  return draws;
}

// One frame of Draw() straight through the device.
template <class DrawFn>
void DirectFrame(TGAppData& App, DrawFn&& Draw) {
  App.Device->BeginFrame();
  App.Device->Clear(0xFF000000u, 1, 0);
  Draw();
  App.Device->EndFrame();
  glFinish();
}

// What TimeSideBySide measured: seconds in all of each kind of frame, and
// the draw calls of the last of each.
struct SideBySide {
  double Engine = 0, Direct = 0;
  int32_t Draws = 0, DirectDraws = 0;
};

// The engine's frame against the same picture drawn by Draw straight
// through the device, over the benchmark's iterations: both warmed once
// (every state combination drawn), then each iteration one engine frame
// with the next of Moves and one direct frame, timed apart but in the same
// run, frame by frame, so both see the same machine. The benchmark's own
// clocks (its time and CPU columns) see the engine's frame alone: the
// direct frame runs with them paused, so the column reads as one engine
// frame and compares with a benchmark that times the direct frame alone.
template <class DrawFn>
SideBySide TimeSideBySide(benchmark::State& State, TGAppData& App, const std::vector<TGPoint>& Moves,
                          DrawFn&& Draw) {
  SideBySide r;
  EngineFrame(App, Moves[0]);
  DirectFrame(App, Draw);
  size_t frame = 0;
  for (auto _ : State) {
    auto t = std::chrono::steady_clock::now();
    r.Draws = EngineFrame(App, Moves[++frame % Moves.size()]);
    r.Engine += Seconds(t);
    State.PauseTiming();
    t = std::chrono::steady_clock::now();
    DirectFrame(App, Draw);
    r.Direct += Seconds(t);
    r.DirectDraws = App.Device->DrawCalls;
    State.ResumeTiming();
  }
  return r;
}

// A frame picture cut as the rectangle visual cuts it: the corners, the
// tiled middle and edges, all with the margin M, straight through the sprite.
inline void NineSlice(TGSprite& S, float X, float Y, int32_t W, int32_t H, int32_t M) {
  const int32_t sw = S.Width, sh = S.Height, tw = sw - 2 * M, th = sh - 2 * M;
  const int32_t aw = W - 2 * M, ah = H - 2 * M;
  const auto piece = [&](float l, float t, float r, float b, float x, float y) {
    S.DrawClipped({l, t, r, b}, x, y, 0xFFFFFFFFu, 1);
  };
  piece(0, 0, M, M, X, Y);
  piece(sw - M, 0, sw, M, X + W - M, Y);
  piece(sw - M, sh - M, sw, sh, X + W - M, Y + H - M);
  piece(0, sh - M, M, sh, X, Y + H - M);
  for (int32_t y = 0; y < ah; y += th) {
    const int32_t h = std::min(th, ah - y);
    for (int32_t x = 0; x < aw; x += tw) {
      const int32_t w = std::min(tw, aw - x);
      piece(M, M, M + w, M + h, X + M + x, Y + M + y);
    }
  }
  for (int32_t x = 0; x < aw; x += tw) {
    const int32_t w = std::min(tw, aw - x);
    piece(M, 0, M + w, M, X + M + x, Y);
    piece(M, sh - M, M + w, sh, X + M + x, Y + H - M);
  }
  for (int32_t y = 0; y < ah; y += th) {
    const int32_t h = std::min(th, ah - y);
    piece(0, M, M, M + h, X, Y + M + y);
    piece(sw - M, M, sw, M + h, X + W - M, Y + M + y);
  }
}

}  // namespace benchframes
