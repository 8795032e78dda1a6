/*
 * Draws a weighted combination first and then spins three reels towards it, so the turning icons
 * are for show and the outcome is fixed in Start. DialogShow clears Running and resets the reels,
 * so Start has to follow it. TRoll::Update turns a reel on the interface timer until StepsLeft is
 * -1; once all three rest, TMegatron::Update counts ResultTimer down to the sound, the handler and
 * Ok.
 */
#include "UMegatron.h"

#include <cmath>
#include <string>

#include "UGBassEngine.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGTimer.h"
#include "UGUtils.h"
#include "UGameContext.h"
#include "UGameData.h"

namespace {

constexpr int32_t kReels = 3;
// The reels stop one after another: 2, 3 and 4 s after the start.
constexpr int32_t kReelRolls[kReels] = {20, 30, 40};
constexpr float kResultWait = 2.3f;
// The closing sound comes 0.4 s after the last reel stops; two empty reels
// close the machine 0.8 s sooner, without a sound.
constexpr float kSoundAt = 1.9f;
constexpr float kTwoEmptyShortening = 0.8f;
// kReelRolls counts steps, not seconds, so changing this rate moves the stop times: 20 steps take
// 2 s at 10 a second.
constexpr double kStepsPerSecond = 10;
const std::string kIconFolder = "ui/gamescreen/bonusicons/";

TGameContext& MatchOf(TGAppData* AppData, const char* Where) {
  return UGameData::GameOf(AppData, Where).GameContext();
}

void PlaySound(TGAppData* AppData, const char* Name) {
  if (AppData && AppData->Sound) AppData->Sound->PlaySound(Name);
}

}  // namespace

// With chances 1, 3, 0 and R = 0.5 the target is 2: the sum 1 does not exceed it, the sum 4 does,
// so index 1 is returned.
int32_t UMegatron::ChooseCombination(const std::vector<TMegatronComb>& Combs, double R) {
  // The raw running sum is compared with R times the total, so the last
  // combination's sum is the total itself and R below 1 always finds one;
  // the fall-back only guards the arithmetic.
  double total = 0;
  for (const TMegatronComb& c : Combs) total += c.Chance;
  const double target = R * total;
  double sum = 0;
  int32_t last = -1;
  for (size_t i = 0; i < Combs.size(); ++i) {
    sum += Combs[i].Chance;
    if (Combs[i].Chance > 0) {
      if (target < sum) return int32_t(i);
      last = int32_t(i);
    }
  }
  return last;
}

// ------------------------------------------------------------ TRoll

const TGWidgetClass TRoll::Class{"Roll", &CreateWidget<TRoll>};

TRoll::TRoll(TGAppData* AppData)
    : TGWidget(AppData),
      HeightCurve(std::make_unique<TGCatmullRom>()),
      ScaleCurve(std::make_unique<TGCatmullRom>()) {
  // Both curves run over t from 0, where a slot has just taken a new icon, to 1, where it is about
  // to change. The middle key is where the result comes to rest at full scale.
  HeightCurve->SetKey(0, 250);
  HeightCurve->SetKey(0.5, 328);
  HeightCurve->SetKey(1, 403);
  ScaleCurve->SetKey(0, 0.8);
  ScaleCurve->SetKey(0.5, 1.0);
  ScaleCurve->SetKey(1, 0.8);
  Reset();
}

void TRoll::Reset() {
  Icons = {-2, -2};
  Position = 0;
  StepsLeft = -1;
  Result = -2;
}

void TRoll::StartRoll(int32_t AResult, int32_t NumRolls) {
  if (NumRolls < 1) UGUtils::RaiseError("TRoll.StartRoll", "NumRolls < 1");
  Result = AResult;
  StepsLeft = NumRolls;
  Position = 0;
}

// At Position 2.3 slot 0 gives 4 and slot 1 gives 3; at exactly 3 slot 1 still gives 3, as its
// change is yet to come.
float TRoll::Boundary(int32_t Slot) const {
  float b = std::ceil(Position);
  if (int64_t(b) % 2 != Slot) b += 1;
  return b;
}

TGameContext& TRoll::Match() const {
  return MatchOf(AppData, "TRoll");
}

// Draws k from 0 to m, where m counts the types of the reel's side: 0 is the empty icon, otherwise
// the k-th matching type is looked up. With four matching types every outcome has a chance of 1 in
// 5.
int32_t TRoll::RandomBonus() const {
  const std::vector<TBonusType>& types = Match().Bonuses().Types();
  int32_t m = 0;
  for (const TBonusType& t : types) m += t.Good == Good;
  const int32_t k = UGUtils::RandomInt(m + 1);
  if (k == 0) return -1;
  for (int32_t i = 0, seen = 0; i < int32_t(types.size()); ++i)
    if (types[size_t(i)].Good == Good && ++seen == k) return i;
  UGUtils::RaiseError("TRoll.TimerEvent.RandomBonus", "no bonus number " + UGUtils::IntToStr(k));
}

void TRoll::Update(int32_t Counter, const TGInputState& Input) {
  TGWidget::Update(Counter, Input);
  if (IsStopped()) return;
  const float step = float(AppData->InterfaceTimer->Delta * kStepsPerSecond);
  for (int32_t slot = 0; slot < 2; ++slot) {
    const float boundary = Boundary(slot);
    // The comparison is strict, so landing exactly on a boundary leaves the change to the next
    // step that moves beyond it.
    if (!(step > boundary - Position)) continue;
    // The result goes in one change before the stop. With 20 rolls slot 1 takes it at position 19,
    // and at 20 the other slot's change ends the spin, which leaves slot 1 halfway between its
    // boundaries, in the middle of the window.
    Icons[size_t(slot)] = StepsLeft == 1 ? Result : RandomBonus();
    if (StepsLeft == 0) {
      Position = boundary;
      StepsLeft = -1;
      return;
    }
    --StepsLeft;
  }
  Position += step;
}

void TRoll::DrawSelf() {
  TGWidget::DrawSelf();
  const TGVector2 dialog = Parent() ? Parent()->GetAbsolutePos() : TGVector2{0, 0};
  const std::vector<TBonusType>* types = nullptr;
  for (int32_t slot = 0; slot < 2; ++slot) {
    const int32_t icon = Icons[size_t(slot)];
    if (icon == -2) continue;
    // A slot's boundaries lie 2 steps apart, so t is the share of that way already covered: at
    // Position 20 slot 1 has its boundary at 21 and t is 0.5.
    const double t = 1 - (Boundary(slot) - Position) / 2;
    const double c = ScaleCurve->GetP(t);
    std::string seq = kIconFolder + "empty";
    if (icon >= 0) {
      if (!types) types = &Match().Bonuses().Types();
      if (size_t(icon) >= types->size())
        UGUtils::RaiseError("TRoll.DrawSelf", "no bonus type " + UGUtils::IntToStr(icon));
      seq = kIconFolder + (*types)[size_t(icon)].Tex;
    }
    TGSprite& sprite = AppData->Resources->GetSeq(seq).GetFrame(0);
    sprite.DrawRotated({0, 0}, {1, float(c)}, float(X + dialog.X - 188),
                       float(HeightCurve->GetP(t) - 23 * c + dialog.Y - 148), 0, 0xFFFFFFFFu, 1);
  }
}

// ------------------------------------------------------------ TMegatron

const TGWidgetClass TMegatron::Class{"Megatron", &CreateWidget<TMegatron>};

TRoll& TMegatron::Roll(int32_t N) const {
  auto* roll = dynamic_cast<TRoll*>(&GetChild("Roll" + UGUtils::IntToStr(N)));
  if (!roll) UGUtils::RaiseError("TMegatron.Roll", "Roll" + UGUtils::IntToStr(N) + " is not a reel");
  return *roll;
}

void TMegatron::DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) {
  TModalDialog::DialogShow(std::move(OnOk), std::move(OnCancel));
  Running = false;
  for (int32_t n = 1; n <= kReels; ++n) Roll(n).Reset();
}

void TMegatron::Abort() {
  // Cleared before Cancel, whose callback may show and start the machine again; clearing it
  // afterwards would stop that new spin.
  Running = false;
  for (int32_t n = 1; n <= kReels; ++n) Roll(n).Reset();
  if (Visible()) Cancel();
}

void TMegatron::Start(bool AGood) {
  for (int32_t n = 1; n <= kReels; ++n) Roll(n).Good = AGood;
  const TGameContext& match = MatchOf(AppData, "TMegatron.Start");
  const std::vector<TMegatronComb>& list = match.Bonuses().MegatronCombs(AGood);
  const int32_t chosen = UMegatron::ChooseCombination(list, UGUtils::Random());
  if (chosen < 0)
    UGUtils::RaiseError("TMegatron.Start",
                        std::string("Megatron/") + (AGood ? "Good" : "Bad") + ": no combination to choose");
  std::array<int32_t, kReels> results{};
  for (size_t i = 0; i < results.size(); ++i) {
    const std::string& name = list[size_t(chosen)].Bonus[i];
    results[i] = name.empty() ? -1 : match.FindBonusType(name);
  }
  // The same combination lands on the reels in a different order each spin.
  std::array<int32_t, kReels> dealt{};
  // k places the first result and a coin toss orders the other two, giving six equally likely
  // deals. For k = 1 the second result goes to index 2 and the third to 0, or the reverse.
  const int32_t k = UGUtils::RandomInt(kReels);
  dealt[size_t(k)] = results[0];
  int32_t second = (k + 1) % kReels, third = (k + 2) % kReels;
  if (UGUtils::Random() > 0.5) std::swap(second, third);
  dealt[size_t(second)] = results[1];
  dealt[size_t(third)] = results[2];

  Running = true;
  ResultTimer = kResultWait;
  SoundPlayed = false;
  for (int32_t n = 1; n <= kReels; ++n) Roll(n).StartRoll(dealt[size_t(n - 1)], kReelRolls[n - 1]);
  PlaySound(AppData, "MegatronStart");
}

void TMegatron::Update(int32_t Counter, const TGInputState& Input) {
  TModalDialog::Update(Counter, Input);
  if (!Running) return;
  for (int32_t n = 1; n <= kReels; ++n)
    if (!Roll(n).IsStopped()) return;
  AppData->InterfaceTimer->DecByDelta(ResultTimer);
  if (ResultTimer <= kSoundAt && !SoundPlayed) {
    int32_t empty = 0;
    // The digit in a sound's name is the number of reels with a bonus, so one empty reel plays
    // Megatron2.
    for (int32_t n = 1; n <= kReels; ++n) empty += Roll(n).Result == -1;
    if (empty == 3)
      PlaySound(AppData, "Megatron0");
    else if (empty == 1)
      PlaySound(AppData, "Megatron2");
    else if (empty == 0)
      PlaySound(AppData, "Megatron3");
    else
      ResultTimer -= kTwoEmptyShortening;
    // Set in the silent case too, otherwise the shortening would be subtracted again on the next
    // update.
    SoundPlayed = true;
  }
  if (ResultTimer <= 0) {
    if (const TResultEvent handler = OnResult) handler(*this, Roll(1).Result, Roll(2).Result, Roll(3).Result);
    // Cleared before Ok because its callback may show the dialog and start another spin.
    Running = false;
    Ok();
  }
}
