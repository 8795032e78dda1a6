/*
 * Runs a four-state sweep in which the scale, the distance travelled and a collision plane change
 * together. Switching on creates the plane, the physics step carries state, scale and plane
 * forward, and drawing reads the results without changing the sweep. Everything hangs on the
 * state: outside idle the plane exists, so the code that moves it needs no null test.
 */
#include "UCorpseCleaner.h"

#include <cmath>

#include "UGBaseAppData.h"
#include "UGBassEngine.h"
#include "UGModel.h"
#include "UGResManager.h"

using namespace UCorpseCleaner;

TCorpseCleaner::TCorpseCleaner(TGBaseAppData& GameData, float TravelDistance, const TGVector3& AAngles,
                               const TGVector3& Velocity, const TGVector3& Start, TODESpace& Space,
                               const TODEWorld& World)
    : Angles(AAngles),
      Scale(0),
      FGameData(GameData),
      FWorld(World),
      FSpace(Space),
      FStart(Start),
      FTravelDistance(TravelDistance) {
  FDirection = Velocity;
  FSpeed = UGUtils::Vec3Normalize(FDirection);
  // FDirection has unit length by now, so this is the start's distance along it, as a plane
  // equation wants. A start at 100 with 30 travelled puts the plane at 100 + 30 + 5 = 135.
  FBaseDistance = UGUtils::Vec3Dot(FStart, FDirection);
}

TCorpseCleaner::~TCorpseCleaner() {
  SetActive(false);
}

void TCorpseCleaner::SetActive(bool Flag) {
  // The test also keeps the destructor from stopping the sound of a sweep that has already ended
  // by itself.
  if (Flag == IsActive()) return;
  if (Flag) {
    FGameData.Sound->PlaySound(kSound);
    FState = csGrow;
    Scale = kIdleScale;
    FPlane = std::make_unique<TODEPlane>(FSpace, FDirection.X, FDirection.Y, FDirection.Z,
                                         FBaseDistance + kPlaneLead);
    FPlane->Tag = kPlaneTag;
    FPlane->SetData(FPlane.get());
    FTravelled = 0;
  } else {
    FGameData.Sound->StopSound(kSound);
    GoIdle();
  }
}

void TCorpseCleaner::Update(float Dt) {
  if (!IsActive()) return;
  FActiveTime += Dt;
  // The sweeper's animation runs slower while it is still small.
  FAnimTime += Dt * Scale;
  switch (FState) {
    case csGrow:
      Scale += kGrowRate * Dt;
      if (Scale >= kFullScale) {
        Scale = kFullScale;
        FState = csMove;
      }
      break;
    case csMove:
      FTravelled += Dt * FSpeed;
      if (FTravelled > FTravelDistance) {
        // A step can pass the end, so the distance is cut back to it; the plane still gets this
        // last position below, after the state has changed.
        FTravelled = FTravelDistance;
        FState = csShrink;
      }
      SetPlaneDistance();
      break;
    case csShrink:
      Scale -= kGrowRate * Dt;
      // The sound is left to end on its own: only switching off stops it.
      if (Scale <= kIdleScale) GoIdle();
      break;
    case csIdle:
      break;
  }
}

void TCorpseCleaner::Draw() {
  if (!IsActive()) return;
  TGModel& model = FGameData.Resources->GetModel(kModel);
  if (model.AnimationSetCount() > 0) {
    TGAnimationSet& set = model.GetAnimationSet(0);
    // A set without length has one pose.
    set.SetTime(set.Length > 0 ? UGUtils::FloatMod(FAnimTime, set.Length) : 0);
  }
  model.Draw(GetPosition(), Angles, Scale);
}

TGVector3 TCorpseCleaner::GetPosition() const {
  if (!IsActive()) return FStart;
  return UGUtils::Vec3AddScaled(FStart, FDirection, FTravelled);
}

void TCorpseCleaner::SetPlaneDistance() {
  FPlane->SetParams(FDirection.X, FDirection.Y, FDirection.Z, FBaseDistance + FTravelled + kPlaneLead);
}

void TCorpseCleaner::GoIdle() {
  FState = csIdle;
  FActiveTime = 0;
  FPlane.reset();
  Scale = kIdleScale;
}
