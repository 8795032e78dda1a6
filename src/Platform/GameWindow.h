// The game's one window: fixed size, centred, created for OpenGL. The
// graphics device creates its context on Handle() and sets the size and
// the full-screen mode through this class.
#pragma once
#include <SDL_video.h>

#include <cstdint>
#include <string>

namespace platform {

class GameWindow {
 public:
  // Initialises SDL's video and events (once per process, see VideoInit) and
  // creates the window hidden, with a client area of Width x Height centred
  // on the screen. Title is the program's single-byte text. Raises
  // std::runtime_error with SDL's reason when the window cannot be made.
  GameWindow(const std::string& Title, int32_t Width, int32_t Height);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  SDL_Window* Handle() const { return FWindow; }
  uint32_t Id() const { return SDL_GetWindowID(FWindow); }

  void SetTitle(const std::string& Title);
  void Show();
  bool Visible() const;
  // A new client size (windowed), centred again.
  void SetClientSize(int32_t Width, int32_t Height);
  void GetClientSize(int32_t& Width, int32_t& Height) const;
  // Switches between the windowed form and a borderless window covering the desktop.
  void SetDesktopFullScreen(bool FullScreen);
  bool DesktopFullScreen() const;
  void Minimise();
  // Whether the system's mouse pointer shows while over the window.
  void SetSystemCursorVisible(bool Visible);
  // Lets the mouse leave the window again (any confinement ends).
  void ReleaseCursorClip();

 private:
  SDL_Window* FWindow = nullptr;
};

// SDL_Init of video and events, once for the process; false with SDL's
// reason in Error when it fails.
bool VideoInit(std::string& Error);

}  // namespace platform
