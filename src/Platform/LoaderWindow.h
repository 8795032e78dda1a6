// The loading window: a second, borderless window centred on the screen
// beside the hidden game window, shown while the game starts up. It has no
// GL context: its picture is copied onto SDL's window surface. It cannot be
// closed, and nothing typed or clicked into it reaches the game.
#pragma once
#include <SDL_video.h>

#include <cstdint>
#include <string>

#include "LoaderPicture.h"

namespace platform {

class LoaderWindow {
 public:
  // Initialises SDL's video and events (VideoInit) and creates the window
  // hidden, Width x Height, titled Title (Windows-1251). Raises
  // std::runtime_error with SDL's reason when it cannot.
  LoaderWindow(const std::string& Title, int32_t Width, int32_t Height);
  // Destroys the window and drops the events it leaves behind (its focus
  // and exposure changes), so that the game window never takes them for its
  // own.
  ~LoaderWindow();
  LoaderWindow(const LoaderWindow&) = delete;
  LoaderWindow& operator=(const LoaderWindow&) = delete;

  SDL_Window* Handle() const { return FWindow; }
  uint32_t Id() const { return FId; }
  void Show();
  bool Visible() const;

  // Copies Picture (placed at the top-left corner, clipped) onto the window
  // surface and shows it. Raises std::runtime_error when SDL gives no surface.
  void Draw(const ArgbImage& Picture);
  // What the window surface holds at (X, Y), as 0xRRGGBB.
  uint32_t SurfacePixel(int32_t X, int32_t Y) const;

  // Handles the window system's pending events. This window's own events
  // are consumed (an exposure repaints it); input of every window (keys,
  // text, mouse, touch, controllers, dropped files) and every window's close
  // request are dropped. SDL_QUIT and everything else stay queued, so a
  // SIGTERM during loading ends the game once the main loop runs.
  void PumpEvents();

 private:
  void Repaint();

  SDL_Window* FWindow = nullptr;
  uint32_t FId = 0;
};

}  // namespace platform
