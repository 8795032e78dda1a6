/*
 * Plays the logos in turn, with the Alpha of the current image doubling as its clock: below 0 it
 * waits, up to 1 it fades in, and then Hold counts the time at full strength. Once Hold reaches
 * its limit, Update fades the logo out and moves on to the next, or to the menu after the last.
 * Input only raises Hold, so a skip takes the same path as a normal ending. AfterScreenToFront
 * must set the starting values before the first Update.
 */
#include "USplashScreen.h"

#include <algorithm>

#include "UGUtils.h"
#include "UGameData.h"

const TGWidgetClass TSplashScreen::Class{"SplashScreen", &CreateWidget<TSplashScreen>};

TGWidImage& TSplashScreen::Logo(int32_t I) const {
  const std::string name = USplashScreen::kLogoPrefix + UGUtils::IntToStr(I + 1);
  auto* image = dynamic_cast<TGWidImage*>(&GetChild(name));
  if (!image) UGUtils::RaiseError("TSplashScreen", "\"" + name + "\" is no image");
  return *image;
}

void TSplashScreen::Loaded() {
  TGWidScreen::Loaded();
  const TGGraphicsDevice& device = *AppData->Device;
  for (int32_t i = 0; i < ChildCount(); ++i) {
    TGWidget& c = Child(i);
    if (!dynamic_cast<TGWidImage*>(&c)) continue;
    // Rounded to whole pixels: a logo 300 wide on a 1024 screen starts at 362.
    c.X = static_cast<double>(UGUtils::Round((device.Width - c.Width()) / 2));
    c.Y = static_cast<double>(UGUtils::Round((device.Height - c.Height()) / 2));
  }
}

void TSplashScreen::AfterScreenToFront() {
  TGWidScreen::AfterScreenToFront();
  Hold = 0;
  Current = 0;
  // At a speed of 2 per second, -1 is a wait of 0.5 s, -3 one of 1.5 s and -0.6 one of 0.3 s.
  Logo(0).Alpha =
      AppData->Device->FullScreen ? USplashScreen::kFirstWaitFullScreen : USplashScreen::kFirstWaitWindowed;
  for (int32_t i = 1; i < USplashScreen::kLogoCount; ++i) Logo(i).Alpha = USplashScreen::kNextWait;
  SoundPlayed = false;
}

void TSplashScreen::MouseDown(uint8_t Button, const TGInputState& Input) {
  TGWidScreen::MouseDown(Button, Input);
  // The logo fades from wherever it stands: from 0.4 it needs 0.2 s, and one still waiting below 0
  // ends on the next Update.
  Hold = 9999;
}

void TSplashScreen::KeyPress(char Ch, const TGInputState& Input) {
  TGWidScreen::KeyPress(Ch, Input);
  Hold = 9999;
}

void TSplashScreen::Update(int32_t Counter, const TGInputState& Input) {
  TGWidScreen::Update(Counter, Input);
  const double dt = AppData->InterfaceTimer->Delta;
  double& a = Logo(Current).Alpha;
  if (Hold >= USplashScreen::kHoldTime) {
    a -= USplashScreen::kFadeSpeed * dt;
    if (a <= 0) {
      a = 0;
      if (Current == USplashScreen::kLogoCount - 1) {
        // The set stays the menu's.
        if (TGameData* game = UGameData::FindGame(AppData)) game->SetNextScreen(UGameData::kMenuScreen);
      } else {
        ++Current;
        // Cleared so that a skip ends one logo and not the following ones too.
        Hold = 0;
      }
    }
  } else if (a >= 1) {
    Hold = static_cast<float>(Hold + dt);
  } else {
    a = std::min(1.0, a + USplashScreen::kFadeSpeed * dt);
    // Tested after the step, so a long frame that jumps past 0.5 still starts the jingle. A third
    // logo skipped before this point stays silent.
    if (Current == USplashScreen::kLogoCount - 1 && a > 0.5 && !SoundPlayed) {
      AppData->Sound->PlaySound(USplashScreen::kJingle);
      SoundPlayed = true;
    }
  }
}
