// The slot machine that the "Megatron" bonus opens: a dialog of three reels
// that spin, stop one after another on a combination of bonuses drawn from
// the configuration's weighted lists, play a closing sound and hand the
// three results to the caller as the dialog closes. It runs on the
// interface clock, so it goes on while the game is paused behind it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "UGAnimotion.h"
#include "UModalDialog.h"

class TGameContext;
struct TMegatronComb;

namespace UMegatron {
// The chosen combination for a uniform R in [0, 1): the first whose running
// sum of chances exceeds R times their total, else (rounding) the last with
// a chance above 0; -1 when no chance is above 0.
int32_t ChooseCombination(const std::vector<TMegatronComb>& Combs, double R);
}  // namespace UMegatron

// One reel: two icon slots turning through the reel's window, ten icon
// steps a second, until it stops with its result in the middle.
class TRoll : public TGWidget {
 public:
  static const TGWidgetClass Class;
  explicit TRoll(TGAppData* AppData);
  const TGWidgetClass& ClassType() const override { return Class; }

  // Empty slots, at rest.
  void Reset();
  // Turns the reel for NumRolls icon changes and one more, stopping on
  // Result (a bonus index, -1 the empty icon). Fewer than one raises.
  void StartRoll(int32_t AResult, int32_t NumRolls);
  bool IsStopped() const { return StepsLeft == -1; }
  // The position where slot Slot's icon next changes: the smallest integer
  // not below Position that is even for slot 0, odd for slot 1.
  float Boundary(int32_t Slot) const;

  void Update(int32_t Counter, const TGInputState& Input) override;
  void DrawSelf() override;

  float Position = 0;      // how far the reel has turned, in icon steps
  int32_t StepsLeft = -1;  // icon changes still to come; -1 stopped
  // The bonus index in each slot: -1 the empty icon, -2 nothing.
  std::array<int32_t, 2> Icons{-2, -2};
  int32_t Result = -2;
  // The icon's height and vertical scale over its way through the window.
  std::unique_ptr<TGCatmullRom> HeightCurve, ScaleCurve;
  bool Good = true;  // shows good bonuses, else bad ones

 private:
  // A random icon of the reel's side, the empty one as likely as each bonus.
  int32_t RandomBonus() const;
  TGameContext& Match() const;
};

// The slot machine's dialog, the child "Megatron" of the game screen with
// the reels "Roll1".."Roll3".
class TMegatron : public TModalDialog {
 public:
  static const TGWidgetClass Class;
  using TModalDialog::TModalDialog;
  const TGWidgetClass& ClassType() const override { return Class; }

  // Called with the three reels' results in reel order as the machine closes.
  using TResultEvent = std::function<void(TGWidget& Sender, int32_t R1, int32_t R2, int32_t R3)>;

  // Draws a combination of the good or the bad list, deals it to the reels
  // in a random order and starts them (the dialog is shown first).
  void Start(bool AGood);
  // The reels reset; a visible dialog is cancelled. The handler is not called.
  void Abort();
  // Shows the dialog with its reels reset.
  void DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) override;
  // Once every reel has stopped: the closing sound, then the result.
  void Update(int32_t Counter, const TGInputState& Input) override;
  // The reel N (1..3).
  TRoll& Roll(int32_t N) const;

  bool Running = false;
  float ResultTimer = 0;
  bool SoundPlayed = false;
  TResultEvent OnResult;
};
