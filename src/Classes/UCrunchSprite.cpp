/*
 * Ages and moves a particle by time steps and derives its size, angle and fade from the share of
 * its life spent.
 */
#include "UCrunchSprite.h"

namespace {
constexpr float kPi = d3dx::kPi;
constexpr float kStartHalfSize = 8, kGrowth = 7;
}  // namespace

TCrunchSprite::TCrunchSprite(const TGVector3& P, const TGVector3& V) : Position(P), Velocity(V) {
  Lifetime = kMinLifetime + float(UGUtils::Random()) * (kMaxLifetime - kMinLifetime);
  Spin = -kPi / 4 + float(UGUtils::Random()) * (kPi / 2);
}

bool TCrunchSprite::Update(float Dt) {
  Age += Dt;
  Position = UGUtils::Vec3AddScaled(Position, Velocity, Dt);
  return Age <= Lifetime;
}

void TCrunchSprite::GetDrawRec(TParticleDrawRec& Rec) {
  const float t = Lifetime > 0 ? Age / Lifetime : 1, half = Lifetime / 2;
  Rec.U0 = 0;
  Rec.V0 = 0;
  Rec.U1 = 1;
  Rec.V1 = 1;
  Rec.Position = Position;
  Rec.HalfSize = kStartHalfSize + kGrowth * t;
  Rec.Angle = Spin * t;
  // With a lifetime of 1, age 0.75 gives 1 - 0.25 / 0.5 = 0.5; the test on half avoids a division
  // by zero.
  Rec.Color = Age < half ? 0xFFFFFFFFu : UGUtils::AlphaColorF(half > 0 ? 1 - (Age - half) / half : 0);
  Rec.Direction = {0, 0, 0};
  Rec.Align = paBillboard;
}
