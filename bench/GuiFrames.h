// The frames the interface benchmarks time on the GL back end: the widget
// manager's frame (Update, then Draw inside one device frame) and a frame
// drawn straight through the device, each finished on the GPU so the clock
// sees the whole frame.
#pragma once

#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>

#include "GuiRig.h"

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

}  // namespace benchframes
