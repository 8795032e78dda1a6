// The particle kinds the game's effects create, and the one texture atlas
// they share: nineteen small images of the pool "Particles" (flames, smoke,
// a streak, electric arcs, a ring, stars, a sandy puff), addressed by index.
//
// Every kind lives for a set time and works out its place, size, angle and
// colour from its age alone, so a particle keeps no state from frame to
// frame but its age. TDescriptedParticle takes its colour, alpha and size
// curves from a "ParticleDescriptor" of the game configuration
// (TParticleDesc), which the screens' particle widgets use.
//
// InitParticleFrames must run (with the pool loaded) before any of these
// particles is drawn; the menu and the game screen run it when shown.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "UGAnimotion.h"
#include "UGXML.h"
#include "USimpleParticles.h"

class TGResManager;
class TGSprite;

// One atlas entry: the image's rectangle on its page in texture coordinates.
struct TParticleFrameRec {
  float U0, V0, U1, V1;
};

namespace UParticleClasses {

constexpr int32_t kFrameCount = 19;
// Atlas indices the kinds draw with.
constexpr int32_t kFrameFirstSmoke = 5;
constexpr int32_t kFramePlux = 7;
constexpr int32_t kFrameSpark = 8;
constexpr int32_t kFrameMagnetWave = 13;
constexpr int32_t kFrameSandPuff = 18;

// The sequences of the atlas, in index order.
extern const std::array<const char*, kFrameCount> kFrameSequences;
// The atlas.
extern std::array<TParticleFrameRec, kFrameCount> ParticleFrames;

// Fills the atlas from frame 0 of each sequence of kFrameSequences (its
// first fragment's page rectangle divided by that page's size). A sequence
// no loaded pool holds raises as TGResManager::GetSeq.
void InitParticleFrames(const TGResManager& Manager);
// The atlas entry of a sprite: its first fragment's rectangle over the size
// of the page that fragment lies on.
TParticleFrameRec FrameRect(const TGSprite& Sprite);
// The atlas entry Frame; an index outside the atlas raises from
// "UParticleClasses.ParticleFrame".
const TParticleFrameRec& ParticleFrame(int32_t Frame);

}  // namespace UParticleClasses

// A particle that dies once its age passes its life.
class TBaseLifeTimeParticle : public TAbstractParticle {
 public:
  // Age += Dt; alive while Age <= Life.
  bool Update(float Dt) override;

  float Age = 0;
  float Life = 0;

 protected:
  explicit TBaseLifeTimeParticle(TParticleKind Kind) : TAbstractParticle(Kind) {}
  // Age / Life, the share of the life gone (1 for a particle without life).
  float RelAge() const { return Life > 0 ? Age / Life : 1.0f; }
  // 0 at birth and death, 1 from a quarter to three quarters of the life.
  float Tent() const;
  // Fills the texture rectangle of atlas entry Frame.
  static void SetFrame(TParticleDrawRec& Rec, int32_t Frame);
};

// A flame (Frame below 5) rising and fading from yellow to red, or a smoke
// puff (5 and up) rising faster and fading; both grow. Half a second.
class TBurnParticle : public TBaseLifeTimeParticle {
 public:
  TBurnParticle(const TGVector3& APosition, int32_t AFrame, float AScale);
  void GetDrawRec(TParticleDrawRec& Rec) override;

  int32_t Frame;
  TGVector3 Position;
  float Scale;

 protected:
  TBurnParticle(TParticleKind Kind, const TGVector3& APosition, int32_t AFrame, float AScale);
  void SmokeRec(TParticleDrawRec& Rec) const;
};

// A smoke puff at a random turn, whatever its image.
class TSmokeParticle : public TBurnParticle {
 public:
  TSmokeParticle(const TGVector3& APosition, int32_t AFrame, float AScale);
  void GetDrawRec(TParticleDrawRec& Rec) override;

  float Angle;
};

// A splash of the plux image thrown up and falling, turning as it goes.
class TPluxParticle : public TBaseLifeTimeParticle {
 public:
  TPluxParticle() : TBaseLifeTimeParticle(TParticleKind::ptPlux) {}
  void GetDrawRec(TParticleDrawRec& Rec) override;

  TGVector3 Position{0, 0, 0}, Velocity{0, 0, 0};
  float Angle0 = 0, AngularSpeed = 0;
};

// A streak flying along its velocity, bent by Gravity.
class TSpark : public TBaseLifeTimeParticle {
 public:
  TSpark(const TGVector3& APosition, const TGVector3& AVelocity, float ALife, float AGravity);
  void GetDrawRec(TParticleDrawRec& Rec) override;

  TGVector3 Position, Velocity;
  float Gravity;

 protected:
  TSpark(TParticleKind Kind, const TGVector3& APosition, const TGVector3& AVelocity, float ALife,
         float AGravity);
};

// A thinner spark: the fuse's.
class TTinySpark : public TSpark {
 public:
  TTinySpark(const TGVector3& APosition, const TGVector3& AVelocity, float ALife, float AGravity);
  void GetDrawRec(TParticleDrawRec& Rec) override;
};

// An electric arc running from Start towards Target (or back when Reverse),
// with a little random aim.
class TElectroSpark : public TBaseLifeTimeParticle {
 public:
  TElectroSpark(const TGVector3& From, const TGVector3& To, bool AReverse);
  void GetDrawRec(TParticleDrawRec& Rec) override;
  void SetTarget(const TGVector3& Point) { Target = Point; }

  TGVector3 Start;
  float Offset;
  TGVector3 Target;
  TGVector3 Jitter;
  int32_t Frame;
  float Speed;
  bool Reverse;
};

// A streak whose creator fills every field; it fades in and out.
class TCustomSpark : public TBaseLifeTimeParticle {
 public:
  TCustomSpark() : TBaseLifeTimeParticle(TParticleKind::ptCustomSpark) {}
  void GetDrawRec(TParticleDrawRec& Rec) override;

  TGVector3 Position{0, 0, 0}, Velocity{0, 0, 0};
  float StreakScale = 0, HalfSize = 0, SpeedScale = 0;
  int32_t Frame = 0;
  uint32_t Color = 0xFFFFFFFFu;
};

// A billboard drifting along its velocity and turning; it fades in and out.
class TCustomParticle : public TBaseLifeTimeParticle {
 public:
  TCustomParticle() : TBaseLifeTimeParticle(TParticleKind::ptCustomParticle) {}
  void GetDrawRec(TParticleDrawRec& Rec) override;

  TGVector3 Position{0, 0, 0}, Velocity{0, 0, 0};
  float AngularSpeed = 0, HalfSize = 0;
  int32_t Frame = 0;
  uint32_t Color = 0xFFFFFFFFu;

 protected:
  explicit TCustomParticle(TParticleKind Kind) : TBaseLifeTimeParticle(Kind) {}
};

// A custom particle pulled by Gravity.
class TCustomGravityParticle : public TCustomParticle {
 public:
  TCustomGravityParticle() : TCustomParticle(TParticleKind::ptCustomGravityParticle) {}
  void GetDrawRec(TParticleDrawRec& Rec) override;

  TGVector3 Gravity{0, 0, 0};

 protected:
  explicit TCustomGravityParticle(TParticleKind Kind) : TCustomParticle(Kind) {}
};

// A puff of the broken sand ball: a gravity particle that swells.
class TSandPuffParticle : public TCustomGravityParticle {
 public:
  TSandPuffParticle() : TCustomGravityParticle(TParticleKind::ptSandPuff) {}
  void GetDrawRec(TParticleDrawRec& Rec) override;
};

// A ring of the magnet moving from From to To, shrinking when Inward and
// growing otherwise.
class TMagnetWaveParticle : public TBaseLifeTimeParticle {
 public:
  TMagnetWaveParticle() : TBaseLifeTimeParticle(TParticleKind::ptMagnetWave) {}
  void GetDrawRec(TParticleDrawRec& Rec) override;

  TGVector3 From{0, 0, 0}, To{0, 0, 0};
  float Angle = 0;
  bool Inward = false;
};

// The colour, alpha and size curves of a "ParticleDescriptor" over the
// relative age 0..1.
class TParticleDesc {
 public:
  // Reads the first "Color" (keys T, R, G, B), "Alpha" (T, A) and "Scale"
  // (T, V) children; colour and alpha values above 1 are bytes (/ 255). A
  // missing element or a curve of fewer than two keys raises from
  // "TParticleDesc.Create" naming the element; a missing key attribute
  // raises as the XML reader does.
  explicit TParticleDesc(const IGXMLNodePtr& Node);

  TGCatmullRom Red, Green, Blue, Alpha, Size;
};

// A particle whose look comes from a descriptor (not owned; it must outlive
// the particle).
class TDescriptedParticle : public TBaseLifeTimeParticle {
 public:
  explicit TDescriptedParticle(const TParticleDesc* ADesc)
      : TBaseLifeTimeParticle(TParticleKind::ptDescripted), Desc(ADesc) {}
  void GetDrawRec(TParticleDrawRec& Rec) override;

  const TParticleDesc* Desc;
  TGVector3 Position{0, 0, 0}, Velocity{0, 0, 0};
  float Angle0 = 0, AngularSpeed = 0;
  TGVector3 Acceleration{0, 0, 0};
  float SizeScale = 1, AlphaScale = 1;
  int32_t Frame = 0;
};
