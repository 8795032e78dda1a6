// The match's tuning values, read once from the "GameData" element.
#include "UCamera.h"
#include "UGUtils.h"
#include "UGXML.h"
#include "UGameContext.h"
#include "UMatchTuning.h"

namespace {
// Reads a required key: no fallback is given, unlike Def below.
float Req(const IGXMLNode& Node, const char* Key) {
  return float(Node.GetFloat(Key));
}
float Def(const IGXMLNode& Node, const char* Key, double Default) {
  return float(Node.GetFloatDef(Key, Default));
}
}  // namespace

void TGameContext::LoadGameData(const IGXMLNode& Node) {
  FTuning.Load(Node);
  // FThrowAngles is filled by Load, so the camera can be turned only afterwards.
  FCamera->SetRotation(FTuning.FThrowAngles);
}

// Some values are derived from others read earlier, so the order matters: the lane's axes come
// before the distances along it, and the least throw force before the range.
void TMatchTuning::Load(const IGXMLNode& Node) {
  FCameraFov = Def(Node, "CameraFov", 90);
  FThrowPosition = Node.GetVector("ThrowPosition");
  FThrowAngles = {0, Req(Node, "ThrowYaw"), 0};
  UGUtils::AnglesToAxes(FThrowAngles, FLaneForward, FLaneSide, FLaneUp);
  FQuibbsAngles = {0, Req(Node, "QuibbsYaw"), 0};
  FBallRadius = Req(Node, "BallRadius");
  FBallMass = Req(Node, "BallMass");
  // A massless ball would fly off at the first touch.
  if (FBallMass < 0.01f) FBallMass = 0.5f;
  FLargeBallMass = Req(Node, "LargeBallMass");

  // Distances along the lane from the throw point become lane coordinates.
  const float origin = UGUtils::Vec3Dot(FLaneForward, FThrowPosition);
  // Adds the throw point's own lane coordinate: with the throw point at -50, 300 becomes 250.
  // Zero, negative and absent distances stay unshifted, so a value not above zero cannot turn into
  // a place on the lane.
  const auto laneDistance = [&](const char* Key) {
    const float v = Def(Node, Key, 0);
    return v > 0 ? v + origin : v;
  };
  FMaxCamFlyDist = laneDistance("MaxCamFlyDist");
  FRubberBallCamFlyDist = laneDistance("RubberBallCamFlyDist");
  FMaxControlDist = laneDistance("MaxControlDist");

  // Unlike the three distances above, this one stays relative to the throw position;
  // CorpseCleanerJumps subtracts it from a distance measured from there.
  FFirstQuibbDist = Req(Node, "FirstQuibbDist");
  FQuibbsHeight = Req(Node, "QuibbsHeight");
  FQuibbsDist = Req(Node, "QuibbsDist");
  FQuibbsScale = Req(Node, "QuibbsScale");
  FQuibbsMass = Req(Node, "QuibbsMass");
  FQuibbsFlagsDist = Req(Node, "QuibbsFlagsDist");
  FSmallQuibbsMass = Req(Node, "SmallQuibbsMass");
  FLargeQuibbsScale = Req(Node, "LargeQuibbsScale");
  FSmallQuibbsScale = Req(Node, "SmallQuibbsScale");
  FQuibbFallTime = Req(Node, "QuibbFallTime");
  FThrowForceMin = Req(Node, "ThrowForceMin");
  // Stored as the span above the minimum: limits of 200 and 1000 give 800. FThrowForceMin must be
  // read first.
  FThrowForceRange = Req(Node, "ThrowForceMax") - FThrowForceMin;
  FControlForce = Req(Node, "ControlForce");
  FLargeBallControlForce = Req(Node, "LargeBallControlForce");
  // Squared: the contact rule compares them with squared speeds.
  const float punch = Req(Node, "RagdollPunchForce");
  // A speed of 20 is kept as 400, which spares the contact rule a square root.
  FRagdollPunchForceSq = punch * punch;
  const float shieldsPunch = Req(Node, "ShieldsRagdollPunchForce");
  FShieldsRagdollPunchForceSq = shieldsPunch * shieldsPunch;
  FStrikeSloMoTimeScale = Req(Node, "StrikeSloMoTimeScale");
  FStrikeSloMoInTime = Req(Node, "StrikeSloMoInTime");
  FStrikeSloMoOutTime = Req(Node, "StrikeSloMoOutTime");
  // Required of every configuration, though the match plays without them.
  for (const char* key : {"SpareSloMoTimeScale1", "SpareSloMoCamShakePosition", "SpareSloMoCamShakeAngles",
                          "SpareSloMoQuibbFallTime"})
    Req(Node, key);
  FObstaclesOffset = Req(Node, "ObstaclesOffset");
  FObstaclesScale = Req(Node, "ObstaclesScale");
  FObstaclesMass = Req(Node, "ObstaclesMass");
  FMagnetForce = Req(Node, "MagnetForce");
  FOilForce = Req(Node, "OilForce");
  FRocketTurnSpeed = Req(Node, "RocketTurnSpeed");
  // Stands in for each friction key that is absent; present keys replace it one by one, whatever
  // the others hold.
  constexpr double kNoSlip = 1e10;
  FBodyAndGroundFriction = Def(Node, "BodyAndGroundFriction", kNoSlip);
  FBallAndGroundFriction = Def(Node, "BallAndGroundFriction", kNoSlip);
  FBodyAndBallFriction = Def(Node, "BodyAndBallFriction", kNoSlip);
  FBodyAndBodyFriction = Def(Node, "BodyAndBodyFriction", kNoSlip);
  FBallAndBallFriction = Def(Node, "BallAndBallFriction", kNoSlip);
  FOilBallAndGroundFriction = Def(Node, "OilBallAndGroundFriction", kNoSlip);
  FOilBallAndBodyFriction = Def(Node, "OilBallAndBodyFriction", kNoSlip);
  FTestBlurSteps = Node.GetIntDef("TestBlurSteps", 0);
  FTestBlurDeviation = Def(Node, "TestBlurDeviation", 3.0);
}
