#include "LoaderWindow.h"

#include <SDL.h>

#include <cstring>
#include <stdexcept>

#include "GameWindow.h"
#include "TextCodec.h"

namespace platform {

namespace {

bool IsInput(uint32_t Type) {
  // Keyboard, text, mouse, joystick, controller, touch and gesture events
  // lie together below the clipboard's; dropped files come last.
  return (Type >= SDL_KEYDOWN && Type < SDL_CLIPBOARDUPDATE) ||
         (Type >= SDL_DROPFILE && Type <= SDL_DROPCOMPLETE);
}

struct FilterState {
  uint32_t Id;
  bool Exposed = false;
};

// SDL_FilterEvents keeps the events for which this returns 1.
int KeepEvent(void* UserData, SDL_Event* E) {
  auto& state = *static_cast<FilterState*>(UserData);
  if (IsInput(E->type)) return 0;
  if (E->type == SDL_WINDOWEVENT) {
    if (E->window.event == SDL_WINDOWEVENT_CLOSE) return 0;
    if (E->window.windowID == state.Id) {
      if (E->window.event == SDL_WINDOWEVENT_EXPOSED) state.Exposed = true;
      return 0;
    }
  }
  return 1;
}

// What a destroyed window leaves: its own window and input events.
int KeepForeign(void* UserData, SDL_Event* E) {
  const uint32_t id = *static_cast<uint32_t*>(UserData);
  if (E->type == SDL_WINDOWEVENT) return E->window.windowID != id;
  // Keyboard, text and mouse events carry their window at the same place.
  if (E->type >= SDL_KEYDOWN && E->type <= SDL_MOUSEWHEEL) return E->key.windowID != id;
  return 1;
}

}  // namespace

LoaderWindow::LoaderWindow(const std::string& Title, int32_t Width, int32_t Height) {
  std::string error;
  if (!VideoInit(error)) throw std::runtime_error("SDL video: " + error);
  // The window's surface stays in memory: SDL would otherwise back it with
  // a GL renderer of its own, whose context takes the game window's place
  // as the current one and is gone with the loading window.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  FWindow =
      SDL_CreateWindow(textcodec::Cp1251ToUtf8(Title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       Width, Height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!FWindow) throw std::runtime_error(std::string("SDL_CreateWindow: ") + SDL_GetError());
  FId = SDL_GetWindowID(FWindow);
}

LoaderWindow::~LoaderWindow() {
  if (!FWindow) return;
  SDL_DestroyWindow(FWindow);
  SDL_PumpEvents();
  SDL_FilterEvents(KeepForeign, &FId);
}

void LoaderWindow::Show() {
  SDL_ShowWindow(FWindow);
  SDL_RaiseWindow(FWindow);
}

bool LoaderWindow::Visible() const {
  return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_SHOWN) != 0;
}

void LoaderWindow::Draw(const ArgbImage& Picture) {
  SDL_Surface* target = SDL_GetWindowSurface(FWindow);
  if (!target) throw std::runtime_error(std::string("SDL_GetWindowSurface: ") + SDL_GetError());
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(Picture.Pixels.data()), Picture.Width, Picture.Height, 32,
      Picture.Width * int(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  if (!source) throw std::runtime_error(std::string("SDL_CreateRGBSurfaceWithFormatFrom: ") + SDL_GetError());
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  const int rc = SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  if (rc != 0) throw std::runtime_error(std::string("SDL_BlitSurface: ") + SDL_GetError());
  Repaint();
}

void LoaderWindow::Repaint() {
  if (SDL_UpdateWindowSurface(FWindow) != 0)
    throw std::runtime_error(std::string("SDL_UpdateWindowSurface: ") + SDL_GetError());
}

uint32_t LoaderWindow::SurfacePixel(int32_t X, int32_t Y) const {
  SDL_Surface* s = SDL_GetWindowSurface(FWindow);
  if (!s || X < 0 || Y < 0 || X >= s->w || Y >= s->h) return 0;
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + size_t(Y) * size_t(s->pitch) +
                     size_t(X) * s->format->BytesPerPixel;
  uint32_t raw = 0;  // the pixel's bytes in memory order, as SDL reads them on this little-endian machine
  std::memcpy(&raw, p, s->format->BytesPerPixel);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  uint8_t r = 0, g = 0, b = 0;
  SDL_GetRGB(raw, s->format, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

void LoaderWindow::PumpEvents() {
  SDL_PumpEvents();
  FilterState state{FId};
  SDL_FilterEvents(KeepEvent, &state);
  if (state.Exposed) Repaint();
}

}  // namespace platform
