#include "UShootBallState.h"

#include <cmath>

#include "UBall.h"
#include "UGAnimotion.h"
#include "UGUtils.h"
#include "UGWidAnimotion.h"
#include "UGameContext.h"

void RestartAnimotionWidget(TGWidget& Widget) {
  auto& w = static_cast<TGWidAnimotion&>(Widget);
  if (w.Animotion) w.Animotion->SetTime(0);
  w.Show();
}

TBall& TShootBallState::Ball() const {
  return *Context().FCurrentBall;
}

bool TShootBallState::IsHuman() const {
  return !Context().IsCurrentPlayerComputer();
}

void TShootBallState::Draw() {
  TGameCommonState::Draw();
}

void TShootBallState::Enter() {
  TGameCommonState::Enter();
}

void TShootBallState::Leave() {
  TGameCommonState::Leave();
}

void TShootBallState::MouseUp(uint8_t Button, TGInputState Input) {
  TGameCommonState::MouseUp(Button, Input);
}

void TShootBallState::MouseMove(TGInputState Input) {
  TGameCommonState::MouseMove(Input);
}

void TShootBallState::KeyDown(uint8_t Key, TGInputState Input) {
  TGameCommonState::KeyDown(Key, Input);
}

float TShootBallState::TimeScale() {
  return TGameCommonState::TimeScale();
}

void TShootBallState::BeforePhysicsStep() {
  TGameCommonState::BeforePhysicsStep();
}

void TShootBallState::AfterPhysicsStep() {
  TGameCommonState::AfterPhysicsStep();
}

void TShootBallState::FrameUpdate(float Dt) {
  TGameCommonState::FrameUpdate(Dt);
}

void TShootBallState::GameMouseDown(uint8_t Button, TGInputState Input) {
  TGameCommonState::GameMouseDown(Button, Input);
}

float TShootBallState::ScaleFor(const TScaleCase& C) {
  (void)C;
  return 1;
}

float TShootBallState::AISteer(const TAIBall& Ball, const TAILane& Lane, const std::vector<TGVector2>& Points,
                               int32_t Skill, float Steer) {
  (void)Ball;
  (void)Lane;
  (void)Points;
  (void)Skill;
  return Steer;
}

float TShootBallState::AISteer() const {
  return FSteer;
}

void TShootBallState::DuelGoesOn() {}

void TShootBallState::DuelDecided() {}

void TShootBallState::AfterControl(float Dt) {
  (void)Dt;
}

void TShootBallState::DieAtRest(float Dt) {
  (void)Dt;
}

void TShootBallState::UpdateArrow(float Dt) {
  (void)Dt;
}

void TShootBallState::UpdateCamera() {}
void TShootBallState::ChaseCamera() {}
void TShootBallState::ReplayCamera() {}
void TShootBallState::ZoomCamera() {}

void TShootBallState::PlaySound(const char* Name) const {
  (void)Name;
}
