/*
 * Builds a jointed set of rigid bodies from a posed frame tree and carries poses both ways between
 * the two. Build walks the frames once, makes a disabled body for each frame named in the table
 * and ties it to its nearest ancestor with a body. SetFromModel then moves the bodies to the
 * frames and puts them to sleep, while SetToModel writes the bodies' places into the frames and
 * locks them. Both directions rest on the Offset and FrameScale noted at build time, and the
 * frames' combined matrices must be up to date before they are read.
 */
#include "URagDoll.h"

#include <cmath>

#include "UDebugPrimitives.h"
#include "UGBaseAppData.h"
#include "UGModel.h"

using namespace ODEClasses;

namespace {

TGVector3 Row(const TGMatrix& M, int32_t I) {
  return {M.m[I][0], M.m[I][1], M.m[I][2]};
}

}  // namespace

void URagDoll::SetJointLimits(dJointID Joint) {
  // ODE numbers the parameters of a joint's second axis from 0x100, so the loop gives both axes
  // the same symmetric limits.
  for (int base : {0, 0x100}) {
    dJointSetUniversalParam(Joint, base + kParamLoStop, -kJointLimit);
    dJointSetUniversalParam(Joint, base + kParamHiStop, kJointLimit);
    dJointSetUniversalParam(Joint, base + kParamFudgeFactor, 1);
    dJointSetUniversalParam(Joint, base + kParamBounce, 0);
    dJointSetUniversalParam(Joint, base + kParamStopERP, 0.2);
  }
}

TBoneParams URagDoll::MakeBoneParams(uint8_t Shape, const std::string& Name, const TGVector3& Offset,
                                     const TGVector3& Size, float Mass) {
  // Table values are in tens of model units: an offset of 3.3 is kept as 33, and Build multiplies
  // it by the doll's scale.
  return {Shape, Name, UGUtils::Vec3Scale(Offset, 10), UGUtils::Vec3Scale(Size, 10), Mass};
}

// ------------------------------------------------------------ TBone

void TBone::CreateBox(const TODEWorld& World, TODESpace& Space, const TGVector3& Size, float Mass) {
  Body = std::make_unique<TBox>(World, &Space, Mass, Size, true);
  Body->Kind = 4;
}

void TBone::CreateCapsule(const TODEWorld& World, TODESpace& Space, float Radius, float Length, float Mass) {
  Body = std::make_unique<TCapsule>(World, Space, Mass, Radius, Length, true);
  Body->Kind = 4;
}

void TBone::CreateSphere(const TODEWorld& World, TODESpace& Space, float Radius, float Mass) {
  Body = std::make_unique<TSphere>(World, &Space, Mass, Radius, true);
  Body->Kind = 4;
}

void TBone::DebugDraw(TGGraphicsDevice& Device) const {
  const TGVector3 p = GetPosition(), a = GetRotation();
  if (auto* box = dynamic_cast<TBox*>(Body.get()))
    UDebugPrimitives::DrawBox(Device, p, box->Size, a);
  else if (auto* sphere = dynamic_cast<TSphere*>(Body.get()))
    UDebugPrimitives::DrawSphere(Device, p, a, sphere->GetRadius(), 1);
  else if (auto* capsule = dynamic_cast<TCapsule*>(Body.get()))
    UDebugPrimitives::DrawCapsule(Device, p, a, capsule->Radius, capsule->Length, 10);
}

// ------------------------------------------------------------ TRagDoll

TRagDoll::TRagDoll(TGModel& Model, float Scale, const TBoneParamsArray& Params, const TODEWorld& World,
                   TODESpace& Space)
    : FJoints(dJointGroupCreate(0)), FModel(&Model), FScale(Scale), FWorld(World), FSpace(Space) {
  // The joint group and the other members must be set before this, as Build uses them. The model
  // must already be posed with the same Scale.
  Build(Model.RootFrame(), nullptr, Params);
}

TRagDoll::~TRagDoll() {
  FNames.clear();
  // Joints go before the bodies they connect, including those others have added to the group.
  dJointGroupDestroy(FJoints);
  FBones.clear();
}

void TRagDoll::AddBone(std::unique_ptr<TBone> Bone) {
  FNames.insert(Bone->Frame->Name);
  FBones.push_back(std::move(Bone));
}

void TRagDoll::Build(TGXFrame& Frame, TBone* Parent, const TBoneParamsArray& Params) {
  const TGMatrix& c = Frame.Combined;
  const TGVector3 r[3] = {Row(c, 0), Row(c, 1), Row(c, 2)};
  float frameScale[3];
  // The scale a frame carries beyond the doll's own: a row of length 0.12 under FScale 0.1 gives
  // 1.2. FScale must not be 0.
  for (int32_t i = 0; i < 3; ++i) frameScale[i] = UGUtils::Vec3Length(r[i]) / FScale;

  const TBoneParams* entry = nullptr;
  for (const TBoneParams& p : Params)
    if (p.Name == Frame.Name) {
      entry = &p;
      break;
    }
  if (!entry) {
    // A child bone joins the nearest ancestor that has one.
    for (int32_t i = 0; i < Frame.ChildCount(); ++i) Build(Frame.GetChild(i), Parent, Params);
    return;
  }

  auto bone = std::make_unique<TBone>();
  switch (entry->Shape) {
    case URagDoll::kShapeSphere:
      bone->CreateSphere(FWorld, FSpace, entry->Size.X * FScale, entry->Mass);
      break;
    case URagDoll::kShapeCapsule:
      bone->CreateCapsule(FWorld, FSpace, entry->Size.X * FScale, entry->Size.Y * FScale, entry->Mass);
      break;
    default:
      bone->CreateBox(FWorld, FSpace, UGUtils::Vec3Scale(entry->Size, FScale), entry->Mass);
      break;
  }
  bone->Offset = UGUtils::Vec3Scale(entry->Offset, FScale);
  bone->Frame = &Frame;
  for (int32_t i = 0; i < 3; ++i) bone->FrameScale[i] = frameScale[i];
  // BodyPoint reads Offset, Frame and FrameScale, so these are filled in first.
  bone->SetPosition(BodyPoint(*bone));
  bone->SetRotation(UGUtils::MatrixToAngles(c));
  bone->Body->SetLinearVel(0, 0, 0);
  bone->Body->SetAngularVel(0, 0, 0);
  bone->SetEnabled(false);
  // The bone itself stays put when FBones grows, so this pointer remains good as the parent for
  // the whole recursion below.
  TBone* added = bone.get();
  AddBone(std::move(bone));

  if (Parent) {
    // Attached before it is anchored and given its axes, so that the pose
    // of the build is the zero of both angles.
    const dJointID j = dJointCreateUniversal(FWorld.ID(), FJoints);
    dJointAttach(j, Parent->Body->ID(), added->Body->ID());
    // The joint turns about the frame's origin, not the body's centre, with the frame's second and
    // third rows as axes.
    dJointSetUniversalAnchor(j, c.m[3][0], c.m[3][1], c.m[3][2]);
    dJointSetUniversalAxis1(j, r[1].X, r[1].Y, r[1].Z);
    dJointSetUniversalAxis2(j, r[2].X, r[2].Y, r[2].Z);
    URagDoll::SetJointLimits(j);
  }
  for (int32_t i = 0; i < Frame.ChildCount(); ++i) Build(Frame.GetChild(i), added, Params);
}

// The body centre for the bone's frame: Offset_i along the unit direction
// of each of the frame's first three rows.
TGVector3 TRagDoll::BodyPoint(const TBone& Bone) const {
  const TGMatrix& c = Bone.Frame->Combined;
  TGVector3 p = Row(c, 3);
  const float offset[3] = {Bone.Offset.X, Bone.Offset.Y, Bone.Offset.Z};
  for (int32_t i = 0; i < 3; ++i)
    p = UGUtils::Vec3AddScaled(p, Row(c, i), offset[i] / FScale / Bone.FrameScale[i]);
  return p;
}

void TRagDoll::SetToModel() {
  const TGMatrix scaling = d3dx::MatrixScaling(FScale, FScale, FScale);
  for (auto& bone : FBones) {
    TGMatrix m = d3dx::MatrixMultiply(d3dx::MatrixRotationQuaternion(bone->Body->GetQuaternion()), scaling);
    TGVector3 origin = bone->GetPosition();
    const float offset[3] = {bone->Offset.X, bone->Offset.Y, bone->Offset.Z};
    // The reverse of BodyPoint: steps back from the body's centre to the frame's origin. The rows
    // of m have length FScale here, so dividing by FScale alone is enough.
    for (int32_t i = 0; i < 3; ++i) origin = UGUtils::Vec3AddScaled(origin, Row(m, i), -offset[i] / FScale);
    m.m[3][0] = origin.X;
    m.m[3][1] = origin.Y;
    m.m[3][2] = origin.Z;
    // Applied only now because the step above needs rows without the frame's own scale.
    // Multiplying from the left stretches the first three rows and leaves the origin alone.
    m = d3dx::MatrixMultiply(
        d3dx::MatrixScaling(bone->FrameScale[0], bone->FrameScale[1], bone->FrameScale[2]), m);
    bone->Frame->Combined = m;
    bone->Frame->Locked = true;
  }
}

TBonePlacement TRagDoll::Placement(const TBone& Bone) const {
  return {BodyPoint(Bone), UGUtils::AnglesToQuaternion(UGUtils::MatrixToAngles(Bone.Frame->Combined))};
}

void TRagDoll::Place(TBone& Bone, const TBonePlacement& At) {
  Bone.SetPosition(At.Position);
  Bone.Body->SetQuaternion(At.Rotation);
  // Leaves the body asleep, so placing a doll that is falling would stop it.
  Bone.SetEnabled(false);
}

void TRagDoll::SetFromModel() {
  for (auto& bone : FBones) Place(*bone, Placement(*bone));
}

void TRagDoll::SetFromModel(std::vector<TBonePlacement>& Placements) {
  Placements.clear();
  for (auto& bone : FBones) {
    // Stored in the order of FBones, which PlaceBones relies on to match each placement to its
    // bone.
    Placements.push_back(Placement(*bone));
    Place(*bone, Placements.back());
  }
}

void TRagDoll::PlaceBones(const std::vector<TBonePlacement>& Placements) {
  for (size_t i = 0; i < FBones.size() && i < Placements.size(); ++i) Place(*FBones[i], Placements[i]);
}

void TRagDoll::DebugDraw(TGBaseAppData& GameData) {
  TGGraphicsDevice& dev = *GameData.Device;
  dev.PushState();
  dev.State.BlendMode = bmNone;
  dev.State.CullMode = 2;
  dev.State.MaterialSpecular = 0;
  dev.State.MaterialPower = 0;
  for (auto& bone : FBones) {
    const TGVector3 angles = bone->GetRotation();
    TGMatrix m =
        d3dx::MatrixMultiply(UGUtils::AnglesToMatrix(angles), d3dx::MatrixScaling(FScale, FScale, FScale));
    TGVector3 joint = bone->GetPosition();
    const float offset[3] = {bone->Offset.X, bone->Offset.Y, bone->Offset.Z};
    // The frame's origin, found from the body as in SetToModel, so the small sphere marks the
    // joint.
    for (int32_t i = 0; i < 3; ++i) joint = UGUtils::Vec3AddScaled(joint, Row(m, i), -offset[i] / FScale);
    dev.State.MaterialDiffuse = 0xFF00FF00u;
    UDebugPrimitives::DrawSphere(dev, joint, angles, 0.3f, 0);
    TGVector3 ax, ay, az;
    UGUtils::AnglesToAxes(angles, ax, ay, az);
    dev.State.MaterialDiffuse = 0xFFFFAAFFu;
    UDebugPrimitives::DrawCylinder(dev, UGUtils::Vec3Add(joint, ax), angles, 0.5f, 2, 10, 0);
  }
  dev.State.BlendMode = bmDefault;
  dev.State.MaterialDiffuse = 0x88AAAAFFu;
  dev.State.Stages[0].Texture = UDebugPrimitives::SequenceFrameTexture(*GameData.Resources, "models/rek", 0);
  dev.State.Stages[0].Op = soModulate;
  // The shapes are drawn last and without depth writes, so that they do not hide one another;
  // PopState undoes the state changes.
  dev.State.ZWrite = false;
  for (auto& bone : FBones) bone->DebugDraw(dev);
  dev.PopState();
}
