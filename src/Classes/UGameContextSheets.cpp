// The score sheets over the game screen's score panels, and the players'
// ball textures kept in their pool.
#include <algorithm>
#include <vector>

#include "FileIO.h"
#include "UGFont.h"
#include "UGResManager.h"
#include "UGSeqPool.h"
#include "UGWidget.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UGameMenus.h"

namespace {

constexpr uint32_t kSheetColor = 0xFFFFFFFFu;
// A frame's column on the sheet: 33 units apart, 34 wide, the tenth 45.
constexpr double kColumnStep = 33, kColumnWidth = 34, kTenthWidth = 45;
constexpr double kThrowStep = 11;
constexpr double kThrowY = 9, kFrameTotalY = 34;
constexpr double kTotalX = 360, kTotalY = 25;
constexpr const char* kBallPool = "BallTextures";

// The loaded pool Id, or none.
TGSeqPool* FindPool(const TGResManager& Resources, const std::string& Id) {
  for (int32_t i = 0; i < Resources.Count(); ++i) {
    TGResource* r = Resources.GetResource(i);
    if (r->Id == Id && r->IsA(TGSeqPool::Class)) return static_cast<TGSeqPool*>(r);
  }
  return nullptr;
}

}  // namespace

void TGameContext::DrawScoreSheets() {
  if (FTurns.PlayerCount() == 1) {
    DrawScoreSheet(0, 208, 11);
  } else {
    DrawScoreSheet(0, 9, 0);
    DrawScoreSheet(1, 406, 0);
  }
}

void TGameContext::DrawScoreSheet(int32_t Player, double X, double Y) {
  const TPlayerRec& p = FTurns.Record(Player);
  TGResManager& resources = *FGameData->Resources;
  TGFont& frameFont = resources.GetFont("frame");
  TGFont& frameTotalFont = resources.GetFont("frame_total");
  // After the last throw FTurns.Frame() is 10: the sheet has frames 0..9 only.
  const int32_t last = std::min(FTurns.Frame(), 9);
  for (int32_t i = 0; i <= last; ++i) {
    const TFrameScoreRec& f = p.Frames[size_t(i)];
    const double left = X + kColumnStep * i;
    const double width = i == 9 ? kTenthWidth : kColumnWidth;
    const size_t throws = i == 9 ? 3 : 2;
    for (size_t j = 0; j < throws; ++j)
      if (!f.ThrowPrint[j].empty())
        frameFont.DrawText(f.ThrowPrint[j], kSheetColor, left + kThrowStep * double(j) + kThrowStep,
                           Y + kThrowY);
    if (!f.TotalPrint.empty())
      frameTotalFont.DrawCentered(f.TotalPrint, kSheetColor, left + width / 2, Y + kFrameTotalY, true);
  }
  const int32_t total = GetPlayerTotal(Player);
  if (total > 0)
    resources.GetFont("total").DrawCentered(UGUtils::IntToStr(total), kSheetColor, X + kTotalX, Y + kTotalY,
                                            true);
  // The sheet of the player not shown (and both in the dice duel) is shaded.
  Widgets().Cards.at(size_t(Player)).Shadow->SetState(FTurns.ShownPlayer() != Player || FTurns.IsDiceMode());
}

void TGameContext::DrawScoreOverlay(TGWidget&) {
  DrawScoreSheets();
  FOverlay.DrawCelebrations();
}

void TGameContext::LoadBallTextures(const std::string& Name1, const std::string& Name2) {
  TGSeqPool* pool = FindPool(*FGameData->Resources, kBallPool);
  if (!pool) {
    // Without the pool the balls find their textures wherever the level's
    // set holds them.
    UGUtils::Log(std::string("TGameContext.LoadBallTextures: no pool ") + kBallPool);
    return;
  }
  const std::string bundle = pool->GetBundleFileName();
  if (!fileio::FileExists(bundle)) {
    // A pool whose bundle could not be written holds its whole folder.
    UGUtils::Log("TGameContext.LoadBallTextures: no bundle " + bundle);
    return;
  }
  std::vector<std::string> names;
  for (const std::string* n : {&Name1, &Name2})
    if (!n->empty()) names.push_back(*n);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  pool->LoadBundle(bundle, &names);
}

void TGameContext::EnsureBallTextures() {
  const std::string& first = FTurns.Record(0).BallTexture;
  if (first.empty()) return;
  const TGSeqPool* pool = FindPool(*FGameData->Resources, kBallPool);
  if (!pool || pool->FindSeq(first)) return;
  LoadBallTextures(first, FTurns.PlayerCount() > 1 ? FTurns.Record(1).BallTexture : std::string());
}
