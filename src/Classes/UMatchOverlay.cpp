// The match's overlay: its animotions, the waiting celebration and the
// comments' memory.
#include "UMatchOverlay.h"

#include <utility>

#include "UGAnimotion.h"
#include "UGUtils.h"

namespace {
// Where the overlay's animotions sit.
constexpr size_t kFirstCelebration = 2;
// This place lies among the celebrations, so the loops over them must skip it.
constexpr size_t kMenuMask = 6;
// The animotion of each celebration, in TCelebration's order.
constexpr std::array<size_t, 6> kCelebrationAnimotions = {2, 3, 4, 5, 14, 15};
// No comment has been heard yet.
constexpr int32_t kNoComment = 9999;
}  // namespace

TMatchOverlay::TMatchOverlay() {
  ForgetComments();
}

void TMatchOverlay::SetAnimotion(size_t I, IGAnimotionPtr A) {
  FAnimotions[I] = std::move(A);
}

void TMatchOverlay::Show(size_t I) const {
  IGAnimotion& a = *FAnimotions[I];
  a.SetTime(0);
  a.SetVisible(true);
}

void TMatchOverlay::HideCelebrations() const {
  for (size_t i = kFirstCelebration; i < FAnimotions.size(); ++i)
    if (i != kMenuMask) FAnimotions[i]->SetVisible(false);
}

void TMatchOverlay::DrawCelebrations() const {
  for (size_t i = kFirstCelebration; i < FAnimotions.size(); ++i)
    if (i != kMenuMask) FAnimotions[i]->Draw(true);
}

void TMatchOverlay::DisarmCelebration(float Delay) {
  FCelebrationArmed = false;
  FCelebrationDelay = Delay;
}

// Starting comes before moving, so a celebration started in this call is already advanced by
// Delta.
void TMatchOverlay::Update(float Dt, float Delta) {
  StartDueCelebration(Dt);
  MoveAnimotions(Dt, Delta);
}

// The delay runs down only while a celebration is pending. With a delay of 0.5 and Dt 0.25, two
// calls use it up and the third starts the animotion.
void TMatchOverlay::StartDueCelebration(float Dt) {
  for (size_t i = 0; i < FPending.size(); ++i) {
    if (!FPending[i]) continue;
    if (FCelebrationDelay > 0) {
      FCelebrationDelay -= Dt;
    } else {
      IGAnimotion& a = *FAnimotions[kCelebrationAnimotions[i]];
      a.SetVisible(true);
      a.SetTime(0);
      // Starting one drops the others still pending, so they do not play after it.
      FPending.fill(false);
    }
    // Only the first pending entry is handled, so the delay is reduced once per call however many
    // wait.
    break;
  }
}

void TMatchOverlay::MoveAnimotions(float Dt, float Delta) const {
  // The auroras drift at a fifth of the game's pace; the menu mask stays.
  FAnimotions[0]->Update(Dt * 0.2);
  FAnimotions[1]->Update(Dt * 0.2);
  for (size_t i = kFirstCelebration; i < FAnimotions.size(); ++i) {
    if (i == kMenuMask) continue;
    IGAnimotion& a = *FAnimotions[i];
    a.Update(Delta);
    if (a.IsFinished()) a.SetVisible(false);
  }
}

// Draws a number from 1 that differs from the last two given. With recent {3, 5}, a 5 is drawn
// again, while a 2 is returned and leaves {5, 2}. Draws bounds the loop, since a small Count may
// offer nothing else; when it runs out, the last number drawn is returned as a repeat and the
// memory stays unchanged.
int32_t TMatchOverlay::PickComment(size_t G, int32_t Count, int32_t Draws) {
  std::array<int32_t, 2>& recent = FRecentComments[G];
  int32_t n = 0;
  for (int32_t i = 0; i < Draws; ++i) {
    n = 1 + UGUtils::RandomInt(Count);
    if (n == recent[0] || n == recent[1]) continue;
    recent = {recent[1], n};
    break;
  }
  return n;
}

void TMatchOverlay::ForgetComments() {
  for (auto& pair : FRecentComments) pair = {kNoComment, kNoComment};
}
