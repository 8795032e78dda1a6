/*
 * Drives a chain of states in which only the front one acts. Update takes that head from new
 * through running to finished, and goes on to its successors in the same call until one stays
 * running or none is left. A state ends by merely setting its status; the removal is left to
 * Update, after the state's own handler has returned.
 */
#include "UGameStateQueue.h"

#include "UGUtils.h"

TGameContext& TGameState::Context() const {
  return FQueue.Context();
}

TGameData& TGameState::GameData() const {
  return FQueue.GameData();
}

bool TDevKeys::Run(uint8_t Key, TGameState& State) const {
  const TAction& action = FActions[Key];
  if (!action) return false;
  action(State);
  return true;
}

void TGameStateQueue::RemoveHead() {
  FStates.front()->Leave();
  // Leave may queue states; the head is still the first.
  FStates.erase(FStates.begin());
}

void TGameStateQueue::Update() {
  if (FStates.empty()) return;
  TGameState* head = FStates.front().get();
  // The head may have been finished since the last Update, for example by an input handler.
  if (head->FStatus == TGameState::gsFinished) {
    RemoveHead();
    if (FStates.empty()) return;
    head = FStates.front().get();
    head->FStatus = TGameState::gsNew;
  }
  for (;;) {
    if (head->FStatus == TGameState::gsNew) {
      head->FStatus = TGameState::gsRunning;
      head->Enter();
    }
    // A state that finished in its Enter gets no Update.
    if (head->FStatus != TGameState::gsFinished) {
      head->Update();
      if (head->FStatus != TGameState::gsFinished) return;
    }
    RemoveHead();
    if (FStates.empty()) return;
    head = FStates.front().get();
    // Whatever it did while it waited, the next head is entered now.
    head->FStatus = TGameState::gsNew;
  }
}

void TGameStateQueue::Draw() {
  if (FStates.empty()) return;
  TGameState& head = *FStates.front();
  if (head.FStatus == TGameState::gsNew)
    UGUtils::RaiseError("TGameStateQueue.Draw", "Top state is not initialized");
  head.Draw();
}

TGameState* TGameStateQueue::RunningHead() const {
  TGameState* head = Head();
  // Input arriving between a head's finish and the next Update is dropped, not passed to the
  // successor.
  return head && head->FStatus == TGameState::gsRunning ? head : nullptr;
}

void TGameStateQueue::MouseDown(uint8_t Button, TGInputState Input) {
  if (TGameState* head = RunningHead()) head->MouseDown(Button, Input);
}

void TGameStateQueue::MouseUp(uint8_t Button, TGInputState Input) {
  if (TGameState* head = RunningHead()) head->MouseUp(Button, Input);
}

void TGameStateQueue::MouseMove(TGInputState Input) {
  if (TGameState* head = RunningHead()) head->MouseMove(Input);
}

void TGameStateQueue::KeyDown(uint8_t Key, TGInputState Input) {
  if (TGameState* head = RunningHead()) head->KeyDown(Key, Input);
}
