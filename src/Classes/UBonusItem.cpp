/*
 * Ages a pickup and draws it either as a bobbing glass ball or, once picked, as a short burst
 * sprite. Age drives everything: growth, bob, medal spin and, measured from PickTime, the burst.
 * Update moves Age on and reports when the item is over, while Draw only reads it. Models and
 * meshes are fetched on drawing and kept until the resource generation changes.
 */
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
  // Both branches give 0.6 at T = 1, so the growth ends without a jump.
  return T <= 1 ? 0.05f + 0.55f * T : 0.6f;
}

const std::string& ShellTexture(const std::string& IconName) {
  return IconName.compare(0, 3, "bad") == 0 ? kRedShell : kGreenShell;
}

TGlassBall FindGlassBall(const TGResManager& Resources) {
  TGlassBall b;
  b.Solid = &Resources.GetModel(kSolidModel);
  b.Medal = &Resources.GetModel(kMedalModel);
  b.Shell = &Resources.GetModel(kShellModel);
  b.MedalMesh = &b.Medal->SafeGetMesh(kMedalMesh);
  b.ShellMesh = &b.Shell->SafeGetMesh(kShellMesh);
  return b;
}

void DrawGlassBall(TGGraphicsDevice& Device, const TGlassBall& Ball, const TGVector3& At,
                   const TGVector3& BallAngles, const TGVector3& MedalAngles, float Scale,
                   const std::string& MedalTexture, const std::string& ShellTexture) {
  TGDeviceStateRec& st = Device.State;
  st.BlendMode = bmNone;
  // The core and medal write depth, so the shell drawn after them is hidden where it lies behind
  // them.
  st.ZWrite = true;
  st.CullMode = 2;
  Ball.Solid->Draw(At, BallAngles, Scale);
  if (!MedalTexture.empty()) {
    // The mesh is shared by all pickups, so the texture must be set before each draw.
    Ball.MedalMesh->SetTexture(0, MedalTexture);
    Ball.Medal->Draw(At, MedalAngles, Scale);
  }
  st.BlendMode = bmDefault;
  st.ZWrite = false;
  Ball.ShellMesh->SetTexture(0, ShellTexture);
  TGVector3& light = st.Lights[0].Direction;
  // A copy, because light refers into the device state and the next assignment overwrites it; the
  // outside pass needs the original back.
  const TGVector3 lightDirection = light;
  st.CullMode = 1;
  light = UGUtils::Vec3Negate(lightDirection);
  Ball.Shell->Draw(At, BallAngles, Scale);
  st.CullMode = 2;
  light = lightDirection;
  Ball.Shell->Draw(At, BallAngles, Scale);
}

}  // namespace UBonusItem

bool TBonusItem::Update(float Dt) {
  Age += Dt;
  // An unpicked item never expires. One picked at Age 3 lives until Age passes about 3.53.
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
  // Rounding centres each frame on its time: frame 0 lasts only half a frame, and from 0.5 s the
  // result is 8, which DrawBurst skips.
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
  if (FBall.Solid && FGeneration == res.Generation()) return;
  FBall = FindGlassBall(res);
  FGeneration = res.Generation();
}

void TBonusItem::DrawModels() {
  FindModels();
  // The empty test covers a first draw with an empty IconName, which would equal FIconTextureFor
  // and leave the medal undrawn.
  if (FIconTexture.empty() || FIconTextureFor != IconName) {
    FIconTexture = kIconFolder + IconName;
    FIconTextureFor = IconName;
  }
  TGGraphicsDevice& dev = *FGameData.Device;
  // Bobbing up and down, once every pi seconds; the medal spins 130 degrees
  // a second inside the ball.
  const TGVector3 at{Position.X, Position.Y, Position.Z + 2 * std::sin(2 * Age)};
  dev.PushState();
  DrawGlassBall(dev, FBall, at, Rotation, {Rotation.X, Rotation.Y + 130 * Age, Rotation.Z}, DisplayScale(Age),
                FIconTexture, ShellTexture(IconName));
  dev.PopState();
}

void TBonusItem::DrawBurst() {
  const int64_t n = BurstFrame();
  if (n < 0 || n >= kBurstFrames) return;
  TGGraphicsDevice& dev = *FGameData.Device;
  // Frame indexes start at 0 but sequence names at 1, so n = 0 loads the name ending in 1.
  TGSprite& frame =
      FGameData.Resources->GetSeq(kBurstSequence + UGUtils::IntToStr(int32_t(n + 1))).GetFrame(0);
  // The bob is frozen at PickTime, so the burst stays at the height where the ball was touched.
  const TGVector3 at{Position.X, Position.Y, Position.Z + 2 * std::sin(2 * PickTime) + 6};
  // The burst faces the camera: it lies along the camera's side and up axes.
  TGVector3 forward, side, up;
  UGUtils::AnglesToAxes(dev.State.CameraAngles, forward, side, up);
  dev.PushState();
  // Without the depth test the burst shows over whatever was drawn before it.
  dev.State.ZEnable = false;
  dev.State.ZWrite = false;
  UDebugPrimitives::DrawSprite3D(dev, frame, UGUtils::Vec3Scale(side, 0.4f), UGUtils::Vec3Scale(up, 0.4f), at,
                                 bmDefault, 0xFFFFFFFFu);
  dev.PopState();
}
