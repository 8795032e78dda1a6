// Small geometry of the game world: the side of a plane an axis-aligned box
// lies on (the test behind the camera's culling) and how far along a ray a
// sphere begins (mouse picking).
//
// A plane keeps its normal's sign class, three bits saying which normal
// components are negative, so the box test picks the box corner farthest
// along the normal and the one nearest without looking at all eight.
// A point P is in front of a plane when Normal . P >= Distance.
#pragma once
#include <cstdint>

#include "UGUtils.h"

struct TFrustumPlane {
  TGVector3 Normal;
  float Distance;     // Normal . (any point on the plane)
  uint8_t SignClass;  // UAddMath::PlaneSignClass of Normal
};

namespace UAddMath {

// Bit 0: the normal's x is negative, bit 1: y, bit 2: z. A component of
// exactly 0 (either sign of zero) counts as not negative.
uint8_t PlaneSignClass(const TFrustumPlane& Plane);

// Where the box Min..Max lies against Plane (its SignClass must be set):
// 1 wholly in front, 2 wholly behind, 3 across. A box whose farthest corner
// lies exactly on the plane is across, so touching never culls.
int32_t BoxOnPlaneSide(const TGVector3& Min, const TGVector3& Max, const TFrustumPlane& Plane);

// The distance along the ray Origin + t Direction (Direction of unit
// length) to where it first enters the sphere: negative when that point
// lies behind the origin (also from inside the sphere). A ray that misses
// the sphere or only grazes it answers NaN, so callers compare with < and
// a miss never wins.
float RaySphereIntersect(const TGVector3& Origin, const TGVector3& Direction, const TGVector3& Centre,
                         float Radius);

}  // namespace UAddMath
