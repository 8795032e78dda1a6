#include "UTrackMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "UBall.h"
#include "UGGraphicsDevice.h"
#include "UGSprite.h"

namespace UTrackMesh {
namespace {

using UGUtils::Vec3Add;
using UGUtils::Vec3AddScaled;
using UGUtils::Vec3Scale;
using UGUtils::Vec3Sub;

constexpr float kPi = d3dx::kPi;
constexpr float kRunnerU = kLaneU0;     // a runner's share of the texture's width
constexpr float kSlopeU0 = 0.2325f;     // the sloped strips' lower edge, left
constexpr float kSlopeU1 = 0.7675f;     // and right
constexpr float kFrontV = 0.2f;         // the front edge's reach down the texture
constexpr float kFreeFloorExtra = 400;  // floor boxes' extra width with no runners left
constexpr float kFloorBoxHeight = 500;
constexpr float kShadowScale = 0.06f;
constexpr float kShadowAlpha = 0.4f;

// Lays the lane's points out: d along F from T, s along S, at the floor's
// height H, dz along U from there.
struct TLaneFrame {
  const TTrackAxes& A;
  float H;
  float K;  // v per unit along the lane
  TGVector3 At(float D, float S, float Dz) const {
    TGVector3 p = Vec3AddScaled(Vec3AddScaled(A.T, A.F, D), A.S, S);
    p.Z = H;
    return Vec3AddScaled(p, A.U, Dz);
  }
  float V(float D) const { return -D * K; }
};

struct TCorner {
  float D, S, Dz, U;
};

// Appends the triangle, wound clockwise seen from the side N points to: the
// lane draws with counter-clockwise faces culled.
void Tri(std::vector<TVertexNT>& Out, const TLaneFrame& L, const TCorner& A, const TCorner& B,
         const TCorner& C, const TGVector3& N) {
  const TGVector3 pa = L.At(A.D, A.S, A.Dz), pb = L.At(B.D, B.S, B.Dz), pc = L.At(C.D, C.S, C.Dz);
  const bool ccw = d3dx::Vec3Dot(d3dx::Vec3Cross(Vec3Sub(pb, pa), Vec3Sub(pc, pa)), N) > 0;
  const auto vx = [&](const TGVector3& P, const TCorner& C0) {
    return UDebugPrimitives::MakeVertexNT(P, N, {C0.U, L.V(C0.D)});
  };
  Out.push_back(vx(pa, A));
  if (ccw) {
    Out.push_back(vx(pc, C));
    Out.push_back(vx(pb, B));
  } else {
    Out.push_back(vx(pb, B));
    Out.push_back(vx(pc, C));
  }
}

// A four-cornered face, corners in order round its edge.
void Quad(std::vector<TVertexNT>& Out, const TLaneFrame& L, const TCorner& A, const TCorner& B,
          const TCorner& C, const TCorner& D, const TGVector3& N) {
  Tri(Out, L, A, B, C, N);
  Tri(Out, L, A, C, D, N);
}

TGVector3 Unit(const TGVector3& V) {
  TGVector3 n = V;
  UGUtils::Vec3Normalize(n);
  return n;
}

// The flat lane from D0 to D1, Half0 and Half1 its half widths at either end
// with the texture's u Inset inside the lane part at D0.
void LaneQuad(std::vector<TVertexNT>& Out, const TLaneFrame& L, float D0, float D1, float Half0, float Half1,
              float Inset0) {
  Quad(Out, L, {D0, -Half0, 0, kLaneU0 + Inset0}, {D0, Half0, 0, kLaneU1 - Inset0}, {D1, Half1, 0, kLaneU1},
       {D1, -Half1, 0, kLaneU0}, L.A.U);
}

// One trough along the whole lane: six 30-degree strips of a half cylinder
// of radius R about the side offset C, the half towards -S moved by -Shift
// and the other by +Shift, with a flat bottom between them when they part.
void Trough(std::vector<TVertexNT>& Out, const TLaneFrame& L, float D0, float D1, float C, float R,
            float Shift, float BaseU) {
  const auto corner = [&](float D, float A, float S) {
    return TCorner{D, C - R * std::cos(A) + S, -R * std::sin(A),
                   BaseU + (0.5f - 0.5f * std::cos(A)) * kRunnerU};
  };
  for (int32_t i = 0; i < kTroughStrips; ++i) {
    const float a0 = kPi * float(i) / kTroughStrips, a1 = kPi * float(i + 1) / kTroughStrips;
    const float s = i < kTroughStrips / 2 ? -Shift : Shift;
    const float am = (a0 + a1) / 2;
    const TGVector3 n = Unit(Vec3Add(Vec3Scale(L.A.S, std::cos(am)), Vec3Scale(L.A.U, std::sin(am))));
    Quad(Out, L, corner(D0, a0, s), corner(D0, a1, s), corner(D1, a1, s), corner(D1, a0, s), n);
  }
  if (Shift > 0)
    Quad(Out, L, corner(D0, kPi / 2, -Shift), corner(D0, kPi / 2, Shift), corner(D1, kPi / 2, Shift),
         corner(D1, kPi / 2, -Shift), L.A.U);
}

}  // namespace

void BuildTrackMesh(const TTrackMeasures& M, float Width, const TTrackAxes& A, float TexWidth,
                    float TexHeight, TTrackMesh& Out) {
  Out.Lane.clear();
  Out.Runners.clear();
  Out.Front.clear();
  const float full = M.MaxWidth(), w = std::max(Width, 0.0f);
  const float aspect = TexWidth > 0 && TexHeight > 0 ? TexHeight / TexWidth : 1;
  const TLaneFrame L{A, M.H, full > 0 ? 1 / (full * aspect) : 0};
  const float d0 = -M.Bd, d3 = M.Fd;

  if (w >= full) {
    LaneQuad(Out.Lane, L, d0, d3, w / 2, w / 2, 0);
    // The lane's front edge, down to the runners' depth.
    Out.Front.reserve(6);
    const TGVector3 p00 = L.At(d3, -w / 2, 0), p10 = L.At(d3, w / 2, 0), p11 = L.At(d3, w / 2, -M.R / 2),
                    p01 = L.At(d3, -w / 2, -M.R / 2);
    const auto vx = [&](const TGVector3& P, float U, float V) {
      return UDebugPrimitives::MakeVertexNT(P, A.F, {U, V});
    };
    // Clockwise seen from ahead of the edge, where its normal F points.
    const TVertexNT q[4] = {vx(p00, kLaneU0, 0), vx(p10, kLaneU1, 0), vx(p11, kLaneU1, kFrontV),
                            vx(p01, kLaneU0, kFrontV)};
    const bool ccw = d3dx::Vec3Dot(d3dx::Vec3Cross(Vec3Sub(p10, p00), Vec3Sub(p11, p00)), A.F) > 0;
    const int order[6] = {0, 1, 2, 0, 2, 3}, flipped[6] = {0, 2, 1, 0, 3, 2};
    for (int i : ccw ? flipped : order) Out.Front.push_back(q[i]);
    return;
  }

  const float ru = kLaneU1;  // the right runner's u starts where the lane's ends
  if (w >= M.W) {
    LaneQuad(Out.Lane, L, d0, d3, w / 2, w / 2, 0);
    const float r = (full - w) / 4;
    Trough(Out.Runners, L, d0, d3, -(w / 2 + r), r, 0, 0);
    Trough(Out.Runners, L, d0, d3, w / 2 + r, r, 0, ru);
    return;
  }

  // Large runners: narrow up to a 45-degree taper before the last N units.
  const float taper = (M.W - w) / 2;
  const float d2 = M.Fd - M.N, d1 = std::max(d2 - taper, d0);
  const float inset = (0.69f - 0.69f * (M.W > 0 ? w / M.W : 0)) / 2;
  LaneQuad(Out.Lane, L, d0, d1, w / 2, w / 2, 0);
  LaneQuad(Out.Lane, L, d1, d2, w / 2, M.W / 2, inset);
  LaneQuad(Out.Lane, L, d2, d3, M.W / 2, M.W / 2, 0);
  // What the lane gave up slopes down at 45 degrees from its edge towards
  // the full width, along the narrow part and on under the taper.
  for (const float side : {-1.0f, 1.0f}) {
    const TGVector3 n = Unit(Vec3Add(L.A.U, Vec3Scale(L.A.S, side)));
    const float upperU = side < 0 ? kLaneU0 : kLaneU1, lowerU = side < 0 ? kSlopeU0 : kSlopeU1;
    for (const auto& [a, b] : {std::pair{d0, d1}, std::pair{d1, d2}})
      Quad(Out.Lane, L, {a, side * w / 2, 0, upperU}, {a, side * M.W / 2, -taper, lowerU},
           {b, side * M.W / 2, -taper, lowerU}, {b, side * w / 2, 0, upperU}, n);
  }
  const float c = w / 2 + (full - w) / 4, shift = (M.W - w) / 4;
  Trough(Out.Runners, L, d0, d3, -c, M.R / 2, shift, 0);
  Trough(Out.Runners, L, d0, d3, c, M.R / 2, shift, ru);
}

TTrackMesh BuildTrackMesh(const TTrackMeasures& M, float Width, const TTrackAxes& A, float TexWidth,
                          float TexHeight) {
  TTrackMesh out;
  BuildTrackMesh(M, Width, A, TexWidth, TexHeight, out);
  return out;
}

TTrackWidth TrackWidthFor(float X, const TTrackMeasures& M) {
  const float full = M.MaxWidth();
  TTrackWidth out;
  float extra = 0;
  if (X < full) {
    out.Target = std::max(X, 0.0f);
  } else {
    // NaN lands here too: a broken wish leaves the lane at its widest.
    out.Target = full;
    extra = kFreeFloorExtra;
  }
  out.Box0 = {M.Fd + M.Bd - M.N, out.Target + extra, kFloorBoxHeight};
  out.Box1 = {M.N, out.Target <= M.W ? M.W : out.Target + extra, kFloorBoxHeight};
  return out;
}

std::optional<TShadowLook> ShadowLook(float H, float SizeValue) {
  if (!(H >= -1 && H <= 3)) return std::nullopt;
  const float s = kShadowScale * SizeValue;
  if (H >= 0) {
    const float f = 1 - H / 3;
    return TShadowLook{s / 2 * f + s / 2, kShadowAlpha * f};
  }
  return TShadowLook{s, kShadowAlpha * (1 - H)};
}

std::optional<TShadowSprite> BallShadow(const TGVector3& Position, const TGVector3& Velocity, float Ahead,
                                        float SizeValue, float FloorHeight) {
  if (!(SizeValue > 0)) return std::nullopt;
  const TGVector3 p = Vec3AddScaled(Position, Velocity, Ahead);
  const auto look = ShadowLook((p.Z - FloorHeight) / SizeValue - 1, SizeValue);
  if (!look) return std::nullopt;
  return TShadowSprite{{p.X, p.Y, FloorHeight}, look->Size, UGUtils::AlphaColorF(look->Alpha)};
}

std::optional<TShadowSprite> BallShadow(const TBall& Ball, float Ahead, float FloorHeight) {
  if (Ball.IsDice() || Ball.IsBroken()) return std::nullopt;
  return BallShadow(Ball.GetPosition(), Ball.GetLinearVel(), Ahead, Ball.ShownRadius, FloorHeight);
}

TShadowSprite PickupShadow(const TGVector3& Position, float Scale, float FloorHeight) {
  return {{Position.X, Position.Y, FloorHeight}, Scale, kPickupShadowColor};
}

void DrawTrack(TGGraphicsDevice& Device, const TTrackMesh& Mesh, const TTrackDrawParts& Parts) {
  Device.PushState();
  try {
    TGDeviceStateRec& s = Device.State;
    s.BlendMode = bmNone;
    s.MaterialDiffuse = 0xFFFFFFFFu;
    s.MaterialSpecular = 0;
    s.CullMode = 1;
    s.Stages[0].Texture = Parts.Texture;
    s.Stages[0].Op = soModulate;
    const int32_t lane = int32_t(Mesh.Lane.size()), rest = int32_t(Mesh.Runners.size() + Mesh.Front.size());
    const IGVertexBufferPtr buffer =
        Device.CommonVertexBuffer(UDebugPrimitives::kFvfNT, lane + rest, int32_t(sizeof(TVertexNT)));
    const auto fill = [&](const std::vector<TVertexNT>& A, const std::vector<TVertexNT>& B) {
      auto* v = static_cast<TVertexNT*>(buffer->Lock(int32_t(A.size() + B.size()), true, 0));
      if (!A.empty()) std::memcpy(v, A.data(), A.size() * sizeof(TVertexNT));
      if (!B.empty()) std::memcpy(v + A.size(), B.data(), B.size() * sizeof(TVertexNT));
      buffer->Unlock();
      s.VertexBuffer = buffer;
    };
    if (lane > 0) {
      fill(Mesh.Lane, {});
      Device.DrawTriangleList(Mesh.LaneTriangles(), 0);
    }
    s.CullMode = 2;
    if (Parts.DrawObjects) Parts.DrawObjects();
    s.CullMode = 1;
    if (Parts.DrawOilTrail) Parts.DrawOilTrail();
    if (Parts.ShadowSprite && Parts.Shadows && !Parts.Shadows->empty()) {
      const bool z = s.ZEnable, zw = s.ZWrite, lit = s.Lighting;
      s.ZEnable = s.ZWrite = s.Lighting = false;
      for (const TShadowSprite& sh : *Parts.Shadows)
        UDebugPrimitives::DrawSprite3D(Device, *Parts.ShadowSprite, Vec3Scale(Parts.F, sh.Size),
                                       Vec3Scale(Parts.S, sh.Size), sh.Centre, bmDefault, sh.Color);
      s.ZEnable = z;
      s.ZWrite = zw;
      s.Lighting = lit;
    }
    // The lane objects and the trail drew through buffers and textures of
    // their own, maybe this very buffer: the rest is written now.
    if (rest > 0) {
      s.CullMode = 1;
      s.Stages[0].Texture = Parts.Texture;
      s.Stages[0].Op = soModulate;
      s.BlendMode = bmNone;
      fill(Mesh.Runners, Mesh.Front);
      if (!Mesh.Runners.empty()) Device.DrawTriangleList(Mesh.RunnerTriangles(), 0);
      if (!Mesh.Front.empty()) Device.DrawTriangleList(Mesh.FrontTriangles(), int32_t(Mesh.Runners.size()));
    }
  } catch (...) {
    Device.PopState();
    throw;
  }
  Device.PopState();
}

}  // namespace UTrackMesh
