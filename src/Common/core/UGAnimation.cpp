/*
 * Plays a list of sprite keys: new keys go at or after the current time, Interpolate turns the
 * list into the one state of the moment, and drawing, hit tests and position queries read that
 * state. Draw alone moves the clock forward, and does so after drawing, so each frame shows the
 * state before its step. The loop is kept as two indexes into the key list, so code that removes
 * keys has to shift or reset them. References to keys held by callers end when Interpolate, Clear
 * or Freeze drops the key.
 */
#include "UGAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "UGBaseAppData.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGTimer.h"

namespace {

double Lerp(double A, double B, double F) {
  return A + (B - A) * F;
}

}  // namespace

// Only a plain pointer to the timer is kept, so InterfaceTimer must be set before this runs and
// must outlive the timeline.
TGInterfaceAnimation::TGInterfaceAnimation(TGBaseAppData& AppData)
    : TGAnimation(*AppData.Resources), FTimer(AppData.InterfaceTimer.get()) {}

TGKey& TGAnimation::NewKey(double Delay, bool AdvanceFrame) {
  if (Delay < 0) UGUtils::RaiseError("AddKey failed", "");
  auto key = std::make_unique<TGKey>();
  double from = FTime;
  if (const TGKey* last = LastKey()) {
    *key = *last;
    // With the last key at 2, the time at 3 and a Delay of 0.5 the new key lands at 3.5; at 10 FPS
    // its FramePos grows by 5.
    from = std::max(last->T, FTime);
  }
  key->T = from + Delay;
  if (AdvanceFrame) key->FramePos += Delay * key->FPS;
  FKeys.push_back(std::move(key));
  return *FKeys.back();
}

int32_t TGAnimation::IndexOf(const TGKey& Key) const {
  // Matched by address, not by content: a copy of a key is not found.
  for (size_t i = 0; i < FKeys.size(); ++i)
    if (FKeys[i].get() == &Key) return int32_t(i);
  return -1;
}

void TGAnimation::SetLooping(bool Loop) {
  if (!Loop) {
    FLoopStart = FLoopEnd = -1;
    return;
  }
  if (FKeys.empty()) AddKey(0);
  // A new last key at the time of the old one would give two keys of one
  // time, which no interpolation can take: the old one closes the loop then.
  if (FTime > FKeys.back()->T) AddKey(0);
  FLoopStart = 0;
  FLoopEnd = KeyCount() - 1;
}

void TGAnimation::LoopRange(const TGKey& Key1, const TGKey& Key2) {
  const int32_t i1 = IndexOf(Key1), i2 = IndexOf(Key2);
  if (i1 < 0 || i2 < 0 || i1 > i2) UGUtils::RaiseError("LoopRange", "");
  if (Key1.T < FTime) UGUtils::RaiseError("LoopRange failed", "");
  FLoopStart = i1;
  FLoopEnd = i2;
}

bool TGAnimation::IsFinished() const {
  return !IsLooping() && (FKeys.empty() || FTime >= FKeys.back()->T);
}

void TGAnimation::Clear() {
  FKeys.clear();
  FLoopStart = FLoopEnd = -1;
  FCurrent = TGKey();
  FTime = 0;
}

void TGAnimation::Interpolate() {
  if (FKeys.empty()) return;
  // Keys before the loop are never shown again once passed.
  while (FLoopStart > 0 && FKeys.size() > 1 && FKeys[1]->T <= FTime) {
    // The loop indexes move down with the erased key, so they keep naming the same two keys.
    FKeys.erase(FKeys.begin());
    --FLoopStart;
    --FLoopEnd;
  }
  if (FTime < FKeys.front()->T) {
    FCurrent = *FKeys.front();
    return;
  }
  for (size_t i = 0; i + 1 < FKeys.size(); ++i) {
    const TGKey &k1 = *FKeys[i], &k2 = *FKeys[i + 1];
    // Equal times would make the divisor below zero.
    if (k1.T == k2.T) UGUtils::RaiseError("Update", "");
    if (!(k1.T <= FTime && FTime < k2.T)) continue;
    // Between keys at 1 and 3 the time 1.5 gives f = 0.25, so an X going from 0 to 100 reads 25.
    // Fields not listed below, such as SeqId and Hidden, keep k1's value until k2 is reached.
    const double f = (FTime - k1.T) / (k2.T - k1.T);
    FCurrent = k1;
    FCurrent.T = FTime;
    for (auto field :
         {&TGKey::X, &TGKey::Y, &TGKey::ScaleX, &TGKey::ScaleY, &TGKey::Angle, &TGKey::Alpha,
          &TGKey::FramePos, &TGKey::ClipLeft, &TGKey::ClipTop, &TGKey::ClipRight, &TGKey::ClipBottom})
      FCurrent.*field = Lerp(k1.*field, k2.*field, f);
    return;
  }
  FCurrent = *FKeys.back();
}

const TGKey& TGAnimation::CurrentKey() {
  Interpolate();
  return FCurrent;
}

TGVector2 TGAnimation::GetPosition() {
  Interpolate();
  TGVector2 p{float(FCurrent.X), float(FCurrent.Y)};
  // Walked here rather than by recursion, so a parent cycle raises instead
  // of overflowing the stack.
  int32_t depth = 0;
  for (IGAnimationPtr parent = GetParent(); parent; parent = parent->GetParent()) {
    if (++depth > 32) UGUtils::RaiseError("TGAnimation.GetPosition", "Parent chain longer than 32 timelines");
    // Only positions add up; a parent's angle and scale do not reach the child.
    const TGKey& k = parent->CurrentKey();
    p.X += float(k.X);
    p.Y += float(k.Y);
  }
  return p;
}

bool TGAnimation::HitTest(double X, double Y) {
  Interpolate();
  if (FCurrent.Hidden || FCurrent.SeqId.empty()) return false;
  double px, py;
  FCurrent.PivotPoint(px, py);
  const TGVector2 p = GetPosition();
  // The box ignores Angle. A pivot 10 pixels in, at scale 2, puts the left edge 20 pixels left of
  // the position.
  const double left = p.X - px * FCurrent.ScaleX, top = p.Y - py * FCurrent.ScaleY;
  const double w = (FCurrent.ClipRight - FCurrent.ClipLeft) * FCurrent.ScaleX;
  const double h = (FCurrent.ClipBottom - FCurrent.ClipTop) * FCurrent.ScaleY;
  return X >= left && X < left + w && Y >= top && Y < top + h;
}

void TGAnimation::Draw() {
  const TGTimer& timer = GetTimer();
  TGKey* last = LastKey();
  // A finished timeline whose last key animates its frames keeps playing them.
  if (last && IsFinished() && last->FrameAnimated && !FPaused) last->FramePos += timer.Delta * last->FPS;
  Interpolate();
  if (!FKeys.empty() && !FCurrent.Hidden && !FCurrent.SeqId.empty()) {
    TGSequence& seq = FResManager->GetSeq(FCurrent.SeqId);
    if (seq.FrameCount() > 0) {
      // FramePos 7.6 in a sequence of 5 frames shows frame 2; a negative position shows frame 0.
      const int32_t frame =
          int32_t(std::fmod(std::floor(std::max(FCurrent.FramePos, 0.0)), seq.FrameCount()));
      double px, py;
      FCurrent.PivotPoint(px, py);
      const TGVector2 p = GetPosition();
      const float x = float(p.X - px), y = float(p.Y - py);
      const uint32_t alpha = uint32_t(std::clamp<int64_t>(UGUtils::Round(FCurrent.Alpha), 0, 255));
      seq.GetFrame(frame).Draw({p.X, p.Y}, {float(FCurrent.ScaleX), float(FCurrent.ScaleY)}, x, y,
                               float(FCurrent.Angle * std::numbers::pi / 180),
                               {float(FCurrent.ClipLeft), float(FCurrent.ClipTop), float(FCurrent.ClipRight),
                                float(FCurrent.ClipBottom)},
                               (alpha << 24) | 0xFFFFFFu, FCurrent.Blending);
    }
  }
  if (!FPaused) timer.IncByDelta(FTime);
  // Time past the loop end is dropped, not carried over: a loop from 1 to 3 that reaches 3.05
  // restarts at exactly 1.
  if (IsLooping() && FTime >= FKeys[size_t(FLoopEnd)]->T) FTime = FKeys[size_t(FLoopStart)]->T;
}

void TGAnimation::Freeze() {
  Interpolate();
  TGKey now = FKeys.empty() ? TGKey() : FCurrent;
  // Past the end FCurrent still bears the last key's time, so the current time is written over it.
  now.T = FTime;
  FKeys.clear();
  FKeys.push_back(std::make_unique<TGKey>(now));
  FLoopStart = FLoopEnd = -1;
}

void TGAnimation::AddFrameLoop(bool Loop) {
  TGKey& k1 = AddKey(0);
  // The 1e-5 stops the end key just short of the wrap: 8 frames at 10 FPS give 0.79999 s, so a
  // start at frame 0 ends at 7.9999, still frame 7.
  const double cycle = k1.FPS > 0 ? k1.FrameCount / k1.FPS - 1e-5 : 0;
  TGKey& k2 = AddKey(std::max(cycle, 0.0));
  if (Loop) LoopRange(k1, k2);
}
