// The end of a throw, after it has been scored: the corpse sweeper clears
// the fallen quibbs while the camera watches from the side and the thrower
// hears the comment on the throw; the trophies the throw earned are
// presented one after another and then the turn moves on, to the next
// tease or to the end of the match; the match over, its result is booked,
// the result animation plays and the result dialog opens.
#pragma once
#include <cstdint>

#include "UAddMath.h"
#include "UGameCommonState.h"

class TGWidget;

class TRemoveCorpsesState : public TGameCommonState {
 public:
  using TGameCommonState::TGameCommonState;

  void Update() override;
  void Enter() override;
  void Leave() override;
  void GameMouseDown(uint8_t Button, TGInputState Input) override;

  // The sweeper stops and the trophies are next.
  void EndRemoval();

  // Where a ball lying at Y (along the lane) is parked out of the sweeper's
  // way: true for a rubber ball wherever it lies, else short of Y 800.
  static bool ParkBall(float Y, bool Rubber);

 protected:
  TGVector3 FCameraPosition{0, 0, 0};
  TGVector3 FCameraAngles{0, 0, 0};
};

class TNewTrophyState : public TGameCommonState {
 public:
  using TGameCommonState::TGameCommonState;

  void Draw() override;
  void Enter() override;

  // The trophy dialog's close callback.
  void TrophyClosed(TGWidget& Sender);

  bool IsClosed() const { return FClosed; }
  int32_t ShownPlayer() const { return FShownPlayer; }

 protected:
  // No trophy is left to show: the turn moves on.
  void NoMoreTrophies();

  bool FClosed = false;
  int32_t FShownPlayer = 0;
};

class TGameOverState : public TGameCommonState {
 public:
  using TGameCommonState::TGameCommonState;

  void Update() override;
  void Enter() override;

  // One frame of a running timer (above 0): it falls by Dt, and once it
  // reaches 0 or below it is switched off (-1) and true is returned, so
  // each timer fires exactly once. A timer that is off stays off.
  static bool CountDown(float& Timer, float Dt);

  float ResultTimer() const { return FResultTimer; }
  float DialogTimer() const { return FDialogTimer; }
  int32_t Result() const { return FResult; }

 protected:
  float FResultTimer = -1;
  float FDialogTimer = -1;
  int32_t FResult = -1;
};

namespace UEndOfThrowStates {

// The developer's key X: the match ends here, unless it is ending already.
void BindDevKeys(TDevKeys& Keys);

}  // namespace UEndOfThrowStates
