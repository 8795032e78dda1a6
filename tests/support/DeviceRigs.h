// Graphics devices for tests, benchmarks and fuzzers: one on the recording
// back end, one on a small hidden GL window. Header-only and free of
// GoogleTest, so benchmarks and fuzzers can use it too.
#pragma once
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GameWindow.h"
#include "RenderDeviceRecording.h"
#include "UGGraphicsDevice.h"

namespace testsupport {

// A device factory that always hands out Api.
inline TGDeviceApiFactory RecordingFactory(std::shared_ptr<rdev::RecordingApi> Api) {
  return [Api = std::move(Api)](const TGDeviceParamsRec&, std::string&) {
    return std::static_pointer_cast<rdev::Api>(Api);
  };
}

// A device on the recording back end, not yet initialised: call
// Dev->Initialize with the parameters the case needs.
struct RecordingRig {
  std::shared_ptr<rdev::RecordingApi> Api;
  std::unique_ptr<TGGraphicsDevice> Dev;

  explicit RecordingRig(rdev::FakeAdapter Adapter = rdev::FakeAdapter::Typical())
      : Api(std::make_shared<rdev::RecordingApi>(std::move(Adapter))),
        Dev(std::make_unique<TGGraphicsDevice>(nullptr, true, RecordingFactory(Api))) {}
  // The device the back end made last (after Initialize).
  rdev::RecordingDevice& Rec() { return *Api->LastDevice; }
};

// A vertex of a textured quad (sprites, glyphs) as the device receives it.
struct TexturedVertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;
};
// A vertex of a plain coloured rectangle.
struct ColoredVertex {
  float X, Y, Z;
  uint32_t Color;
};

// The vertices of every primitive Rec drew since the last call (it keeps
// them while KeepVertices is set), read as V; the list is emptied.
template <class V>
std::vector<std::vector<V>> TakeDrawn(rdev::RecordingDevice& Rec) {
  std::vector<std::vector<V>> out;
  for (const auto& d : Rec.Drawn) {
    std::vector<V> v(d.Vertices.size() / sizeof(V));
    std::memcpy(v.data(), d.Vertices.data(), v.size() * sizeof(V));
    out.push_back(std::move(v));
  }
  Rec.Drawn.clear();
  return out;
}

// A W x H hidden GL window and an initialised device on it. Video comes up
// as the game brings it up: the GL library stays loaded for the whole
// process, so its leaks remain attributable and suppressed. Window is null
// (and Error says why) when video or the window failed; Dev is null too
// unless the window came up.
struct GLDeviceRig {
  SDL_Window* Window = nullptr;
  std::unique_ptr<TGGraphicsDevice> Dev;
  std::string Error;

  GLDeviceRig(int32_t W, int32_t H, const char* Title = "test", double ViewportScale = 1.0) {
    if (!platform::VideoInit(Error)) return;
    Window = SDL_CreateWindow(Title, 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!Window) {
      Error = SDL_GetError();
      return;
    }
    Dev = std::make_unique<TGGraphicsDevice>(nullptr, true);
    TGDeviceParamsRec P;
    P.Width = W;
    P.Height = H;
    P.Window = Window;
    P.ViewportScale = ViewportScale;
    Dev->Initialize(P);
  }
  ~GLDeviceRig() {
    Dev.reset();
    if (Window) SDL_DestroyWindow(Window);
  }
  GLDeviceRig(const GLDeviceRig&) = delete;
  GLDeviceRig& operator=(const GLDeviceRig&) = delete;
  bool Ok() const { return Dev != nullptr; }
};

// For programs without the test main (benchmarks): a headless display and
// software GL, unless the caller's environment says otherwise.
struct HeadlessVideo {
  HeadlessVideo() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
  }
};

// The GL rig on that headless display.
struct HeadlessGLDeviceRig : private HeadlessVideo, public GLDeviceRig {
  HeadlessGLDeviceRig(int32_t W, int32_t H) : GLDeviceRig(W, H, "bench") {}
};

}  // namespace testsupport
