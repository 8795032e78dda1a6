/*
 * Owns the game's SDL window from hidden creation to destruction. The constructor calls VideoInit,
 * which brings up SDL's video and the GL library on first use, and throws when a step fails, so
 * the other methods can count on FWindow being set. Nothing is seen on screen until Show is
 * called.
 */
#include "GameWindow.h"

#include <SDL.h>

#include <stdexcept>

#include "TextCodec.h"

namespace platform {

bool VideoInit(std::string& Error) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // Typed text arrives as text events; the window receives them from the start.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Error = SDL_GetError();
    return false;
  }
  // The GL library stays loaded for the whole run, so that closing or
  // re-creating a window never unloads the driver under the device.
  if (SDL_GL_LoadLibrary(nullptr) != 0) {
    Error = SDL_GetError();
    return false;
  }
  return true;
}

GameWindow::GameWindow(const std::string& Title, int32_t Width, int32_t Height) {
  std::string error;
  if (!VideoInit(error)) throw std::runtime_error("SDL video: " + error);
  // SDL expects UTF-8; the converted temporary lives until the call ends, so its c_str() stays
  // valid throughout.
  FWindow = SDL_CreateWindow(textcodec::Cp1251ToUtf8(Title).c_str(), SDL_WINDOWPOS_CENTERED,
                             SDL_WINDOWPOS_CENTERED, Width, Height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!FWindow) throw std::runtime_error(std::string("SDL_CreateWindow: ") + SDL_GetError());
  SDL_SetWindowResizable(FWindow, SDL_FALSE);
  SDL_StartTextInput();
}

GameWindow::~GameWindow() {
  // SDL's video subsystem and the GL library are left running for a later window.
  if (FWindow) SDL_DestroyWindow(FWindow);
}

void GameWindow::SetTitle(const std::string& Title) {
  SDL_SetWindowTitle(FWindow, textcodec::Cp1251ToUtf8(Title).c_str());
}

void GameWindow::Show() {
  SDL_ShowWindow(FWindow);
  SDL_RaiseWindow(FWindow);
}

bool GameWindow::Visible() const {
  return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_SHOWN) != 0;
}

void GameWindow::SetClientSize(int32_t Width, int32_t Height) {
  SDL_SetWindowSize(FWindow, Width, Height);
  // Resizing keeps the top left corner in place, so the window is centred anew.
  SDL_SetWindowPosition(FWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void GameWindow::GetClientSize(int32_t& Width, int32_t& Height) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(FWindow, &w, &h);
  Width = w;
  Height = h;
}

void GameWindow::SetDesktopFullScreen(bool FullScreen) {
  SDL_SetWindowFullscreen(FWindow, FullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool GameWindow::DesktopFullScreen() const {
  // The desktop flag contains the plain full-screen bit, so all its bits are compared; a test for
  // non-zero would also accept exclusive full screen.
  return (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void GameWindow::Minimise() {
  SDL_MinimizeWindow(FWindow);
}

void GameWindow::SetSystemCursorVisible(bool Visible) {
  SDL_ShowCursor(Visible ? SDL_ENABLE : SDL_DISABLE);
}

void GameWindow::ReleaseCursorClip() {
  SDL_SetWindowGrab(FWindow, SDL_FALSE);
  SDL_SetWindowMouseRect(FWindow, nullptr);
}

}  // namespace platform
