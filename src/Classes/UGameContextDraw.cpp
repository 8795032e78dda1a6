// The match's picture of a frame: the camera into the render state, whether
// the snow over the pin deck can be seen, the hit sprites moved on, the
// scene drawn in its fixed layers (or the blur tuning view), the rolling
// sounds stopped once the ball no longer rolls.
#include "UBall.h"
#include "UBonusItem.h"
#include "UCamera.h"
#include "UCorpseCleaner.h"
#include "UDebugPrimitives.h"
#include "UGBassEngine.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UQuibb.h"
#include "URocketArea.h"
#include "USceneDecorations.h"
#include "USimpleParticles.h"
#include "UTrackObjects.h"

namespace {

// The air above the pin deck where the snow falls.
constexpr TGVector3 kSnowBoxMin{-144, 700, 121};
constexpr TGVector3 kSnowBoxMax{144, 895, 203};
// The ground scene keeps the near depth range; the sky fills the far slice
// behind it, so the depth buffer need not be cleared between them.
constexpr float kSkyMinZ = 0.95f;
// Pickups beyond this Y stand behind the shock field, those nearer before.
constexpr float kPickupSplitY = 200;
// No rolling contact for this long means the ball no longer rolls; a ball
// past the lane's end stops them at once.
constexpr double kRollSilence = 0.05;
constexpr double kRollGone = 100;
constexpr float kNominalStep = 0.01f;
// The blur view renders into the photo target's 256 x 192 corner and shows
// it over the fixed 800 x 600 screen.
constexpr int32_t kBlurW = 256, kBlurH = 192;
constexpr float kBlurV = 0.75f;
constexpr float kScreenW = 800, kScreenH = 600;
constexpr uint32_t kDevBoxColor = 0x77FFAAAAu;
constexpr uint32_t kDevKeyColor = 0xFFAAFFAAu;
constexpr int32_t kCamPathSamples = 1000;

bool IsSkyBlend(const TObstacle& O, bool Sky, bool Blended) {
  return O.Sky == Sky && (O.Blending != bmNone) == Blended;
}

}  // namespace

void TGameContext::Draw() {
  EnsureBallTextures();
  TGGraphicsDevice& dev = *FGameData->Device;
  const double dt = FGameData->GameTimer->Delta;

  dev.PushState();
  FSnowVisible = false;
  if (FDrawWater) FWater->RenderTexture();
  TGDeviceStateRec& s = dev.State;
  s.CameraPos = FCamera->Position;
  s.CameraAngles = FCamera->Angles;
  s.Fov = FCamera->Fov;
  s.Is3D = true;
  s.FarPlane = FMaxVisibleDistance;
  if (FCinematics.PhotoRequested()) TakePhoto();

  // The snow stands still while nobody can see it.
  TFrustumPlanes planes;
  const float vertical = dev.Width > 0 ? s.Fov * float(dev.Height) / float(dev.Width) : s.Fov;
  UCamera::BuildFrustumPlanes(planes, s.CameraPos, s.CameraAngles, vertical, s.Fov);
  FSnowVisible = !UCamera::BoxOutsideFrustum(planes, kSnowBoxMin, kSnowBoxMax);
  if (dt > 0 && FSnowVisible && FDrawSnow) FSnow->Update(float(dt));

  for (auto& crunch : FCrunchSystems) crunch->Update(float(dt));

  if (FTuning.FTestBlurSteps < 1)
    DrawScene();
  else
    DrawBlurTest();
  dev.PopState();

  if (FTuning.FTestBlurSteps > 0) {
    dev.PushState();
    dev.State.Is3D = false;
    dev.State.ZEnable = false;
    dev.State.ZWrite = false;
    dev.State.Lighting = false;
    dev.State.CullMode = 0;
    dev.State.Stages[0].Texture = FCinematics.PhotoTarget(0);
    // Only the rendered 256 x 192 corner of the target is shown.
    dev.DrawTexturedRect({0, 0}, {kScreenW, kScreenH}, {0, 0}, {1, kBlurV}, 0xFFFFFFFFu, bmNone);
    dev.PopState();
  }

  DrawPickupName();

  FClock.FRollSoundTime += dt;
  if (!FBalls.empty() && FBalls.front()->GetPosition().Y > FLane.Measures().FTrFwdDist)
    FClock.FRollSoundTime = kRollGone;
  if (FClock.FRollSoundTime > kRollSilence)
    for (const char* name : {"RollSlow", "RollFast", "RollNormal"}) FGameData->Sound->StopSound(name);

  DrawScorePanels();
}

void TGameContext::DrawScene() {
  TGGraphicsDevice& dev = *FGameData->Device;
  TGDeviceStateRec& s = dev.State;
  UGUtils::AnglesToAxes(s.CameraAngles, FCamForward, FCamSide, FCamUp);
  s.ZEnable = true;
  s.ZWrite = true;
  s.CullMode = 2;
  s.Stages[0].Filter = sfLinear;
  s.BlendMode = bmNone;
  s.MinZ = 0;
  s.MaxZ = kSkyMinZ;
  s.Lighting = true;
  s.Ambient = 0x505050u;
  s.Lights[0].Enabled = true;
  s.Lights[0].LightType = 3;
  s.Lights[0].Color = 0xFFFFFFu;
  // A photograph is lit from the camera.
  s.Lights[0].Direction = FCinematics.PhotoDrawing() ? FCamForward : FLightVector;
  const double ahead = double(FClock.FStepLength) / kNominalStep * double(FClock.FStepAccumulator);
  const double dt = FGameData->GameTimer->Delta;

  DrawTrack();
  for (auto& object : FTrackObjects)
    if (object->DrawLayer() == 1) object->Draw();
  FCorpseCleaner->Draw();
  for (auto& o : FObstacles)
    if (IsSkyBlend(*o, false, false)) o->Draw();
  for (auto& ball : FBalls) ball->Draw(ahead);
  for (auto& q : FQuibbs) q->Draw(*FGameData, FDevFlags.FDebugRagdolls);
  for (auto& p : FPenguins) p->Draw();
  if (FCinematics.SharkActive()) DrawShark();
  if (FDrawWater) FWater->Draw();

  // The sky around the viewer at any distance, behind everything drawn.
  dev.PushState();
  s.MinZ = kSkyMinZ;
  s.MaxZ = 1;
  s.ZWrite = false;
  const TGVector3 eye = s.CameraPos;
  s.CameraPos = {0, 0, 0};
  for (auto& o : FObstacles)
    if (IsSkyBlend(*o, true, false)) o->Draw();
  if (FDrawWater) DrawAuroras();
  for (auto& o : FObstacles)
    if (IsSkyBlend(*o, true, true)) o->Draw();
  if (FSnowVisible && FDrawSnow) {
    // Half way from the throw to the eye: the flakes keep some parallax.
    s.CameraPos =
        UGUtils::Vec3AddScaled(FTuning.FThrowPosition, UGUtils::Vec3Sub(eye, FTuning.FThrowPosition), 0.5f);
    FSnow->Draw(s.CameraPos, s.CameraAngles);
  }
  dev.PopState();

  if (FDrawWater) DrawIceFog();
  for (auto& o : FObstacles)
    if (IsSkyBlend(*o, false, true)) o->Draw();
  FRocketArea->Draw(float(dt));
  for (auto& item : FBonusItems)
    if (item->Position.Y > kPickupSplitY) item->Draw();
  for (auto& object : FTrackObjects)
    if (object->DrawLayer() == 2) object->Draw();
  for (auto& item : FBonusItems)
    if (!(item->Position.Y > kPickupSplitY)) item->Draw();
  for (auto& ball : FBalls) ball->DrawTransparent(ahead);

  FParticlesMul->Draw(s.CameraPos, s.CameraAngles);
  FParticles->Draw(s.CameraPos, s.CameraAngles);
  // The comic bursts stay readable in front of whatever they hit.
  s.ZEnable = false;
  for (auto& crunch : FCrunchSystems) crunch->Draw(s.CameraPos, s.CameraAngles);
  s.ZEnable = true;
  DrawRocketBoom();

  if (!FOpponent.CheckPoints().empty() && IsCurrentPlayerComputer() && FGameData->FShowStats)
    DrawAICheckPoints();
  if (FDevFlags.FShowCamPath) DrawCamPathView();
}

void TGameContext::DrawAICheckPoints() {
  TGGraphicsDevice& dev = *FGameData->Device;
  dev.PushState();
  TGDeviceStateRec& s = dev.State;
  s.BlendMode = bmIntense;
  s.CullMode = 0;
  s.ZEnable = true;
  s.ZWrite = false;
  s.MaterialDiffuse = kDevBoxColor;
  s.MaterialSpecular = 0;
  s.Stages[0].Texture = UDebugPrimitives::SequenceFrameTexture(*FGameData->Resources, "models/rek", 0);
  s.Stages[0].Op = soModulate;
  for (const TGVector2& p : FOpponent.CheckPoints()) {
    TGVector3 at = UGUtils::Vec3AddScaled(FTuning.FThrowPosition, FTuning.FLaneForward, p.Y);
    at = UGUtils::Vec3AddScaled(at, FTuning.FLaneSide, p.X);
    UDebugPrimitives::DrawBox(dev, at, {4, 4, 4}, {0, 0, 180});
  }
  dev.PopState();
}

void TGameContext::DrawCamPathView() {
  TGGraphicsDevice& dev = *FGameData->Device;
  dev.PushState();
  TGDeviceStateRec& s = dev.State;
  s.ZWrite = false;
  s.MaterialDiffuse = kDevBoxColor;
  s.MaterialSpecular = 0;
  s.Stages[0].Texture = UDebugPrimitives::SequenceFrameTexture(*FGameData->Resources, "models/rek", 0);
  s.Stages[0].Op = soModulate;
  TGVector3 at;
  for (int32_t m = 0; m <= kCamPathSamples; ++m) {
    CamPathPos(float(m) / kCamPathSamples * FCinematics.CamPathTotalTime(), at);
    UDebugPrimitives::DrawBox(dev, at, {1, 1, 1}, {0, 0, 0});
  }
  s.MaterialDiffuse = kDevKeyColor;
  for (const float t : FCinematics.CamPathKeyTimes()) {
    CamPathPos(t, at);
    UDebugPrimitives::DrawBox(dev, at, {3, 3, 3}, {0, 0, 0});
  }
  dev.PopState();
}

void TGameContext::DrawBlurTest() {
  TGGraphicsDevice& dev = *FGameData->Device;
  TGDeviceStateRec& s = dev.State;
  dev.PushState();
  s.RenderTarget = FCinematics.PhotoTarget(0);
  s.Viewport = UGUtils::MakeRect(0, 0, kBlurW, kBlurH);
  dev.ClearDepth(1, 0);
  DrawScene();

  s.Is3D = false;
  s.Lighting = false;
  s.ZEnable = false;
  s.ZWrite = false;
  s.CullMode = 0;
  s.Stages[0].Op = soModulate;
  const int32_t n = FTuning.FTestBlurSteps;
  const double dev0 = FTuning.FTestBlurDeviation;
  const float w0 = float(UGUtils::GaussDensity(0, dev0));
  // One pass: the picture once at the centre weight, then shifted both ways
  // along the axis and added at the falling weights.
  const auto pass = [&](const IGTexturePtr& From, const IGTexturePtr& To, bool Horizontal) {
    s.RenderTarget = To;
    s.Stages[0].Texture = From;
    const auto copy = [&](float Shift, uint32_t Color, uint8_t Blend) {
      const TGVector2 d = Horizontal ? TGVector2{Shift, 0} : TGVector2{0, Shift};
      dev.DrawTexturedRect(d, {kBlurW + d.X, kBlurH + d.Y}, {0, 0}, {1, kBlurV}, Color, Blend);
    };
    copy(0, UGUtils::MakeColorF(w0, w0, w0, 1), bmNone);
    for (int32_t i = 1; i <= n; ++i) {
      const uint32_t c = UGUtils::AlphaColorF(float(UGUtils::GaussDensity(i, dev0)));
      copy(float(i), c, bmIntense);
      copy(float(-i), c, bmIntense);
    }
  };
  const IGTexturePtr& first = FCinematics.PhotoTarget(0);
  const IGTexturePtr& second = FCinematics.PhotoTarget(1);
  pass(first, second, true);
  pass(second, first, false);
  dev.PopState();
}
