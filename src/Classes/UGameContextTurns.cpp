// The players' records at the start of a match, the rack of quibbs, the
// scoring of a throw and the turns, and the dialog callbacks around a match.
#include "UBall.h"
#include "UBonusItem.h"
#include "UCamera.h"
#include "UCorpseCleaner.h"
#include "UGBassEngine.h"
#include "UGTimer.h"
#include "UGWidget.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UGameMenus.h"
#include "UMegatron.h"
#include "UOilPath.h"
#include "UQuibb.h"
#include "URocketArea.h"
#include "USimpleParticles.h"
#include "UTrackObjects.h"

namespace {
// Index into FOverlay's animotions, replayed by SetShownPlayer.
constexpr size_t kNextPlayer = 7;
constexpr uint8_t kStoryMode = 3;
}  // namespace

bool TGameContext::IsDiceMatch() const {
  return !FGameData->IsSinglePlayerGame() && FGameData->FGameMode != 3;
}

// The match is started before anyone is seated, because the loop below and the texture loading
// both go by the player count FTurns reports. A seat without a profile is skipped and stays as
// StartMatch left it.
void TGameContext::ResetMatch() {
  FBonusBoard.ForgetTricks();
  FTurns.StartMatch(FGameData->IsSinglePlayerGame() ? 1 : 2, FGameData->FGameMode != 2);
  const std::array<TPlayer*, 2> profiles = {FGameData->FPlayer1, FGameData->FPlayer2};
  for (int32_t i = 0; i < FTurns.PlayerCount(); ++i) {
    const TPlayer* profile = profiles[size_t(i)];
    if (!profile) continue;
    FTurns.Seat(
        i, {profile->Name, profile->GetAvatarSeqId(), profile->GetBallTextureSeqId(), profile->IsComputer()});
    if (FGameData->FGameMode == 1) {
      std::array<int32_t, TMatchTurns::kInventorySize> held{};
      // BonusSlots is one flat array: player 0 takes the first kInventorySize entries, player 1
      // the block right after them.
      for (size_t k = 0; k < held.size(); ++k) held[k] = FGameData->BonusSlots[size_t(i) * held.size() + k];
      FTurns.GiveBonuses(i, held);
    }
  }
  // Has to follow the seating, since the texture names are read back from the records.
  LoadBallTextures(FTurns.Record(0).BallTexture,
                   FTurns.PlayerCount() > 1 ? FTurns.Record(1).BallTexture : std::string());
}

// Without KeepOrder the last quibb moves into the freed place, so positions in FQuibbs change and
// a loop must look at the same index again. An index past the end is ignored. FTrackedQuibb is
// cleared first so that it never points at a freed quibb.
void TGameContext::FreeQuibb(size_t Index, bool KeepOrder) {
  if (Index >= FQuibbs.size()) return;
  if (FTrackedQuibb == FQuibbs[Index].get()) FTrackedQuibb = nullptr;
  if (KeepOrder) {
    FQuibbs.erase(FQuibbs.begin() + std::ptrdiff_t(Index));
    return;
  }
  FQuibbs[Index] = std::move(FQuibbs.back());
  FQuibbs.pop_back();
}

void TGameContext::FreeAllQuibbs() {
  while (!FQuibbs.empty()) FreeQuibb(FQuibbs.size() - 1);
}

void TGameContext::FreeBallsAndPickups() {
  FCurrentBall = nullptr;
  FBalls.clear();
  FBonusItems.clear();
}

// NewRack clears the track objects too; PrepareNextThrow leaves them, so they last from throw to
// throw within a rack.
void TGameContext::FreeBallsAndItems() {
  FreeBallsAndPickups();
  FTrackObjects.clear();
}

void TGameContext::NewRack() {
  FCurrentBall = nullptr;
  FOilPath->Clear();
  FDevFlags.FOilPaintMode = false;
  FCorpseCleaner->SetActive(false);
  FCinematics.StopShark();
  FCinematics.StopBoom();
  FCamera->Fov = FTuning.FCameraFov;
  FOverlay.ArmCelebration();
  FClock.FMusicFadeOut = false;
  FClock.FMusicFactor = 1;
  FTurns.StartRack();
  FIdle.FNextIdlePick = 0;

  FBonusBoard.FreeSlots();
  SetTrackWidth(FLane.Measures().FTrWidth);
  SnapTrackWidth();

  const TMatchWidgets& w = Widgets();
  w.FlyingIcons->Clear();
  FOverlay.HideCelebrations();

  FreeBallsAndItems();
  w.Warning->SetVisible(false);
  FRocketArea->Reset();

  FreeAllQuibbs();
  // In dice mode the rack stays empty, so the fallen and standing counts are both 0.
  if (!FTurns.IsDiceMode()) {
    TGVector3 base =
        UGUtils::Vec3AddScaled(FTuning.FThrowPosition, FTuning.FLaneForward, FTuning.FFirstQuibbDist);
    base.Z = FTuning.FQuibbsHeight;
    int32_t number = 0;
    // Row r holds r + 1 quibbs, so four rows give 1 + 2 + 3 + 4 = 10, numbered 0 to 9 from the
    // front.
    for (int32_t row = 0; row < 4; ++row)
      for (int32_t j = 0; j <= row; ++j) {
        // 0.866 is about the height of an equilateral triangle of side 1, which keeps neighbours
        // in adjacent rows FFirstQuibbDist-independent and FQuibbsDist apart.
        TGVector3 at =
            UGUtils::Vec3AddScaled(base, FTuning.FLaneForward, float(row) * 0.866f * FTuning.FQuibbsDist);
        // Centres the row on the lane's axis: row 3 starts at -1.5 spacings and goes on to -0.5,
        // 0.5 and 1.5.
        at = UGUtils::Vec3AddScaled(at, FTuning.FLaneSide,
                                    -float(row) * FTuning.FQuibbsDist / 2 + float(j) * FTuning.FQuibbsDist);
        auto q =
            std::make_unique<TQuibb>(number++, FPhysics.World(), FPhysics.Space(), *FGameData, *FSequences,
                                     FTuning.FQuibbsScale, 0.0f, FTuning.FQuibbsMass, false, false);
        q->Position = at;
        q->Angles = {0, 0, 0};
        q->PlaySequence("Idle");
        q->CancelBlend();
        FQuibbs.push_back(std::move(q));
      }
  }

  w.Megatron->Abort();
  FParticles->Clear();
  FParticlesMul->Clear();
  for (auto& system : FCrunchSystems) system->Clear();
}

// Index is a place in the list, which shifts as quibbs are freed; use QuibbByNumber to find the
// same quibb across throws.
TQuibb* TGameContext::QuibbAt(int32_t Index) const {
  return Index >= 0 && Index < QuibbCount() ? FQuibbs[size_t(Index)].get() : nullptr;
}

TQuibb* TGameContext::QuibbByNumber(int32_t Number) const {
  for (const auto& q : FQuibbs)
    if (q->Index == Number) return q.get();
  return nullptr;
}

// A fallen quibb counts until PrepareNextThrow removes it.
int32_t TGameContext::FallenCount() const {
  int32_t n = 0;
  for (const auto& q : FQuibbs) n += q->IsRagdollActive() ? 1 : 0;
  return n;
}

int32_t TGameContext::StandingCount() const {
  return QuibbCount() - FallenCount();
}

// ------------------------------------------------------------ scoring and turns

void TGameContext::ScoreThrow() {
  // Must run before PrepareNextThrow. If 7 fall and are then removed, 2 more falling on the next
  // throw give 2 here, not 9.
  FTurns.ScoreThrow(FallenCount());
}

// When Advance returns true nothing is prepared here; otherwise the rack or the next throw is
// ready on return and the result is false.
bool TGameContext::NextTurn() {
  if (FTurns.Advance()) return true;
  if (FTurns.IsNewRackDue()) {
    NewRack();
    // A story match can be left at any rack and taken up there again.
    if (FGameData->FGameMode == kStoryMode) SaveMatch();
  } else {
    PrepareNextThrow();
  }
  return false;
}

// Returns how many fallen quibbs were taken off the lane.
int32_t TGameContext::PrepareNextThrow() {
  FClock.FMusicFadeOut = false;
  FClock.FMusicFactor = 1;
  FTurns.StartNextThrow();
  FIdle.FNextIdlePick = 0;

  FreeBallsAndPickups();
  Widgets().Warning->SetVisible(false);

  const bool jumps = IsBonusActive(TBonus::Jumps);
  int32_t removed = 0;
  for (size_t i = 0; i < FQuibbs.size();) {
    TQuibb& q = *FQuibbs[i];
    if (q.IsRagdollActive()) {
      // The last quibb takes this place and is looked at next.
      FreeQuibb(i);
      ++removed;
      continue;
    }
    if (jumps)
      q.ScheduleJump();
    else
      q.PlaySequence(q.HasShield() ? "Shield" : q.HasFlag() ? "Flag" : "Idle");
    q.CancelBlend();
    ++i;
  }
  return removed;
}

int32_t TGameContext::GetPlayerTotal(int32_t Player) const {
  return FTurns.PlayerTotal(Player);
}

int32_t TGameContext::NextPlayerIndex() const {
  return FTurns.NextPlayerIndex();
}

bool TGameContext::IsCurrentPlayerComputer() const {
  return FTurns.Current().IsComputer;
}

bool TGameContext::IsNextPlayerComputer() const {
  return FTurns.Record(FTurns.NextPlayerIndex()).IsComputer;
}

// The comparison comes before the new player is stored, so the animotion restarts on a real change
// alone.
void TGameContext::SetShownPlayer(int32_t Player) {
  if (Player != FTurns.ShownPlayer()) {
    IGAnimotion& next = FOverlay.Animotion(kNextPlayer);
    next.SetTime(0);
    next.SetVisible(true);
  }
  FTurns.SetShownPlayer(Player);
}

// ------------------------------------------------------------ dialog callbacks

void TGameContext::RestoreMusic(TGWidget&) {
  FGameData->Sound->SetMusicVolume(FGameData->GetMusicVolume());
  FClock.FMusicFadeOut = false;
  FClock.FMusicFactor = 1;
}

void TGameContext::StoryStartConfirmed(TGWidget& Sender) {
  RestoreMusic(Sender);
  FCinematic = false;
  FGameData->GameTimer->Paused = false;
}
