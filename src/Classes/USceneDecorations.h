// The scenery around the lane that never touches the game: falling snow, the
// drifting sea around an ice level, and the penguins and bears standing by.
// The match creates them, advances them with the game time (so slow motion
// slows them too) and draws them when their part of the level can be seen.
//
// Each clock is kept so it cannot run away over a long session: the snow
// counts down to its next flake instead of comparing two growing floats
// (which stop advancing after days of play), the sea's clock wraps every
// 20 s, one whole tile drift, which looks the same, and an animal's clock
// wraps into its animation's length.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "UGTexture.h"
#include "UGUtils.h"
#include "USimpleParticles.h"

class TGameData;
class TGGraphicsDevice;
class TGAbstractResManager;
class TGResManager;

// One flake: falls along its velocity and melts away below z 150.
class TSnowflake : public TAbstractParticle {
 public:
  TSnowflake(const TGVector3& APosition, const TGVector3& AVelocity, float AAlpha)
      : Position(APosition), Velocity(AVelocity), Alpha(AAlpha) {}
  // Position += Velocity x Dt; alive while z >= 150.
  bool Update(float Dt) override;
  // A white camera-facing quad of half size 3, faded in over z 150..170 and
  // out over 480..500.
  void GetDrawRec(TParticleDrawRec& Rec) override;

  TGVector3 Position;
  TGVector3 Velocity;  // units a second
  float Alpha;
};

namespace USceneDecorations {
constexpr int32_t kSnowCapacity = 1000;
constexpr int32_t kInitialFlakes = 701;
constexpr float kSpawnInterval = 0.02f;
constexpr float kMaxSnowStep = 0.05f;
constexpr float kWaterPeriod = 20.0f;
constexpr int32_t kWaterSize = 256;
// The fade of a flake at height Z (0..1).
float FlakeFade(float Z);
}  // namespace USceneDecorations

class TSnowEffect {
 public:
  explicit TSnowEffect(TGameData& GameData);
  TSnowEffect(TGGraphicsDevice& Device, const TGResManager& Resources);
  ~TSnowEffect();

  // Ages the flakes by Dt (at most 0.05 s) and lets new ones in at the top,
  // 50 a second.
  void Update(float Dt);
  void Draw(const TGVector3& CameraPos, const TGVector3& CameraAngles);
  int32_t ParticleCount() const { return FSystem->Count(); }

  TParticleSystem& System() const { return *FSystem; }
  float Time() const { return FTime; }
  // Seconds left until the next flake.
  float NextSpawn() const { return FNextSpawn; }

 private:
  void Populate();
  void AddFlake(float Z);

  std::unique_ptr<TParticleSystem> FSystem;
  float FTime = 0;
  float FNextSpawn = USceneDecorations::kSpawnInterval;
  float FSpawnInterval = USceneDecorations::kSpawnInterval;
};

class TGWaterEffect {
 public:
  explicit TGWaterEffect(TGameData& GameData);
  TGWaterEffect(TGGraphicsDevice& Device, const TGAbstractResManager* Resources);

  // Time += Dt, wrapped into one 20 s drift period.
  void Update(float Dt);
  // Draws the four drifting layers of the sea tile into the render texture.
  void RenderTexture();
  // Lays the render texture, ten times each way, over the sea plane.
  void Draw();

  const IGTexturePtr& Texture() const { return FTexture; }
  float Time = 0;

 private:
  TGGraphicsDevice& FDevice;
  const TGAbstractResManager* FResources;
  IGTexturePtr FTexture;
};

class TPenguin {
 public:
  // A penguin (Bear: a bear) at a random point of its idle loop.
  explicit TPenguin(TGameData& GameData, bool Bear = false);
  static std::unique_ptr<TPenguin> CreateBear(TGameData& GameData) {
    return std::make_unique<TPenguin>(GameData, true);
  }

  void Update(float Dt) { Time += Dt; }
  // Poses animation set 0 (when there is one) at the time wrapped into its
  // length and draws the model; culling is left in mode 2.
  void Draw();

  const std::string& ModelName() const { return FModelName; }

  TGVector3 Position{0, 0, 0};
  TGVector3 Angles{0, 0, 0};  // degrees
  float Time = 0;
  float Scale = 1;

 private:
  TGameData& FGameData;
  std::string FModelName;
};
