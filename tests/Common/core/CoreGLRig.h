// A graphics device on a small hidden GL window, for the engine's pixel
// tests: draw between BeginFrame and EndFrame, then read the back buffer.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameWindow.h"
#include "RenderDeviceGL.h"
#include "UGGraphicsDevice.h"

namespace coregl {

struct Rig {
  SDL_Window* Window = nullptr;
  std::unique_ptr<TGGraphicsDevice> Dev;

  Rig(int32_t W, int32_t H, double ViewportScale = 1.0) {
    // Video comes up as the game brings it up: the GL library stays loaded
    // for the whole process, so its leaks remain attributable and suppressed.
    std::string error;
    if (!platform::VideoInit(error)) return;
    Window = SDL_CreateWindow("test", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!Window) return;
    Dev =
        std::make_unique<TGGraphicsDevice>(nullptr, true, [W, H](const TGDeviceParamsRec& p, std::string& e) {
          return rdev::CreateGLApi(p.Window, uint32_t(W), uint32_t(H), e);
        });
    TGDeviceParamsRec p;
    p.Width = W;
    p.Height = H;
    p.Window = Window;
    p.ViewportScale = ViewportScale;
    Dev->Initialize(p);
  }
  ~Rig() {
    Dev.reset();
    if (Window) SDL_DestroyWindow(Window);
  }
  bool Ok() const { return Dev != nullptr; }

  // The back buffer as ARGB values, row 0 at the top.
  std::vector<uint32_t> ReadBack() const {
    std::shared_ptr<rdev::Surface> bb;
    Dev->D3DDevice->GetBackBuffer(bb);
    const rdev::SurfaceDesc d = bb->GetDesc();
    std::vector<uint32_t> out(size_t(d.Width) * d.Height);
    rdev::LockedRect lr;
    EXPECT_EQ(bb->LockRect(lr, nullptr, rdev::kLockReadOnly), 0);
    if (!lr.Bits) return out;
    const int32_t bpp = rdev::BytesPerPixel(d.Fmt);
    for (uint32_t y = 0; y < d.Height; ++y)
      for (uint32_t x = 0; x < d.Width; ++x)
        out[size_t(y) * d.Width + x] =
            rdev::DecodePixel(d.Fmt, static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch + x * bpp);
    bb->UnlockRect();
    return out;
  }
};

}  // namespace coregl
