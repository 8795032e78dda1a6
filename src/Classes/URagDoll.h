// A ragdoll over the frame tree of a skinned model: every frame named in the
// bone table gets a body of a simple shape (collision kind 4), joined to the
// body of its nearest ancestor frame by a universal joint that bends 25
// degrees either way from the pose it was built in. Poses copy both ways:
// frames to bodies while the character stands (the disabled bodies follow
// the animation), bodies to frames once physics has it (the skin follows).
// The ragdoll never enables a body itself: ODE wakes a disabled body when a
// joint or a contact ties it to an enabled one.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ODEClasses.h"
#include "UODEWrapper.h"

class TGBaseAppData;
class TGGraphicsDevice;
class TGModel;
class TGXFrame;

struct TBoneParams {
  uint8_t Shape = 0;          // 0 box, 1 sphere, 2 capsule
  std::string Name;           // the frame the bone belongs to
  TGVector3 Offset{0, 0, 0};  // body centre from the frame origin, along the frame's axes
  TGVector3 Size{0, 0, 0};    // box sides; sphere radius in X; capsule radius in X, length in Y
  float Mass = 0;             // the bone's total mass
};
using TBoneParamsArray = std::vector<TBoneParams>;

namespace URagDoll {
constexpr uint8_t kShapeBox = 0, kShapeSphere = 1, kShapeCapsule = 2;
// Every joint bends this far (radians, 25 degrees) each way on both axes.
constexpr float kJointLimit = 0.4363323f;
// The bone tables are written in tenths: Offset and Size come out times 10.
TBoneParams MakeBoneParams(uint8_t Shape, const std::string& Name, const TGVector3& Offset,
                           const TGVector3& Size, float Mass);
// Both axes of a universal joint: stops at -+kJointLimit, fudge factor 1, no
// bounce, stop ERP 0.2 (the ragdoll's joints and whatever hangs on a bone).
void SetJointLimits(dJointID Joint);
}  // namespace URagDoll

class TBone {
 public:
  void CreateBox(const TODEWorld& World, TODESpace& Space, const TGVector3& Size, float Mass);
  void CreateCapsule(const TODEWorld& World, TODESpace& Space, float Radius, float Length, float Mass);
  void CreateSphere(const TODEWorld& World, TODESpace& Space, float Radius, float Mass);

  TGVector3 GetPosition() const { return Body->GetPosition(); }
  TGVector3 GetRotation() const { return Body->GetRotation(); }
  void SetPosition(const TGVector3& P) { Body->SetPosition(P); }
  void SetRotation(const TGVector3& A) { Body->SetRotation(A); }
  void SetEnabled(bool Flag) { Body->SetEnabled(Flag); }
  bool IsEnabled() const { return Body->IsEnabled(); }
  // The body's shape with the debug primitives, at the body's place.
  void DebugDraw(TGGraphicsDevice& Device) const;

  std::unique_ptr<TGameODEBody> Body;
  TGXFrame* Frame = nullptr;
  // Row lengths of the frame's Combined at build time, over the ragdoll scale.
  float FrameScale[3] = {1, 1, 1};
  TGVector3 Offset{0, 0, 0};  // the table's offset times the ragdoll scale
};

// Where a standing bone's body goes: its centre and its rotation.
struct TBonePlacement {
  TGVector3 Position;
  TGQuaternion Rotation;
};

class TRagDoll {
 public:
  // Builds from Model's root frame; the model has been posed and its
  // matrices updated. All bodies start disabled.
  TRagDoll(TGModel& Model, float Scale, const TBoneParamsArray& Params, const TODEWorld& World,
           TODESpace& Space);
  // Names, then the joints, then the bones.
  ~TRagDoll();
  TRagDoll(const TRagDoll&) = delete;
  TRagDoll& operator=(const TRagDoll&) = delete;

  void AddBone(std::unique_ptr<TBone> Bone);
  // Exact, case-sensitive.
  bool HasBone(const std::string& FrameName) const { return FNames.count(FrameName) > 0; }
  int32_t BoneCount() const { return int32_t(FBones.size()); }
  TBone& Bones(int32_t Index) const { return *FBones.at(size_t(Index)); }
  const std::set<std::string>& Names() const { return FNames; }
  dJointGroupID JointGroup() const { return FJoints; }
  float Scale() const { return FScale; }

  // Bodies to frames: each bone frame's Combined, Locked so the model's own
  // update keeps it.
  void SetToModel();
  // Frames to bodies (and the bodies disabled).
  void SetFromModel();
  // The same, keeping where each bone was put (in bone order), so that a
  // pose met again can be put back with PlaceBones without the arithmetic.
  void SetFromModel(std::vector<TBonePlacement>& Placements);
  void PlaceBones(const std::vector<TBonePlacement>& Placements);
  // Joint points and axes, then the translucent shapes.
  void DebugDraw(TGBaseAppData& GameData);

 private:
  void Build(TGXFrame& Frame, TBone* Parent, const TBoneParamsArray& Params);
  TGVector3 BodyPoint(const TBone& Bone) const;
  TBonePlacement Placement(const TBone& Bone) const;
  static void Place(TBone& Bone, const TBonePlacement& At);

  std::vector<std::unique_ptr<TBone>> FBones;
  dJointGroupID FJoints;
  TGModel* FModel;
  float FScale;
  const TODEWorld& FWorld;
  TODESpace& FSpace;
  std::set<std::string> FNames;
};
