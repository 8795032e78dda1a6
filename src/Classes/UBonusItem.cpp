#include "UBonusItem.h"

#include <cmath>

#include "UDebugPrimitives.h"
#include "UGBaseAppData.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGSprite.h"

using namespace UBonusItem;

namespace UBonusItem {

float DisplayScale(float T) {
  return T <= 1 ? 0.05f + 0.55f * T : 0.6f;
}

const std::string& ShellTexture(const std::string& IconName) {
  return IconName.compare(0, 3, "bad") == 0 ? kRedShell : kGreenShell;
}

}  // namespace UBonusItem

bool TBonusItem::Update(float Dt) {
  Age += Dt;
  return !IsPicked() || PickTime + kBurstTime >= Age;
}

void TBonusItem::GetCollisionSphere(TGVector3& Centre, float& Radius) const {
  Centre = {Position.X, Position.Y, Position.Z + 8};
  Radius = 10;
}

void TBonusItem::Pick() {
  if (!IsPicked()) PickTime = Age;
}

float TBonusItem::CurrentScale() const {
  return DisplayScale(Age) - 0.1f * std::sin(2 * Age);
}

int64_t TBonusItem::BurstFrame() const {
  return UGUtils::Round((Age - PickTime) * kBurstFps);
}

void TBonusItem::Draw() {
  if (IsPicked())
    DrawBurst();
  else
    DrawModels();
}

void TBonusItem::FindModels() {
  const TGResManager& res = *FGameData.Resources;
  if (FSolid && FGeneration == res.Generation()) return;
  FSolid = &res.GetModel(kSolidModel);
  FMedal = &res.GetModel(kMedalModel);
  FShell = &res.GetModel(kShellModel);
  FMedalMesh = &FMedal->SafeGetMesh(kMedalMesh);
  FShellMesh = &FShell->SafeGetMesh(kShellMesh);
  FGeneration = res.Generation();
}

void TBonusItem::DrawModels() {
  FindModels();
  if (FIconTexture.empty() || FIconTextureFor != IconName) {
    FIconTexture = kIconFolder + IconName;
    FIconTextureFor = IconName;
  }
  TGGraphicsDevice& dev = *FGameData.Device;
  // Bobbing up and down, once every pi seconds.
  const TGVector3 at{Position.X, Position.Y, Position.Z + 2 * std::sin(2 * Age)};
  const float scale = DisplayScale(Age);
  dev.PushState();
  dev.State.BlendMode = bmNone;
  dev.State.ZWrite = true;
  dev.State.CullMode = 2;
  FSolid->Draw(at, Rotation, scale);

  FMedalMesh->SetTexture(0, FIconTexture);
  // The medal spins 130 degrees a second inside the ball.
  FMedal->Draw(at, {Rotation.X, Rotation.Y + 130 * Age, Rotation.Z}, scale);

  // The glass shell: its inner side first, lit from the other side, then its
  // outer side, so the far wall shows through the near one.
  dev.State.BlendMode = bmDefault;
  dev.State.ZWrite = false;
  FShellMesh->SetTexture(0, ShellTexture(IconName));
  TGVector3& light = dev.State.Lights[0].Direction;
  const TGVector3 lightDirection = light;
  dev.State.CullMode = 1;
  light = UGUtils::Vec3Negate(lightDirection);
  FShell->Draw(at, Rotation, scale);
  dev.State.CullMode = 2;
  light = lightDirection;
  FShell->Draw(at, Rotation, scale);
  dev.PopState();
}

void TBonusItem::DrawBurst() {
  const int64_t n = BurstFrame();
  if (n < 0 || n >= kBurstFrames) return;
  TGGraphicsDevice& dev = *FGameData.Device;
  TGSprite& frame =
      FGameData.Resources->GetSeq(kBurstSequence + UGUtils::IntToStr(int32_t(n + 1))).GetFrame(0);
  const TGVector3 at{Position.X, Position.Y, Position.Z + 2 * std::sin(2 * PickTime) + 6};
  // The burst faces the camera: it lies along the camera's side and up axes.
  TGVector3 forward, side, up;
  UGUtils::AnglesToAxes(dev.State.CameraAngles, forward, side, up);
  dev.PushState();
  dev.State.ZEnable = false;
  dev.State.ZWrite = false;
  UDebugPrimitives::DrawSprite3D(dev, frame, UGUtils::Vec3Scale(side, 0.4f), UGUtils::Vec3Scale(up, 0.4f), at,
                                 bmDefault, 0xFFFFFFFFu);
  dev.PopState();
}
