// From one throw to the next release of a ball: the quibbs taunt the
// thrower (TTeaseState), the camera glides back behind the throwing spot
// (TReturnCameraInPositionState), the new ball is made and the bonus panels
// are offered before the thrower slides it, drags out force and angle and
// lets go (TCreateNewBallState), and a rocket's fuse burns down before it
// flies (TWaitRocketFuseBurnState). The ball in play follows.
#pragma once
#include <cstdint>
#include <vector>

#include "UAddMath.h"
#include "UGameCommonState.h"

class TGWidget;

// The pins taunt the thrower; a click skips it.
class TTeaseState : public TGameCommonState {
 public:
  using TGameCommonState::TGameCommonState;

  void Update() override;
  void Enter() override;
  void Leave() override;
  void GameMouseDown(uint8_t Button, TGInputState Input) override;

  // On to the camera's glide back.
  void EndTease();
  bool Started() const { return FStarted; }

  // The sequences a quibb may taunt with: the first seven on the first
  // throw of a frame, all nine (the dances too) after it.
  static const char* const kIdleTaunts[9];

 protected:
  // Some quibb plays a taunt or a dance.
  bool FStarted = false;
};

// The camera glides from wherever it is back behind the throwing spot.
class TReturnCameraInPositionState : public TGameCommonState {
 public:
  using TGameCommonState::TGameCommonState;

  void Update() override;
  void Enter() override;

  // The glide's share of the way at Clock of Duration: it starts slowly
  // and arrives gently.
  static float GlideFraction(float Clock, float Duration);

 protected:
  float FClock = 0;
  float FDuration = 1.5f;
  TGVector3 FStartPos{0, 0, 0}, FTargetPos{0, 0, 0};
  TGVector3 FStartAngles{0, 0, 0}, FTargetAngles{0, 0, 0};
};

// The computer's plan of a throw: where it slides the ball, how hard and at
// what angle it throws.
struct TAIThrowPlan {
  float Side = 0;
  float Force = 1;
  float Angle = 0;
};

// One key of a rocket's flight path.
struct TRocketPathKey {
  TGVector3 Point{0, 0, 0};
  float Time = 0;
};

// The ball hangs at the throwing spot while the bonus panels are dealt with
// and the thrower aims; then it is thrown.
class TCreateNewBallState : public TGameCommonState {
 public:
  using TGameCommonState::TGameCommonState;

  void Update() override;
  void Draw() override;
  void Enter() override;
  void Leave() override;
  void MouseUp(uint8_t Button, TGInputState Input) override;
  void MouseMove(TGInputState Input) override;
  void GameMouseDown(uint8_t Button, TGInputState Input) override;

  // The bonus panel's buttons.
  void BonusButtonClick(TGWidget& Button);
  void LaterClick(TGWidget& Sender);
  void BonusButtonHover(TGWidget& Button, const TGInputState& Input);
  void LaterHover(TGWidget& Sender, const TGInputState& Input);
  // The slot machine's result.
  void MegatronDone(TGWidget& Sender, int32_t R1, int32_t R2, int32_t R3);
  void SetBonusButtons(bool Enabled);
  void ClosePanel();
  // The computer plans its throw and starts with a second's pause.
  void StartAIThrow();
  // The plan from the check points the computer wants the ball to pass
  // (x across the lane, y along it, nearest first) at Skill, the ball's
  // side offset kept within [-Limit, Limit].
  static TAIThrowPlan PlanAIThrow(const std::vector<TGVector2>& Points, int32_t Skill, float Limit,
                                  bool Dice);
  // Lets the ball go: a rocket (once armed) along its path, any other ball
  // with the aimed force and angle.
  void Throw();
  // A rocket's path from Start along its axes F, S, U: 862 units in 1.5 s,
  // swaying a little to the sides, and the level's own end.
  static std::vector<TRocketPathKey> RocketPath(const TGVector3& Start, const TGVector3& F,
                                                const TGVector3& S, const TGVector3& U, int32_t LevelId);

  // What tests and the screen read.
  float MouseSide() const { return FMouseSide; }
  float SideOffset() const { return FSideOffset; }
  bool Aiming() const { return FAiming; }
  float Force() const { return FForce; }
  float Angle() const { return FAngle; }
  TAIThrowPlan AIPlan() const { return {FAISide, FAIForce, FAIAngle}; }
  float AIDuration() const { return FAIDuration; }
  float AIClock() const { return FAIClock; }
  bool ChoosingBad() const { return FChoosingBad; }
  bool GoodOffered() const { return FGoodOffered; }
  float AIBonusDelay() const { return FAIBonusDelay; }
  bool SlotMachineRunning() const { return FSlotMachineRunning; }
  float Showcase() const { return FShowcase; }
  float SpinClock() const { return FSpinClock; }
  float RocketClock() const { return FRocketClock; }
  bool RocketArmed() const { return FRocketArmed; }

 protected:
  float FMouseSide = 0;
  float FSideOffset = 0;
  bool FAiming = false;
  int32_t FDragX = 0, FDragY = 0;
  float FForce = 0;
  float FAngle = 0;
  float FAISide = 0, FAIForce = 1, FAIAngle = 0;
  float FAIDuration = 0;
  float FAIClock = -1;
  bool FChoosingBad = false;
  bool FGoodOffered = false;
  float FAIBonusDelay = 0;
  bool FSlotMachineRunning = false;
  bool FAIThrowsAfterSlotMachine = false;
  float FShowcase = 0;
  float FSpinClock = 0;
  float FRocketClock = 0;
  bool FRocketArmed = false;
  float FAIRocketFireTime = 0;

 private:
  // The frame's stages, in the order they run.
  void SetMegatronSide();
  void RunAIBonusDelay(float Dt);
  void SpinDie(float Dt);
  bool PanelOrSlotMachineHolds() const;
  void ShowThrower();
  bool RunShowcase(float Dt);
  bool OfferGoodBonus();
  void RunAim(float Dt);
  void SwingRocket(float Dt);
  void Slide(float Dt);
  void PlaceBallAndCamera();

  // Shields or flags newly up show themselves for six seconds.
  void StartShowcaseIf(bool WasUp);
  bool ShieldsOrFlagsUp() const;
  void ShowForce(float Value) const;
};

// A rocket's fuse burns down before it flies its path.
class TWaitRocketFuseBurnState : public TGameCommonState {
 public:
  using TGameCommonState::TGameCommonState;

  void Update() override;
  void Enter() override;
  void Leave() override;
};

namespace UThrowStates {

// The developer's restart key (Space): the rack set back, then a new ball.
void BindDevKeys(TDevKeys& Keys);

}  // namespace UThrowStates
