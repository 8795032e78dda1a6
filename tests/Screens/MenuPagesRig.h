// The menu's side pages over a copy of the shipped data on the recording
// device, a screen opened as the game switches to it, frames drawn at a
// fixed step (effects run while drawn), and the music calls logged.
#pragma once
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CreditsScreen.h"
#include "DeviceRigs.h"
#include "RecordingSound.h"
#include "TestSupport.h"
#include "UDisclaimerScreen.h"
#include "UGWidAnimotion.h"
#include "UGWidButton.h"
#include "UGWidCheckBox.h"
#include "UGWidLabel.h"
#include "UGWidScreen.h"
#include "UGameData.h"
#include "UGameMenus.h"
#include "UHelpScreen.h"
#include "UPrivacyScreen.h"
#include "UScoresScreen.h"
#include "UTip.h"
#include "UTropheysScreen.h"
#include "UWidScrollLabel.h"

namespace testsupport {

// The recording engine with the music calls too: "PlayMusic(Name;Loop;
// FadeTime;FadeIn;Position)".
class MusicRecordingSound : public RecordingSoundEngine {
 public:
  void PlayMusic(const std::string& Name, bool Loop, double FadeTime, bool FadeIn,
                 int64_t Position) override {
    Calls.push_back("PlayMusic(" + Name + ";" + UGUtils::IntToStr(Loop) + ";" +
                    UGUtils::FloatToText(FadeTime) + ";" + UGUtils::IntToStr(FadeIn) + ";" +
                    std::to_string(Position) + ")");
  }
};

inline void RegisterMenuPageClasses() {
  auto& classes = UGWidget::WidgetClasses();
  for (const TGWidgetClass* c :
       {&TGWidget::Class, &TGWidButton::Class, &TGWidImage::Class, &TGWidAnimotion::Class, &TGWidLabel::Class,
        &TGWidScreen::Class, &VertBar::Class, &THelpScreen::Class, &TModelWindow::Class, &TTip::Class,
        &TTropheysScreen::Class, &TWidScrollLabel::Class, &TDisclaimerScreen::Class, &TPrivacyScreen::Class,
        &TScoresScreen::Class, &TCreditsScreen::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
}

struct MenuPagesRig {
  InFolder In;
  std::unique_ptr<TGameData> Game;
  std::shared_ptr<MusicRecordingSound> Sound = std::make_shared<MusicRecordingSound>();
  std::shared_ptr<rdev::RecordingApi> Api =
      std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical());
  TGInputState Input;

  // Prepare runs in the copied data folder before the game data starts.
  explicit MenuPagesRig(const std::string& Tag, const std::function<void()>& Prepare = {})
      : In(CopyOfShippedData(Tag)) {
    if (Prepare) Prepare();
    Game = TGameData::Create("GameConfig.xml", nullptr, "CoreConfig.xml", RecordingFactory(Api));
    Game->Sound = Sound;
    RegisterMenuPageClasses();
  }
  // The screen called Name built and brought up as the game switches to it.
  template <class T>
  T& Open(const std::string& Name) {
    Game->SetNextResourceSet(Name);
    Game->SetNextScreen(Name);
    Game->UpdateScreen();
    return dynamic_cast<T&>(Game->RootWidget->GetChild(Name));
  }
  // Frames of Dt drawn.
  void Frames(int32_t N, double Dt = 0.05) {
    for (int32_t i = 0; i < N; ++i) {
      Game->InterfaceTimer->Delta = Dt;
      Game->Device->BeginFrame();
      Game->RootWidget->Draw();
      Game->Device->EndFrame();
    }
  }
  rdev::RecordingDevice& Rec() const { return *Api->LastDevice; }
  // The menu's set and screen are asked for the next frame.
  bool MenuAsked() const {
    return Game->NextScreen() == UGameData::kMenuScreen && Game->NextResourceSet() == UGameData::kMenuScreen;
  }
  int32_t Count(const std::string& Call) const {
    return int32_t(std::count(Sound->Calls.begin(), Sound->Calls.end(), Call));
  }
};

}  // namespace testsupport
