#include "UEndOfThrowStates.h"

#include "UGWidget.h"

void TRemoveCorpsesState::Update() {
  TGameCommonState::Update();
}

void TRemoveCorpsesState::Enter() {
  TGameCommonState::Enter();
}

void TRemoveCorpsesState::Leave() {
  TGameCommonState::Leave();
}

void TRemoveCorpsesState::GameMouseDown(uint8_t Button, TGInputState Input) {
  TGameCommonState::GameMouseDown(Button, Input);
}

void TRemoveCorpsesState::EndRemoval() {
  Finish();
}

bool TRemoveCorpsesState::ParkBall(float Y, bool Rubber) {
  return Rubber || Y < 800;
}

void TNewTrophyState::Draw() {
  TGameCommonState::Draw();
}

void TNewTrophyState::Enter() {
  TGameCommonState::Enter();
}

void TNewTrophyState::TrophyClosed(TGWidget& Sender) {
  (void)Sender;
  FClosed = true;
}

void TNewTrophyState::NoMoreTrophies() {
  Finish();
}

void TGameOverState::Update() {
  TGameCommonState::Update();
}

void TGameOverState::Enter() {
  TGameCommonState::Enter();
}

bool TGameOverState::CountDown(float& Timer, float Dt) {
  if (Timer <= 0) return false;
  Timer -= Dt;
  if (Timer > 0) return false;
  Timer = -1;
  return true;
}
