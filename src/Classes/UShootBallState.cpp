/*
 * Carries one throw from the moment the ball or die is rolling until the throw is scored or the
 * die is read. Enter resets the per-throw flags and clocks; the steer, from the mouse or from
 * AISteer, goes into the ball before each physics step, and the checks after each step decide when
 * control is lost. TimeScale sets the world's speed and advances the zoom, flight and photo
 * clocks, which FrameUpdate then reads to place the camera. FrameUpdate ends in AfterControl for a
 * ball or DieAtRest for a die; these queue the next state and finish this one.
 */
#include "UShootBallState.h"

#include <algorithm>
#include <cmath>

#include "UBall.h"
#include "UCamera.h"
#include "UCorpseCleaner.h"
#include "UEndOfThrowStates.h"
#include "UGAnimotion.h"
#include "UGBassEngine.h"
#include "UGGraphicsDevice.h"
#include "UGTimer.h"
#include "UGUtils.h"
#include "UGWidAnimotion.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UThrowStates.h"

namespace {

// The ball is slow when it rolls on at less than this along the lane; more
// slow steps than kMaxSlowSteps and it has stalled.
constexpr float kSlowSpeed = 100;
constexpr int32_t kMaxSlowSteps = 100;
// A rubber ball past this line is pushed sideways instead of spun, and the
// slow-step rule leaves it alone (it bounces about the pin deck).
constexpr float kRubberFarY = 700;
constexpr float kRubberSideForce = 30000;
// An oiled ball grips the lane harder under the player's spin.
constexpr uint8_t kOiledKind = 3;
constexpr float kOiledSpinFactor = 2.5f;
constexpr float kGutterPush = 10000;
constexpr float kJumpCooldown = 0.2f, kJumpSpeed = 60;
// The photo burst after a spare.
constexpr int32_t kBurstPhotos = 4;
constexpr float kFirstPhotoDelay = 0.4f, kPhotoGap = 0.3f, kPhotoGapSpread = 0.2f;
// The lone-quibb zoom lasts one second of frozen world.
constexpr float kZoomTime = 1;
// Both zoom values follow the same curve value f: at 0 the view is 60 wide from 60 units before
// the head, at 0.5 it is 80 from 35, at 1 it is 100 from 10.
constexpr float kZoomFovFrom = 60, kZoomFovRise = 40;
constexpr float kZoomDistFrom = 60, kZoomDistTravel = 50;
// The chase: the camera trails 30 units behind the ball, 20 above the throw.
constexpr float kChaseDist = 30, kChaseHeight = 20, kLookAbove = 10;
constexpr float kPitchDown = 10;
constexpr float kArrowSpin = 1000, kArrowSwing = 45;
// The level-1 rocket climbs out over the deck: it gets more time once.
constexpr int32_t kRocketClimbLevel = 1;
constexpr float kRocketClimbY = 1500, kRocketClimbTime = 2;
// How long the duel's die lies before its outcome: the first player's die
// is followed by the second's, the second's by the result.
constexpr float kFirstDieWait = 0.6f, kSecondDieWait = 1.5f, kDecidedWait = 1.5f;
// A die still moving this long after the toss (the gulls carrying it off
// the sea, or caught rocking on the scenery) is read where it lies, so the
// duel never stalls.
constexpr float kDieSettleLimit = 8;
// The computer's steer.
constexpr float kAIMinAhead = 20, kAIMinDist = 10, kAIMinForwardSpeed = 1;

// Takes the angles by value, so the tuning's own throw angles stay as they are.
TGVector3 PitchedDown(TGVector3 A) {
  A.X -= kPitchDown;
  return A;
}

}  // namespace

void RestartAnimotionWidget(TGWidget& Widget) {
  auto* w = dynamic_cast<TGWidAnimotion*>(&Widget);
  // The cast result is used unchecked further down, so this relies on RaiseError not returning. A
  // widget of the right type that has no animotion is still shown.
  if (!w)
    UGUtils::RaiseError("RestartAnimotionWidget",
                        "Widget \"" + Widget.Name + "\" is not a " + TGWidAnimotion::Class.TypeName);
  if (w->Animotion) w->Animotion->SetTime(0);
  w->Show();
}

TBall& TShootBallState::Ball() const {
  // A current ball must exist for as long as this state runs; the pointer is dereferenced without
  // a test.
  return *Context().CurrentBall();
}

bool TShootBallState::IsHuman() const {
  return !Context().IsCurrentPlayerComputer();
}

void TShootBallState::PlaySound(const char* Name) const {
  GameData().Sound->PlaySound(Name);
}

// ------------------------------------------------------------ entry and exit

void TShootBallState::Draw() {
  TGameCommonState::Draw();
}

void TShootBallState::KeyDown(uint8_t Key, TGInputState Input) {
  TGameCommonState::KeyDown(Key, Input);
}

// Every per-throw field is set again here, so nothing of the previous throw leaks into this one.
void TShootBallState::Enter() {
  TGameCommonState::Enter();
  TGameContext& c = Context();
  TBall& ball = Ball();
  // The rocket's burning roar; its impact stops it.
  if (ball.Rocket) PlaySound("Firework");
  TCamera& cam = c.Camera();
  FPhotoCount = 0;
  FLastFallen = 0;
  // Taken before the zoom can change it; Leave puts it back.
  FSavedFov = cam.Fov;
  // This clock only runs down in AfterControl, so the quibbs get their full falling time after
  // control is lost, however long the ball rolled.
  FSettleTime = c.Tuning().FQuibbFallTime;
  FSteer = 0;
  FControl = true;
  FSlowSteps = 0;
  FReplay = FFlight = FZoom = FFlyOver = FZoomTested = FButtonHeld = FDuelDecided = FRocketOver =
      FGutterHeard = false;
  FAfterFlight = FReplayClock = FPhotoTimer = 0;
  FReplayTarget = FReplayAngles = {0, 0, 0};
  // -1 means the die has not come to rest yet; DieAtRest starts the real wait from it.
  FDieWait = -1;
  FDieTime = 0;
  cam.RotateSpeed = 3;
  cam.MoveSpeed = 10;
  cam.MoveSpeedPerDistance = 3;
  cam.RotateTo(PitchedDown(c.Tuning().FThrowAngles));
  if (ball.IsDice()) {
    // A die is never steered. It does not reach AfterControl either, because FrameUpdate asks for
    // dice first.
    FControl = false;
    cam.RotateSpeed = 2;
  }
  if (IsHuman()) c.Widgets().Arrow->Show();
}

// Undoes the zoom, replay and flight effects whether or not they took place, so the next state
// gets the normal view and music from any way out.
void TShootBallState::Leave() {
  TGameCommonState::Leave();
  TGameContext& c = Context();
  c.Widgets().Arrow->Hide();
  c.Camera().Fov = FSavedFov;
  c.SetCinematic(false);
  c.FadeMusicOut(false);
}

// ------------------------------------------------------------ input

void TShootBallState::GameMouseDown(uint8_t Button, TGInputState Input) {
  TGameCommonState::GameMouseDown(Button, Input);
  if (!IsHuman()) return;
  // Only noted here; AfterPhysicsStep reads it to make a rubber ball jump, so holding the button
  // is enough.
  if (Input.Buttons & 1) FButtonHeld = true;
}

void TShootBallState::MouseUp(uint8_t Button, TGInputState Input) {
  TGameCommonState::MouseUp(Button, Input);
  if (!IsHuman()) return;
  // Tests the buttons still down, not the one released: letting go of another button keeps the
  // hold.
  if (!(Input.Buttons & 1)) FButtonHeld = false;
}

void TShootBallState::MouseMove(TGInputState Input) {
  TGameCommonState::MouseMove(Input);
  if (!IsHuman()) return;
  const float w = float(GameData().Device->Width);
  // Maps the window's width to -1..1 with 0 in the middle: at a width of 800, X = 200 gives (0.25
  // - 0.5) * 2 = -0.5. Without a width the last steer stands.
  if (w > 0) FSteer = (float(Input.X) / w - 0.5f) * 2;
}

// ------------------------------------------------------------ time scale

float TShootBallState::ScaleFor(const TScaleCase& C) {
  // The order sets the precedence: a zoom freezes the world whatever else is on, and a replay
  // hides a flight.
  if (C.Zoom) return 0;
  if (C.Replay) {
    const float t = C.PathTime, c = C.ReplayClock;
    if (!(t > 0)) return 1;
    // d is the share of full speed: it falls from 1 to 0 over the first SloMoIn of the path and
    // rises again over the last SloMoOut. With a path of 10 s, SloMoIn 0.2 and SloMo 0.25, a clock
    // of 1 s gives d = 1 - 1/2 = 0.5 and a scale of 0.25 + 0.75 * 0.5 = 0.625.
    float d = 0;
    if (c < t * C.SloMoIn)
      d = 1 - c / (t * C.SloMoIn);
    else if (c > (1 - C.SloMoOut) * t)
      // A path with no easing out jumps back to full speed at its end.
      d = C.SloMoOut > 0 ? (c - (1 - C.SloMoOut) * t) / (t * C.SloMoOut) : 1;
    d = UGUtils::ClampFloat(d, 0, 1);
    return C.SloMo + (1 - C.SloMo) * d;
  }
  if (C.Flight) return C.SharkFactor;
  return 1;
}

// Besides giving the scale, each call moves the clocks on by the timer's Delta, so a second call
// in the same frame would run them twice as fast.
float TShootBallState::TimeScale() {
  TGameCommonState::TimeScale();
  TGameContext& c = Context();
  // The state's own clocks run on the game timer: the replay's camera flies
  // at full speed through the slowed world and the zoom counts its second
  // while the world stands still.
  const float dt = float(GameData().GameTimer->Delta);
  TScaleCase k;
  k.Replay = FReplay;
  k.ReplayClock = FReplayClock;
  k.PathTime = c.Cinematics().CamPathTotalTime();
  k.SloMo = c.Tuning().FStrikeSloMoTimeScale;
  k.SloMoIn = c.Tuning().FStrikeSloMoInTime;
  k.SloMoOut = c.Tuning().FStrikeSloMoOutTime;
  k.Flight = FFlight;
  if (!FReplay && FFlight) {
    k.SharkFactor = c.SharkFactor();
    // Time is counted only while the factor is exactly 0; AfterControl ends the throw once this
    // passes one second.
    if (k.SharkFactor == 0) {
      // The shark's moment, snapped once as the world stands still.
      if (FAfterFlight == 0) c.RequestPhoto();
      FAfterFlight += dt;
    }
  }
  if (FZoom) {
    // The zoom borrows the replay's clock. AfterControl sets it to 0 at the start of either, so
    // neither inherits the other's time.
    FReplayClock += dt;
    if (FReplayClock > kZoomTime) {
      FZoom = false;
      // After the zoom the chase camera goes straight to its far stand instead of returning to the
      // ball.
      FFlyOver = true;
    }
  }
  // Read after the zoom's end was tested, so the world moves again in the very frame the zoom
  // ends.
  k.Zoom = FZoom;
  const float scale = ScaleFor(k);
  if (FPhotoTimer > 0 && FPhotoCount < kBurstPhotos) {
    FPhotoTimer -= dt;
    if (FPhotoTimer <= 0) {
      ++FPhotoCount;
      c.RequestPhoto();
      // The timer stays above 0 even after the last photo. AfterControl starts a burst only at
      // exactly 0, so one throw gets no second burst.
      FPhotoTimer = kPhotoGap + kPhotoGapSpread * float(UGUtils::Random());
    }
  }
  TBall& ball = Ball();
  // While this runs, BeforePhysicsStep ignores the steer and the arrow spins.
  ball.BlinkTimer = std::max(0.0f, ball.BlinkTimer - dt);
  return scale;
}

// ------------------------------------------------------------ physics steps

void TShootBallState::BeforePhysicsStep() {
  TGameCommonState::BeforePhysicsStep();
  TGameContext& c = Context();
  TBall& ball = Ball();
  // Worked out again before every step, from the previous steer, which AISteer hands back when it
  // has nothing better.
  if (!IsHuman()) FSteer = AISteer();
  if (!FControl || ball.BlinkTimer > 0) return;
  const float radius = ball.Radius();
  float f = FSteer *
            (radius > c.Tuning().FBallRadius ? c.Tuning().FLargeBallControlForce : c.Tuning().FControlForce);
  const TGVector3 p = ball.GetPosition();
  // Sideways force for a rubber ball here, in proportion to the steer alone; the size-dependent
  // force f is not used.
  if (ball.Rubber && p.Y > kRubberFarY) {
    ball.AddForce(FSteer * kRubberSideForce, 0, 0);
  } else if (p.Z < 1.5f * radius + c.Lane().Measures().FTrFloorHeight) {
    // Only a ball on the lane curves under its spin.
    if (ball.Kind == kOiledKind) f *= kOiledSpinFactor;
    // Torque about the lane's long axis rolls the ball sideways. The height test allows a gap of
    // half a radius: with a radius of 4 over a floor at 0, a centre at 6 or higher gets no spin.
    ball.AddTorque(0, f, 0);
  }
}

void TShootBallState::AfterPhysicsStep() {
  TGameCommonState::AfterPhysicsStep();
  TGameContext& c = Context();
  const TLaneMeasures& lane = c.Lane().Measures();
  TBall& ball = Ball();
  const TGVector3 p = ball.GetPosition();
  const float along = UGUtils::Vec3Dot(p, c.Tuning().FLaneForward);
  // A rubber ball may be steered up to the lane's forward distance, any other only up to the tuned
  // control limit.
  if (along > (ball.Rubber ? lane.FTrFwdDist : c.Tuning().FMaxControlDist)) LoseControl();
  if (c.IsBallInGutter(ball) && std::fabs(p.X) > c.GetTrackWidth() / 2) {
    LoseControl();
    const TGVector3 push = UGUtils::Vec3Scale(c.Tuning().FLaneForward, kGutterPush);
    ball.AddForce(push.X, push.Y, push.Z);
    // A gutter ball marks the zoom as already tested, so AfterControl never starts one for it.
    FZoomTested = true;
    if (!FGutterHeard && c.FallenCount() == 0 && p.Y < lane.FTrFwdDist) PlaySound("GutterBall");
    // Set whether or not the sound was played: only the first step in the gutter is judged, and
    // later steps stay silent.
    FGutterHeard = true;
  }
  if (!(ball.Rubber && p.Y >= kRubberFarY)) {
    // The count is never set back during a throw, so slow steps add up even with faster ones
    // between them; the 101st takes control away.
    if (UGUtils::Vec3Dot(ball.GetLinearVel(), c.Tuning().FLaneForward) < kSlowSpeed) ++FSlowSteps;
    if (FSlowSteps > kMaxSlowSteps) LoseControl();
  }
  if (c.FallenCount() == 10) LoseControl();
  if (ball.Rocket && ball.PathEnded && !ball.RocketDone) {
    ball.SetEnabled(false);
    // Set so that the impact happens once, although PathEnded may still hold in later steps.
    ball.RocketDone = true;
    LoseControl();
    c.RocketImpact();
  }
  if (FButtonHeld && FControl && ball.Rubber && !ball.Jumped && ball.JumpCooldown == 0 &&
      !(p.Z > lane.FTrFloorHeight + 1.5f * ball.Radius())) {
    PlaySound("RBJump");
    ball.JumpCooldown = kJumpCooldown;
    const TGVector3 v = ball.GetLinearVel();
    // Only the upward speed is replaced; the speed along and across the lane is kept, so a jump
    // does not slow the roll.
    ball.SetLinearVel(v.X, v.Y, kJumpSpeed);
  }
}

// ------------------------------------------------------------ the computer's steer

float TShootBallState::AISteer(const TAIBall& Ball, const TAILane& Lane, const std::vector<TGVector2>& Points,
                               int32_t Skill, float Steer) {
  TGVector3 r = UGUtils::Vec3Sub(Ball.Position, Lane.ThrowPosition);
  r.Z = 0;
  const float s = UGUtils::Vec3Dot(r, Lane.Forward);
  // Takes the first point beyond the ball, which is the nearest one only if the points are sorted
  // by Y.
  const auto aim = std::find_if(Points.begin(), Points.end(), [s](const TGVector2& P) { return P.Y > s; });
  if (aim == Points.end()) return Steer;
  float steer = Steer;
  if (Skill >= 2) {
    // Where the ball will cross the aim's line at its present speed. A ball
    // that hardly rolls forward (stalled or bouncing back) gives no sound
    // prediction, so the last steer stands.
    const float vy = Ball.Velocity.Y;
    if (vy >= kAIMinForwardSpeed) {
      // At least 20 units ahead, so the time t does not shrink towards 0 and blow up the steer
      // just before the point.
      const float dy = std::max(aim->Y - r.Y, kAIMinAhead);
      const float t = dy / vy;
      const float x = Ball.Velocity.X * t + r.X;
      // With the ball at X 0, 100 along and rolling straight at 200, a point at X 5 and 200 along
      // gives t = 0.5 and a steer of 5 / 50 * 1.5 = 0.15.
      steer = UGUtils::ClampFloat((aim->X - x) / (t * 100) * 1.5f, -1, 1);
    }
  } else {
    float e = aim->X - UGUtils::Vec3Dot(r, Lane.Side);
    // The same steer turns an oiled ball 2.5 times as hard in BeforePhysicsStep, so the error is
    // halved here.
    if (Ball.Oiled) e *= 0.5f;
    const float dist = std::max(aim->Y - s, kAIMinDist);
    const float forward = UGUtils::Vec3Dot(Ball.Velocity, Lane.Forward);
    // Spin the ball already has is taken off the error, which damps the correction. An error of 5
    // without spin, 100 units to go and a speed of 200 give 5 / 100 * 200 * 0.01 = 0.1.
    steer = UGUtils::ClampFloat((e - Ball.SpinY) / dist * forward * 0.01f, -1, 1);
  }
  if (Ball.BadControl > 0) steer = 0;
  return steer;
}

float TShootBallState::AISteer() const {
  const TGameContext& c = Context();
  const TBall& b = Ball();
  // A rubber ball far down the lane hops sideways towards its quibb.
  if (b.Rubber && b.GetPosition().Y > kRubberFarY) {
    TGVector3 target;
    if (!c.AIRubberBallTarget(target)) return 0;
    // Full steer is reached once the sideways offset equals the setting: with 20, an offset of 10
    // gives 0.5.
    return UGUtils::ClampFloat((target.X - b.GetPosition().X) / c.AIFloatSetting("RubberBallControl"), -1, 1);
  }
  TAIBall ball;
  ball.Position = b.GetPosition();
  ball.Velocity = b.GetLinearVel();
  ball.SpinY = b.GetAngularVel().Y;
  ball.Oiled = b.Kind == kOiledKind;
  ball.BadControl = b.BadControl;
  TAILane lane;
  lane.ThrowPosition = c.Tuning().FThrowPosition;
  lane.Forward = c.Tuning().FLaneForward;
  lane.Side = c.Tuning().FLaneSide;
  return AISteer(ball, lane, c.Opponent().CheckPoints(), c.AISkill(), FSteer);
}

// ------------------------------------------------------------ the frame

void TShootBallState::FrameUpdate(float Dt) {
  TGameCommonState::FrameUpdate(Dt);
  TGameContext& c = Context();
  // The arrow takes the timer's Delta, not Dt, as the state's other display clocks do.
  UpdateArrow(float(GameData().GameTimer->Delta));
  UpdateCamera();
  // Runs after UpdateCamera so that its position and angles override the chase camera's.
  if (FZoom) ZoomCamera();
  c.Camera().Update(Dt);
  if (Ball().IsDice())
    DieAtRest(Dt);
  else if (!FControl)
    AfterControl(Dt);
}

void TShootBallState::UpdateArrow(float Dt) {
  TGWidget& w = *Context().Widgets().Arrow;
  auto* arrow = dynamic_cast<TGWidAnimotion*>(&w);
  if (arrow && arrow->Animotion) {
    const IGActiveChannelPtr& ch = arrow->Animotion->Channel(0);
    if (ch) {
      if (Ball().BlinkTimer > 0)
        ch->SetAngle(ch->GetAngle() + Dt * kArrowSpin);
      else
        ch->SetAngle(FSteer * kArrowSwing);
    }
  }
  // Hides the arrow as soon as control is lost, and for a computer player at all times.
  w.SetVisible(FControl && IsHuman());
}

void TShootBallState::UpdateCamera() {
  if (FReplay)
    ReplayCamera();
  else if (FFlight)
    Context().FollowFlyingQuibb();
  else
    ChaseCamera();
}

void TShootBallState::ReplayCamera() {
  TGameContext& c = Context();
  TCamera& cam = c.Camera();
  // The path's time is split into overlapping parts. On a 10 s path the view blends in from the
  // old angles until 2 s, the celebration starts after 8 s, and the view turns to the sweeper from
  // 9 s on.
  const float t = c.Cinematics().CamPathTotalTime(), clock = FReplayClock;
  TGVector3 pos;
  c.CamPathPos(clock, pos);
  cam.SetPosition(pos);
  TGVector3 look = FReplayTarget;
  // The last tenth of the path turns toward the sweeper coming out.
  if (clock > 0.9f * t) {
    const TGVector3 to = UGUtils::Vec3Sub(c.CorpseCleaner().GetPosition(), FReplayTarget);
    look = UGUtils::Vec3AddScaled(FReplayTarget, to, TGameContext::Ease((clock - 0.9f * t) / (0.1f * t)));
  }
  TGVector3 angles = UGUtils::DirectionToAngles(UGUtils::Vec3Sub(look, pos));
  if (clock < t / 5) {
    TGVector3 blended = FReplayAngles;
    UGUtils::LerpAngles(blended, angles, TGameContext::Ease(clock / (t / 5)));
    angles = blended;
  }
  cam.SetRotation(angles);
  // Called in each frame from here on, so CelebrateAllDown has to bear repeated calls;
  // AfterControl repeats it too.
  if (clock > 0.8f * t) c.CelebrateAllDown();
}

void TShootBallState::ChaseCamera() {
  TGameContext& c = Context();
  TCamera& cam = c.Camera();
  TBall& ball = Ball();
  const TGVector3 bp = ball.GetPosition();
  const float height = c.Tuning().FThrowPosition.Z + kChaseHeight;
  TGVector3 look{bp.X, bp.Y, bp.Z + kLookAbove};
  if (!ball.Rocket) look.Z = std::min(look.Z, height);
  cam.LookAt(look);
  TGVector3 d = UGUtils::Vec3Sub(cam.Position, bp);
  d.Z = 0;
  // d becomes the flat unit direction from ball to camera and dist the former length, so the
  // target below lies on the line the camera is already on.
  const float dist = UGUtils::Vec3Normalize(d);
  float chase = 0;
  if (dist > kChaseDist) {
    TGVector3 target = UGUtils::Vec3AddScaled(bp, d, kChaseDist);
    target.Z = height;
    cam.MoveTo(target);
    chase = UGUtils::Vec3Dot(target, c.Tuning().FLaneForward);
  } else {
    chase = UGUtils::Vec3Dot(d, c.Tuning().FLaneForward);
  }
  const bool rubberControl = ball.Rubber && FControl;
  const float fly = rubberControl ? c.Tuning().FRubberBallCamFlyDist : c.Tuning().FMaxCamFlyDist;
  if (fly > 0 && (chase > fly || FFlyOver)) {
    cam.RotateSpeed = 1;
    // A flying rocket keeps the camera's eye on it.
    if (!(ball.Rocket && (!ball.PathEnded || FRocketOver)))
      cam.RotateTo(PitchedDown(c.Tuning().FThrowAngles));
    TGVector3 target = UGUtils::Vec3AddScaled(c.Tuning().FThrowPosition, c.Tuning().FLaneForward, fly);
    target.Z = height;
    // Under control, the far stand slides sideways with the rubber ball instead of staying on the
    // throw's line.
    if (rubberControl) target.X = bp.X;
    cam.MoveTo(target);
    // Latched for the rest of the throw: the camera keeps its far stand even if the ball comes
    // back.
    FFlyOver = true;
  }
}

void TShootBallState::ZoomCamera() {
  TGameContext& c = Context();
  TCamera& cam = c.Camera();
  const float f = c.FlightCurve(FReplayClock);
  cam.Fov = kZoomFovFrom + kZoomFovRise * f;
  TGVector3 head;
  c.GetAloneQuibbHeadPos(head);
  cam.SetPosition(UGUtils::Vec3AddScaled(head, c.Tuning().FLaneForward, kZoomDistTravel * f - kZoomDistFrom));
  cam.SetRotation(c.Tuning().FThrowAngles);
}

// ------------------------------------------------------------ after control

void TShootBallState::AfterControl(float Dt) {
  // Runs each frame once control is lost. It may start one of the show pieces (zoom, strike
  // replay, photo burst or shark flight), then waits on the clock that belongs to it before
  // scoring the throw.
  TGameContext& c = Context();
  TBall& ball = Ball();
  const bool human = IsHuman();
  if (!FZoomTested) {
    if (human && !c.IsBonusActive(TBonus::Shields) && !c.IsBonusActive(TBonus::Jumps) &&
        !c.IsBonusActive(TBonus::Flags) && c.QuibbCount() == 1 && c.LastQuibbFear()) {
      FReplayClock = 0;
      FZoom = true;
      PlaySound("ZoomToQuibb");
      c.SetCinematic(true);
    }
    // The zoom gets one chance, in the first frame after control is lost, whatever the answer was.
    FZoomTested = true;
  }
  const int32_t fallen = c.FallenCount();
  if (!FReplay && fallen == 10 && c.Turns().IsFirstThrowOfFrame()) {
    if (human) {
      FReplay = true;
      PlaySound("FullStrike");
      FReplayTarget = c.Cinematics().CamPathLookTarget();
      FReplayAngles = c.Camera().Angles;
      // The path starts at the camera's present place, and its present angles are kept for the
      // blend, so the replay begins without a jump.
      c.SetCamPathStart(c.Camera().Position);
      FReplayClock = 0;
      c.SetCinematic(true);
    } else {
      // A computer's strike gets no replay, so its throw ends by the settling time below.
      c.CelebrateAllDown();
    }
  }
  if (fallen == c.QuibbCount() && !c.Turns().IsFirstThrowOfFrame()) {
    c.CelebrateAllDown();
    // A timer at 0 means no burst has begun. On water levels it stays 0, so the flight is looked
    // for in each frame until one is found or the throw ends.
    if (FPhotoTimer == 0 && human && c.QuibbCount() >= 2) {
      if (!c.DrawsWater()) {
        FPhotoTimer = kFirstPhotoDelay;
      } else if (!FFlight && !c.IsBonusActive(TBonus::RubberBall) && c.DetectQuibbFlight()) {
        FFlight = true;
        c.FadeMusicOut(true);
        PlaySound("Jaws");
        c.SetCinematic(true);
      }
    }
  }
  if (fallen > FLastFallen) {
    // Recorded for a rubber ball too, though it plays no sound. One sound covers a whole jump:
    // from 0 to 3 fallen plays only the second one.
    FLastFallen = fallen;
    if (!ball.Rubber) {
      if (fallen == 1)
        PlaySound("Strike1");
      else if (fallen >= 2 && fallen <= 5)
        PlaySound("Strike2-5");
      else if (fallen >= 6 && fallen <= 9)
        PlaySound("Strike5-10");
    }
  }
  bool over = false;
  if (FReplay) {
    FReplayClock += float(GameData().GameTimer->Delta);
    over = FReplayClock >= c.Cinematics().CamPathTotalTime();
  } else if (FFlight) {
    over = FAfterFlight > 1;
  } else {
    if (!FRocketOver && ball.Rocket && Context().LevelId() == kRocketClimbLevel &&
        ball.GetPosition().Y > kRocketClimbY) {
      // Granted once, as FRocketOver is set with it; ChaseCamera also reads that flag.
      FSettleTime += kRocketClimbTime;
      FRocketOver = true;
    }
    FSettleTime -= Dt;
    over = FSettleTime < 0;
  }
  if (!over) return;
  // The clocks can end only one throw: scoring happens here, and Finish closes the state right
  // after the sweep is queued.
  c.ScoreThrow();
  TGameState::Create<TRemoveCorpsesState>(Queue());
  Finish();
}

// ------------------------------------------------------------ the dice duel

void TShootBallState::DieAtRest(float Dt) {
  TGameContext& c = Context();
  if (Ball().IsEnabled()) {
    FDieTime += Dt;
    if (FDieTime < kDieSettleLimit) return;
    // Switching the body off makes the later frames take the resting path, with the die read as it
    // lies.
    Ball().SetEnabled(false);
  }
  if (FDieWait == -1) {
    // The -1 test lets this happen once per die, when it first lies still.
    c.RequestPhoto();
    FDieWait = c.Turns().Player() == 0 ? kFirstDieWait : kSecondDieWait;
  }
  FDieWait -= Dt;
  if (FDieWait > 0) return;
  // Second time round: DuelDecided has started another wait, and when it is over the match proper
  // begins with a fresh rack.
  if (FDuelDecided) {
    if (GameData().FGameMode != 1) c.SetShownPlayer(c.Turns().Player());
    TGameState::Create<TTeaseState>(Queue());
    c.ResetPhotos();
    c.NewRack();
    Finish();
    return;
  }
  // Not -1, which would count as a die newly at rest and take another photo. DuelDecided replaces
  // it with its own wait.
  FDieWait = 0;
  if (c.DiceResult())
    DuelGoesOn();
  else
    DuelDecided();
}

void TShootBallState::DuelGoesOn() {
  TGameContext& c = Context();
  // The turn is read only after DiceResult has run, so player 0 here means that both dice are in
  // and equal.
  c.SetShownPlayer(c.Turns().Player());
  TGameState::Create<TReturnCameraInPositionState>(Queue());
  if (c.Turns().Player() == 0) {
    // Equal dice: the duel starts over, both pictures lost.
    const auto& frames = c.Widgets().DicePhotos;
    RestartAnimotionWidget(*frames[0][TMatchWidgets::dfLose]);
    RestartAnimotionWidget(*frames[1][TMatchWidgets::dfLose]);
  }
  Finish();
}

void TShootBallState::DuelDecided() {
  TGameContext& c = Context();
  // The state stays on after this: DieAtRest sees the flag once the new wait has run out and
  // leaves for the first throw.
  FDuelDecided = true;
  FDieWait = kDecidedWait;
  const auto& frames = c.Widgets().DicePhotos;
  // The player whose turn it now is has won the duel, so the other gets the losing picture.
  const bool first = c.Turns().Player() == 0;
  RestartAnimotionWidget(*frames[0][first ? TMatchWidgets::dfWin : TMatchWidgets::dfLose]);
  RestartAnimotionWidget(*frames[1][first ? TMatchWidgets::dfLose : TMatchWidgets::dfWin]);
}
