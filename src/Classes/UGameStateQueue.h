// The chain of small states a match runs through: teasing the pins, aiming,
// the throw, clearing the lane, the next turn. Only the head of the queue
// lives: it is entered when it gets there, updated every frame, drawn and
// given the player's input until it finishes; then it leaves and the next
// one takes its place, in the same frame.
//
// A state hands over by creating its successor, which joins the tail, and
// finishing. The queue owns every state in it; the states it frees on its
// own destruction do not get their Leave.
//
// The queue also holds the developer's keys of its match (TDevKeys): the
// unit of each state binds the keys that hand over to it, so the base state
// that reads the keys knows none of the states they lead to.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "UGWidget.h"

class TGameContext;
class TGameData;
class TGameStateQueue;

class TGameState {
 public:
  enum : uint8_t { gsNew = 0, gsRunning = 1, gsFinished = 2 };

  explicit TGameState(TGameStateQueue& AQueue) : FQueue(AQueue) {}
  virtual ~TGameState() = default;
  TGameState(const TGameState&) = delete;
  TGameState& operator=(const TGameState&) = delete;

  // Makes a state of type T (its constructor takes the queue first) and
  // queues it at the tail; the queue owns it.
  template <class T, class... Args>
  static T& Create(TGameStateQueue& Queue, Args&&... A);

  // Once per frame while it runs.
  virtual void Update() {}
  // Once per frame while it is the head.
  virtual void Draw() {}
  // Once, when it becomes the running head.
  virtual void Enter() {}
  // Once, just before it is freed.
  virtual void Leave() {}
  // Button 0 is the left, 1 the right; each input is the handler's own copy.
  virtual void MouseUp(uint8_t Button, TGInputState Input) {
    (void)Button;
    (void)Input;
  }
  virtual void MouseMove(TGInputState Input) { (void)Input; }
  virtual void MouseDown(uint8_t Button, TGInputState Input) {
    (void)Button;
    (void)Input;
  }
  virtual void KeyDown(uint8_t Key, TGInputState Input) {
    (void)Key;
    (void)Input;
  }

  void Finish() { FStatus = gsFinished; }
  uint8_t Status() const { return FStatus; }
  TGameStateQueue& Queue() const { return FQueue; }
  TGameContext& Context() const;
  TGameData& GameData() const;

 private:
  friend class TGameStateQueue;
  uint8_t FStatus = gsNew;
  TGameStateQueue& FQueue;
};

// What each developer key does to the running state of a match; a key
// without an action does nothing.
class TDevKeys {
 public:
  using TAction = std::function<void(TGameState& State)>;

  // A later binding of the same key replaces the earlier one.
  void Bind(uint8_t Key, TAction Action) { FActions[Key] = std::move(Action); }
  // Runs Key's action on State; false when the key has none.
  bool Run(uint8_t Key, TGameState& State) const;
  bool IsBound(uint8_t Key) const { return static_cast<bool>(FActions[Key]); }

 private:
  std::array<TAction, 256> FActions;
};

class TGameStateQueue {
 public:
  TGameStateQueue(TGameData& AGameData, TGameContext& AContext) : FGameData(AGameData), FContext(AContext) {}
  // Frees the states still queued without their Leave.
  ~TGameStateQueue() = default;
  TGameStateQueue(const TGameStateQueue&) = delete;
  TGameStateQueue& operator=(const TGameStateQueue&) = delete;

  // Runs the head: a finished one leaves, a new one is entered, a running
  // one is updated; a state finishing in its Enter or Update leaves at once
  // and its successor goes on in the same call.
  void Update();
  // The head's drawing, a finished head's too. A head never entered raises
  // "Top state is not initialized" from "TGameStateQueue.Draw".
  void Draw();
  // Input reaches a running head only.
  void MouseDown(uint8_t Button, TGInputState Input);
  void MouseUp(uint8_t Button, TGInputState Input);
  void MouseMove(TGInputState Input);
  void KeyDown(uint8_t Key, TGInputState Input);

  TGameState* Head() const { return FStates.empty() ? nullptr : FStates.front().get(); }
  bool IsEmpty() const { return FStates.empty(); }
  size_t Count() const { return FStates.size(); }
  TGameData& GameData() const { return FGameData; }
  TGameContext& Context() const { return FContext; }
  // The developer keys of this match, bound by whoever starts it.
  TDevKeys& DevKeys() { return FDevKeys; }
  const TDevKeys& DevKeys() const { return FDevKeys; }

 private:
  friend class TGameState;
  TGameState* RunningHead() const;
  void Append(std::unique_ptr<TGameState> State) { FStates.push_back(std::move(State)); }
  void RemoveHead();

  TGameData& FGameData;
  TGameContext& FContext;
  std::vector<std::unique_ptr<TGameState>> FStates;
  TDevKeys FDevKeys;
};

template <class T, class... Args>
T& TGameState::Create(TGameStateQueue& Queue, Args&&... A) {
  auto state = std::make_unique<T>(Queue, std::forward<Args>(A)...);
  T& ref = *state;
  Queue.Append(std::move(state));
  return ref;
}
