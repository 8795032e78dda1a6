// The comic hit sprites the collision rules throw up: a word that flies off
// the hit, grows, turns a little and fades over its second half.
#include <memory>

#include "UGameContext.h"
#include "USimpleParticles.h"

namespace {

constexpr float kPi = 3.14159265f;

class TCrunchSprite final : public TAbstractParticle {
 public:
  TCrunchSprite(const TGVector3& APosition, const TGVector3& AVelocity)
      : Position(APosition),
        Velocity(AVelocity),
        Lifetime(UGUtils::RandomRange(0.8f, 1.2f)),
        Spin(UGUtils::RandomRange(-kPi / 4, kPi / 4)) {}

  bool Update(float Dt) override {
    Age += Dt;
    Position = UGUtils::Vec3AddScaled(Position, Velocity, Dt);
    return Age <= Lifetime;
  }
  void GetDrawRec(TParticleDrawRec& Rec) override {
    const float k = Age / Lifetime;
    Rec.U0 = 0;
    Rec.V0 = 0;
    Rec.U1 = 1;
    Rec.V1 = 1;
    Rec.Position = Position;
    Rec.HalfSize = 8 + 7 * k;
    Rec.Angle = Spin * k;
    const float half = Lifetime / 2;
    Rec.Color = Age <= half ? 0xFFFFFFFFu : (UGUtils::AlphaColorF(1 - (Age - half) / half) | 0x00FFFFFFu);
    Rec.Direction = {0, 0, 0};
    Rec.Align = 0;
  }

  TGVector3 Position, Velocity;
  float Age = 0;
  float Lifetime;
  float Spin;
};

}  // namespace

void TGameContext::SpawnCrunch(const TGVector3& Pos, const TGVector3& Velocity) {
  auto& system = *FCrunchSystems[size_t(UGUtils::RandomInt(int32_t(FCrunchSystems.size())))];
  system.AddParticle(std::make_unique<TCrunchSprite>(Pos, UGUtils::Vec3Scale(Velocity, 0.2f)));
}
