#include "USimpleParticles.h"

#include <cmath>

#include "UDebugPrimitives.h"
#include "UGBaseAppData.h"
#include "UGResManager.h"
#include "UGSeqPool.h"

namespace {

using UGUtils::Vec3AddScaled;

// Angles this close to zero draw the unrotated quad.
constexpr float kNoAngle = 0.0001f;

// The unit vector along A x B (the zero vector stays zero), worked out
// here rather than by the maths library's calls so that the draw loop keeps
// it inline: every streak of a frame takes one. The same operations in the
// same order as the library's cross product and normalisation, so the
// quads come out to the bit.
TGVector3 UnitCross(const TGVector3& A, const TGVector3& B) {
  TGVector3 c{A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
  const float l = std::sqrt(c.X * c.X + c.Y * c.Y + c.Z * c.Z);
  if (l != 0.0f) c = UGUtils::Vec3Scale(c, 1.0f / l);
  return c;
}

// The six vertices of one particle's quad, C0 C1 C2 C2 C1 C3, for a camera
// at CameraPos whose side and up axes are Side and Up. A function of its own
// in this file so that the compiler folds it into the draw loop.
void FillQuad(const TParticleDrawRec& Rec, const TGVector3& Side, const TGVector3& Up,
              const TGVector3& CameraPos, TVertexCT* Out) {
  const TGVector3& p = Rec.Position;
  const float s = Rec.HalfSize;
  // The quad's two half axes: Along from its bottom edge to its top edge,
  // Across from its left edge to its right edge.
  TGVector3 along, across;
  if (Rec.Align == paBillboard || Rec.Align == paFlat) {
    TGVector3 u, r;
    const bool turned = std::fabs(Rec.Angle) > kNoAngle;
    if (Rec.Align == paBillboard) {
      if (!turned) {
        u = Up;
        r = Side;
      } else {
        const float c = std::cos(Rec.Angle), sn = std::sin(Rec.Angle);
        u = Vec3AddScaled(UGUtils::Vec3Scale(Up, c), Side, sn);
        r = Vec3AddScaled(UGUtils::Vec3Scale(Side, c), Up, -sn);
      }
    } else if (!turned) {
      u = {0, 1, 0};
      r = {1, 0, 0};
    } else {
      const float c = std::cos(Rec.Angle), sn = std::sin(Rec.Angle);
      u = {sn, c, 0};
      r = {c, -sn, 0};
    }
    along = UGUtils::Vec3Scale(u, s);
    across = UGUtils::Vec3Scale(r, s);
  } else if (Rec.Align == paStreak) {
    const TGVector3 r = UnitCross(Rec.Direction, UGUtils::Vec3Sub(CameraPos, p));
    along = Rec.Direction;
    across = UGUtils::Vec3Scale(r, s);
  } else {
    UGUtils::RaiseError("TParticleSystem.DrawParticle", "unknown align type " + UGUtils::IntToStr(Rec.Align));
  }
  const TGVector3 top = UGUtils::Vec3Add(p, along), bottom = UGUtils::Vec3Sub(p, along);
  const TGVector3 c0 = UGUtils::Vec3Sub(top, across), c1 = UGUtils::Vec3Add(top, across);
  const TGVector3 c2 = UGUtils::Vec3Sub(bottom, across), c3 = UGUtils::Vec3Add(bottom, across);
  // The shared corners are written twice from these copies, never read
  // back from the buffer: a read of a vertex just stored field by field
  // waits for the stores to land, twice a particle.
  const uint32_t color = Rec.Color;
  const TVertexCT v0{c0.X, c0.Y, c0.Z, color, Rec.U0, Rec.V0};
  const TVertexCT v1{c1.X, c1.Y, c1.Z, color, Rec.U1, Rec.V0};
  const TVertexCT v2{c2.X, c2.Y, c2.Z, color, Rec.U0, Rec.V1};
  const TVertexCT v3{c3.X, c3.Y, c3.Z, color, Rec.U1, Rec.V1};
  Out[0] = v0;
  Out[1] = v1;
  Out[2] = v2;
  Out[3] = v2;
  Out[4] = v1;
  Out[5] = v3;
}

}  // namespace

TParticleSystem::TParticleSystem(TGGraphicsDevice& Device, const TGResManager& Resources, int32_t Capacity,
                                 const std::string& Name, uint8_t Source, uint8_t Blend)
    : FDevice(Device), FResources(Resources), FName(Name), FSource(Source), FBlend(Blend) {
  if (Capacity < 0 || Capacity > kMaxCapacity)
    UGUtils::RaiseError("TParticleSystem.Create", "ParticleSystem <" + Name + ">: capacity " +
                                                      UGUtils::IntToStr(Capacity) + " is outside 0.." +
                                                      UGUtils::IntToStr(kMaxCapacity));
  Particles.resize(size_t(Capacity));
}

TParticleSystem::TParticleSystem(TGBaseAppData& GameData, int32_t Capacity, const std::string& Name,
                                 uint8_t Source, uint8_t Blend)
    : TParticleSystem(*GameData.Device, *GameData.Resources, Capacity, Name, Source, Blend) {}

TParticleSystem::~TParticleSystem() {
  Clear();
}

void TParticleSystem::AddParticle(std::unique_ptr<TAbstractParticle> Particle) {
  if (FCount == Capacity()) {
    Particle.reset();
    UGUtils::Log("ParticleSystem <" + FName + ">: Too many particles! (" + UGUtils::IntToStr(Capacity()) +
                 " max)");
    return;
  }
  Particles[size_t(FCount++)] = std::move(Particle);
}

void TParticleSystem::Update(float Dt) {
  int32_t i = 0;
  while (i < FCount) {
    if (Particles[size_t(i)]->Update(Dt)) {
      ++i;
      continue;
    }
    // The last live particle takes the dead one's slot, which is examined again.
    --FCount;
    Particles[size_t(i)] = std::move(Particles[size_t(FCount)]);
  }
}

void TParticleSystem::Clear() {
  for (int32_t i = 0; i < FCount; ++i) Particles[size_t(i)].reset();
  FCount = 0;
}

IGTexturePtr TParticleSystem::Texture() {
  if (FTexture && FTextureGeneration == FResources.Generation()) return FTexture;
  if (FSource == psSequenceFrame)
    FTexture = UDebugPrimitives::SequenceFrameTexture(FResources, FName, 0);
  else
    FTexture = FResources.GetSeqPool(FName).Pack->GetPage(0);
  FTextureGeneration = FResources.Generation();
  return FTexture;
}

void TParticleSystem::Draw(const TGVector3& CameraPos, const TGVector3& CameraAngles) {
  if (FCount == 0) return;
  UGUtils::AnglesToAxes(CameraAngles, FA1, FA2, FA3);
  FCameraPos = CameraPos;

  const IGTexturePtr texture = Texture();
  FDevice.PushState();
  TGDeviceStateRec& s = FDevice.State;
  s.Lighting = false;
  s.BlendMode = FBlend;
  s.ZWrite = false;
  s.CullMode = 1;
  s.Stages[0].Texture = texture;
  s.Stages[0].Op = soModulate;

  const IGVertexBufferPtr buffer = FDevice.CommonVertexBuffer(kVertexFormat, Capacity() * 6, kVertexSize);
  auto* v = static_cast<TVertexCT*>(buffer->Lock(FCount * 6, true, 0));
  try {
    TParticleDrawRec rec{};
    for (int32_t i = 0; i < FCount; ++i) {
      Particles[size_t(i)]->GetDrawRec(rec);
      FillQuad(rec, FA2, FA3, FCameraPos, v + size_t(i) * 6);
    }
  } catch (...) {
    buffer->Unlock();
    FDevice.PopState();
    throw;
  }
  buffer->Unlock();
  s.VertexBuffer = buffer;
  FDevice.DrawTriangleList(FCount * 2, 0);
  FDevice.PopState();
}
