// The match's overlay: the animotions drawn over the lane (auroras, the menu
// mask, the celebrations of a spare or a strike streak, the turn's hints and
// the match's result), the celebration waiting for its delay, and the last
// two comments of each group, so a tease is not heard twice in a row. The
// match owns one and reaches it through Overlay(); the states ask for what
// they need through the operations here and never hold its state.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

class IGAnimotion;
using IGAnimotionPtr = std::shared_ptr<IGAnimotion>;

class TMatchOverlay {
 public:
  // The overlay animotions, in the order of UGameContext::kAnimotionNames.
  static constexpr int32_t kAnimotionCount = 16;
  // The celebrations by the streak they follow.
  enum class TCelebration { Spare, Strike, DoubleStrike, TripleStrike, FourStrike, FiveStrike };
  // Groups of comments that remember their last two.
  static constexpr size_t kCommentGroups = 4;

  TMatchOverlay();

  // The animotion at I (0 <= I < kAnimotionCount; the caller checks).
  void SetAnimotion(size_t I, IGAnimotionPtr A);
  IGAnimotion& Animotion(size_t I) const { return *FAnimotions[I]; }
  // Shows the animotion at I from its start.
  void Show(size_t I) const;
  // Hides, or draws, every celebration, hint and result, the menu mask left
  // alone.
  void HideCelebrations() const;
  void DrawCelebrations() const;

  // A throw arms its celebration; the first all-down of the throw queues
  // one and disarms it, so the same throw never celebrates twice.
  void ArmCelebration() { FCelebrationArmed = true; }
  bool CelebrationArmed() const { return FCelebrationArmed; }
  void QueueCelebration(TCelebration C) { Pending(C) = true; }
  bool IsPending(TCelebration C) const { return FPending[size_t(C)]; }
  // Disarms the throw; the queued celebration shows after Delay seconds.
  void DisarmCelebration(float Delay);
  float CelebrationDelay() const { return FCelebrationDelay; }

  // The waiting celebration counts down its delay with Dt and then starts
  // (the highest streak first, the others dropped); the auroras drift at a
  // fifth of Dt and the other animotions move on by Delta, hidden once done.
  void Update(float Dt, float Delta);

  // One number of 1..Count for the group G that is neither of its last two
  // (Draws tries at most; the last try stands), remembered as the newest.
  int32_t PickComment(size_t G, int32_t Count, int32_t Draws);
  // A new level remembers no comments.
  void ForgetComments();

 private:
  bool& Pending(TCelebration C) { return FPending[size_t(C)]; }
  void StartDueCelebration(float Dt);
  void MoveAnimotions(float Dt, float Delta) const;

  std::array<IGAnimotionPtr, kAnimotionCount> FAnimotions;
  // Spare, Strike, DoubleStrike, TripleStrike, FourStrike, FiveStrike.
  std::array<bool, 6> FPending{};
  float FCelebrationDelay = 0;
  bool FCelebrationArmed = false;
  std::array<std::array<int32_t, 2>, kCommentGroups> FRecentComments{};
};
