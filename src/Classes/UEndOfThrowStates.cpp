#include "UEndOfThrowStates.h"

#include "UBall.h"
#include "UCamera.h"
#include "UCorpseCleaner.h"
#include "UGTimer.h"
#include "UGUtils.h"
#include "UGWidget.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UModalDialog.h"
#include "UThrowStates.h"

namespace {

// Below the pit floor, out of the sweeper's way.
const TGVector3 kParkedBall{0, 895, -73};
// A ball past this line lies in the pit already.
constexpr float kParkBeforeY = 800;
// The side view of the sweep: beside the lane a little before the rack.
constexpr float kSideViewAhead = 20, kSideViewAside = 100, kSideViewUp = 40;
// The camera of the match's end, behind the throwing spot.
constexpr float kEndCameraBack = -45, kEndCameraUp = 20;
// The result's animation starts a second into the end, the dialog at four.
constexpr float kResultDelay = 1, kDialogDelay = 4;

}  // namespace

// ------------------------------------------------------------ the sweep

bool TRemoveCorpsesState::ParkBall(float Y, bool Rubber) {
  return Rubber || Y < kParkBeforeY;
}

void TRemoveCorpsesState::Enter() {
  TGameCommonState::Enter();
  TGameContext& c = Context();
  FCameraPosition = c.Camera().Position;
  FCameraAngles = c.Camera().Angles;
  c.CorpseCleaner().SetActive(true);
  c.StopShark();
  c.AfterThrowComment();
  c.ShowSkipHint(true);
  if (TBall* ball = c.CurrentBall(); ball && ParkBall(ball->GetPosition().Y, ball->Rubber))
    ball->SetPosition(kParkedBall, c.Tuning().FLaneForward, c.Tuning().FLaneUp, c.Tuning().FLaneSide);
}

void TRemoveCorpsesState::Update() {
  TGameCommonState::Update();
  if (Status() == gsFinished) return;
  TGameContext& c = Context();
  if (!c.CorpseCleaner().IsActive()) {
    EndRemoval();
    return;
  }
  TGVector3 p = UGUtils::Vec3AddScaled(c.Tuning().FThrowPosition, c.Tuning().FLaneForward,
                                       c.Tuning().FFirstQuibbDist + kSideViewAhead);
  p = UGUtils::Vec3AddScaled(p, c.Tuning().FLaneSide, kSideViewAside);
  p = UGUtils::Vec3AddScaled(p, c.Tuning().FLaneUp, kSideViewUp);
  TCamera& cam = c.Camera();
  cam.SetPosition(p);
  cam.SetRotation(UGUtils::DirectionToAngles(UGUtils::Vec3Sub(c.CorpseCleaner().GetPosition(), p)));
}

void TRemoveCorpsesState::GameMouseDown(uint8_t Button, TGInputState Input) {
  TGameCommonState::GameMouseDown(Button, Input);
  // The player skips the sweep.
  if ((Input.Buttons & 1) && Status() != gsFinished) EndRemoval();
}

void TRemoveCorpsesState::EndRemoval() {
  Context().CorpseCleaner().SetActive(false);
  TGameState::Create<TNewTrophyState>(Queue());
  Finish();
}

void TRemoveCorpsesState::Leave() {
  TGameCommonState::Leave();
  Context().ResetPhotos();
  Context().ShowSkipHint(false);
}

// ------------------------------------------------------------ trophies

void TNewTrophyState::Enter() {
  TGameCommonState::Enter();
  FShownPlayer = Context().Turns().ShownPlayer();
  FClosed = false;
  const int32_t t = Context().CheckNewTrophy();
  if (t == -1) {
    NoMoreTrophies();
    return;
  }
  Context().ShowTrophyDialog(
      t, [this](TGWidget& Sender) { TrophyClosed(Sender); }, nullptr);
}

void TNewTrophyState::NoMoreTrophies() {
  if (Context().NextTurn())
    TGameState::Create<TGameOverState>(Queue());
  else
    TGameState::Create<TTeaseState>(Queue());
  Finish();
}

void TNewTrophyState::TrophyClosed(TGWidget& Sender) {
  (void)Sender;
  FClosed = true;
  Context().HideTrophyEffect(*Context().Widgets().TrophyDialog);
}

void TNewTrophyState::Draw() {
  TGameCommonState::Draw();
  if (!FClosed || Status() == gsFinished) return;
  // The dialog's hide effect has run: the sheet shown before it comes back
  // and the next trophy, if any, gets its turn.
  if (Context().Widgets().TrophyDialog->Visible()) return;
  Context().SetShownPlayer(FShownPlayer);
  TGameState::Create<TNewTrophyState>(Queue());
  Finish();
}

// ------------------------------------------------------------ game over

bool TGameOverState::CountDown(float& Timer, float Dt) {
  if (Timer <= 0) return false;
  Timer -= Dt;
  if (Timer > 0) return false;
  Timer = -1;
  return true;
}

void TGameOverState::Enter() {
  TGameCommonState::Enter();
  TGameContext& c = Context();
  c.PrepareNextThrow();
  TGVector3 p = UGUtils::Vec3AddScaled(c.Tuning().FThrowPosition, c.Tuning().FLaneForward, kEndCameraBack);
  p = UGUtils::Vec3AddScaled(p, c.Tuning().FLaneUp, kEndCameraUp);
  c.Camera().SetPosition(p);
  c.Camera().SetRotation(c.Tuning().FThrowAngles);
  // The match is booked here (two human players give no winner, -1); the
  // developer with Shift wins at once.
  FResult = c.MatchResult();
  const TGWidgetManager* wm = GameData().WidgetManager.get();
  if (GameData().IsDebugPlayer() && wm && wm->Shift.Contains(platform::ssShift)) FResult = 1;
  if (FResult == -1) {
    FResultTimer = FDialogTimer = -1;
    c.ShowGameOverDialog();
  } else {
    FResultTimer = kResultDelay;
    FDialogTimer = kDialogDelay;
  }
  c.FadeMusicOut(true);
}

void TGameOverState::Update() {
  TGameCommonState::Update();
  const float dt = float(GameData().GameTimer->Delta);
  TGameContext& c = Context();
  if (CountDown(FResultTimer, dt)) {
    if (FResult == 0)
      c.ShowDrawAnimotion();
    else if (FResult == 1)
      c.ShowWinAnimotion();
    else
      c.ShowLoseAnimotion();
  }
  if (CountDown(FDialogTimer, dt)) c.ShowGameOverDialog();
}

void UEndOfThrowStates::BindDevKeys(TDevKeys& Keys) {
  Keys.Bind('X', [](TGameState& S) {
    if (dynamic_cast<TGameOverState*>(&S)) return;
    TGameState::Create<TGameOverState>(S.Queue());
    S.Finish();
  });
}
