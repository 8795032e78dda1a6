// The particle system every effect of the game runs through: fire, smoke and
// sparks of the ball, sand puffs, electric arcs, magnet waves and the
// sparkles of the menus. A TParticleSystem is a batch of at most a fixed
// number of particles that share one texture and one blend mode; it ages
// them with the frame time and draws them all with one lock of the device's
// common buffer and one draw call, as camera-facing, floor-flat or streak
// quads.
//
// A particle is any TAbstractParticle: it says whether it still lives and
// fills a TParticleDrawRec for the moment. The system owns what it accepts;
// a full system drops newcomers (freed at once, one line in the log). Slots
// 0 to Count - 1 hold the live particles; a death moves the last particle
// into the freed slot, so their order changes as they die.
//
// Each particle carries a small kind tag, so a caller that looks for one
// kind among a thousand particles (the ball retargeting its electric arcs
// every step) compares a byte instead of asking the type system.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UGGraphicsDevice.h"
#include "UGTexture.h"
#include "UGUtils.h"

class TGBaseAppData;
class TGResManager;

// The kinds of the game's particles (UParticleClasses); ptOther for any
// other particle.
enum class TParticleKind : uint8_t {
  ptOther,
  ptBurn,
  ptSmoke,
  ptPlux,
  ptSpark,
  ptTinySpark,
  ptElectroSpark,
  ptCustomSpark,
  ptCustomParticle,
  ptCustomGravityParticle,
  ptSandPuff,
  ptMagnetWave,
  ptDescripted,
};

// How a particle's quad lies.
enum : uint8_t { paBillboard = 0, paFlat = 1, paStreak = 2 };

struct TParticleDrawRec {
  float U0, V0, U1, V1;  // the texture rectangle: left, top, right, bottom
  TGVector3 Position;
  float HalfSize;
  float Angle;  // radians; streaks ignore it
  uint32_t Color;
  TGVector3 Direction;  // streaks: half the streak, along its direction
  uint8_t Align;        // paBillboard, paFlat, paStreak
};

class TAbstractParticle {
 public:
  virtual ~TAbstractParticle() = default;
  // Ages the particle by Dt seconds; false once it has died.
  virtual bool Update(float Dt) = 0;
  // The particle as it looks now.
  virtual void GetDrawRec(TParticleDrawRec& Rec) = 0;

  TParticleKind Kind() const { return FKind; }

 protected:
  explicit TAbstractParticle(TParticleKind Kind = TParticleKind::ptOther) : FKind(Kind) {}

 private:
  TParticleKind FKind;
};

// Where a system takes its one texture from.
enum : uint8_t {
  psPoolPage = 0,      // texture 0 of the pack of the sequence pool Name
  psSequenceFrame = 1  // the page holding frame 0 of the sequence Name
};

class TParticleSystem {
 public:
  // Six vertices a particle, all addressed in one buffer of at most 65536.
  static constexpr int32_t kMaxCapacity = 10922;
  static constexpr uint32_t kVertexFormat = 0x142;  // position, colour, one uv pair
  static constexpr int32_t kVertexSize = 24;

  // A system of Capacity slots (0 to kMaxCapacity, else a TMyException from
  // "TParticleSystem.Create") drawing with the texture Source picks from
  // Name and the blend mode Blend (TGBlendMode).
  TParticleSystem(TGGraphicsDevice& Device, const TGResManager& Resources, int32_t Capacity,
                  const std::string& Name, uint8_t Source, uint8_t Blend);
  // The same on the game root's device and resource manager.
  TParticleSystem(TGBaseAppData& GameData, int32_t Capacity, const std::string& Name, uint8_t Source,
                  uint8_t Blend);
  ~TParticleSystem();
  TParticleSystem(const TParticleSystem&) = delete;
  TParticleSystem& operator=(const TParticleSystem&) = delete;

  // Takes the particle; a full system frees it at once and logs
  // "ParticleSystem <Name>: Too many particles! (<capacity> max)".
  void AddParticle(std::unique_ptr<TAbstractParticle> Particle);
  // Ages every live particle by Dt and frees those that died.
  void Update(float Dt);
  // Draws the live particles facing a camera at CameraPos with the Euler
  // angles CameraAngles (degrees); nothing at all while none lives. The
  // render state is pushed and popped around the draw. A particle of an
  // align other than billboard, flat or streak raises from
  // "TParticleSystem.DrawParticle".
  void Draw(const TGVector3& CameraPos, const TGVector3& CameraAngles);
  // Frees every live particle.
  void Clear();

  int32_t Capacity() const { return int32_t(Particles.size()); }
  int32_t Count() const { return FCount; }
  // Slot Index (0 to Capacity - 1); slots at and past Count are empty.
  TAbstractParticle* Particle(int32_t Index) const { return Particles.at(size_t(Index)).get(); }

  const std::string& Name() const { return FName; }
  uint8_t Blend() const { return FBlend; }
  uint8_t Source() const { return FSource; }
  // The camera of the last draw: its axes (forward, side, up) and position.
  const TGVector3& A1() const { return FA1; }
  const TGVector3& A2() const { return FA2; }
  const TGVector3& A3() const { return FA3; }
  const TGVector3& CameraPos() const { return FCameraPos; }

  std::vector<std::unique_ptr<TAbstractParticle>> Particles;  // the slots; their number is the capacity

 private:
  // The texture Source names, looked up again only when the resource
  // manager may have freed what it gave last.
  IGTexturePtr Texture();

  TGGraphicsDevice& FDevice;
  const TGResManager& FResources;
  std::string FName;
  uint8_t FSource;
  uint8_t FBlend;
  int32_t FCount = 0;
  TGVector3 FA1{1, 0, 0}, FA2{0, -1, 0}, FA3{0, 0, 1};
  TGVector3 FCameraPos{0, 0, 0};
  IGTexturePtr FTexture;
  uint32_t FTextureGeneration = 0;
};
