// The base of every state of a match: the frame loop that drives the
// physics at its fixed cadence, the match's drawing with the developer's
// overlay texts, mouse presses routed past the developer bonus menu, the
// last mouse position, and the developer keys (the developer profile only),
// read from the queue's table (TDevKeys): this unit binds the keys of the
// states it holds, the units of the match's other states bind the keys that
// hand over to them.
// Concrete states override the hooks TimeScale .. GameMouseDown rather than
// Update.
//
// The developer's free-look camera states live here too: TMouseLookState
// flies the camera with the mouse, TThrowBallsState throws balls from it,
// TOilPaintState paints oil on the lane.
#pragma once
#include <cstdint>
#include <string>

#include "UAddMath.h"
#include "UGameStateQueue.h"

class TGameCommonState : public TGameState {
 public:
  using TGameState::TGameState;

  // The frame loop: the time scale read once, the match's clock, the due
  // physics steps each between BeforePhysicsStep and AfterPhysicsStep, then
  // FrameUpdate with the scaled frame time.
  void Update() override;
  // The match, then the developer texts.
  void Draw() override;
  void MouseMove(TGInputState Input) override;
  // The developer bonus menu takes the press first; what it leaves goes to
  // GameMouseDown.
  void MouseDown(uint8_t Button, TGInputState Input) override;
  // The developer keys: the queue's table, for the developer profile only.
  void KeyDown(uint8_t Key, TGInputState Input) override;

  virtual float TimeScale() { return 1; }
  virtual void BeforePhysicsStep() {}
  virtual void AfterPhysicsStep() {}
  virtual void FrameUpdate(float Dt) { (void)Dt; }
  virtual void GameMouseDown(uint8_t Button, TGInputState Input) {
    (void)Button;
    (void)Input;
  }

 protected:
  // Font and colour of the developer's texts.
  void DrawDevText(const std::string& Text, double X, double Y) const;
  void DrawDevTextCentred(const std::string& Text, double Y) const;
};

// The developer flies the camera: the left button turns it, the right one
// moves it.
class TMouseLookState : public TGameCommonState {
 public:
  using TGameCommonState::TGameCommonState;

  void GameMouseDown(uint8_t Button, TGInputState Input) override;
  void MouseUp(uint8_t Button, TGInputState Input) override;
  void MouseMove(TGInputState Input) override;
  void Update() override;
  void Draw() override;

  // The camera angles after a turn by the mouse offsets: wrapped to
  // [0, 360), the pitch kept out of the upside-down half.
  static TGVector3 LookAngles(const TGVector3& Angles, int32_t Dx, int32_t Dy);

 protected:
  int32_t FLastX = 0, FLastY = 0;
  bool FLeft = false, FRight = false;
};

// Developer key M: balls thrown from the free camera with F.
class TThrowBallsState : public TMouseLookState {
 public:
  using TMouseLookState::TMouseLookState;

  void Enter() override;
  void Leave() override;
  void KeyDown(uint8_t Key, TGInputState Input) override;
  void Draw() override;
};

// Developer key D: oil painted on the lane with the left button.
class TOilPaintState : public TThrowBallsState {
 public:
  using TThrowBallsState::TThrowBallsState;

  void Enter() override;
  void MouseMove(TGInputState Input) override;
  void MouseUp(uint8_t Button, TGInputState Input) override;

  // Where the ray from Pos along Dir meets the lane's plane z = 0 inside
  // the paintable region; false when it does not.
  static bool OilPoint(const TGVector3& Pos, const TGVector3& Dir, TGVector2& P);
};

namespace UGameCommonState {

// The developer keys that need no state of another unit: the aids, the
// lane, the shows, and M and D for the free-look states.
void BindDevKeys(TDevKeys& Keys);
// The match set back for the restart key: the dice duel skipped (whoever
// was to throw the second die throws second in the match), otherwise the
// level loaded again with the corpse cleaner stopped; the photographs reset
// either way. False, with nothing changed, when the level is not in the
// configuration.
bool RestartRack(const TGameState& State);

}  // namespace UGameCommonState
