/*
 * Runs one skinned character that is animated while it stands and simulated once it falls. The
 * constructor poses the shared model and builds the ragdoll from that pose. Update then advances
 * the clocks and the queue and, while Body1 is disabled, moves the bodies to where the animation
 * puts their frames; once Body1 is enabled, the physics moves them. Draw poses the model afresh
 * and takes the bone frames from the animation or from the bodies by the same test. Quibbs share
 * the model's frames, so what one call leaves in them may be gone by the next.
 */
#include "UQuibb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "UGBaseAppData.h"
#include "UGModel.h"

using URagDoll::MakeBoneParams;

namespace {

bool IsFlagName(const std::string& Name) {
  return Name.compare(0, 4, "flag") == 0;
}

}  // namespace

TBoneParamsArray UQuibb::BoneTable(float Mass, bool Shield, bool Flags) {
  // Offsets and sizes are written in tens of model units: MakeBoneParams multiplies them by 10, so
  // Body1's radius 4.3 becomes 43 before the ragdoll applies its scale. The shield and the flags
  // keep their masses of 50 and 3 whatever Mass is.
  const float m = Mass == 0 ? 3.0f : Mass;
  constexpr uint8_t B = URagDoll::kShapeBox, S = URagDoll::kShapeSphere, C = URagDoll::kShapeCapsule;
  TBoneParamsArray t = {
      MakeBoneParams(S, "Body1", {2.5f, 0, 0.6f}, {4.3f, 0, 0}, m),
      MakeBoneParams(S, "Body4", {0, 0, 0.4f}, {3.5f, 0, 0}, m),
      MakeBoneParams(S, "Head", {3.3f, 0, 0.6f}, {3.5f, 0, 0}, m),
      MakeBoneParams(C, "RArm2", {1.5f, 0.5f, 0}, {1.5f, 1.0f, 0}, m),
      MakeBoneParams(C, "RArm3", {1.7f, 0.2f, 0}, {1.7f, 1.0f, 0}, m),
      MakeBoneParams(S, "RArm4", {2.0f, 0, 0}, {2.0f, 0, 0}, m),
      MakeBoneParams(C, "LArm2", {1.5f, -0.5f, 0}, {1.5f, 1.0f, 0}, m),
      MakeBoneParams(C, "LArm3", {1.7f, -0.2f, 0}, {1.7f, 1.0f, 0}, m),
      MakeBoneParams(S, "LArm4", {2.0f, 0, 0}, {2.0f, 0, 0}, m),
      MakeBoneParams(S, "RLeg2", {2.0f, 0.3f, 0}, {2.5f, 0, 0}, m),
      MakeBoneParams(S, "RLeg3", {1.6f, 0.3f, 0}, {1.5f, 0, 0}, m),
      MakeBoneParams(B, "RLeg4", {1.5f, 1.6f, 0.2f}, {2.0f, 5.3f, 2.0f}, m),
      MakeBoneParams(S, "LLeg2", {2.0f, -0.3f, 0}, {2.5f, 0, 0}, m),
      MakeBoneParams(S, "LLeg3", {1.6f, -0.3f, 0}, {1.5f, 0, 0}, m),
      MakeBoneParams(B, "LLeg4", {1.5f, -1.6f, 0.2f}, {2.0f, 5.3f, 2.0f}, m),
  };
  if (Shield) t.push_back(MakeBoneParams(B, "shield_bone", {2.0f, 0, 0.8f}, {2.0f, 12.0f, 18.0f}, 50));
  if (Flags) {
    t.push_back(MakeBoneParams(B, "flag6", {1.5f, 0, -8.0f}, {0.6f, 0.6f, 24.0f}, 3));
    for (int32_t i = 5; i >= 1; --i)
      t.push_back(MakeBoneParams(B, "flag" + UGUtils::IntToStr(i), {1.0f, 0, -0.5f}, {2.0f, 0.3f, 6.0f}, 3));
  }
  return t;
}

TQuibb::TQuibb(int32_t AIndex, const TODEWorld& AWorld, TODESpace& ASpace, TGBaseAppData& GameData,
               const TAnimSequenceManager& ASequences, float AScale, float AStartScale, float BoneMass,
               bool Shield, bool Flags)
    : World(AWorld),
      Space(ASpace),
      Model(&GameData.Resources->GetModel("quibb")),
      Scale(AScale),
      Index(AIndex),
      Sequences(&ASequences),
      FGameData(GameData) {
  SeagullClock = UGUtils::RandomRange(0, 5);
  if (AStartScale > 0) {
    StartScale = AStartScale;
    GrowTimer = UQuibb::kGrowTime;
  }
  if (Model->AnimationSetCount() == 0) UGUtils::RaiseError("TQuibb.Create", "no animation in model [quibb]");
  FlagMesh = &Model->SafeGetMesh("Flag");
  ShieldMesh = &Model->SafeGetMesh("Shield");

  // The ragdoll takes its bodies and joint axes from the frames' combined matrices, so the whole
  // pose must be ready before it is built. The shield and flag poses are laid over RagdollInit and
  // so come after SetTime.
  TGAnimationSet& set = Model->GetAnimationSet(0);
  Model->RootFrame().ResetTransforms();
  set.SetTime(Sequences->GetAnimTime("RagdollInit", 0));
  if (Shield)
    if (TGXFrameAnim* a = set.FindFrameAnim("shield_bone")) a->Apply(Sequences->GetAnimTime("Shield", 0));
  if (Flags) {
    const float t = Sequences->GetAnimTime("Flag", 0);
    for (int32_t i = 0; i < set.FrameAnimCount(); ++i) {
      TGXFrameAnim& a = set.GetFrameAnim(i);
      if (a.FAffectFrame && IsFlagName(a.FAffectFrame->Name)) a.Apply(t);
    }
  }
  Model->RootFrame().UpdateMatrices(d3dx::MatrixScaling(Scale, Scale, Scale));

  Ragdoll =
      std::make_unique<TRagDoll>(*Model, Scale, UQuibb::BoneTable(BoneMass, Shield, Flags), World, Space);
  // Each body holds a bare pointer back to this quibb, which must therefore stay at one address
  // while the bodies live.
  for (int32_t i = 0; i < Ragdoll->BoneCount(); ++i) Ragdoll->Bones(i).Body->Owner = this;
  NoteBoneAnims();
  FFrames.push_back(&Model->RootFrame());
  // A breadth-first walk over a list that grows as it runs, hence the index: an iterator would not
  // survive push_back.
  for (size_t i = 0; i < FFrames.size(); ++i)
    for (int32_t c = 0; c < FFrames[i]->ChildCount(); ++c) FFrames.push_back(&FFrames[i]->GetChild(c));
  FBody1 = FindBone("Body1");
  FBody4 = FindBone("Body4");
  if (Shield) {
    ShieldBone = FindBone("shield_bone");
    ShieldTexture = "models/quibb/Shield" + UGUtils::IntToStr(1 + UGUtils::RandomInt(3));
  }
  if (Flags)
    for (int32_t i = 0; i < 6; ++i) FlagBones[size_t(i)] = FindBone("flag" + UGUtils::IntToStr(i + 1));
  Sequence = "Idle";
}

TQuibb::~TQuibb() {
  // The joint tying the gull to Body4 lies in the ragdoll's joint group, so it goes before the
  // gull's body does.
  Ragdoll.reset();
  Seagull.reset();
}

TBone* TQuibb::FindBone(const std::string& FrameName) const {
  for (int32_t i = 0; i < Ragdoll->BoneCount(); ++i)
    if (Ragdoll->Bones(i).Frame->Name == FrameName) return &Ragdoll->Bones(i);
  return nullptr;
}

TGVector3 TQuibb::GetPhysPosition() const {
  if (!FBody4) UGUtils::RaiseError("TQuibb.GetPhysPosition", "no bone Body4");
  return FBody4->GetPosition();
}

TGVector3 TQuibb::GetPhysVelocity() const {
  if (!FBody4) UGUtils::RaiseError("TQuibb.GetPhysPosition", "no bone Body4");
  return FBody4->Body->GetLinearVel();
}

void TQuibb::PlaySequence(const std::string& Name) {
  Queue.clear();
  // Taken before Sequence and PlayTime change, because Draw fades from this moment of the old
  // sequence. Name must not refer to an entry of Queue, which is already empty here.
  BlendFrom = Sequences->GetAnimTime(Sequence, PlayTime);
  BlendTimer = UQuibb::kBlendTime;
  Sequence = Name;
  PlayTime = 0;
  Speed = 1;
  Voice = 0;
}

void TQuibb::QueueSequence(const std::string& Name, float ASpeed) {
  Queue.push_back({Name, ASpeed});
}

void TQuibb::ScheduleJump() {
  JumpTimer = UGUtils::RandomRange(0.1f, 2.7f);
}

// The model's set and the ragdoll's bones are fixed once the quibb is made:
// which of the set's frame animations pose a bone is found once, not by
// name on every frame.
void TQuibb::NoteBoneAnims() {
  FBoneAnimSet = &Model->GetAnimationSet(0);
  FBoneAnims.assign(size_t(FBoneAnimSet->FrameAnimCount()), kNoFrame);
  for (int32_t i = 0; i < FBoneAnimSet->FrameAnimCount(); ++i)
    if (const TGXFrame* f = FBoneAnimSet->GetFrameAnim(i).FAffectFrame)
      FBoneAnims[size_t(i)] = Ragdoll->HasBone(f->Name) ? kBoneFrame : kPlainFrame;
}

bool TQuibb::PosesFrame(const TGAnimationSet& Set, int32_t Index, bool BoneFrames) const {
  // The kinds noted at construction answer for the model's first set; another set is compared by
  // name. An animation without a frame is in neither group and is skipped for both values of
  // BoneFrames.
  if (&Set == FBoneAnimSet && size_t(Index) < FBoneAnims.size()) {
    const uint8_t kind = FBoneAnims[size_t(Index)];
    return kind != kNoFrame && (kind == kBoneFrame) == BoneFrames;
  }
  const TGXFrame* f = Set.GetFrameAnim(Index).FAffectFrame;
  return f && Ragdoll->HasBone(f->Name) == BoneFrames;
}

void TQuibb::AnimateFrames(bool BoneFrames, TGAnimationSet& Set, float Time) {
  for (int32_t i = 0; i < Set.FrameAnimCount(); ++i)
    if (PosesFrame(Set, i, BoneFrames)) Set.GetFrameAnim(i).Apply(Time);
}

void TQuibb::BlendFrames(bool BoneFrames, TGAnimationSet& Set, float Weight, float Time, float FromTime) {
  for (int32_t i = 0; i < Set.FrameAnimCount(); ++i)
    if (PosesFrame(Set, i, BoneFrames)) Set.GetFrameAnim(i).ApplyBlended(FromTime, Time, Weight);
}

void TQuibb::Update(float Dt) {
  PlayTime += Dt * Speed;
  SeagullClock += Dt;
  GrowTimer = std::max(0.0f, GrowTimer - Dt);
  BlendTimer = std::max(0.0f, BlendTimer - Dt);

  // One entry at most starts per call, and time played past the end is dropped. The entry is
  // copied out before erase destroys it.
  if (!Queue.empty() && Sequences->Finished(Sequence, PlayTime)) {
    BlendFrom = Sequences->GetAnimTime(Sequence, PlayTime);
    BlendTimer = UQuibb::kBlendTime;
    PlayTime = 0;
    Sequence = Queue.front().Name;
    Speed = Queue.front().Speed;
    Voice = 0;
    Queue.erase(Queue.begin());
  }
  if (JumpTimer > 0) {
    JumpTimer -= Dt;
    if (!(JumpTimer > 0)) {
      JumpTimer = 0;
      // PlaySequence empties the queue, so a due jump overrides the sequences still waiting and
      // one just started from it.
      PlaySequence("JumpLooped");
    }
  }
  if (IsRagdollActive()) {
    FPoseValid = false;
    if (FlagBones[0] && !FlagBones[0]->IsEnabled()) FlagBones[0]->SetEnabled(true);
    if (ShieldBone && !ShieldBone->IsEnabled()) ShieldBone->SetEnabled(true);
  } else {
    // Something has hit the accessory and the physics woke it: the quibb falls.
    if ((FlagBones[0] && FlagBones[0]->IsEnabled()) || (ShieldBone && ShieldBone->IsEnabled())) {
      FPoseValid = false;
      // Enabling Body1 is what makes IsRagdollActive true. The return matters: PoseStanding would
      // put the bodies back on their frames and disable them, undoing the hit. The voice is
      // stopped on the next call.
      if (FBody1) FBody1->SetEnabled(true);
      return;
    }
    PoseStanding();
  }
  if (IsRagdollActive() && Voice != 0) {
    FGameData.Sound->StopChannel(Voice);
    Voice = 0;
  }
}

void TQuibb::PoseStanding() {
  const TPoseKey key{Sequences->GetAnimTime(Sequence, PlayTime), Position, Angles, Scale};
  if (FPoseValid && std::memcmp(&key, &FPoseKey, sizeof key) == 0) {
    // Exactly the state the posing below would leave.
    for (size_t i = 0; i < FFrames.size(); ++i) {
      FFrames[i]->Transform = FPoseFrames[i].Transform;
      FFrames[i]->Combined = FPoseFrames[i].Combined;
      FFrames[i]->Locked = FPoseFrames[i].Locked;
    }
    Ragdoll->PlaceBones(FPoseBones);
    return;
  }
  // The model is shared by every quibb: what another quibb's ragdoll
  // locked is cleared before this one poses.
  Model->RootFrame().ResetTransforms();
  AnimateFrames(true, Model->GetAnimationSet(0), key.Time);
  // Rotation, then scale; the position is written into the last row afterwards so that it is not
  // scaled.
  TGMatrix m =
      d3dx::MatrixMultiply(UGUtils::AnglesToMatrix(Angles), d3dx::MatrixScaling(Scale, Scale, Scale));
  m.m[3][0] = Position.X;
  m.m[3][1] = Position.Y;
  m.m[3][2] = Position.Z;
  Model->RootFrame().UpdateMatrices(m);
  // A pose is kept once it is met twice running: a quibb holding the end
  // of a sequence; one in the middle of a move would only pay for the copy.
  const bool held = std::memcmp(&key, &FPoseKey, sizeof key) == 0;
  FPoseKey = key;
  if (!held) {
    FPoseValid = false;
    Ragdoll->SetFromModel();
    return;
  }
  Ragdoll->SetFromModel(FPoseBones);
  FPoseFrames.resize(FFrames.size());
  for (size_t i = 0; i < FFrames.size(); ++i)
    FPoseFrames[i] = {FFrames[i]->Transform, FFrames[i]->Combined, FFrames[i]->Locked};
  FPoseValid = true;
}

void TQuibb::ApplyForces() {
  // ODE clears a body's forces after each step, so the gull's pull has to be added anew every
  // time.
  if (Seagull) Seagull->AddForce(0, 0, 5000);
  auto clampSpin = [](TBone* Bone) {
    if (!Bone) return;
    // Each component is limited on its own: (12, -3, 0) becomes (10, -3, 0). The body is written
    // to only when something changed.
    const TGVector3 w = Bone->Body->GetAngularVel();
    const TGVector3 c = {UGUtils::ClampFloat(w.X, -10, 10), UGUtils::ClampFloat(w.Y, -10, 10),
                         UGUtils::ClampFloat(w.Z, -10, 10)};
    if (c.X != w.X || c.Y != w.Y || c.Z != w.Z) Bone->Body->SetAngularVel(c);
  };
  clampSpin(ShieldBone);
  for (TBone* b : FlagBones) clampSpin(b);
}

void TQuibb::Hit(const TGVector3& F) {
  // A zero force returns before a body is woken, so it cannot knock the quibb down.
  if (F.X == 0 && F.Y == 0 && F.Z == 0) return;
  for (int32_t i = 0; i < Ragdoll->BoneCount(); ++i) {
    TBone& b = Ragdoll->Bones(i);
    b.SetEnabled(true);
    const std::string& name = b.Frame->Name;
    if (name == "shield_bone" || IsFlagName(name)) continue;
    // Drawn in separate statements because C++ leaves the evaluation order of arguments open.
    // Draws of 0.5 turn the force (100, 0, 50) into (100, 0, 200).
    const float r1 = float(UGUtils::Random());
    const float r2 = float(UGUtils::Random());
    const float r3 = float(UGUtils::Random());
    b.Body->AddForce(F.X * (0.6f + 0.8f * r1), F.Y * (0.6f + 0.8f * r2), F.Z * (3 + 2 * r3));
  }
}

void TQuibb::RunSeagull() {
  if (Seagull) return;
  if (!FBody4) UGUtils::RaiseError("TQuibb.RunSeagull", "no bone Body4");
  const TGVector3 p = FBody4->GetPosition();
  TGVector3 a1, a2, a3;
  UGUtils::AnglesToAxes(FBody4->GetRotation(), a1, a2, a3);
  Seagull = std::make_unique<TBox>(World, &Space, 3, TGVector3{10, 6, 6}, true);
  Seagull->SetPosition(UGUtils::Vec3AddScaled(p, a3, -5));
  Seagull->SetGravity(false);
  Seagull->SetRotation(UGUtils::FrameToAngles(a1, UGUtils::Vec3Negate(a3)));
  // Made in the ragdoll's group, which will destroy it. The bodies are attached before the anchor
  // and axes are set because ODE stores those relative to the bodies.
  const dJointID j = dJointCreateUniversal(World.ID(), Ragdoll->JointGroup());
  dJointAttach(j, Seagull->ID(), FBody4->Body->ID());
  dJointSetUniversalAnchor(j, p.X, p.Y, p.Z);
  dJointSetUniversalAxis1(j, a1.X, a1.Y, a1.Z);
  dJointSetUniversalAxis2(j, a2.X, a2.Y, a2.Z);
  URagDoll::SetJointLimits(j);
}

float TQuibb::DisplayScale() const {
  if (GrowTimer > 0) {
    // The difference shrinks with the square of the time left: growing from 0.2 to 1 with half the
    // time left gives 1 - 0.8 * 0.25 = 0.8. The bodies have the full Scale from the start.
    const float k = GrowTimer / UQuibb::kGrowTime;
    return Scale + (StartScale - Scale) * k * k;
  }
  return Scale;
}

float TQuibb::MouthAngle(TGBaseAppData& GameData) const {
  float angle = -4;
  if (Voice == 0) return angle;
  const int32_t level = GameData.Sound->GetChannelLevel(Voice);
  if (level == -1) return angle;
  // The low 16 bits hold one side's level and the high 16 the other's. Two levels of 8192 average
  // 0.25 and turn the mouth 5 degrees further, to -9; from an average of 0.5 upwards it stays at
  // -14.
  const uint32_t u = uint32_t(level);
  const float l = float(u & 0xFFFF) / 32768.0f, r = float(u >> 16) / 32768.0f;
  return angle - std::min(10.0f, 20 * ((l + r) / 2));
}

void TQuibb::Draw(TGBaseAppData& GameData, bool Debug) {
  TGAnimationSet& set = Model->GetAnimationSet(0);
  const float t = Sequences->GetAnimTime(Sequence, PlayTime);
  // The weight of the new pose, 0 at the sequence change and 1 once the fade is over: with 0.025 s
  // left it is 0.75.
  const float w = 1 - BlendTimer / UQuibb::kBlendTime;
  const bool active = IsRagdollActive();
  // Shared model: start from the file pose, unlocked, so neither another
  // quibb's ragdoll nor last frame's mouth turn carries over.
  Model->RootFrame().ResetTransforms();
  if (active) {
    if (BlendTimer > 0)
      BlendFrames(false, set, w, t, BlendFrom);
    else
      AnimateFrames(false, set, t);
  } else if (BlendTimer > 0) {
    set.BlendTimes(BlendFrom, t, w);
  } else {
    set.SetTime(t);
  }
  if (TGXFrame* mouth = Model->RootFrame().FindFrame("Mouth")) {
    if (Voice != 0)
      if (TGXFrameAnim* a = set.FindFrameAnim("Mouth")) a->Apply(Sequences->GetAnimTime("Mouth", 0));
    const float angle = MouthAngle(GameData);
    mouth->Transform =
        d3dx::MatrixMultiply(mouth->Transform, d3dx::MatrixRotationAxis({0, 1, 0}, UGUtils::DegToRad(angle)));
  }
  // Must follow the reset above, which unlocks the frames, and come before the model is drawn.
  if (active) Ragdoll->SetToModel();
  // Set on every draw because the meshes belong to the shared model and still hold what the last
  // quibb drawn needed.
  FlagMesh->Visible = Sequences->CheckFlag(Sequence, "DrawFlag");
  ShieldMesh->Visible = Sequences->CheckFlag(Sequence, "DrawShield");
  if (ShieldMesh->Visible && !ShieldTexture.empty()) ShieldMesh->SetTexture(0, ShieldTexture);

  const float scale = DisplayScale();
  if (Debug) {
    rdev::Device& d = *GameData.Device->D3DDevice;
    d.SetRenderState(rdev::RS::FillMode, 2);
    Model->Draw(Position, Angles, scale);
    d.SetRenderState(rdev::RS::FillMode, 3);
    Ragdoll->DebugDraw(GameData);
  } else {
    Model->Draw(Position, Angles, scale);
  }

  if (Seagull) {
    // Gulls share one model too, so it is posed by this quibb's clock right before it is drawn.
    TGModel& gull = GameData.Resources->GetModel("chaika");
    if (gull.AnimationSetCount() > 0) {
      TGAnimationSet& flap = gull.GetAnimationSet(0);
      // A set without length has one pose.
      flap.SetTime(flap.Length > 0 ? UGUtils::FloatMod(SeagullClock, flap.Length) : 0);
    }
    gull.Draw(Seagull->GetPosition(), Seagull->GetRotation(), 0.1f);
  }
}
