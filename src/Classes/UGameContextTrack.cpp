// The lane's width, which the runner bonuses change, its drawing with what
// lies on it, and the comic bursts of hard hits.
#include "ODEClasses.h"
#include "UBall.h"
#include "UBonusItem.h"
#include "UCrunchSprite.h"
#include "UDebugPrimitives.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UOilPath.h"
#include "USimpleParticles.h"
#include "UTrackObjects.h"

namespace {
constexpr const char* kShadowSequence = "effects/shadow_circle";
// A burst drifts with this share of the hit's velocity.
constexpr float kCrunchDrift = 0.2f;
// The physics steps' nominal length, against which a ball's position is
// carried on past its last step.
constexpr float kNominalStep = 0.01f;

// The lane's texture is the level's own art, from the level's file in
// levels/ (named after its resource set). The core configuration reads
// every file of that folder, so a file that is gone leaves no error of its
// own: the texture it would have brought names it.
IGTexturePtr LaneTexture(const TGResManager& Res, const std::string& Name) {
  try {
    return UDebugPrimitives::SequenceFrameTexture(Res, Name, 0);
  } catch (const TMyException& E) {
    UGUtils::RaiseError("TGameContext.DrawTrack", "the lane texture of the level is missing (" +
                                                      std::string(E.what()) + "): the level file levels/" +
                                                      Res.GetResourceSet() + ".xml is missing or damaged");
  }
}
}  // namespace

void TGameContext::SetTrackWidth(float X) {
  const UTrackMesh::TTrackWidth w = FLane.Wish(X);
  FPhysics.ResizeTrackBox(0, w.Box0);
  FPhysics.ResizeTrackBox(1, w.Box1);
}

void TGameContext::DrawTrack() {
  // What lies on the lane is drawn for the width the player sees.
  FLane.AtShownWidth([this] { DrawLaneAtShownWidth(); });
}

void TGameContext::DrawLaneAtShownWidth() {
  using namespace UTrackMesh;
  TGameData& game = *FGameData;
  const TGResManager& res = *game.Resources;
  const TTrackMeasures measures = FLane.Measures().Mesh();
  TTrackAxes axes;
  axes.T = FTuning.FThrowPosition;
  axes.F = FTuning.FLaneForward;
  axes.S = FTuning.FLaneSide;
  axes.U = FTuning.FLaneUp;

  TTrackDrawParts parts;
  parts.Texture = LaneTexture(res, FTrackTexture);
  const float texW = parts.Texture ? float(parts.Texture->Width()) : 0,
              texH = parts.Texture ? float(parts.Texture->Height()) : 0;
  BuildTrackMesh(measures, FLane.ShownWidth(), axes, texW, texH, FTrackMesh);

  FTrackShadows.clear();
  for (const auto& item : FBonusItems)
    if (!item->IsPicked())
      FTrackShadows.push_back(PickupShadow(item->Position, item->CurrentScale(), measures.H));
  const float ahead = FClock.FStepLength / kNominalStep * FClock.FStepAccumulator;
  for (const auto& ball : FBalls)
    if (const auto shadow = BallShadow(*ball, ahead, measures.H)) FTrackShadows.push_back(*shadow);
  parts.ShadowSprite = &res.GetSeq(kShadowSequence).GetFrame(0);
  parts.Shadows = &FTrackShadows;
  parts.F = FTuning.FLaneForward;
  parts.S = FTuning.FLaneSide;
  parts.DrawObjects = [this] {
    for (const auto& object : FTrackObjects)
      if (object->DrawLayer() == 0) object->Draw();
  };
  parts.DrawOilTrail = [this] { FOilPath->Draw(); };
  UTrackMesh::DrawTrack(*game.Device, FTrackMesh, parts);
}

void TGameContext::SpawnCrunch(const TGVector3& Pos, const TGVector3& Velocity) {
  auto sprite = std::make_unique<TCrunchSprite>(Pos, UGUtils::Vec3Scale(Velocity, kCrunchDrift));
  FCrunchSystems[size_t(UGUtils::RandomInt(int32_t(FCrunchSystems.size())))]->AddParticle(std::move(sprite));
}
