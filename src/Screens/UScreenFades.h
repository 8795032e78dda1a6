// The way the menu's side screens come and go: a short fade from black as
// they come up and to black as they leave, input held while either runs,
// "Back" (or Esc, passed on by the screen) starting the leave, and the menu
// built again once the screen has faded out.
#pragma once
#include <functional>

#include "UGWidScreen.h"

namespace UScreenFades {

inline constexpr float kFadeTime = 0.2f;
inline constexpr char kEsc = 27;
inline constexpr const char* kBack = "Back";

// The screen's fades and its "Back" button, which runs Back (by default the
// screen's hide). A screen with more to undo on the way out (a scroll
// open, its music playing) gives its own, which ends in the hide.
void Install(TGWidScreen& Screen, std::function<void()> Back = {});
// The menu's set and screen asked for, for the next frame.
void RequestMenu(TGWidget& Screen);

}  // namespace UScreenFades
