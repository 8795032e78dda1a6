// The pins: ten small characters. A quibb is the shared skinned model
// "quibb" playing named sequences (with a queue and a 0.1 s cross-fade)
// while it stands, and a ragdoll that takes over once it is knocked down; it
// may carry a shield or a chain of flags (bones of their own), may be
// carried off by a seagull, and moves its mouth to the level of its voice.
// A quibb has fallen once the body of its "Body1" bone is enabled; it never
// stands up again.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UAnimSequences.h"
#include "URagDoll.h"

class TGAnimationSet;
class TGBaseAppData;
class TGMesh;
class TGModel;
class TGXFrame;

struct TSequenceQueueItem {
  std::string Name;
  float Speed = 1;
};

namespace UQuibb {
// The cross-fade of a sequence change and the time a quibb takes to grow.
constexpr float kBlendTime = 0.1f;
constexpr float kGrowTime = 0.5f;
// The bone table for bone mass Mass (0 means 3), with the shield's and the
// flags' rows when asked: 15, 16, 21 or 22 rows.
TBoneParamsArray BoneTable(float Mass, bool Shield, bool Flags);
}  // namespace UQuibb

class TQuibb {
 public:
  TQuibb(int32_t Index, const TODEWorld& World, TODESpace& Space, TGBaseAppData& GameData,
         const TAnimSequenceManager& Sequences, float Scale, float StartScale, float BoneMass, bool Shield,
         bool Flags);
  // The ragdoll (its joints, the seagull's too), then the seagull.
  ~TQuibb();
  TQuibb(const TQuibb&) = delete;
  TQuibb& operator=(const TQuibb&) = delete;

  void Update(float Dt);
  // Once per physics step, before the world step.
  void ApplyForces();
  void Draw(TGBaseAppData& GameData, bool Debug);

  void PlaySequence(const std::string& Name);
  void QueueSequence(const std::string& Name, float Speed);
  void SetAnimTime(float T) { PlayTime = T < 0 ? 0 : T; }
  bool AnimFinished() const { return Sequences->Finished(Sequence, PlayTime); }
  void CancelBlend() { BlendTimer = 0; }
  void ScheduleJump();

  void Hit(const TGVector3& Force);
  void RunSeagull();
  bool HasSeagull() const { return Seagull != nullptr; }
  bool HasShield() const { return ShieldBone != nullptr; }
  bool HasFlag() const { return FlagBones[0] != nullptr; }
  bool IsRagdollActive() const { return FBody1 && FBody1->IsEnabled(); }
  TBone* FindBone(const std::string& FrameName) const;
  TGVector3 GetPhysPosition() const;
  TGVector3 GetPhysVelocity() const;

  // Poses the set's frames that carry a bone (BoneFrames) or those that do not.
  void AnimateFrames(bool BoneFrames, TGAnimationSet& Set, float Time);
  void BlendFrames(bool BoneFrames, TGAnimationSet& Set, float Weight, float Time, float FromTime);
  // The display scale: growing from StartScale to Scale over 0.5 s.
  float DisplayScale() const;
  // The mouth's turn in degrees for the voice's current level.
  float MouthAngle(TGBaseAppData& GameData) const;

  const TODEWorld& World;
  TODESpace& Space;
  TGModel* Model;
  std::unique_ptr<TBox> Seagull;
  std::unique_ptr<TRagDoll> Ragdoll;
  float Scale;
  int32_t Index;
  const TAnimSequenceManager* Sequences;
  std::string Sequence;
  float PlayTime = 0;
  float Speed = 0;
  std::vector<TSequenceQueueItem> Queue;
  TGMesh* FlagMesh = nullptr;
  TGMesh* ShieldMesh = nullptr;
  float SeagullClock = 0;
  TBone* ShieldBone = nullptr;
  std::array<TBone*, 6> FlagBones{};
  float JumpTimer = 0;
  std::string ShieldTexture;
  float StartScale = 0;
  float GrowTimer = 0;
  float BlendFrom = 0;
  float BlendTimer = 0;
  uint32_t Voice = 0;  // 0: none
  TGVector3 Position{0, 0, 0};
  TGVector3 Angles{0, 0, 0};
  // Punched by a boxing glove or a rubber ball once already (for the rack).
  bool Punched = false;

 private:
  enum : uint8_t { kNoFrame, kPlainFrame, kBoneFrame };
  void NoteBoneAnims();
  // Whether Set's frame animation Index poses a bone frame (BoneFrames) or a
  // frame without a bone.
  bool PosesFrame(const TGAnimationSet& Set, int32_t Index, bool BoneFrames) const;

  TGBaseAppData& FGameData;
  // The standing pose is a function of the set's time, Position, Angles and
  // the scale: when none of them changed since this quibb last stood, the
  // model's frames and the bodies are put back as they were worked out.
  struct TPoseKey {
    float Time;
    TGVector3 Position, Angles;
    float Scale;
  };
  struct TFrameState {
    TGMatrix Transform, Combined;
    bool Locked;
  };
  void PoseStanding();
  // FPoseKey: the last pose worked out; FPoseValid: the copies below hold it.
  bool FPoseValid = false;
  TPoseKey FPoseKey{};
  std::vector<TGXFrame*> FFrames;  // the shared model's frames, root first
  std::vector<TFrameState> FPoseFrames;
  std::vector<TBonePlacement> FPoseBones;
  // Of the model's first set: what each frame animation poses.
  const TGAnimationSet* FBoneAnimSet = nullptr;
  std::vector<uint8_t> FBoneAnims;
  TBone* FBody1 = nullptr;
  TBone* FBody4 = nullptr;
};
