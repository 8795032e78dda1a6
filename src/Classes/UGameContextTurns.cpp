// The players' records at the start of a match, the rack of quibbs and the
// dialog callbacks around a match.
#include "UBall.h"
#include "UBonusItem.h"
#include "UCamera.h"
#include "UCorpseCleaner.h"
#include "UGBassEngine.h"
#include "UGTimer.h"
#include "UGWidget.h"
#include "UGameContext.h"
#include "UGameContextWidgets.h"
#include "UGameData.h"
#include "UGameMenus.h"
#include "UOilPath.h"
#include "UQuibb.h"
#include "URocketArea.h"
#include "USimpleParticles.h"
#include "UTrackObjects.h"

namespace {
// The celebration animotions hidden by a new rack: 2..15 but the menu mask.
constexpr int32_t kFirstCelebration = 2;
constexpr int32_t kMenuMask = 6;
}  // namespace

bool TGameContext::IsDiceMatch() const {
  return !FGameData->IsSinglePlayerGame() && FGameData->FGameMode != 3;
}

void TGameContext::ResetMatch() {
  FShownPlayer = FThrow = FPlayer = FFrame = FAutoBonusCount = 0;
  const bool fair = FGameData->FGameMode != 2;
  for (TPlayerRec& p : FPlayerRecs) {
    p = TPlayerRec{};
    p.BonusCount = 0;
    p.MayUseBonus = true;
    p.IsComputer = false;
    p.LastScoredFrame = -1;
    p.Fair = fair;
    p.Agility = true;
    p.SandwichDone = false;
  }
  FPlayerCount = FGameData->IsSinglePlayerGame() ? 1 : 2;
  const std::array<TPlayer*, 2> profiles = {FGameData->FPlayer1, FGameData->FPlayer2};
  for (int32_t i = 0; i < FPlayerCount; ++i) {
    const TPlayer* profile = profiles[size_t(i)];
    if (!profile) continue;
    TPlayerRec& p = FPlayerRecs[size_t(i)];
    p.Name = profile->Name;
    p.Avatar = profile->GetAvatarSeqId();
    p.BallTexture = profile->GetBallTextureSeqId();
    p.IsComputer = profile->IsComputer();
    if (FGameData->FGameMode == 1) {
      p.BonusCount = 10;
      for (size_t k = 0; k < p.Bonuses.size(); ++k) p.Bonuses[k] = FGameData->BonusSlots[size_t(i) * 10 + k];
    }
  }
}

void TGameContext::FreeQuibb(size_t Index) {
  if (Index >= FQuibbs.size()) return;
  if (FTrackedQuibb == FQuibbs[Index].get()) FTrackedQuibb = nullptr;
  FQuibbs[Index] = std::move(FQuibbs.back());
  FQuibbs.pop_back();
}

void TGameContext::FreeAllQuibbs() {
  while (!FQuibbs.empty()) FreeQuibb(FQuibbs.size() - 1);
}

void TGameContext::FreeBallsAndItems() {
  FCurrentBall = nullptr;
  FBalls.clear();
  FTrackObjects.clear();
  FBonusItems.clear();
}

void TGameContext::NewRack() {
  FCurrentBall = nullptr;
  FOilPath->Clear();
  FOilPaintMode = false;
  FCorpseCleaner->SetActive(false);
  FSharkActive = false;
  FBoomActive = false;
  FCamera->Fov = FCameraFov;
  FCelebrationArmed = true;
  FMusicFadeOut = false;
  FMusicFactor = 1;
  FFirstThrowOfFrame = true;
  FLastThrowPins = -1;
  FNextIdlePick = 0;

  FActiveBonuses.fill(-1);
  SetTrackWidth(FTrWidth);
  SnapTrackWidth();

  TGWidget& screen = GameScreen();
  UGameContext::ChildAs<TFlyingBonusIcons>(screen, "FlyingIcons").Clear();
  for (int32_t i = kFirstCelebration; i < UGameContext::kAnimotionCount; ++i)
    if (i != kMenuMask) FAnimotions[size_t(i)]->SetVisible(false);

  FreeBallsAndItems();
  screen.GetChild("Warning").SetVisible(false);
  FRocketArea->Reset();

  FreeAllQuibbs();
  if (!FDiceMode) {
    TGVector3 base = UGUtils::Vec3AddScaled(FThrowPosition, FLaneForward, FFirstQuibbDist);
    base.Z = FQuibbsHeight;
    int32_t number = 0;
    for (int32_t row = 0; row < 4; ++row)
      for (int32_t j = 0; j <= row; ++j) {
        TGVector3 at = UGUtils::Vec3AddScaled(base, FLaneForward, float(row) * 0.866f * FQuibbsDist);
        at = UGUtils::Vec3AddScaled(at, FLaneSide, -float(row) * FQuibbsDist / 2 + float(j) * FQuibbsDist);
        auto q = std::make_unique<TQuibb>(number++, *FWorld, *FSpace, *FGameData, *FSequences, FQuibbsScale,
                                          0.0f, FQuibbsMass, false, false);
        q->Position = at;
        q->Angles = {0, 0, 0};
        q->PlaySequence("Idle");
        q->CancelBlend();
        FQuibbs.push_back(std::move(q));
      }
  }

  for (int32_t i = 0; i < FPlayerCount; ++i) FPlayerRecs[size_t(i)].MayUseBonus = true;
  FParticles->Clear();
  FParticlesMul->Clear();
  for (auto& system : FCrunchSystems) system->Clear();
}

TQuibb* TGameContext::QuibbAt(int32_t Index) const {
  return Index >= 0 && Index < QuibbCount() ? FQuibbs[size_t(Index)].get() : nullptr;
}

TQuibb* TGameContext::QuibbByNumber(int32_t Number) const {
  for (const auto& q : FQuibbs)
    if (q->Index == Number) return q.get();
  return nullptr;
}

int32_t TGameContext::FallenCount() const {
  int32_t n = 0;
  for (const auto& q : FQuibbs) n += q->IsRagdollActive() ? 1 : 0;
  return n;
}

int32_t TGameContext::StandingCount() const {
  return QuibbCount() - FallenCount();
}

void TGameContext::RestoreMusic(TGWidget&) {
  FGameData->Sound->SetMusicVolume(FGameData->GetMusicVolume());
  FMusicFadeOut = false;
  FMusicFactor = 1;
}

void TGameContext::StoryStartConfirmed(TGWidget& Sender) {
  RestoreMusic(Sender);
  FCinematic = false;
  FGameData->GameTimer->Paused = false;
}
