// The first screen of every run: the three logos "Logo1".."Logo3" of its
// layout one after the other, each waiting out its negative alpha, fading
// in over 0.5 s, staying 1.5 s and fading out over 0.5 s, the studio's
// jingle "Pladrix" once with the third; then the menu. A click or a key cuts
// the current logo short. It has no game cursor.
#pragma once
#include <cstdint>

#include "UGWidImage.h"
#include "UGWidScreen.h"

namespace USplashScreen {
inline constexpr const char* kJingle = "Pladrix";
inline constexpr const char* kLogoPrefix = "Logo";
inline constexpr int32_t kLogoCount = 3;
// Seconds a logo stays fully visible, and its fade speed (alpha per second).
inline constexpr float kHoldTime = 1.5f;
inline constexpr double kFadeSpeed = 2.0;
// The first logo's wait, in alpha below 0: longer in full screen, where the
// display takes a moment to switch.
inline constexpr double kFirstWaitWindowed = -1, kFirstWaitFullScreen = -3, kNextWait = -0.6;
}  // namespace USplashScreen

class TSplashScreen : public TGWidScreen {
 public:
  static const TGWidgetClass Class;
  using TGWidScreen::TGWidScreen;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The images among the children are centred on the device's screen.
  void Loaded() override;
  void AfterScreenToFront() override;
  void MouseDown(uint8_t Button, const TGInputState& Input) override;
  void KeyPress(char Ch, const TGInputState& Input) override;
  void Update(int32_t Counter, const TGInputState& Input) override;

  float Hold = 0;
  int32_t Current = 0;
  bool SoundPlayed = false;

 private:
  TGWidImage& Logo(int32_t I) const;
};
