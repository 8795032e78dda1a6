// The lane's physics: the world, the space, the lane's fixed geometry and
// the collision pass that runs the match's contact rules safely.
#include "UMatchPhysics.h"

#include <utility>

#include "UBall.h"

TMatchPhysics::TMatchPhysics() {
  FWorld = std::make_unique<TODEWorld>();
  dWorldSetQuickStepNumIterations(FWorld->ID(), 20);
  FWorld->SetGravity(0, 0, -90);
  FWorld->SetCFM(1e-5f);
  FWorld->SetERP(0.2f);
  // A null parent makes this a top-level space, so the walk in Collide covers every geom created
  // in it.
  FSpace = std::make_unique<TODESpaceHash>(nullptr);
  FContactGroup = std::make_unique<TODEJointGroup>(0);
}

// The lane's geoms go before the space that holds them, and Release then takes the space before
// the world.
TMatchPhysics::~TMatchPhysics() {
  ReleaseLaneGeometry();
  Release();
}

// ---------------------------------------------------------------- lane geometry

void TMatchPhysics::ClearTrackBoxes() {
  for (auto& box : FTrackBoxes) box.reset();
}

void TMatchPhysics::PlaceTrackBox(size_t I, const TGVector3& Dims, const TGQuaternion& Rot,
                                  const TGVector3& At) {
  FTrackBoxes[I] = std::make_unique<TODEBox>(FSpace.get(), Dims.X, Dims.Y, Dims.Z);
  FTrackBoxes[I]->SetQuaternion(Rot);
  FTrackBoxes[I]->SetPosition(At.X, At.Y, At.Z);
}

void TMatchPhysics::ResizeTrackBox(size_t I, const TGVector3& Lengths) {
  if (FTrackBoxes[I]) FTrackBoxes[I]->SetLengths(Lengths.X, Lengths.Y, Lengths.Z);
}

void TMatchPhysics::PlacePlane(size_t I, const TGVector3& Normal, float D, int32_t Tag) {
  // The old plane leaves the space before its successor is made; assignment alone would have both
  // in it for a moment.
  FPlanes[I].reset();
  FPlanes[I] = std::make_unique<TODEPlane>(*FSpace, Normal.X, Normal.Y, Normal.Z, D);
  FPlanes[I]->Tag = Tag;
}

void TMatchPhysics::ReleaseLaneGeometry() {
  for (auto& plane : FPlanes) plane.reset();
  FColliders.clear();
  ClearTrackBoxes();
}

// Contact joints live in the world, so the group is emptied while the world still exists. A second
// call does no harm: the destructor calls Release again, and by then the null test and the resets
// find nothing to do.
void TMatchPhysics::Release() {
  if (FContactGroup) FContactGroup->Empty();
  FContactGroup.reset();
  FSpace.reset();
  FWorld.reset();
}

// ---------------------------------------------------------------- collision pass

// The rules run inside ODE's walk: the first error is kept for after it.
void TMatchPhysics::GuardedRules(void* Pass, dGeomID A, dGeomID B) {
  const TPass& pass = *static_cast<const TPass*>(Pass);
  // The walk still offers the remaining pairs after an error, so each one returns here untouched.
  if (pass.Physics->FCollideError) return;
  try {
    pass.Rules(pass.Data, A, B);
  } catch (...) {
    pass.Physics->FCollideError = std::current_exception();
  }
}

void TMatchPhysics::Collide(void* Data, dNearCallback* Rules) {
  FCollideError = nullptr;
  // Drops balls left over from a pass that ended early because breaking one of them raised.
  FPendingBreaks.clear();
  TPass pass{this, Data, Rules};
  FSpace->Collide(&pass, &GuardedRules);
  // Runs even when a rule raised. SandBallBreak must not queue another ball, because growing the
  // vector would invalidate this loop. A ball queued twice is broken twice, so a rule needs to ask
  // IsBreaking first.
  for (TBall* b : FPendingBreaks) b->SandBallBreak();
  FPendingBreaks.clear();
  if (FCollideError) {
    FContactGroup->Empty();
    // The exchange empties the member before raising, so the error is not kept alive until the
    // next pass.
    std::rethrow_exception(std::exchange(FCollideError, nullptr));
  }
}

bool TMatchPhysics::IsBreaking(const TGameODEBody* Body) const {
  for (const TBall* ball : FPendingBreaks)
    if (static_cast<const TGameODEBody*>(ball) == Body) return true;
  return false;
}

// Uses the joints the contact rules made, so Collide has to come before it; contacts hold for one
// step only.
void TMatchPhysics::Step(float Length) {
  dWorldQuickStep(FWorld->ID(), Length);
  FContactGroup->Empty();
}
