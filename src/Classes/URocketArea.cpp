#include "URocketArea.h"

#include <algorithm>
#include <cmath>

#include "UDebugPrimitives.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGameData.h"

namespace ra = URocketArea;

namespace {
constexpr float kHalfPi = d3dx::kPi / 2;
}  // namespace

ra::TSectorShape ra::SectorShape(bool Active, float FadeTime, float AimAngle) {
  const float phase = FadeTime / kFadeTime;  // 1 at the start of a fade, 0 at its end
  if (Active) {
    if (FadeTime == 0) return {true, kWidth, 0, 1};
    // Opens over the whole fade; fully opaque halfway through.
    const float in = 1 - phase;
    return {true, kWidth * std::sin(in * kHalfPi), 0, 2 * UGUtils::ClampFloat(in, 0, 0.5f)};
  }
  if (FadeTime == 0) return {false, 0, 0, 0};
  // Closing: the sector narrows onto the aim, the pointer stays opaque.
  const float w = kWidth * std::sin(phase * kHalfPi);
  return {true, w, (1 - w / kWidth) * AimAngle, 1};
}

void ra::YawAxes(float Y, TGVector3& F, TGVector3& S) {
  TGVector3 up;
  UGUtils::AnglesToAxes({0, Y - 90, 0}, F, S, up);
}

TRocketArea::TRocketArea(TGameData& GameData) : TRocketArea(*GameData.Device, *GameData.Resources) {}

TRocketArea::TRocketArea(TGGraphicsDevice& Device, const TGResManager& Resources)
    : FDevice(Device), FResources(Resources) {
  Reset();
}

void TRocketArea::Reset() {
  FActive = false;
  FFadeTime = 0;
}

void TRocketArea::Show() {
  FActive = true;
  FFadeTime = ra::kFadeTime;
  FAimAngle = 0;
}

void TRocketArea::Hide() {
  FActive = false;
  FFadeTime = ra::kFadeTime;
}

void TRocketArea::SetAngle(float Angle) {
  if (FActive) FAimAngle = UGUtils::ClampFloat(Angle, -ra::kMaxAim, ra::kMaxAim);
}

void TRocketArea::Draw(float Dt) {
  // Only real time runs the fade: a frame of no, negative or broken time
  // leaves it where it is instead of stretching it or filling it with NaN.
  if (FFadeTime > 0 && Dt > 0) FFadeTime = std::max(0.0f, FFadeTime - Dt);
  const ra::TSectorShape shape = ra::SectorShape(FActive, FFadeTime, FAimAngle);
  if (!shape.Visible) return;
  const uint32_t colour = UGUtils::AlphaColorF(shape.Alpha);

  TGVector3 f, s;
  ra::YawAxes(shape.Yaw, f, s);
  const TGVector3 centre = UGUtils::Vec3AddScaled(ra::kApex, f, ra::kLength);
  const float h = ra::kLength * std::tan(UGUtils::DegToRad(shape.Width) / 2);
  using UDebugPrimitives::MakeVertexCT;
  const TVertexCT sector[3] = {MakeVertexCT(ra::kApex, {0.5f, 1}, colour),
                               MakeVertexCT(UGUtils::Vec3AddScaled(centre, s, -h), {0, 0}, colour),
                               MakeVertexCT(UGUtils::Vec3AddScaled(centre, s, h), {1, 0}, colour)};

  FDevice.PushState();
  TGDeviceStateRec& st = FDevice.State;
  UGDeviceState::SetUnlitBlended(st, bmDefault);
  st.ZEnable = true;
  st.Stages[0].Texture = UDebugPrimitives::SequenceFrameTexture(FResources, ra::kAreaSequence, 0);
  st.VertexBuffer = FDevice.CommonVertexBuffer(UDebugPrimitives::kFvfCT, 3, int32_t(sizeof(TVertexCT)));
  auto* v = static_cast<TVertexCT*>(st.VertexBuffer->Lock(3, true, 0));
  std::copy(std::begin(sector), std::end(sector), v);
  st.VertexBuffer->Unlock();
  FDevice.DrawTriangleList(1, 0);

  // The pointer runs from the apex to the far edge along the aim.
  TGVector3 pf, ps;
  ra::YawAxes(FAimAngle, pf, ps);
  TGSprite& pointer = FResources.GetSeq(ra::kPointerSequence).GetFrame(0);
  const TGVector3 axisX = UGUtils::Vec3Scale(ps, ra::kPointerWidth / float(pointer.GetWidth()));
  const TGVector3 axisY = UGUtils::Vec3Scale(pf, ra::kLength / float(pointer.GetHeight()));
  UDebugPrimitives::DrawSprite3D(FDevice, pointer, axisX, axisY,
                                 UGUtils::Vec3AddScaled(ra::kApex, pf, ra::kLength / 2), bmDefault, colour);
  FDevice.PopState();
}
