#include "UThrowStates.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "KeyMap.h"
#include "UAIStuff.h"
#include "UBall.h"
#include "UCamera.h"
#include "UGGraphicsDevice.h"
#include "UGTimer.h"
#include "UGUtils.h"
#include "UGWidButton.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UGameMenus.h"
#include "UMegatron.h"
#include "UQuibb.h"
#include "URocketArea.h"
#include "UShootBallState.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRadToDeg = 180.0f / kPi;

// The tease: the camera stands above and before the throwing spot, looking
// a little down.
constexpr float kTeaseCamRise = 20, kTeasePitchDrop = 10;
// Pins hidden behind a standing pin in the front rows keep still: the
// thrower could not see them.
constexpr int32_t kHiddenPins[3][2] = {{4, 0}, {7, 1}, {8, 2}};
constexpr int32_t kFirstThrowTaunts = 7, kAllTaunts = 9;
constexpr float kTauntSpeedMin = 0.9f, kTauntSpeedMax = 1.2f;

// The aiming view: behind and above the ball.
constexpr float kCamBack = -45, kRocketCamBack = -60, kCamUp = 20;
constexpr float kGlideTime = 1.5f;

// A ball larger than the standard one is raised so it does not sink into
// the lane.
constexpr float kStandardRadius = 5;
// The new ball hangs turned across the lane and tilted.
constexpr float kBallYawOffset = 90, kBallRoll = 35;
// The die tumbles while it hangs, degrees a second about each axis.
const TGVector3 kDieSpin{160, 190, 20};
// The die flies at 100 units a second plus 100 at full force.
constexpr float kDieSpeedMin = 100, kDieSpeedRange = 100;

constexpr float kShowcaseTime = 6;
constexpr float kBadBonusDelay = 2, kGoodBonusDelay = 1;
constexpr int32_t kBonusButtons = 5;

// Aiming by mouse: degrees and force a pixel. Screen y grows downward, so
// with a negative factor pushing the mouse up, toward the pins, strengthens
// the throw and pulling it back weakens it.
constexpr float kAnglePerPixel = 0.05f;
constexpr float kForcePerPixelDown = -0.01f;
constexpr float kMaxAngle = 8;
// A release below this force is no throw: the aim is dropped.
constexpr float kMinThrowForce = 0.05f;
// Sliding: the middle of the screen is a dead zone; at the edge the ball
// slides 60 units a second.
constexpr float kSlideDeadZone = 0.3f, kSlideSpeed = 60;
// The aim's angle eases back to straight ahead, degrees a second.
constexpr float kAngleReturn = 200;

// The computer: its slide takes a second per 15 units, its easing of force
// and angle half a second; the plan's force never falls below 0.06.
constexpr float kAISlideSpeed = 15, kAIAimTime = 0.5f, kAIMinForce = 0.06f;
constexpr float kAIMaxBend = 35;
// Check points at or before this distance are under the ball already.
constexpr float kAIMinPointY = 1;
constexpr float kAIDieForceMin = 0.3f, kAIDieForceMax = 0.7f;
// The die tumbles in the hand until the toss, and the moment of the toss
// decides the face it lands on: the computer holds it up to this much
// longer than its one-second pause, a drawn time, or its tosses would all
// land alike and two computers' dice tie round after round.
constexpr float kAIDieHoldMax = 1;

// A rocket covers 862 units in 1.5 s and swings 8 degrees either side.
constexpr float kRocketRun = 862, kRocketRunTime = 1.5f;
constexpr float kRocketSwing = 8;
// Level 2's pin deck ends in a gate 49 units either side of the middle.
constexpr float kLevel2Gate = 49;

bool LeftHeld(const TGInputState& Input) {
  return (Input.Buttons & 1) != 0;
}

TGVector3 Add(const TGVector3& A, const TGVector3& B) {
  return UGUtils::Vec3Add(A, B);
}
TGVector3 Mul(const TGVector3& A, float S) {
  return UGUtils::Vec3Scale(A, S);
}

}  // namespace

const char* const TTeaseState::kIdleTaunts[9] = {"Tease1",  "Tease3",  "Boring1", "Boring2", "Boring3",
                                                 "Boring4", "Boring5", "Dance1",  "Dance2"};

// ------------------------------------------------------------------ tease

void TTeaseState::Enter() {
  TGameCommonState::Enter();
  TGameContext& c = Context();
  FStarted = false;

  TGVector3 pos = Add(c.Tuning().FThrowPosition, Mul(c.Tuning().FLaneForward, c.Tuning().FMaxCamFlyDist));
  pos.Z = c.Tuning().FThrowPosition.Z + kTeaseCamRise;
  c.Camera().SetPosition(pos);
  TGVector3 angles = c.Tuning().FThrowAngles;
  angles.X -= kTeasePitchDrop;
  c.Camera().SetRotation(angles);

  // Pins under a guard, on flags or of a changed size have nothing to say.
  for (TBonus b : {TBonus::Shields, TBonus::Jumps, TBonus::Flags, TBonus::LargeQuibbs, TBonus::SmallQuibbs})
    if (c.IsBonusActive(b)) {
      EndTease();
      return;
    }
  if (c.QuibbCount() == 0) {
    EndTease();
    return;
  }

  // The teaser: the front-most, most central pin.
  TQuibb* teaser = nullptr;
  float best = 0;
  for (int32_t i = 0; i < c.QuibbCount(); ++i) {
    TQuibb* q = c.QuibbAt(i);
    const float v = std::fabs(q->Position.X) + 10 * q->Position.Y;
    if (!teaser || v < best) {
      teaser = q;
      best = v;
    }
  }

  auto stands = [&c](int32_t Number) {
    const TQuibb* q = c.QuibbByNumber(Number);
    return q && !q->IsRagdollActive();
  };
  for (int32_t i = 0; i < c.QuibbCount(); ++i) {
    TQuibb& q = *c.QuibbAt(i);
    if (q.HasFlag()) continue;
    if (&q == teaser) {
      q.PlaySequence(UGUtils::Random() >= 0.5 ? "Tease3" : "Tease4");
      q.Voice = c.PlayTease();
      FStarted = true;
      continue;
    }
    bool hidden = false;
    for (const auto& h : kHiddenPins)
      if (q.Index == h[0] && stands(h[1])) hidden = true;
    if (hidden) continue;
    q.PlaySequence(
        kIdleTaunts[UGUtils::RandomInt(c.Turns().IsFirstThrowOfFrame() ? kFirstThrowTaunts : kAllTaunts)]);
    q.Speed = UGUtils::RandomRange(kTauntSpeedMin, kTauntSpeedMax);
    FStarted = true;
  }

  if (FStarted)
    c.ShowSkipHint(true);
  else
    EndTease();
}

void TTeaseState::Update() {
  TGameCommonState::Update();
  if (Status() == gsFinished) return;
  if (!FStarted) {
    EndTease();
    return;
  }
  TGameContext& c = Context();
  // The long taunt sets the pace: the tease lasts as long as it does.
  for (int32_t i = 0; i < c.QuibbCount(); ++i) {
    const TQuibb& q = *c.QuibbAt(i);
    if (q.Sequence != "Tease4") continue;
    if (q.AnimFinished()) EndTease();
    return;
  }
  for (int32_t i = 0; i < c.QuibbCount(); ++i) {
    const TQuibb& q = *c.QuibbAt(i);
    if (q.HasFlag()) continue;
    if (!c.Sequences().SequenceLooped(q.Sequence) && !q.AnimFinished()) return;
  }
  EndTease();
}

void TTeaseState::GameMouseDown(uint8_t Button, TGInputState Input) {
  TGameCommonState::GameMouseDown(Button, Input);
  if (LeftHeld(Input)) EndTease();
}

void TTeaseState::Leave() {
  TGameCommonState::Leave();
  TGameContext& c = Context();
  if (FStarted)
    for (int32_t i = 0; i < c.QuibbCount(); ++i) {
      TQuibb& q = *c.QuibbAt(i);
      if (q.HasFlag()) continue;
      if (q.Sequence.rfind("Dance", 0) == 0 || q.Sequence == "Tease4") q.PlaySequence("Idle");
    }
  c.ShowSkipHint(false);
}

void TTeaseState::EndTease() {
  if (Status() == gsFinished) return;
  TGameState::Create<TReturnCameraInPositionState>(Queue());
  Finish();
}

// ------------------------------------------------------------- the glide

float TReturnCameraInPositionState::GlideFraction(float Clock, float Duration) {
  const float e = TGameContext::Ease(Duration > 0 ? Clock / Duration : 1);
  return 2 * e - e * e;
}

void TReturnCameraInPositionState::Enter() {
  TGameCommonState::Enter();
  TGameContext& c = Context();
  FStartPos = c.Camera().Position;
  FStartAngles = UGUtils::WrapAngles(c.Camera().Angles);
  FTargetPos = Add(Add(c.Tuning().FThrowPosition, Mul(c.Tuning().FLaneForward, kCamBack)),
                   Mul(c.Tuning().FLaneUp, kCamUp));
  FTargetAngles = UGUtils::WrapAngles(c.Tuning().FThrowAngles);
  FClock = 0;
  FDuration = kGlideTime;
}

void TReturnCameraInPositionState::Update() {
  TGameCommonState::Update();
  if (Status() == gsFinished) return;
  FClock += float(GameData().GameTimer->Delta);
  if (FClock > FDuration) {
    FClock = FDuration;
    TGameState::Create<TCreateNewBallState>(Queue());
    Finish();
  }
  const float f = GlideFraction(FClock, FDuration);
  TCamera& cam = Context().Camera();
  cam.SetPosition(Add(FStartPos, Mul(UGUtils::Vec3Sub(FTargetPos, FStartPos), f)));
  TGVector3 angles = FStartAngles;
  UGUtils::LerpAngles(angles, FTargetAngles, f);
  cam.SetRotation(angles);
}

// ------------------------------------------------------------ the new ball

void TCreateNewBallState::Enter() {
  TGameCommonState::Enter();
  TGameContext& c = Context();
  c.SetIdle(true);

  TBall& ball = c.CreateBall();
  c.SetCurrentBall(&ball);
  TGVector3 pos = c.Tuning().FThrowPosition;
  if (ball.Radius() > kStandardRadius)
    pos = Add(pos, Mul(c.Tuning().FLaneUp, ball.Radius() - kStandardRadius));
  ball.SetPosition(pos, c.Tuning().FLaneForward, c.Tuning().FLaneUp, c.Tuning().FLaneSide);
  ball.SetRotation({0, c.Tuning().FThrowAngles.Y + kBallYawOffset, kBallRoll});
  ball.SetEnabled(false);
  c.AIClearCheckPoints();

  // The die rolls on the whole floor, shown at full width at once.
  if (c.Turns().IsDiceMode()) {
    c.SetTrackWidth(2 * c.Lane().Measures().FTrRunnersWidth + c.Lane().Measures().FTrWidth);
    c.SnapTrackWidth();
  }

  FMouseSide = 0;
  FSideOffset = 0;
  FAiming = false;
  FShowcase = 0;
  FRocketArmed = false;
  FAIRocketFireTime = 0;
  FSlotMachineRunning = false;
  FAIThrowsAfterSlotMachine = false;
  FChoosingBad = false;
  FGoodOffered = false;
  FAIBonusDelay = 0;

  // The opponent's bad bonus comes first.
  TRollOutPanel& panel = *c.Widgets().RightPanel;
  const int32_t n = c.ShowBonusPanel(true);
  if (n <= 0) {
    panel.SetShown(false);
    const bool wasUp = ShieldsOrFlagsUp();
    if (c.QuibbSelfActivateBonus()) StartShowcaseIf(wasUp);
    return;
  }
  panel.SetShown(true);
  FChoosingBad = true;
  c.Widgets().Later->SetVisible(true);
  c.SetShownPlayer(c.NextPlayerIndex());
  if (c.IsNextPlayerComputer()) {
    SetBonusButtons(false);
    FAIBonusDelay = kBadBonusDelay;
  } else {
    SetBonusButtons(true);
  }
}

void TCreateNewBallState::Update() {
  TGameCommonState::Update();
  if (Status() == gsFinished) return;
  const float dt = float(GameData().GameTimer->Delta);
  SetMegatronSide();
  RunAIBonusDelay(dt);
  if (Status() == gsFinished) return;
  SpinDie(dt);
  if (PanelOrSlotMachineHolds()) return;
  ShowThrower();
  if (RunShowcase(dt)) return;
  if (!OfferGoodBonus()) return;
  TBall& ball = *Context().CurrentBall();
  if (FAiming)
    RunAim(dt);
  else if (ball.Rocket)
    SwingRocket(dt);
  else
    Slide(dt);
  PlaceBallAndCamera();
}

// A slot machine opened from the bad panel plays for a bad bonus.
void TCreateNewBallState::SetMegatronSide() {
  Context().Bonuses().ChooseMegatronSide(!FChoosingBad);
}

// The computer presses its bonus once the delay runs out, and only then:
// no delay pending is 0.
void TCreateNewBallState::RunAIBonusDelay(float Dt) {
  if (FAIBonusDelay <= 0) return;
  FAIBonusDelay -= Dt;
  if (FAIBonusDelay > 0) return;
  FAIBonusDelay = 0;
  if (FChoosingBad) {
    const auto& buttons = Context().Widgets().BonusButtons;
    int32_t k = 1;
    for (int32_t i = kBonusButtons; i >= 1; --i)
      if (buttons[size_t(i - 1)]->Visible()) {
        k = i;
        break;
      }
    BonusButtonClick(*buttons[size_t(UGUtils::RandomInt(k))]);
  } else {
    // The computer's good bonus, by its script: the first visible button
    // holding that inventory place.
    const int32_t choice = Context().AIChooseBonus();
    const auto& buttons = Context().Widgets().BonusButtons;
    for (int32_t k = 1; choice != -1 && k <= kBonusButtons; ++k) {
      TGWidget& button = *buttons[size_t(k - 1)];
      if (button.Visible() && button.Tag == choice) {
        BonusButtonClick(button);
        break;
      }
    }
    if (!FSlotMachineRunning) StartAIThrow();
  }
}

void TCreateNewBallState::SpinDie(float Dt) {
  FSpinClock += Dt;
  TBall& ball = *Context().CurrentBall();
  if (Context().Turns().IsDiceMode()) ball.SetRotation(Mul(kDieSpin, FSpinClock));
}

bool TCreateNewBallState::PanelOrSlotMachineHolds() const {
  return FChoosingBad || FSlotMachineRunning;
}

void TCreateNewBallState::ShowThrower() {
  Context().SetShownPlayer(Context().Turns().Player());
}

// True while the view of new shields or flags goes on.
bool TCreateNewBallState::RunShowcase(float Dt) {
  if (FShowcase <= 0) return false;
  FShowcase -= Dt;
  if (FShowcase > 0) {
    Context().TrickCameraMove(1 - FShowcase / kShowcaseTime);
    return true;
  }
  FShowcase = 0;
  Context().ShowSkipHint(false);
  return false;
}

// False while the bad panel is still rolling out.
bool TCreateNewBallState::OfferGoodBonus() {
  if (FGoodOffered) return true;
  TGameContext& c = Context();
  TRollOutPanel& panel = *c.Widgets().RightPanel;
  if (panel.Visible()) return false;
  c.DropRandomBonuses();
  const int32_t n = c.ShowBonusPanel(false);
  const bool computer = c.IsCurrentPlayerComputer();
  if (n > 0) {
    panel.SetShown(true);
    c.Widgets().Later->SetVisible(false);
    if (computer) {
      SetBonusButtons(false);
      FAIBonusDelay = kGoodBonusDelay;
    } else {
      SetBonusButtons(true);
    }
  } else if (computer) {
    StartAIThrow();
  }
  FGoodOffered = true;
  return true;
}

void TCreateNewBallState::RunAim(float Dt) {
  TGameContext& c = Context();
  c.Widgets().SideArrows->SetVisible(false);
  if (c.IsCurrentPlayerComputer()) {
    FAIClock += Dt;
    if (FAIClock > FAIDuration) {
      FForce = FAIForce;
      FAngle = FAIAngle;
      Throw();
    } else {
      const float k = c.FlightCurve(FAIClock / FAIDuration);
      FForce = k * FAIForce;
      FAngle = k * FAIAngle;
    }
  }
  ShowForce(FForce);
}

void TCreateNewBallState::SwingRocket(float Dt) {
  TGameContext& c = Context();
  c.Widgets().SideArrows->SetVisible(false);
  FSideOffset = 0;
  FAngle = 0;
  const float turn = c.Tuning().FRocketTurnSpeed;
  if (!FRocketArmed) {
    FRocketArmed = true;
    const float phase = UGUtils::RandomRange(0, kPi);
    c.RocketArea().Show();
    if (c.IsCurrentPlayerComputer()) FAIRocketFireTime = UAIStuff::RocketFireTime(c, phase);
    // A rocket that does not turn stays at the phase's swing.
    FRocketClock = turn != 0 ? phase / turn : 0;
  } else {
    FRocketClock += Dt;
  }
  const float a = kRocketSwing * std::sin(FRocketClock * turn);
  c.RocketArea().SetAngle(a);
  c.CurrentBall()->SetRotation({0, c.Tuning().FThrowAngles.Y + a, 0});
  if (FAIRocketFireTime > 0 && FRocketClock >= FAIRocketFireTime) Throw();
}

void TCreateNewBallState::Slide(float Dt) {
  TGameContext& c = Context();
  const bool computer = c.IsCurrentPlayerComputer();
  if (!computer) c.Widgets().SideArrows->SetVisible(true);
  if (computer && FAIBonusDelay <= 0) {
    FAIClock += Dt;
    if (FAIClock > FAIDuration) {
      FSideOffset = FAISide;
      FAiming = true;
      FAIClock = 0;
      FAIDuration = kAIAimTime;
      ShowForce(0);
    } else {
      // The first second, with the clock below 0, is a pause.
      FSideOffset = FAIClock <= 0 ? 0 : c.FlightCurve(FAIClock / FAIDuration) * FAISide;
    }
    return;
  }
  const float limit = c.GetTrackWidth() / 2 - c.CurrentBall()->Radius();
  float v = 0;
  if (FMouseSide > kSlideDeadZone) v = (FMouseSide - kSlideDeadZone) / (1 - kSlideDeadZone) * kSlideSpeed;
  if (FMouseSide < -kSlideDeadZone) v = (FMouseSide + kSlideDeadZone) / (1 - kSlideDeadZone) * kSlideSpeed;
  FSideOffset = UGUtils::ClampFloat(FSideOffset + v * Dt, -limit, limit);
  const float back = kAngleReturn * Dt;
  if (FAngle > 0)
    FAngle = FAngle > back ? FAngle - back : 0;
  else if (FAngle < 0)
    FAngle = -FAngle > back ? FAngle + back : 0;
}

void TCreateNewBallState::PlaceBallAndCamera() {
  TGameContext& c = Context();
  TBall& ball = *c.CurrentBall();
  TGVector3 p = Add(c.Tuning().FThrowPosition, Mul(c.Tuning().FLaneSide, FSideOffset));
  if (ball.ShownRadius > kStandardRadius)
    p = Add(p, Mul(c.Tuning().FLaneUp, ball.ShownRadius - kStandardRadius));
  ball.SetPosition(p, c.Tuning().FLaneForward, c.Tuning().FLaneUp, c.Tuning().FLaneSide);
  TGVector3 a = c.Tuning().FThrowAngles;
  a.Y += FAngle;
  TGVector3 f, s, u;
  UGUtils::AnglesToAxes(a, f, s, u);
  p.Z = c.Tuning().FThrowPosition.Z;
  TCamera& cam = c.Camera();
  cam.SetPosition(Add(Add(p, Mul(f, ball.Rocket ? kRocketCamBack : kCamBack)), Mul(u, kCamUp)));
  cam.SetRotation(a);
  cam.Fov = c.Tuning().FCameraFov;
}

void TCreateNewBallState::Draw() {
  TGameCommonState::Draw();
  if (Context().Turns().IsDiceMode()) Context().Widgets().ThrowDiceMsg->SetVisible(true);
}

void TCreateNewBallState::Leave() {
  TGameCommonState::Leave();
  TGameContext& c = Context();
  const TMatchWidgets& w = c.Widgets();
  for (TGWidget* hint : {static_cast<TGWidget*>(w.ThrowForce), w.SideArrows, w.ThrowDiceMsg})
    hint->SetVisible(false);
  // The slot machine must not report to a state that is gone.
  if (FSlotMachineRunning) w.Megatron->OnResult = nullptr;
  ClosePanel();
  c.SetIdle(false);
}

void TCreateNewBallState::MouseMove(TGInputState Input) {
  TGameCommonState::MouseMove(Input);
  TGameContext& c = Context();
  c.ShowBonusHint(-1);
  if (FShowcase > 0 || FChoosingBad || c.IsCurrentPlayerComputer()) return;
  if (FAiming) {
    FAngle += float(Input.X - FDragX) * kAnglePerPixel;
    FForce += float(Input.Y - FDragY) * kForcePerPixelDown;
    FAngle = UGUtils::ClampFloat(FAngle, -kMaxAngle, kMaxAngle);
    FForce = UGUtils::ClampFloat(FForce, 0, 1);
    FDragX = Input.X;
    FDragY = Input.Y;
  } else {
    const int32_t w = GameData().Device->Width;
    FMouseSide = w > 0 ? (float(Input.X) / float(w) - 0.5f) * 2 : 0;
  }
}

void TCreateNewBallState::GameMouseDown(uint8_t Button, TGInputState Input) {
  TGameCommonState::GameMouseDown(Button, Input);
  TGameContext& c = Context();
  if (FShowcase > 0) {
    FShowcase = 0;
    c.ShowSkipHint(false);
    return;
  }
  // While the slot machine turns nobody aims.
  if (FChoosingBad || FSlotMachineRunning || c.IsCurrentPlayerComputer() || !LeftHeld(Input)) return;
  if (c.CurrentBall()->Rocket) {
    Throw();
  } else if (!FAiming) {
    FAiming = true;
    FDragX = Input.X;
    FDragY = Input.Y;
    FForce = 0;
    ShowForce(0);
  }
}

void TCreateNewBallState::MouseUp(uint8_t Button, TGInputState Input) {
  TGameCommonState::MouseUp(Button, Input);
  TGameContext& c = Context();
  if (FShowcase != 0 || FChoosingBad || FSlotMachineRunning || c.IsCurrentPlayerComputer() || !FAiming ||
      LeftHeld(Input))
    return;
  if (FForce < kMinThrowForce) {
    FAiming = false;
    c.Widgets().ThrowForce->SetVisible(false);
    return;
  }
  Throw();
}

void TCreateNewBallState::ShowForce(float Value) const {
  VertBar& bar = *Context().Widgets().ThrowForce;
  bar.SetVisible(true);
  bar.SetValue(Value);
}

std::vector<TRocketPathKey> TCreateNewBallState::RocketPath(const TGVector3& Start, const TGVector3& F,
                                                            const TGVector3& S, const TGVector3& U,
                                                            int32_t LevelId) {
  std::vector<TRocketPathKey> keys;
  auto key = [&](float D, const TGVector3& Extra) {
    keys.push_back({Add(Add(Start, Mul(F, D)), Extra), D * kRocketRunTime / kRocketRun});
  };
  const TGVector3 none{0, 0, 0};
  key(0, none);
  key(kRocketRun / 3, Mul(S, UGUtils::RandomRange(-20, 20)));
  key(kRocketRun * 2 / 3, Mul(S, UGUtils::RandomRange(-30, 30)));
  key(kRocketRun, none);
  switch (LevelId) {
    case 0:
      key(963, none);
      break;
    case 1:
      // Over the pin deck and up out of the hall.
      key(1000, none);
      key(1250, none);
      key(1500, Mul(U, 50));
      key(2000, Mul(U, 200));
      break;
    case 2:
      key(891, none);
      if (std::fabs(keys.back().Point.X) < kLevel2Gate) key(976, none);
      break;
    default:
      break;
  }
  return keys;
}

void TCreateNewBallState::Throw() {
  if (Status() == gsFinished) return;
  TGameContext& c = Context();
  TBall& ball = *c.CurrentBall();
  // A rocket is not lit before its swing has started.
  if (ball.Rocket && !FRocketArmed) return;
  ball.SetEnabled(true);
  if (ball.Rocket) {
    c.RocketArea().Hide();
    TGVector3 f, s, u;
    UGUtils::AnglesToAxes(ball.GetRotation(), f, s, u);
    for (const TRocketPathKey& k : RocketPath(c.Tuning().FThrowPosition, f, s, u, c.LevelId()))
      ball.AddPathPoint(k.Point, k.Time);
    TGameState::Create<TWaitRocketFuseBurnState>(Queue());
    Finish();
    return;
  }
  TGVector3 a = c.Tuning().FThrowAngles;
  a.Y += FAngle;
  TGVector3 f, s, u;
  UGUtils::AnglesToAxes(a, f, s, u);
  const float speed = c.Turns().IsDiceMode()
                          ? kDieSpeedMin + kDieSpeedRange * FForce
                          : c.Tuning().FThrowForceMin + c.Tuning().FThrowForceRange * FForce;
  ball.SetVelocity(Mul(f, speed));
  c.ThrowMade(FForce);
  TGameState::Create<TShootBallState>(Queue());
  Finish();
}

// ------------------------------------------------------------ bonus panel

bool TCreateNewBallState::ShieldsOrFlagsUp() const {
  return Context().IsBonusActive(TBonus::Shields) || Context().IsBonusActive(TBonus::Flags);
}

void TCreateNewBallState::StartShowcaseIf(bool WasUp) {
  if (WasUp || !ShieldsOrFlagsUp()) return;
  FShowcase = kShowcaseTime;
  Context().ShowSkipHint(true);
}

void TCreateNewBallState::SetBonusButtons(bool Enabled) {
  const TMatchWidgets& w = Context().Widgets();
  for (TGWidButton* button : w.BonusButtons) {
    TGWidButton& b = *button;
    b.OnClick = Enabled ? TGNotifyEvent([this](TGWidget& W) { BonusButtonClick(W); }) : nullptr;
    b.OnMouseMove =
        Enabled ? TGMouseMoveEvent([this](TGWidget& W, const TGInputState& I) { BonusButtonHover(W, I); })
                : nullptr;
    b.SetDisabled(!Enabled);
  }
  TGWidButton& later = *w.Later;
  later.OnClick = Enabled ? TGNotifyEvent([this](TGWidget& W) { LaterClick(W); }) : nullptr;
  later.OnMouseMove =
      Enabled ? TGMouseMoveEvent([this](TGWidget& W, const TGInputState& I) { LaterHover(W, I); }) : nullptr;
  later.SetDisabled(!Enabled);
}

void TCreateNewBallState::BonusButtonHover(TGWidget& Button, const TGInputState& Input) {
  (void)Input;
  Context().ShowBonusHint(Button.Tag);
}

void TCreateNewBallState::LaterHover(TGWidget& Sender, const TGInputState& Input) {
  (void)Sender;
  (void)Input;
  Context().ShowBonusHint(-2);
}

void TCreateNewBallState::LaterClick(TGWidget& Sender) {
  (void)Sender;
  FChoosingBad = false;
  Context().SkipBonusChoice();
  ClosePanel();
}

void TCreateNewBallState::ClosePanel() {
  SetBonusButtons(false);
  const TMatchWidgets& w = Context().Widgets();
  w.RightPanel->SetShown(false);
  for (const TMatchWidgets::TCloud* cloud : {&w.SPCloud, &w.LeftCloud, &w.RightCloud})
    cloud->Cloud->SetVisible(false);
}

void TCreateNewBallState::BonusButtonClick(TGWidget& Button) {
  TGameContext& c = Context();
  Button.SetVisible(false);
  c.FlyBonusIcon(Button);
  const int32_t r = c.TakeBonus(Button.Tag);
  if (r != c.BonusIndex(TBonus::Megatron)) {
    const bool wasUp = ShieldsOrFlagsUp();
    c.ActivateBonus(r);
    StartShowcaseIf(wasUp);
  } else {
    TMegatron& m = *c.Widgets().Megatron;
    m.OnResult = [this](TGWidget& S, int32_t R1, int32_t R2, int32_t R3) { MegatronDone(S, R1, R2, R3); };
    m.DialogShow(nullptr, nullptr);
    m.Start(!FChoosingBad);
    FSlotMachineRunning = true;
    FAIThrowsAfterSlotMachine = !FChoosingBad && c.IsCurrentPlayerComputer();
    c.FadeMusicOut(true);
  }
  FChoosingBad = false;
  ClosePanel();
}

void TCreateNewBallState::MegatronDone(TGWidget& Sender, int32_t R1, int32_t R2, int32_t R3) {
  (void)Sender;
  TGameContext& c = Context();
  c.FadeMusicOut(false);
  FSlotMachineRunning = false;
  const bool wasUp = ShieldsOrFlagsUp();
  for (int32_t r : {R1, R2, R3})
    if (r != -1) c.ActivateBonus(r);
  StartShowcaseIf(wasUp);
  if (FAIThrowsAfterSlotMachine) StartAIThrow();
}

// ------------------------------------------------------------ the computer

void TCreateNewBallState::StartAIThrow() {
  TGameContext& c = Context();
  c.AISetCheckPoints();
  const float half = (c.Turns().IsDiceMode() ? c.Lane().Measures().FTrWidth : c.GetTrackWidth()) / 2;
  const TAIThrowPlan plan = PlanAIThrow(c.Opponent().CheckPoints(), c.AISkill(),
                                        half - c.CurrentBall()->Radius(), c.Turns().IsDiceMode());
  FAISide = plan.Side;
  FAIForce = plan.Force;
  FAIAngle = plan.Angle;
  FAIClock = c.Turns().IsDiceMode() ? -1 - UGUtils::RandomRange(0, kAIDieHoldMax) : -1;
  FAIDuration = std::fabs(FAISide) / kAISlideSpeed;
}

TAIThrowPlan TCreateNewBallState::PlanAIThrow(const std::vector<TGVector2>& Points, int32_t Skill,
                                              float Limit, bool Dice) {
  // Only points ahead of the ball, each farther than the one before, make
  // a path: the rest would send the lines through infinity.
  std::vector<TGVector2> p;
  for (const TGVector2& q : Points)
    if (q.Y > kAIMinPointY && (p.empty() || q.Y > p.back().Y)) p.push_back(q);

  TAIThrowPlan plan;
  if (p.size() == 1) {
    plan.Side = p[0].X;
  } else if (p.size() >= 2) {
    // The line through the first two points taken back to the throwing line.
    if (Skill > 0)
      plan.Side = UGUtils::ClampFloat(p[0].X + p[0].Y * (p[0].X - p[1].X) / (p[1].Y - p[0].Y), -Limit, Limit);
    plan.Angle =
        UGUtils::ClampFloat(std::atan((p[0].X - plan.Side) / p[0].Y) * kRadToDeg, -kMaxAngle, kMaxAngle);
    // Every bend of the path costs force, so the ball curls less.
    float last = plan.Angle;
    for (size_t i = 1; i < p.size(); ++i) {
      const float a = std::atan((p[i].X - p[i - 1].X) / (p[i].Y - p[i - 1].Y)) * kRadToDeg;
      const float d = UGUtils::ClampFloat(std::fabs(a - last), 0, kAIMaxBend);
      plan.Force = std::min(plan.Force, 1 - d / kAIMaxBend);
      last = a;
    }
  }
  // The die is aimed at one point, the dice already thrown: tossed at full
  // force it would slide off the end of a slippery lane every time, into
  // the sea on the floe, where the gull lifts it showing the same face.
  if (Dice) plan.Force = UGUtils::RandomRange(kAIDieForceMin, kAIDieForceMax);
  plan.Force = std::max(plan.Force, kAIMinForce);
  if (Skill == 0) plan.Force = 1;
  return plan;
}

// ------------------------------------------------------------ rocket fuse

void TWaitRocketFuseBurnState::Enter() {
  TGameCommonState::Enter();
  Context().CurrentBall()->SetFuseBurning(true);
}

void TWaitRocketFuseBurnState::Update() {
  TGameCommonState::Update();
  if (Status() == gsFinished) return;
  TBall& ball = *Context().CurrentBall();
  if (ball.IsFuseBurning()) return;
  ball.StartPath();
  ball.SetFlying(true);
  TGameState::Create<TShootBallState>(Queue());
  Finish();
}

void TWaitRocketFuseBurnState::Leave() {
  TGameCommonState::Leave();
}

void UThrowStates::BindDevKeys(TDevKeys& Keys) {
  Keys.Bind(platform::vk::Space, [](TGameState& S) {
    if (!UGameCommonState::RestartRack(S)) return;
    TGameState::Create<TCreateNewBallState>(S.Queue());
    S.Finish();
  });
}
