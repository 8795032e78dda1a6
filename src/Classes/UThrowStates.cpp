#include "UThrowStates.h"

const char* const TTeaseState::kIdleTaunts[9] = {"Tease1",  "Tease3",  "Boring1", "Boring2", "Boring3",
                                                 "Boring4", "Boring5", "Dance1",  "Dance2"};

void TTeaseState::Update() {
  TGameCommonState::Update();
}
void TTeaseState::Enter() {
  TGameCommonState::Enter();
}
void TTeaseState::Leave() {
  TGameCommonState::Leave();
}
void TTeaseState::GameMouseDown(uint8_t Button, TGInputState Input) {
  TGameCommonState::GameMouseDown(Button, Input);
}
void TTeaseState::EndTease() {
  Finish();
}

void TReturnCameraInPositionState::Update() {
  TGameCommonState::Update();
}
void TReturnCameraInPositionState::Enter() {
  TGameCommonState::Enter();
}
float TReturnCameraInPositionState::GlideFraction(float Clock, float Duration) {
  return Duration > 0 ? Clock / Duration : 1;
}

void TCreateNewBallState::Update() {
  TGameCommonState::Update();
}
void TCreateNewBallState::Draw() {
  TGameCommonState::Draw();
}
void TCreateNewBallState::Enter() {
  TGameCommonState::Enter();
}
void TCreateNewBallState::Leave() {
  TGameCommonState::Leave();
}
void TCreateNewBallState::MouseUp(uint8_t Button, TGInputState Input) {
  TGameCommonState::MouseUp(Button, Input);
}
void TCreateNewBallState::MouseMove(TGInputState Input) {
  TGameCommonState::MouseMove(Input);
}
void TCreateNewBallState::GameMouseDown(uint8_t Button, TGInputState Input) {
  TGameCommonState::GameMouseDown(Button, Input);
}
void TCreateNewBallState::BonusButtonClick(TGWidget& Button) {
  (void)Button;
}
void TCreateNewBallState::LaterClick(TGWidget& Sender) {
  (void)Sender;
}
void TCreateNewBallState::BonusButtonHover(TGWidget& Button, const TGInputState& Input) {
  (void)Button;
  (void)Input;
}
void TCreateNewBallState::LaterHover(TGWidget& Sender, const TGInputState& Input) {
  (void)Sender;
  (void)Input;
}
void TCreateNewBallState::MegatronDone(TGWidget& Sender, int32_t R1, int32_t R2, int32_t R3) {
  (void)Sender;
  (void)R1;
  (void)R2;
  (void)R3;
}
void TCreateNewBallState::SetBonusButtons(bool Enabled) {
  (void)Enabled;
}
void TCreateNewBallState::ClosePanel() {}
void TCreateNewBallState::StartAIThrow() {}
TAIThrowPlan TCreateNewBallState::PlanAIThrow(const std::vector<TGVector2>& Points, int32_t Skill,
                                              float Limit, bool Dice) {
  (void)Points;
  (void)Skill;
  (void)Limit;
  (void)Dice;
  return {};
}
void TCreateNewBallState::Throw() {}
std::vector<TRocketPathKey> TCreateNewBallState::RocketPath(const TGVector3& Start, const TGVector3& F,
                                                            const TGVector3& S, const TGVector3& U,
                                                            int32_t LevelId) {
  (void)Start;
  (void)F;
  (void)S;
  (void)U;
  (void)LevelId;
  return {};
}

void TWaitRocketFuseBurnState::Update() {
  TGameCommonState::Update();
}
void TWaitRocketFuseBurnState::Enter() {
  TGameCommonState::Enter();
}
void TWaitRocketFuseBurnState::Leave() {
  TGameCommonState::Leave();
}
