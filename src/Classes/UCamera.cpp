/*
 * Moves and turns a camera towards goals over time, and derives pick rays and culling planes from
 * a view. The setters store a goal or jump straight to a value, and Update closes the gap each
 * frame. Moving is independent of turning, whereas RotateTo and LookAt cancel each other and
 * SetRotation cancels both.
 */
#include "UCamera.h"

#include <cmath>

void TCamera::SetPosition(const TGVector3& APosition) {
  Position = APosition;
  Moving = false;
}

void TCamera::MoveTo(const TGVector3& APosition) {
  TargetPosition = APosition;
  Moving = true;
}

void TCamera::SetRotation(const TGVector3& AAngles) {
  Angles = AAngles;
  Rotating = false;
  LookingAt = false;
}

void TCamera::RotateTo(const TGVector3& AAngles) {
  TargetAngles = UGUtils::WrapAngles(AAngles);
  Rotating = true;
  LookingAt = false;
}

void TCamera::LookAt(const TGVector3& Point) {
  LookAtPoint = Point;
  LookingAt = true;
  Rotating = false;
}

void TCamera::Update(double Dt) {
  // The turn covers a share of what is left each frame, so it slows as it
  // closes in; it ends within a degree of the goal.
  const float share = float(Dt * RotateSpeed);
  if (Rotating) {
    // SetRotation stores angles as given, so they are wrapped here to the same range as the goal
    // before blending.
    Angles = UGUtils::WrapAngles(Angles);
    UGUtils::LerpAngles(Angles, TargetAngles, share);
    if (UGUtils::SameAngles(Angles, TargetAngles)) Rotating = false;
  } else if (LookingAt) {
    // The goal is worked out anew each frame from the position before this frame's move, and the
    // tracking goes on until a rotation call ends it.
    const TGVector3 goal =
        UGUtils::WrapAngles(UGUtils::DirectionToAngles(UGUtils::Vec3Sub(LookAtPoint, Position)));
    UGUtils::LerpAngles(Angles, goal, share);
  }

  if (Moving) {
    TGVector3 v = UGUtils::Vec3Sub(TargetPosition, Position);
    const float d = UGUtils::Vec3Length(v);
    // At zero distance v stays zero, which avoids a division by zero.
    if (d != 0) v = {v.X / d, v.Y / d, v.Z / d};
    // The speed grows with the distance left, and the constant MoveSpeed part lets the camera
    // arrive instead of creeping closer forever.
    const float step = float((MoveSpeedPerDistance * d + MoveSpeed) * Dt);
    if (step > d) {
      Position = TargetPosition;
      Moving = false;
    } else {
      Position = UGUtils::Vec3AddScaled(Position, v, step);
    }
  }
}

TGVector3 TCamera::GetPickRay(int32_t W, int32_t H, int32_t X, int32_t Y) const {
  const float sx = 2.0f * float(X) / float(W) - 1;
  // Pixel rows grow downwards, so the sign is flipped to make up positive.
  const float sy = -(2.0f * float(Y) / float(H) - 1);
  const float t = std::tan(UGUtils::DegToRad(Fov) / 2);
  TGVector3 f, s, u;
  UGUtils::AnglesToAxes(Angles, f, s, u);
  TGVector3 ray = UGUtils::Vec3AddScaled(f, s, sx * t);
  // Fov spans the width, so the height is scaled by H / W: at 800 by 600 the up reach is 0.75 of
  // the side reach.
  ray = UGUtils::Vec3AddScaled(ray, u, sy * t * float(H) / float(W));
  UGUtils::Vec3Normalize(ray);
  return ray;
}

namespace UCamera {

void BuildFrustumPlanes(TFrustumPlanes& Planes, const TGVector3& Position, const TGVector3& Angles, float A,
                        float B) {
  TGVector3 f, s, u;
  UGUtils::AnglesToAxes(Angles, f, s, u);
  const float a = UGUtils::DegToRad(A) / 2, b = UGUtils::DegToRad(B) / 2;
  const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
  const TGVector3 fa = UGUtils::Vec3Scale(f, sa), fb = UGUtils::Vec3Scale(f, sb);
  // The normals point into the view. A is the full angle along the up axis and B along the side
  // axis, both in degrees; there is no near or far plane.
  Planes[0].Normal = UGUtils::Vec3AddScaled(fa, u, -ca);
  Planes[1].Normal = UGUtils::Vec3AddScaled(fa, u, ca);
  Planes[2].Normal = UGUtils::Vec3AddScaled(fb, s, -cb);
  Planes[3].Normal = UGUtils::Vec3AddScaled(fb, s, cb);
  for (TFrustumPlane& p : Planes) {
    p.Distance = UGUtils::Vec3Dot(p.Normal, Position);
    p.SignClass = UAddMath::PlaneSignClass(p);
  }
}

bool BoxOutsideFrustum(const TFrustumPlanes& Planes, const TGVector3& Min, const TGVector3& Max) {
  // One plane with the box wholly behind it is enough. A box outside near a corner but behind no
  // single plane still counts as visible, so false does not prove it is in view.
  for (const TFrustumPlane& p : Planes)
    if (UAddMath::BoxOnPlaneSide(Min, Max, p) == 2) return true;
  return false;
}

}  // namespace UCamera
