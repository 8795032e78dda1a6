// The lane's physics: the ODE world every body of the match lives in, the
// space its geoms are sorted in, the contact joints of one step, the lane's
// fixed geometry (the five track boxes, the seven planes around the lane and
// the level's own colliders) and the collision pass's own bookkeeping.
//
// The pass walks the space with the match's contact rules. ODE's walk must
// never be unwound by an error (the space would stay locked), so the first
// error a rule raises is kept and raised again once the walk is over, and
// the rest of the pass is skipped. Sand balls hit during the walk are queued
// and broken after it, since breaking one adds and removes geoms.
#pragma once
#include <ode/ode.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "ODEClasses.h"
#include "UGUtils.h"

class TBall;
class TGameODEBody;

class TMatchPhysics {
 public:
  static constexpr size_t kTrackBoxes = 5;
  static constexpr size_t kPlanes = 7;

  // The world with the game's gravity and solver settings, an empty space
  // and an empty contact group.
  TMatchPhysics();
  ~TMatchPhysics();
  TMatchPhysics(const TMatchPhysics&) = delete;
  TMatchPhysics& operator=(const TMatchPhysics&) = delete;

  TODEWorld& World() const { return *FWorld; }
  TODESpaceHash& Space() const { return *FSpace; }
  TODEJointGroup& ContactGroup() const { return *FContactGroup; }

  // --- the lane's geometry
  void ClearTrackBoxes();
  void PlaceTrackBox(size_t I, const TGVector3& Dims, const TGQuaternion& Rot, const TGVector3& At);
  // A box not placed yet keeps waiting for the level.
  void ResizeTrackBox(size_t I, const TGVector3& Lengths);
  const TODEBox* TrackBox(size_t I) const { return FTrackBoxes[I].get(); }
  const std::array<std::unique_ptr<TODEBox>, kTrackBoxes>& TrackBoxes() const { return FTrackBoxes; }
  void PlacePlane(size_t I, const TGVector3& Normal, float D, int32_t Tag);
  const TODEPlane* Plane(size_t I) const { return FPlanes[I].get(); }
  void ClearColliders() { FColliders.clear(); }
  void AddCollider(std::unique_ptr<TODEBox> Box) { FColliders.push_back(std::move(Box)); }
  const std::vector<std::unique_ptr<TODEBox>>& Colliders() const { return FColliders; }
  // The planes, the colliders and the track boxes leave the space.
  void ReleaseLaneGeometry();
  // The contact group emptied, the space and the world gone: the match's
  // last words, once every body and geom in them is gone.
  void Release();

  // --- the collision pass
  // One walk over the space with Rules(Data, A, B) for every pair ODE
  // offers; then the queued sand balls break and the first error a rule
  // raised is raised again (the contact group emptied first).
  void Collide(void* Data, dNearCallback* Rules);
  // A sand ball hit in this pass: it breaks once the walk is over, and
  // touches nothing more until then.
  void QueueBreak(TBall& Ball) { FPendingBreaks.push_back(&Ball); }
  bool IsBreaking(const TGameODEBody* Body) const;
  // One step of the world, the pass's contact joints dropped after it.
  void Step(float Length);

 private:
  struct TPass {
    TMatchPhysics* Physics;
    void* Data;
    dNearCallback* Rules;
  };
  static void GuardedRules(void* Pass, dGeomID A, dGeomID B);

  std::unique_ptr<TODEWorld> FWorld;
  std::unique_ptr<TODESpaceHash> FSpace;
  std::unique_ptr<TODEJointGroup> FContactGroup;
  std::array<std::unique_ptr<TODEBox>, kTrackBoxes> FTrackBoxes;
  std::array<std::unique_ptr<TODEPlane>, kPlanes> FPlanes;
  std::vector<std::unique_ptr<TODEBox>> FColliders;
  std::exception_ptr FCollideError;
  std::vector<TBall*> FPendingBreaks;
};
