#include "MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <utility>

#include "TextCodec.h"

namespace platform {

namespace {

MessageBoxFunction gBox;

// Whether the video driver in use (or, before video starts, the one asked
// for) has no window system: SDL's box would reach for a display the game
// never opened, and can crash doing so.
bool WithoutWindowSystem() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) driver = SDL_getenv("SDL_VIDEODRIVER");
  return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

void RealMessageBox(const std::string& Text, const std::string& Caption, MessageIcon Icon) {
  const std::string text = textcodec::Cp1251ToUtf8(Text);
  const std::string caption = textcodec::Cp1251ToUtf8(Caption);
  // The text also goes to the terminal: a box may not show on every display.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  if (WithoutWindowSystem()) return;
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if (Icon == MessageIcon::Warning) flags = SDL_MESSAGEBOX_WARNING;
  if (Icon == MessageIcon::Error) flags = SDL_MESSAGEBOX_ERROR;
  if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) != 0)
    std::fprintf(stderr, "(message box not shown: %s)\n", SDL_GetError());
}

}  // namespace

void ShowMessageBox(const std::string& Text, const std::string& Caption, MessageIcon Icon) {
  if (gBox)
    gBox(Text, Caption, Icon);
  else
    RealMessageBox(Text, Caption, Icon);
}

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction Box) {
  return std::exchange(gBox, std::move(Box));
}

}  // namespace platform
