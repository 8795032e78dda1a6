// The scene camera of a match and the culling against its view.
//
// `TCamera` is a position and Euler angles (degrees, the convention of
// UGUtils::AnglesToAxes: first axis forward, second to the right, third up)
// that the match copies into the render state before it draws the world.
// Three smooth motions run on it, advanced once a frame by `Update`: a move
// to a target position, a turn to target angles, and a turn that keeps
// following a look-at point. The turn and the look-at exclude each other;
// the move runs beside either.
//
// `GetPickRay` turns a viewport pixel into the world direction the device's
// 3D projection shows there (the field of view spans the viewport width),
// and `BuildFrustumPlanes` gives the four side planes of that view, against
// which `BoxOutsideFrustum` culls boxes.
#pragma once
#include <array>
#include <cstdint>

#include "UAddMath.h"
#include "UGUtils.h"

class TCamera {
 public:
  TCamera() = default;

  // Jumps there and ends the move motion.
  void SetPosition(const TGVector3& APosition);
  void MoveTo(const TGVector3& APosition);
  // Takes the angles as they are (not wrapped); ends both turn motions.
  void SetRotation(const TGVector3& AAngles);
  // Turns to the angles (wrapped to [0, 360)) along the shorter arcs; ends
  // the look-at motion.
  void RotateTo(const TGVector3& AAngles);
  // Keeps turning toward Point until SetRotation or RotateTo; ends the turn.
  void LookAt(const TGVector3& Point);
  // Advances the motions by Dt seconds: the turn (or else the look-at),
  // then the move.
  void Update(double Dt);
  // The unit world direction through pixel (X, Y) of a W x H viewport; the
  // centre pixel gives the first axis of Angles.
  TGVector3 GetPickRay(int32_t W, int32_t H, int32_t X, int32_t Y) const;

  TGVector3 Position{0, 0, 0};
  TGVector3 Angles{0, 0, 0};
  TGVector3 TargetPosition{0, 0, 0};
  TGVector3 TargetAngles{0, 0, 0};  // wrapped to [0, 360)
  TGVector3 LookAtPoint{0, 0, 0};
  bool Moving = false;
  bool Rotating = false;
  bool LookingAt = false;
  float MoveSpeed = 100;           // units a second
  float MoveSpeedPerDistance = 0;  // extra units a second per unit still to go
  float RotateSpeed = 40;          // share of the remaining turn covered a second
  float Fov = 0;                   // horizontal, degrees; set by the owner
};

using TFrustumPlanes = std::array<TFrustumPlane, 4>;

namespace UCamera {

// The four side planes of the view from Position with Angles: planes 0 and
// 1 lean A / 2 degrees off the first axis toward the third (they bound the
// view up and down), planes 2 and 3 lean B / 2 toward the second (left and
// right), all facing inward. The match passes A = Fov x height / width and
// B = Fov.
void BuildFrustumPlanes(TFrustumPlanes& Planes, const TGVector3& Position, const TGVector3& Angles, float A,
                        float B);
// True when the box Min..Max lies wholly behind at least one of the planes.
bool BoxOutsideFrustum(const TFrustumPlanes& Planes, const TGVector3& Min, const TGVector3& Max);

}  // namespace UCamera
