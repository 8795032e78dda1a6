// The game screen's rig: the match rig's shipped data (recording device or
// GL, recording sound) with the shipped "GameScreen" layout of the
// configuration, entered as the game enters a level (SetLevel, then the
// frame's screen switch), or only built, its queue empty, for a test that
// puts its own probe state at the head. Frames run as the form runs them:
// the widget manager's update and drawing, then the game data's switch.
// Header-only; only programs that hold the physics library may make one.
#pragma once
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MatchRig.h"
#include "ODEClasses.h"
#include "UEndOfThrowStates.h"
#include "UGWidCheckBox.h"
#include "UGWidScreen.h"
#include "UGWidScrollBar.h"
#include "UGameMenus.h"
#include "UGameScreen.h"
#include "UShootBallState.h"
#include "UThrowStates.h"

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
  // Back on the menu with no level requested; KeepSet keeps the resource
  // set now active (so that entering its level again loads nothing).
  void ToMenu(bool KeepSet = false) {
    Game->SetLevel(-1);
    Game->SetNextScreen(UGameData::kMenuScreen);
    Game->SetNextResourceSet(KeepSet ? Game->Resources->GetResourceSet() : UGameData::kMenuScreen);
    Game->UpdateScreen();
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
  // step is 0 while it is paused, as the timer gives it): the update, then
  // inside the scene the drawing and the screen switch.
  void FormFrame(double Dt) const {
    Delta(Game->GameTimer->Paused ? 0 : Dt, Dt);
    Widgets().Update();
    TGGraphicsDevice& device = *Game->Device;
    if (!device.BeginFrame()) return;
    struct End {
      TGGraphicsDevice& D;
      ~End() { D.EndFrame(); }
    } end{device};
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

// Whether every body of the match's world is at a finite place and moving
// at a finite speed.
inline bool EveryBodyFinite(TGameContext& M) {
  const dSpaceID space = M.Space().ID();
  const auto finite = [](const dReal* V) {
    return std::isfinite(V[0]) && std::isfinite(V[1]) && std::isfinite(V[2]);
  };
  for (int i = 0, n = dSpaceGetNumGeoms(space); i < n; ++i)
    if (const dBodyID b = dGeomGetBody(dSpaceGetGeom(space, i)))
      if (!finite(dBodyGetPosition(b)) || !finite(dBodyGetLinearVel(b))) return false;
  return true;
}

// A player at the mouse, one frame at a time: whatever the head of the
// screen's queue waits for, the next input. A tease is clicked away, a
// bonus panel put off with its "later" button, a trophy or new-ball
// dialog closed with "Ok"; a new ball is slid toward Side (-1..1 of the
// screen), pressed, dragged up by Pull pixels (the throw's force: a
// hundredth a pixel) and released, a frame apart. Input goes through the
// given hands, so the same player works the widget manager or the form.
struct ScriptedPlayer {
  std::function<void(int32_t X, int32_t Y)> Move;
  std::function<void(bool Down)> Button;  // the left one
  double Side = 0;
  int32_t Pull = 80;
  // Releases made, and the heads seen in the order they came.
  int32_t Throws = 0;
  std::vector<std::string> Heads;

  // The input for this frame, before it runs.
  void Act(const TGameScreen& Screen) {
    TGameState* head = Screen.Queue().Head();
    if (!head) return;
    const std::string kind = Kind(*head);
    if (head != FHead) {
      FHead = head;
      FFrames = 0;
      FStep = 0;
      if (Heads.empty() || Heads.back() != kind) Heads.push_back(kind);
    }
    ++FFrames;
    if (head->Status() != TGameState::gsRunning) return;
    for (const char* dialog : {"TrophyDialog", "NewBallDialog"}) {
      const TGWidget& d = Screen.GetChild(dialog);
      if (d.Visible() && !d.IsLocked()) return Click(d.GetChild("Ok"));
    }
    if (kind == "tease" && FFrames == 2) return ClickAt(400, 300);
    auto* ball = dynamic_cast<TCreateNewBallState*>(head);
    if (!ball) return;
    const TGWidget& panel = Screen.GetChild("RightPanel");
    const TGWidget& later = panel.GetChild("Bkg").GetChild("MbLater");
    if (panel.Visible() && later.Visible() && !panel.IsLocked()) {
      if (FFrames % 10 == 0) Click(later);
      return;
    }
    if (ball->Showcase() > 0) {
      if (FFrames % 10 == 0) ClickAt(400, 300);
      return;
    }
    const int32_t x = int32_t(std::lround(400 + 400 * Side * 0.9)), y = 450;
    switch (FStep) {
      case 0:  // slide toward the side
        Move(x, y);
        if (FFrames > 30) FStep = 1;
        break;
      case 1:
        Button(true);
        FStep = ball->Aiming() ? 2 : 1;
        if (FStep == 1) Button(false);
        break;
      case 2:
        Move(x, y - Pull);
        FStep = 3;
        break;
      case 3:
        Button(false);
        ++Throws;
        // Still here: the release came too soon or too weak; again.
        FStep = 0;
        FFrames = 0;
        break;
    }
  }

  static std::string Kind(const TGameState& S) {
    if (dynamic_cast<const TTeaseState*>(&S)) return "tease";
    if (dynamic_cast<const TReturnCameraInPositionState*>(&S)) return "camera";
    if (dynamic_cast<const TCreateNewBallState*>(&S)) return "new ball";
    if (dynamic_cast<const TWaitRocketFuseBurnState*>(&S)) return "fuse";
    if (dynamic_cast<const TShootBallState*>(&S)) return "shot";
    if (dynamic_cast<const TRemoveCorpsesState*>(&S)) return "sweep";
    if (dynamic_cast<const TNewTrophyState*>(&S)) return "trophy";
    if (dynamic_cast<const TGameOverState*>(&S)) return "game over";
    return "other";
  }

 private:
  void ClickAt(int32_t X, int32_t Y) {
    Move(X, Y);
    Button(true);
    Button(false);
  }
  void Click(const TGWidget& W) {
    const TGVector2 p = W.GetAbsolutePos();
    ClickAt(int32_t(p.X + W.Width() / 2), int32_t(p.Y + W.Height() / 2));
  }

  const TGameState* FHead = nullptr;
  int32_t FFrames = 0;
  int32_t FStep = 0;
};

}  // namespace testsupport
