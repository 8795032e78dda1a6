// A small hidden GL window and a device on it, for the pixel tests.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameWindow.h"
#include "RenderDeviceGL.h"

namespace gltest {

struct Window {
  SDL_Window* Handle = nullptr;
  std::shared_ptr<rdev::Api> Api;
  std::string Error;

  Window(int w, int h) {
    // Video comes up as the game brings it up: the GL library stays loaded
    // for the whole process, so its leaks remain attributable and suppressed.
    if (!platform::VideoInit(Error)) return;
    Handle = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (Handle) Api = rdev::CreateGLApi(Handle, uint32_t(w), uint32_t(h), Error);
  }
  ~Window() {
    Api.reset();
    if (Handle) SDL_DestroyWindow(Handle);
  }
};

// A hidden window alone, for a rig that opens its own device on it; made
// before the rig, so the rig is gone first.
struct HiddenWindow {
  SDL_Window* Window = nullptr;
  std::string Error;
  HiddenWindow(const char* Title, int w, int h) {
    if (!platform::VideoInit(Error)) return;
    Window = SDL_CreateWindow(Title, 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!Window) Error = SDL_GetError();
  }
  ~HiddenWindow() {
    if (Window) SDL_DestroyWindow(Window);
  }
  HiddenWindow(const HiddenWindow&) = delete;
  HiddenWindow& operator=(const HiddenWindow&) = delete;
};

// One pixel of an ARGB image Width wide, as its three colour channels.
struct Rgb {
  int R, G, B;
};
inline Rgb RgbAt(const std::vector<uint32_t>& Img, int Width, int X, int Y) {
  const uint32_t c = Img[size_t(Y) * size_t(Width) + size_t(X)];
  return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
}

inline rdev::PresentParams WindowedParams(uint32_t w, uint32_t h, bool depth = true) {
  rdev::PresentParams p;
  p.BackBufferWidth = w;
  p.BackBufferHeight = h;
  p.BackBufferFormat = rdev::Format::X8R8G8B8;
  p.Windowed = true;
  p.EnableAutoDepthStencil = depth;
  p.AutoDepthStencilFormat = rdev::Format::D24S8;
  p.Flags = rdev::kPresentFlagLockableBackBuffer;
  return p;
}

// The whole surface as ARGB values, row 0 first.
inline std::vector<uint32_t> ReadSurface(rdev::Surface& s) {
  const rdev::SurfaceDesc d = s.GetDesc();
  std::vector<uint32_t> out(size_t(d.Width) * d.Height);
  rdev::LockedRect lr;
  EXPECT_EQ(s.LockRect(lr, nullptr, rdev::kLockReadOnly), 0);
  if (!lr.Bits) return out;
  const int32_t bpp = rdev::BytesPerPixel(d.Fmt);
  for (uint32_t y = 0; y < d.Height; ++y)
    for (uint32_t x = 0; x < d.Width; ++x)
      out[size_t(y) * d.Width + x] =
          rdev::DecodePixel(d.Fmt, static_cast<const uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch + x * bpp);
  s.UnlockRect();
  return out;
}

inline std::vector<uint32_t> ReadBackBuffer(rdev::Device& dev) {
  std::shared_ptr<rdev::Surface> bb;
  dev.GetBackBuffer(bb);
  return ReadSurface(*bb);
}

}  // namespace gltest
