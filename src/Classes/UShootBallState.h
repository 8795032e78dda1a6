// The ball in play: from the moment the ball leaves the thrower's hand (or
// the rocket starts its flight, or the die is tossed) until the throw is
// over. The player steers the rolling ball with the mouse (the computer by
// rule), a rubber ball jumps on the left button, the camera chases the ball
// and flies over the lane toward the pins, and the state stages the
// moments of a throw: the slow-motion replay of a strike along the level's
// camera path, the dolly zoom on a lone remaining quibb, the photo burst
// after a spare, the shark on water levels, the pin-fall and gutter sounds.
// When the quibbs have settled the throw is scored and the fallen ones are
// swept away; after a die of the dice duel the duel goes on or is decided.
//
// Control ends for good at the first of: the ball passing its control
// distance, the gutter, more than 100 slow physics steps in all, the whole
// rack down, the rocket's impact. The world's time scale is read once a
// frame before the physics steps, so a change made in a frame shows from
// the next one.
#pragma once
#include <cstdint>
#include <vector>

#include "UAddMath.h"
#include "UGameCommonState.h"

class TBall;
class TGWidget;

// The widget (an animotion widget) plays its animotion from the start and
// is shown.
void RestartAnimotionWidget(TGWidget& Widget);

class TShootBallState : public TGameCommonState {
 public:
  using TGameCommonState::TGameCommonState;

  void Draw() override;
  void Enter() override;
  void Leave() override;
  void MouseUp(uint8_t Button, TGInputState Input) override;
  void MouseMove(TGInputState Input) override;
  void KeyDown(uint8_t Key, TGInputState Input) override;
  float TimeScale() override;
  void BeforePhysicsStep() override;
  void AfterPhysicsStep() override;
  void FrameUpdate(float Dt) override;
  void GameMouseDown(uint8_t Button, TGInputState Input) override;

  // What the frame's time scale depends on.
  struct TScaleCase {
    bool Replay = false;
    float ReplayClock = 0;  // seconds into the replay
    float PathTime = 0;     // the camera path's total time
    float SloMo = 1;        // the held slow-motion scale
    float SloMoIn = 0;      // share of the path easing into the slow motion
    float SloMoOut = 0;     // share of the path easing back out of it
    bool Flight = false;
    float SharkFactor = 1;
    bool Zoom = false;
  };
  // The world's speed for a frame: the replay eases linearly from full
  // speed to the slow motion over the first share of the path, holds it and
  // eases back over the last share; the shark scene goes by its own factor;
  // the lone-quibb zoom stands the world still.
  static float ScaleFor(const TScaleCase& C);

  // The computer's view of its ball.
  struct TAIBall {
    TGVector3 Position{0, 0, 0};
    TGVector3 Velocity{0, 0, 0};
    float SpinY = 0;  // angular velocity about the lane's axis
    bool Oiled = false;
    float BadControl = 0;
  };
  // The lane's frame the computer measures in.
  struct TAILane {
    TGVector3 ThrowPosition{0, 0, 0};
    TGVector3 Forward{0, 1, 0};
    TGVector3 Side{1, 0, 0};
  };
  // The computer's steer toward the first check point ahead of the ball
  // (x across the lane, y along it, sorted by y), -1..1; Steer is the last
  // steer, kept when no point lies ahead or the ball hardly moves forward
  // for the predictive aim of skill 2 and up.
  static float AISteer(const TAIBall& Ball, const TAILane& Lane, const std::vector<TGVector2>& Points,
                       int32_t Skill, float Steer);
  // The same for the current ball with the match's check points and skill.
  float AISteer() const;

  // The two outcomes of a die's throw in the duel. The duel goes on: the
  // next thrower is shown and the camera glides back (after equal dice both
  // pictures show their losing frame).
  void DuelGoesOn();
  // The duel is decided: the winner's and loser's pictures, then after 1.5 s
  // the tease on a new rack.
  void DuelDecided();

  // What the tests look at.
  int32_t PhotoCount() const { return FPhotoCount; }
  int32_t LastFallen() const { return FLastFallen; }
  float SettleTime() const { return FSettleTime; }
  float Steer() const { return FSteer; }
  bool HasControl() const { return FControl; }
  int32_t SlowSteps() const { return FSlowSteps; }
  bool IsReplay() const { return FReplay; }
  bool IsFlight() const { return FFlight; }
  float ReplayClock() const { return FReplayClock; }
  float PhotoTimer() const { return FPhotoTimer; }
  bool IsZoom() const { return FZoom; }
  bool IsFlyOver() const { return FFlyOver; }
  float DieWait() const { return FDieWait; }
  bool IsDuelDecided() const { return FDuelDecided; }
  bool IsRocketOver() const { return FRocketOver; }

 protected:
  TBall& Ball() const;
  bool IsHuman() const;
  // The lone-quibb zoom, the strike, the later all-down, the pin-fall
  // sounds and the end of the throw, once control is over.
  void AfterControl(float Dt);
  // The die at rest: the wait, then the duel's outcome.
  void DieAtRest(float Dt);
  void UpdateArrow(float Dt);
  void UpdateCamera();
  void ChaseCamera();
  void ReplayCamera();
  void ZoomCamera();
  void LoseControl() { FControl = false; }
  void PlaySound(const char* Name) const;

  int32_t FPhotoCount = 0;
  int32_t FLastFallen = 0;
  float FSavedFov = 0;
  float FSettleTime = 0;
  float FSteer = 0;
  bool FControl = true;
  int32_t FSlowSteps = 0;
  bool FReplay = false;
  bool FFlight = false;
  float FAfterFlight = 0;
  TGVector3 FReplayTarget{0, 0, 0};
  TGVector3 FReplayAngles{0, 0, 0};
  float FReplayClock = 0;
  float FPhotoTimer = 0;
  bool FZoom = false;
  bool FFlyOver = false;
  bool FZoomTested = false;
  bool FButtonHeld = false;
  float FDieWait = -1;
  float FDieTime = 0;  // seconds since the die was tossed, while it moves
  bool FDuelDecided = false;
  bool FRocketOver = false;
  bool FGutterHeard = false;
};
