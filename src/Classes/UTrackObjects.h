// Lane objects: what the bad bonuses put on the lane to spoil a throw. A
// speed strip shoves the ball and sets it on fire, an oil patch makes it
// slippery and hard to steer, a sandpaper strip grinds it smaller, an
// obstacle is a physical wall the ball crashes into, an electric field
// makes it flash, and a magnet pulls it sideways.
//
// Every physics step the match lets each object act on each ball
// (InteractWithBall); the scene draws them in three layers (DrawLayer: 0
// flat on the lane, 1 solid, 2 glowing effects). "Along" a point is its dot
// product with the lane's axis, "across" its dot product with the side
// axis; every bound below is inclusive.
//
// RegisterClasses, run once at start-up, appends the six kinds to the list
// of lane-object classes and builds the electric field's five curves;
// FreeClasses drops them at shut-down. The field draws only while they
// exist.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UGAnimotion.h"
#include "UGUtils.h"
#include "UODEWrapper.h"

class TBall;
class TGGraphicsDevice;
class TGSprite;
class TGameData;
class TParticleSystem;

namespace valuestream {
class ValueReader;
class ValueWriter;
}  // namespace valuestream

class TBaseTrackObject {
 public:
  // AddSystem and AlphaSystem are the match's additive and alpha-blended
  // particle systems, which outlive every lane object.
  TBaseTrackObject(TGameData& GameData, const TODEWorld& World, TODESpace& Space, const TGVector3& LaneAxis,
                   const TGVector3& SideAxis, TParticleSystem& AddSystem, TParticleSystem& AlphaSystem);
  virtual ~TBaseTrackObject() = default;
  TBaseTrackObject(const TBaseTrackObject&) = delete;
  TBaseTrackObject& operator=(const TBaseTrackObject&) = delete;

  // Every value is a single (tag 15); the base writes and reads nothing.
  virtual void SaveToWriter(valuestream::ValueWriter& Writer);
  virtual void LoadFromReader(valuestream::ValueReader& Reader);
  // Once per physics step for each ball.
  virtual void InteractWithBall(TBall& Ball) = 0;
  // 0 on the lane, 1 solid, 2 effects.
  virtual int32_t DrawLayer() const = 0;
  // Once per frame; clocks run on the game timer's frame time.
  virtual void Draw() = 0;

  float Along(const TGVector3& P) const { return UGUtils::Vec3Dot(P, LaneAxis); }
  float Across(const TGVector3& P) const { return UGUtils::Vec3Dot(P, SideAxis); }

  TGameData& GameData;
  TGVector3 LaneAxis;
  TGVector3 SideAxis;
  const TODEWorld& World;
  TODESpace& Space;

 protected:
  // The game timer's frame time.
  float FrameTime() const;
  void PlaySound(const std::string& Name) const;

  TParticleSystem& FAddSystem;
  TParticleSystem& FAlphaSystem;
};

// A strip that speeds the ball up and sets it burning while it rolls over.
class TExtraSpeedObject : public TBaseTrackObject {
 public:
  using TBaseTrackObject::TBaseTrackObject;
  void SaveToWriter(valuestream::ValueWriter& Writer) override;
  void LoadFromReader(valuestream::ValueReader& Reader) override;
  void InteractWithBall(TBall& Ball) override;
  int32_t DrawLayer() const override { return 0; }
  void Draw() override;

  // Centres the strip on P: 39 each way along the lane, 13 across.
  void SetPosition(const TGVector3& P);
  // The frame of the five chevron pictures shown now (ten a second).
  int32_t AnimFrame() const;

  TGVector3 Position{0, 0, 0};
  TGVector3 Force{0, 0, 0};
  float AnimTime = 0;
  float AlongMax = 0, AlongMin = 0, AcrossMax = 0, AcrossMin = 0;
};

// A round patch of oil, 15 in radius.
class TOilObject : public TBaseTrackObject {
 public:
  using TBaseTrackObject::TBaseTrackObject;
  void SaveToWriter(valuestream::ValueWriter& Writer) override;
  void LoadFromReader(valuestream::ValueReader& Reader) override;
  void InteractWithBall(TBall& Ball) override;
  int32_t DrawLayer() const override { return 0; }
  void Draw() override;

  TGVector3 Position{0, 0, 0};
  TGVector3 Force{0, 0, 0};
};

// A sandpaper strip that grinds the ball down to radius 2.5 at the least.
class TScratchObject : public TBaseTrackObject {
 public:
  using TBaseTrackObject::TBaseTrackObject;
  void SaveToWriter(valuestream::ValueWriter& Writer) override;
  void LoadFromReader(valuestream::ValueReader& Reader) override;
  void InteractWithBall(TBall& Ball) override;
  int32_t DrawLayer() const override { return 0; }
  void Draw() override;

  // Half sizes: across, along.
  static TGVector2 GetHalfSize() { return {13, 39}; }
  void SetPosition(const TGVector3& P);

  TGVector3 Position{0, 0, 0};
  float AlongMax = 0, AlongMin = 0, AcrossMax = 0, AcrossMin = 0;
};

// A low wall on two feet, a physics body of its own (kind 8) that the
// contact rules let the ball crash into; the feet (tag 667) never touch a
// ball.
class TObstacleObject : public TBaseTrackObject {
 public:
  static constexpr int32_t kBoxCount = 3;
  // Box sizes and their offsets in the body at scale 1.
  static const std::array<TGVector3, kBoxCount> kBoxSizes;
  static const std::array<TGVector3, kBoxCount> kBoxOffsets;

  TObstacleObject(TGameData& GameData, const TODEWorld& World, TODESpace& Space, const TGVector3& LaneAxis,
                  const TGVector3& SideAxis, TParticleSystem& AddSystem, TParticleSystem& AlphaSystem);
  // The boxes, their transforms, then the body.
  ~TObstacleObject() override;
  void SaveToWriter(valuestream::ValueWriter& Writer) override;
  void LoadFromReader(valuestream::ValueReader& Reader) override;
  void InteractWithBall(TBall&) override {}
  int32_t DrawLayer() const override { return 1; }
  void Draw() override;

  void SetPosition(const TGVector3& P) { Body->SetPosition(P); }
  TGVector3 GetPosition() const { return Body->GetPosition(); }
  void SetRotation(const TGVector3& Angles) { Body->SetRotation(Angles); }
  TGVector3 GetRotation() const { return Body->GetRotation(); }
  // A changed total mass, spread over a 24 x 44 x 24 box.
  void SetMass(float M);
  // A changed scale: every box gets its base size and offset times S.
  void SetScale(float S);

  TODEBox& Box(int32_t I) const { return *FBoxes.at(size_t(I)); }
  TODEGeomTransform& Transform(int32_t I) const { return *FTransforms.at(size_t(I)); }

  float Scale = 1;
  float Mass = 400;
  std::unique_ptr<TGameODEBody> Body;

 private:
  std::array<std::unique_ptr<TODEGeomTransform>, kBoxCount> FTransforms;
  std::array<std::unique_ptr<TODEBox>, kBoxCount> FBoxes;
};

// An electric field, 30 in radius, that makes a ball blink; it charges up
// for its first second and then crackles steadily.
class TShockObject : public TBaseTrackObject {
 public:
  using TBaseTrackObject::TBaseTrackObject;
  void SaveToWriter(valuestream::ValueWriter& Writer) override;
  void LoadFromReader(valuestream::ValueReader& Reader) override;
  void InteractWithBall(TBall& Ball) override;
  int32_t DrawLayer() const override { return 2; }
  // Emits its particles on the shared interval timers and draws its two
  // sine rings for its first 2.9 seconds.
  void Draw() override;

  TGVector3 Position{0, 0, 0};
  float Time = 0;  // seconds since it appeared
};

// A magnet beside the lane pulling the ball across it while the ball is
// within 100 along the lane of its attract line, 60 before the magnet.
class TMagnetObject : public TBaseTrackObject {
 public:
  using TBaseTrackObject::TBaseTrackObject;
  void SaveToWriter(valuestream::ValueWriter& Writer) override;
  void LoadFromReader(valuestream::ValueReader& Reader) override;
  // Clears the ball's arcs first, so with several magnets the last decides.
  void InteractWithBall(TBall& Ball) override;
  int32_t DrawLayer() const override { return 1; }
  // Spins the model to a stop over its first second; a wave every 0.5 s.
  void Draw() override;

  void SetPosition(const TGVector3& P);
  // Whether Point lies within 130 along the lane of the attract line.
  bool IsNear(const TGVector3& Point) const;

  TGVector3 Position{0, 0, 0};
  TGVector3 Angles{0, 0, 0};  // degrees
  TGVector3 Pull{0, 0, 0};    // the force at full strength
  float AttractLine = 0;
  float Time = 0;
};

namespace UTrackObjects {

using TTrackObjectFactory = std::unique_ptr<TBaseTrackObject> (*)(TGameData&, const TODEWorld&, TODESpace&,
                                                                  const TGVector3&, const TGVector3&,
                                                                  TParticleSystem&, TParticleSystem&);
struct TTrackObjectClass {
  const char* Name;
  TTrackObjectFactory Create;
};

// Appends the six classes in their fixed order and builds the curves;
// nothing when they are registered already.
void RegisterClasses();
// Drops the list and the curves.
void FreeClasses();
// The registered classes (empty before RegisterClasses).
const std::vector<TTrackObjectClass>& Classes();
// The class of that exact name; null when none is registered.
const TTrackObjectClass* FindClass(const std::string& Name);
// The electric field's curves C1..C5 (Index 1 to 5); raises from
// "UTrackObjects.ShockCurve" before RegisterClasses or for another index.
const TGCatmullRom& ShockCurve(int32_t Index);

// Whether a ball of Radius at height BallZ rolls on a lane surface at
// SurfaceZ (one unit of slack above its radius).
inline bool OnSurface(float BallZ, float SurfaceZ, float Radius) {
  return std::fabs(BallZ - SurfaceZ) - 1 <= Radius;
}

// Frame 0 of a sequence laid flat at P: its pixel x along S, its pixel y
// against L, K world units a pixel, centred on P; depth test and writes off
// while it draws, then restored, and the world transform left at identity.
void DrawLaneDecal(TGGraphicsDevice& Device, TGSprite& Sprite, const TGVector3& P, const TGVector3& S,
                   const TGVector3& L, float K, uint8_t Blend);

// The sequence of the speed strip's chevron picture Frame (0 to 4).
std::string SpeedStripSequence(int32_t Frame);

}  // namespace UTrackObjects
