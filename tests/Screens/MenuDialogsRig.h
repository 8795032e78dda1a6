// The menu's profile and two-player dialogs over a private copy of the
// shipped data on the recording device: the game data with a recording
// sound, and a menu screen built from the shipped dialog fragments
// (data/layouts/menu) beside the plain message dialogs they open (or the
// same on GL over a hidden window). Input
// goes through the widget manager: a click moves to a widget's centre,
// presses and releases, and is refused when another widget is on top.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "DeviceRigs.h"
#include "RecordingSound.h"
#include "TestSupport.h"
#include "UCustomizeDialog.h"
#include "UGConfigProcessor.h"
#include "UGTimer.h"
#include "UGWidButton.h"
#include "UGWidEditBox.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGWidScreen.h"
#include "UGWidScrollBar.h"
#include "UGameData.h"
#include "UModalDialog.h"
#include "UMultiplayerDialog.h"
#include "UPlayersDialog.h"
#include "UTip.h"
#include "UTrophyThumbDraw.h"

namespace menudialogs {

namespace fs = std::filesystem;

inline void RegisterClasses() {
  auto& classes = UGWidget::WidgetClasses();
  for (const TGWidgetClass* c :
       {&TGWidget::Class, &TGWidButton::Class, &TGWidImage::Class, &TGWidScrollBar::Class,
        &TGWidEditBoxContent::Class, &TGWidEditBox::Class, &TGWidLabel::Class, &TGWidScreen::Class,
        &TModalDialog::Class, &TTip::Class, &TTrophyThumbDraw::Class, &TMultiplayerDialog::Class,
        &TPlayersDialog::Class, &TPlayersDialogSlot::Class, &TCustomizeDialog::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
}

// A message dialog of the menu: an Ok and, when asked, a Cancel.
inline std::string MessageDialog(const std::string& Name, bool WithCancel) {
  return "<Widget Name=\"" + Name +
         "\" Type=\"ModalDialog\" X=\"250\" Y=\"250\" Width=\"300\" Height=\"100\" Modal=\"1\" Visible=\"0\">"
         "<Widget Name=\"Ok\" Type=\"Button\" X=\"10\" Y=\"50\"/>" +
         (WithCancel ? "<Widget Name=\"Cancel\" Type=\"Button\" X=\"130\" Y=\"50\"/>" : "") + "</Widget>";
}

// Three locations like the shipped ones (the second needs story stage 0,
// the third stage 1), for a copy whose configuration has none yet.
inline const char* const kFallbackLevels = R"(<Levels>
  <Level Id="0" Thumb="ui/ballthumbs/ball1" Name="Hall"/>
  <Level Id="1" Thumb="ui/ballthumbs/ball2" Name="Sea" NeedCompleteStage="0"/>
  <Level Id="2" Thumb="ui/ballthumbs/ball3" Name="Keep" NeedCompleteStage="1"/>
</Levels>)";

inline bool ConfigHasLevels(const fs::path& Data) {
  for (const auto& e : fs::recursive_directory_iterator(Data)) {
    if (!e.is_regular_file() || e.path().extension() != ".xml" || e.path().filename() == "CoreConfig.xml")
      continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    if (s.str().find("<Levels") != std::string::npos) return true;
  }
  return false;
}

// The file's text with its first What replaced by With.
inline void ReplaceIn(const fs::path& File, const std::string& What, const std::string& With) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  const size_t at = text.find(What);
  ASSERT_NE(at, std::string::npos) << What;
  text.replace(at, What.size(), With);
  testsupport::WriteFile(File, text);
}

inline fs::path PreparedCopy(const std::string& Tag) {
  const fs::path copy = testsupport::CopyOfShippedData(Tag);
  // Settings of its own: the profiles a test makes are saved when it ends.
  ReplaceIn(copy / "CoreConfig.xml", "RegistryKey=\"Settings\"",
            "RegistryKey=\"Settings-" + copy.filename().string() + "\"");
  if (!ConfigHasLevels(copy)) testsupport::WriteFile(copy / "game/TestLevels.xml", kFallbackLevels);
  // The menu screen as the game builds it, with the shipped fragments.
  testsupport::WriteFile(copy / "MenuDialogsTest.xml",
                         "<Widget Name=\"MenuScreen\" Type=\"Widget\" Width=\"800\" Height=\"600\">"
                         "<Widget Name=\"MenuScreen\" Type=\"Screen\" Width=\"800\" Height=\"600\">"
                         "[%INCLUDE layouts/menu/*.xml%]" +
                             MessageDialog("ConfirmDialog", true) +
                             MessageDialog("PlayerTwoAccountDialog", true) +
                             MessageDialog("ReservedNameDialog", false) +
                             MessageDialog("AlreadyExistsDialog", false) + "</Widget></Widget>");
  return copy;
}

struct MenuDialogsRig {
  testsupport::InFolder In;
  std::unique_ptr<TGameData> Game;
  testsupport::RecordingSoundEngine* Sound = nullptr;
  TGWidget* Menu = nullptr;

  // On the recording device, or on GL over Window when given.
  explicit MenuDialogsRig(const std::string& Tag, SDL_Window* Window = nullptr) : In(PreparedCopy(Tag)) {
    RegisterClasses();
    Game = Window ? TGameData::Create("GameConfig.xml", Window, "CoreConfig.xml")
                  : TGameData::Create("GameConfig.xml", nullptr, "CoreConfig.xml",
                                      testsupport::RecordingFactory(std::make_shared<rdev::RecordingApi>(
                                          rdev::FakeAdapter::Typical())));
    Game->Resources->SetResourceSet("MenuScreen");
    Sound = new testsupport::RecordingSoundEngine;
    Game->Sound.reset(Sound);
    Game->SetRootWidget(
        TGWidget::CreateAbstract(Game.get(), *Game->StyleManager,
                                 TGXMLWidgetParams(UGConfigProcessor::ReadConfig("MenuDialogsTest.xml"))));
    Menu = &Game->RootWidget->GetChild("MenuScreen");
    Menu->Show();
  }

  template <class T = TModalDialog>
  T& Dialog(const std::string& Name) const {
    return dynamic_cast<T&>(Menu->GetChild(Name));
  }
  TMultiplayerDialog& Multiplayer() const { return Dialog<TMultiplayerDialog>("MultiplayerDialog"); }
  TPlayersDialog& Players() const { return Dialog<TPlayersDialog>("PlayersDialog"); }
  TCustomizeDialog& Customize() const { return Dialog<TCustomizeDialog>("CustomizeDialog"); }
  TGWidgetManager& Manager() const { return *Game->WidgetManager; }

  // No profiles, every dialog hidden, Shift up, the menu requested: the
  // next case of a table starts as a fresh rig would.
  void Reset() const {
    Game->SetLevel(-1);
    Game->SetNextResourceSet(UGameData::kMenuScreen);
    Game->SetNextScreen(UGameData::kMenuScreen);
    Game->SetCurrentPlayer(nullptr);
    while (Game->PlayerCount() > 0) Game->DeletePlayer(Game->GetPlayer(0));
    for (int32_t i = 0; i < Menu->ChildCount(); ++i) Menu->Child(i).SetVisible(false);
    HoldShift(false);
  }

  // Profiles "P1".."PN" (the first current).
  void AddProfiles(int32_t N) const {
    for (int32_t i = 1; i <= N; ++i) Game->AddPlayer(testsupport::Numbered("P", i));
    if (N > 0 && !Game->GetCurrentPlayer()) Game->SetCurrentPlayer(Game->GetPlayer(0));
  }

  // Moves to the widget's centre, presses and releases; false (and
  // nothing pressed) when the widget is hidden or another one is there.
  bool Click(const TGWidget& W) const {
    const TGVector2 p = W.GetAbsolutePos();
    const int32_t x = int32_t(p.X + W.Width() / 2), y = int32_t(p.Y + W.Height() / 2);
    Manager().MouseMove(x, y);
    if (Manager().EligibleWidget() != &W) return false;
    Manager().MouseDown(0);
    Manager().MouseUp(0);
    return true;
  }
  bool Click(const TGWidget& Parent, const std::string& Child) const { return Click(Parent.GetChild(Child)); }

  // One frame of Dt seconds: the update and the drawing inside a scene.
  void Frame(double Dt) const {
    Game->InterfaceTimer->Delta = Dt;
    Manager().Update();
    Game->Device->BeginFrame();
    Manager().Draw();
    Game->Device->EndFrame();
  }

  // The developer's Shift, held or not.
  void HoldShift(bool Held) const {
    Manager().SetShift(Held ? platform::TShiftState{platform::ssShift} : platform::TShiftState{});
  }
  void TypeName(const std::string& Name) const {
    dynamic_cast<TGWidEditBox&>(Customize().GetChild("NameEditBox")).Content->SetText(Name);
  }
};

}  // namespace menudialogs
