// The keyframe timeline of one sprite: a list of keys, each a full sprite
// state at a point in time, interpolated linearly between the two keys
// around the current time, with an optional loop over a range of keys. It
// advances only while drawn, by its timer. The game keeps it for widgets
// that want a free-form sprite path; nothing in the shipped screens adds
// keys to one.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "UGKey.h"
#include "UGUtils.h"

class TGBaseAppData;
class TGResManager;
class TGTimer;

class IGAnimation;
using IGAnimationPtr = std::shared_ptr<IGAnimation>;

class IGAnimation {
 public:
  virtual ~IGAnimation() = default;
  virtual bool IsLooping() const = 0;
  // True loops from the first key to a new last key; false ends the loop.
  virtual void SetLooping(bool Loop) = 0;
  // The current key's position plus the parent's.
  virtual TGVector2 GetPosition() = 0;
  virtual IGAnimationPtr GetParent() const = 0;
  virtual void SetParent(const IGAnimationPtr& Parent) = 0;
  // The last key, or null.
  virtual TGKey* LastKey() = 0;
  // Past the last key and not looping.
  virtual bool IsFinished() const = 0;
  virtual bool GetPaused() const = 0;
  virtual void SetPaused(bool Paused) = 0;
  // The state interpolated at the current time.
  virtual const TGKey& CurrentKey() = 0;
  virtual double GetTime() const = 0;
  virtual void Clear() = 0;
  // A copy of the last key Delay seconds after the later of its time and
  // the current time, its frame advanced by Delay * FPS. A negative Delay
  // raises.
  virtual TGKey& AddKey(double Delay) = 0;
  virtual bool HitTest(double X, double Y) = 0;
  // Loops from Key1 back to Key2: both keys of this timeline, in order and
  // not yet passed.
  virtual void LoopRange(const TGKey& Key1, const TGKey& Key2) = 0;
  virtual void Draw() = 0;
  // Keeps only the current state, as one key at the current time.
  virtual void Freeze() = 0;
  // Keys now and one frame cycle later, looped between when Loop is set.
  virtual void AddFrameLoop(bool Loop) = 0;
  // AddKey with the frame left where it is.
  virtual TGKey& AddKeyKeepFrame(double Delay) = 0;
};

class TGAnimation : public IGAnimation {
 public:
  explicit TGAnimation(TGResManager& ResManager) : FResManager(&ResManager) {}

  virtual TGTimer& GetTimer() const = 0;

  bool IsLooping() const override { return FLoopStart >= 0 && FLoopEnd >= 0; }
  void SetLooping(bool Loop) override;
  TGVector2 GetPosition() override;
  IGAnimationPtr GetParent() const override { return FParent.lock(); }
  void SetParent(const IGAnimationPtr& Parent) override { FParent = Parent; }
  TGKey* LastKey() override { return FKeys.empty() ? nullptr : FKeys.back().get(); }
  bool IsFinished() const override;
  bool GetPaused() const override { return FPaused; }
  void SetPaused(bool Paused) override { FPaused = Paused; }
  const TGKey& CurrentKey() override;
  double GetTime() const override { return FTime; }
  void Clear() override;
  TGKey& AddKey(double Delay) override { return NewKey(Delay, true); }
  bool HitTest(double X, double Y) override;
  void LoopRange(const TGKey& Key1, const TGKey& Key2) override;
  void Draw() override;
  void Freeze() override;
  void AddFrameLoop(bool Loop) override;
  TGKey& AddKeyKeepFrame(double Delay) override { return NewKey(Delay, false); }

  int32_t KeyCount() const { return int32_t(FKeys.size()); }

 private:
  TGKey& NewKey(double Delay, bool AdvanceFrame);
  int32_t IndexOf(const TGKey& Key) const;
  // The current key at the current time; equal key times raise.
  void Interpolate();

  TGResManager* FResManager;
  std::vector<std::unique_ptr<TGKey>> FKeys;  // stable addresses for callers
  bool FPaused = false;
  int32_t FLoopStart = -1, FLoopEnd = -1;  // key indexes
  TGKey FCurrent;
  double FTime = 0;
  std::weak_ptr<IGAnimation> FParent;
};

// A timeline on the application root's interface timer.
class TGInterfaceAnimation : public TGAnimation {
 public:
  explicit TGInterfaceAnimation(TGBaseAppData& AppData);
  TGTimer& GetTimer() const override { return *FTimer; }

 private:
  TGTimer* FTimer;
};
