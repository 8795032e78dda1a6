#include "UAddMath.h"

#include <cmath>
#include <limits>

// The ray test answers NaN for a miss and the box test leans on exact
// comparisons; fast-math would fold both away.
#ifdef __FAST_MATH__
#error "UAddMath needs IEEE arithmetic: build without -ffast-math"
#endif

namespace UAddMath {

uint8_t PlaneSignClass(const TFrustumPlane& Plane) {
  uint8_t bits = 0;
  if (Plane.Normal.X < 0) bits |= 1;
  if (Plane.Normal.Y < 0) bits |= 2;
  if (Plane.Normal.Z < 0) bits |= 4;
  return bits;
}

int32_t BoxOnPlaneSide(const TGVector3& Min, const TGVector3& Max, const TFrustumPlane& Plane) {
  // Along each axis the farthest corner takes the maximum where the normal
  // does not point backwards, the nearest corner the other end.
  const uint8_t s = Plane.SignClass;
  const TGVector3 largest{(s & 1) ? Min.X : Max.X, (s & 2) ? Min.Y : Max.Y, (s & 4) ? Min.Z : Max.Z};
  const TGVector3 smallest{(s & 1) ? Max.X : Min.X, (s & 2) ? Max.Y : Min.Y, (s & 4) ? Max.Z : Min.Z};
  const float farDot = UGUtils::Vec3Dot(Plane.Normal, largest);
  const float nearDot = UGUtils::Vec3Dot(Plane.Normal, smallest);
  int32_t side = 0;
  if (farDot >= Plane.Distance) side |= 1;
  if (nearDot < Plane.Distance) side |= 2;
  return side;
}

float RaySphereIntersect(const TGVector3& Origin, const TGVector3& Direction, const TGVector3& Centre,
                         float Radius) {
  const TGVector3 m = UGUtils::Vec3Sub(Origin, Centre);
  const float b = UGUtils::Vec3Dot(m, Direction);
  const float c = UGUtils::Vec3Dot(m, m) - Radius * Radius;
  const float disc = b * b - c;
  if (disc > 0) return -b - std::sqrt(disc);
  return std::numeric_limits<float>::quiet_NaN();
}

}  // namespace UAddMath
