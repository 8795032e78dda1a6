// The comic burst a hard hit throws up ("crunch", "pow", "ough"): a
// camera-facing sprite that drifts with a fifth of the hit's velocity, grows
// from half size 8 to 15 and turns a little over its life of about a second,
// opaque for the first half and fading out over the second.
#pragma once
#include "USimpleParticles.h"

class TCrunchSprite : public TAbstractParticle {
 public:
  static constexpr float kMinLifetime = 0.8f, kMaxLifetime = 1.2f;

  // Lifetime uniform in [0.8, 1.2), then Spin uniform in [-pi/4, pi/4), both
  // from the game's random generator.
  TCrunchSprite(const TGVector3& Position, const TGVector3& Velocity);

  bool Update(float Dt) override;
  void GetDrawRec(TParticleDrawRec& Rec) override;

  TGVector3 Position;
  TGVector3 Velocity;
  float Age = 0;
  float Lifetime = 1;
  float Spin = 0;
};
