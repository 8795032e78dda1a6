// The shipped menu on the recording device: every widget class registered,
// the game data over a private copy of the build's data with the recording
// sound engine, the menu screen built through the game data's own screen
// switch, frames at a fixed delta (widget update, drawing, then the
// switch) and clicks at a widget's centre through the widget manager.
// Header-only and free of GoogleTest.
#pragma once
#include <memory>
#include <string>

#include "RecordingSound.h"
#include "ShippedGameData.h"
#include "UGameData.h"
#include "UMenuScreen.h"
#include "WidgetClasses.h"

namespace testsupport {

struct WidgetClassesRegistered {
  WidgetClassesRegistered() { WidgetClasses::RegisterWidgetClasses(); }
};

struct MenuRig : private WidgetClassesRegistered {
  ShippedGameData Shipped;
  TGameData& Game;
  RecordingSoundEngine* Sound;

  explicit MenuRig(const std::string& Tag)
      : Shipped(Tag), Game(*Shipped.Game), Sound(new RecordingSoundEngine) {
    Game.Sound.reset(Sound);
  }

  // No profiles, the menus requested, the menu built afresh and its sounds forgotten.
  void Reset() {
    Game.SetCurrentPlayer(nullptr);
    while (Game.PlayerCount() > 0) Game.DeletePlayer(Game.GetPlayer(0));
    Game.SetLevel(-1);
    BuildMenu();
    Sound->Calls.clear();
  }
  void BuildMenu() {
    Game.SetNextResourceSet(UGameData::kMenuScreen);
    Game.SetNextScreen(UGameData::kMenuScreen);
    Game.RequestScreenReload();
    Game.UpdateScreen();
  }
  TPlayer& AddCurrent(const std::string& Name) {
    TPlayer* p = Game.AddPlayer(Name);
    Game.SetCurrentPlayer(p);
    return *p;
  }
  TMenuScreen& Menu() const {
    return dynamic_cast<TMenuScreen&>(Game.RootWidget->GetChild(UGameData::kMenuScreen));
  }

  // One frame of Dt seconds: the widgets' update and drawing, then (with
  // Switch) the screen switch the frame requested.
  void Frame(double Dt = 1.0 / 60, bool Switch = true) {
    Game.InterfaceTimer->Delta = Dt;
    Game.WidgetManager->Update();
    if (Game.Device->BeginFrame()) {
      Game.WidgetManager->Draw();
      Game.Device->EndFrame();
    }
    if (Switch) Game.UpdateScreen();
  }
  void Frames(double Seconds, bool Switch = true) {
    for (double t = 0; t < Seconds; t += 1.0 / 60) Frame(1.0 / 60, Switch);
  }
  // Move to the widget's centre, press and release the left button.
  void Click(const TGWidget& W) {
    const TGVector2 p = W.GetAbsolutePos();
    Game.WidgetManager->MouseMove(int32_t(p.X + W.Width() / 2), int32_t(p.Y + W.Height() / 2));
    Game.WidgetManager->MouseDown(0);
    Game.WidgetManager->MouseUp(0);
  }
  int32_t Played(const std::string& Sound_) const {
    int32_t n = 0;
    for (const std::string& c : Sound->Calls) n += c == "PlaySound(" + Sound_ + ")" ? 1 : 0;
    return n;
  }
};

// The one menu rig of a test program: a rig enters its copy of the data
// for the rest of the run, so a second one would leave for a folder the
// first one's end has removed.
inline MenuRig& SharedMenuRig() {
  static MenuRig rig("menu");
  return rig;
}

}  // namespace testsupport
