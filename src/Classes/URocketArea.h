// The aiming overlay of a rocket throw: a translucent sector 862 units long
// and 20 degrees wide lying along the lane from the throw point, and a
// pointer strip 10 units wide inside it that follows the aim (at most 8
// degrees to either side). It fades in over 0.2 s when shown; when hidden
// it narrows onto the last aim over 0.2 s while the pointer stays, so the
// player sees where the rocket goes.
//
// Directions are yaws about the lane: yaw y points along the first axis of
// the angles (0, y - 90, 0), that is (sin y, cos y, 0), with the side axis
// (cos y, -sin y, 0); yaw 0 runs down the lane (+Y), positive yaws lean to
// +X, as the ball's yaw (the throw's 270 plus the aim) does.
//
// The fade advances only while the overlay is drawn.
#pragma once
#include <cstdint>

#include "UGUtils.h"

class TGameData;
class TGGraphicsDevice;
class TGResManager;

namespace URocketArea {
constexpr float kLength = 862;       // units from the apex to the far edge
constexpr float kWidth = 20;         // degrees, fully open
constexpr float kMaxAim = 8;         // degrees to either side
constexpr float kFadeTime = 0.2f;    // seconds
constexpr float kPointerWidth = 10;  // units
inline constexpr TGVector3 kApex{0, 0, 1};
inline constexpr char kAreaSequence[] = "textures/rocket_area";
inline constexpr char kPointerSequence[] = "textures/rocket_pointer";

// What a frame shows: the sector's width and yaw in degrees and the alpha
// of sector and pointer; Visible false draws nothing.
struct TSectorShape {
  bool Visible;
  float Width, Yaw, Alpha;
};
// The shape for the state after the frame's fade step.
TSectorShape SectorShape(bool Active, float FadeTime, float AimAngle);
// The forward and side axes of yaw Y (degrees).
void YawAxes(float Y, TGVector3& F, TGVector3& S);
}  // namespace URocketArea

class TRocketArea {
 public:
  explicit TRocketArea(TGameData& GameData);
  TRocketArea(TGGraphicsDevice& Device, const TGResManager& Resources);

  // Hidden at once, no fade (a new rack).
  void Reset();
  // Fades in with the aim straight down the lane.
  void Show();
  // Fades out, narrowing onto the current aim.
  void Hide();
  // Only while shown: the aim, clamped to -8..8 degrees.
  void SetAngle(float Angle);
  // Runs the fade on by Dt seconds and draws the sector and the pointer;
  // hidden and not fading, nothing at all.
  void Draw(float Dt);

  float AimAngle() const { return FAimAngle; }
  bool Active() const { return FActive; }
  float FadeTime() const { return FFadeTime; }

 private:
  TGGraphicsDevice& FDevice;
  const TGResManager& FResources;
  float FAimAngle = 0;
  bool FActive = false;
  float FFadeTime = 0;
};
