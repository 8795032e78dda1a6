// The game screen's rig: the match rig's shipped data (recording device or
// GL, recording sound) with the shipped "GameScreen" layout of the
// configuration, entered as the game enters a level (SetLevel, then the
// frame's screen switch), or only built, its queue empty, for a test that
// puts its own probe state at the head. Frames run as the form runs them:
// the widget manager's update and drawing, then the game data's switch.
// Header-only; only programs that hold the physics library may make one.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "MatchRig.h"
#include "UGWidCheckBox.h"
#include "UGWidScreen.h"
#include "UGWidScrollBar.h"
#include "UGameMenus.h"
#include "UGameScreen.h"

namespace testsupport {

// The classes the shipped game screen and the placeholder menu name, over
// the match's own.
inline void RegisterGameScreenClasses() {
  RegisterMatchWidgetClasses();
  auto& classes = UGWidget::WidgetClasses();
  for (const TGWidgetClass* c : {&VertBar::Class, &TGWidCheckBox::Class, &TGWidScrollBar::Class,
                                 &TGWidScreen::Class, &TGameScreen::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
}

struct GameScreenRig : MatchRig {
  explicit GameScreenRig(const std::string& Tag, SDL_Window* Window = nullptr, uint32_t Seed = 7,
                         const std::function<void()>& Prepare = {})
      : MatchRig(Tag, Window, Seed, Prepare) {
    RegisterGameScreenClasses();
    // The match rig's own tree is named "GameScreen" too: the first switch
    // builds the shipped screen over it.
    Game->RequestScreenReload();
  }

  // The level entered as the menu enters it: the request, then the next
  // frame's switch (its set, the screen built and brought to the front).
  TGameScreen& Enter(int32_t LevelId) {
    Game->SetLevel(LevelId);
    Game->UpdateScreen();
    return GameScreen();
  }
  // The shipped screen built and shown but not brought to the front: bound
  // to its menu, the queue empty, no level loaded.
  TGameScreen& Build() {
    Game->SetRootWidget(
        TGWidget::CreateAbstract(Game.get(), *Game->StyleManager,
                                 *TGXMLWidgetParams::CreateNamed(*Game->Config, UGameData::kGameScreen)));
    TGameScreen& s = GameScreen();
    s.Show();
    return s;
  }
  TGameScreen& GameScreen() const {
    auto* s = dynamic_cast<TGameScreen*>(&Game->RootWidget->GetChild(UGameData::kGameScreen));
    if (!s) throw std::runtime_error("the root holds no game screen");
    return *s;
  }
  TGWidgetManager& Widgets() const { return *Game->WidgetManager; }
  // One frame of the form at a fixed step on both clocks (the game clock's
  // step is 0 while it is paused, as the timer gives it).
  void FormFrame(double Dt) const {
    Delta(Game->GameTimer->Paused ? 0 : Dt, Dt);
    Widgets().Update();
    Widgets().Draw();
    Game->UpdateScreen();
  }
  // A click at a widget's middle through the widget manager.
  void ClickAt(const TGWidget& W) const {
    const TGVector2 p = W.GetAbsolutePos();
    Widgets().MouseMove(int32_t(p.X + W.Width() / 2), int32_t(p.Y + W.Height() / 2));
    Widgets().MouseDown(0);
    Widgets().MouseUp(0);
  }
};

}  // namespace testsupport
