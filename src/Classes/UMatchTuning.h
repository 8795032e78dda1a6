// The match's tuning values: the throw's place and the lane's axes, the
// ball, the rack, the forces, the slow motion of a strike, the obstacles'
// size, the bonuses' forces and the friction of each kind of contact, read
// once from the configuration's "GameData" element when the match is made.
// The match hands them out read-only, so nothing in play can change the feel
// of the game behind the configuration's back.
#pragma once
#include <cstdint>

#include "UGUtils.h"

class IGXMLNode;

class TMatchTuning {
 public:
  // Every value of a "GameData" element. A required key that is missing or
  // malformed raises as the configuration reader does; the optional ones
  // take their defaults (frictions: no slip).
  void Load(const IGXMLNode& Node);

  float FCameraFov = 90;
  TGVector3 FThrowPosition{0, 0, 0};
  TGVector3 FThrowAngles{0, 0, 0};
  // The lane's axes, from the throw's yaw.
  TGVector3 FLaneForward{0, 0, 0}, FLaneSide{0, 0, 0}, FLaneUp{0, 0, 0};
  TGVector3 FQuibbsAngles{0, 0, 0};
  float FBallRadius = 0, FBallMass = 0, FLargeBallMass = 0;
  // Lane coordinates (distances from the throw point moved along the lane).
  float FMaxCamFlyDist = 0, FRubberBallCamFlyDist = 0, FMaxControlDist = 0;
  float FFirstQuibbDist = 0, FQuibbsHeight = 0, FQuibbsDist = 0, FQuibbsScale = 0, FQuibbsMass = 0,
        FQuibbsFlagsDist = 0, FSmallQuibbsMass = 0, FLargeQuibbsScale = 0, FSmallQuibbsScale = 0,
        FQuibbFallTime = 0;
  float FThrowForceMin = 0, FThrowForceRange = 0, FControlForce = 0, FLargeBallControlForce = 0;
  // Squared: the contact rule compares them with squared speeds.
  float FRagdollPunchForceSq = 0, FShieldsRagdollPunchForceSq = 0;
  float FStrikeSloMoTimeScale = 0, FStrikeSloMoInTime = 0, FStrikeSloMoOutTime = 0;
  float FObstaclesOffset = 0, FObstaclesScale = 0, FObstaclesMass = 0;
  float FMagnetForce = 0, FOilForce = 0, FRocketTurnSpeed = 0;
  float FBodyAndGroundFriction = 0, FBallAndGroundFriction = 0, FBodyAndBallFriction = 0,
        FBodyAndBodyFriction = 0, FBallAndBallFriction = 0, FOilBallAndGroundFriction = 0,
        FOilBallAndBodyFriction = 0;
  // The developer's blurred-picture view: steps (0 off) and spread.
  int32_t FTestBlurSteps = 0;
  float FTestBlurDeviation = 0;
};
