// The lane's mesh, width rule and shadows as functions of its measures (and
// of the match's balls), the crunch sprite's life, and the lane's drawing
// order and states on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "FakeArtRig.h"
#include "TestSupport.h"
#include "UBall.h"
#include "UCrunchSprite.h"
#include "UGSprite.h"
#include "UTrackMesh.h"
#include "WorldRig.h"

using namespace UTrackMesh;

namespace {

// The shipped lane: M = 90. The throw at (0, 0, 5) facing +Y, S to its right.
const TTrackMeasures kLane{70, 10, 880, 60, 100, 0};
const TTrackAxes kAxes{{0, 0, 5}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
constexpr float kTexW = 512, kTexH = 1024;  // v runs 1 per 45 units along the lane

float Len(const TVertexNT& V) {
  return std::sqrt(V.NX * V.NX + V.NY * V.NY + V.NZ * V.NZ);
}
void ExpectVec(const TGVector3& A, const TGVector3& B) {
  EXPECT_FLOAT_EQ(A.X, B.X);
  EXPECT_FLOAT_EQ(A.Y, B.Y);
  EXPECT_FLOAT_EQ(A.Z, B.Z);
}
float MinOf(const std::vector<TVertexNT>& V, float TVertexNT::*F) {
  float m = 1e9f;
  for (const TVertexNT& v : V) m = std::min(m, v.*F);
  return m;
}
float MaxOf(const std::vector<TVertexNT>& V, float TVertexNT::*F) {
  float m = -1e9f;
  for (const TVertexNT& v : V) m = std::max(m, v.*F);
  return m;
}

}  // namespace

// Per case: the triangle counts, the lane's reach and edges, unit normals,
// u kept within its part, v from the lane's distance and the texture's
// aspect, and every face wound clockwise seen from where its normal points.
TEST(TrackMeshTest, EachCaseHasItsShapeAndMapping) {
  struct Case {
    float Width;
    int32_t Lane, Runners, Front;
    float LaneHalf;  // the lane's half width at its near end
  };
  for (const Case& c : {Case{90, 2, 0, 2, 45}, Case{120, 2, 0, 2, 60}, Case{70, 2, 24, 0, 35},
                        Case{80, 2, 24, 0, 40}, Case{50, 14, 28, 0, 25}, Case{0, 14, 28, 0, 0}}) {
    SCOPED_TRACE(c.Width);
    const TTrackMesh m = BuildTrackMesh(kLane, c.Width, kAxes, kTexW, kTexH);
    EXPECT_EQ(m.LaneTriangles(), c.Lane);
    EXPECT_EQ(m.RunnerTriangles(), c.Runners);
    EXPECT_EQ(m.FrontTriangles(), c.Front);
    for (const auto* part : {&m.Lane, &m.Runners, &m.Front}) {
      for (size_t i = 0; i < part->size(); i += 3) {
        const TVertexNT &a = (*part)[i], &b = (*part)[i + 1], &d = (*part)[i + 2];
        EXPECT_NEAR(Len(a), 1, 1e-5f);
        const TGVector3 n =
            d3dx::Vec3Cross({b.X - a.X, b.Y - a.Y, b.Z - a.Z}, {d.X - a.X, d.Y - a.Y, d.Z - a.Z});
        EXPECT_LE(n.X * a.NX + n.Y * a.NY + n.Z * a.NZ, 1e-4f) << "triangle " << i / 3;
      }
      for (const TVertexNT& v : *part) {
        // Along the lane the texture repeats every M x 1024/512 = 180 units.
        if (part != &m.Front) {
          EXPECT_NEAR(v.V, -v.Y / 180, 1e-5f);
        }
        EXPECT_GE(v.U, 0);
        EXPECT_LE(v.U, 1);
      }
    }
    EXPECT_FLOAT_EQ(MinOf(m.Lane, &TVertexNT::Y), -60);
    EXPECT_FLOAT_EQ(MaxOf(m.Lane, &TVertexNT::Y), 880);
    EXPECT_FLOAT_EQ(MaxOf(m.Lane, &TVertexNT::Z), 0);  // the floor's height, not the throw's
    // The near end's lane edges carry the texture's lane edges.
    for (const TVertexNT& v : m.Lane) {
      if (c.LaneHalf > 0 && v.Y == -60 && v.Z == 0 && std::fabs(std::fabs(v.X) - c.LaneHalf) < 1e-4f) {
        EXPECT_FLOAT_EQ(v.U, v.X < 0 ? 0.155f : 0.845f);
      }
    }
    if (c.Runners) {
      // The troughs reach from the lane's edge out to M/2, u 0 and 1 outside.
      EXPECT_NEAR(MinOf(m.Runners, &TVertexNT::X), -45, 1e-4f);
      EXPECT_NEAR(MaxOf(m.Runners, &TVertexNT::X), 45, 1e-4f);
      for (const TVertexNT& v : m.Runners) {
        if (std::fabs(v.X) > 45 - 1e-4f) {
          EXPECT_NEAR(v.U, v.X < 0 ? 0 : 1, 1e-5f);
        }
        if (c.LaneHalf > 0 && std::fabs(v.X) < c.LaneHalf + 1e-4f) {
          EXPECT_NEAR(std::fabs(v.X), c.LaneHalf, 1e-4f);
          EXPECT_NEAR(v.Z, 0, 1e-4f);
          EXPECT_NEAR(v.U, v.X < 0 ? 0.155f : 0.845f, 1e-5f);
        }
        EXPECT_LE(v.Z, 1e-5f);
      }
    }
  }
}

// No runners: the front edge closes the lane at Fd from the floor down half
// a runner, facing forward, u across the lane part and v 0..0.2.
TEST(TrackMeshTest, TheFrontEdgeFacesForward) {
  const TTrackMesh m = BuildTrackMesh(kLane, 90, kAxes, kTexW, kTexH);
  for (const TVertexNT& v : m.Front) {
    EXPECT_FLOAT_EQ(v.Y, 880);
    ExpectVec((TGVector3{v.NX, v.NY, v.NZ}), {0, 1, 0});
    EXPECT_TRUE(v.Z == 0 || v.Z == -5) << v.Z;
    EXPECT_FLOAT_EQ(v.V, v.Z == 0 ? 0 : 0.2f);
    EXPECT_FLOAT_EQ(v.U, v.X < 0 ? 0.155f : 0.845f);
    EXPECT_FLOAT_EQ(std::fabs(v.X), 45);
  }
}

// Case 2: each trough is a half cylinder of radius (M - w)/4 whose strips
// face its axis, 30 degrees apart.
TEST(TrackMeshTest, TroughsAreHalfCylinders) {
  const TTrackMesh m = BuildTrackMesh(kLane, 70, kAxes, kTexW, kTexH);
  const float r = 5;
  for (const TVertexNT& v : m.Runners) {
    const float cx = v.X < 0 ? -40 : 40;
    EXPECT_NEAR(std::hypot(v.X - cx, v.Z), r, 1e-4f);
    // u grows with 0.5 - 0.5 cos a across each runner's 0.155.
    const float cosA = (cx - v.X) / r;
    EXPECT_NEAR(v.U, (v.X < 0 ? 0 : 0.845f) + (0.5f - 0.5f * cosA) * 0.155f, 1e-5f);
  }
  // Strip normals: 15, 45, ..., 165 degrees round the axis.
  std::vector<float> angles;
  for (size_t i = 0; i < m.Runners.size(); i += 3)
    angles.push_back(std::round(std::atan2(m.Runners[i].NZ, m.Runners[i].NX) * 180 / d3dx::kPi));
  for (const float a : angles) EXPECT_EQ(std::fmod(a - 15, 30), 0) << a;
  EXPECT_EQ(std::count(angles.begin(), angles.end(), 15.0f), 4);
}

// Case 3 at w = W - 2R = 50: the lane narrows to 50 up to a taper of 10
// units before the last 100, which stay 70 wide; the taper's narrow end
// takes u inwards by (0.69 - 0.69 w/W)/2; the strips the lane gave up lie at
// 45 degrees, u 0.2325 and 0.7675 at their lower edge; the troughs (radius
// R/2) are parted by (W - w)/2 with a flat floor between, at H - R/2.
TEST(TrackMeshTest, LargeRunnersTaperSlopeAndFlatTroughs) {
  const TTrackMesh m = BuildTrackMesh(kLane, 50, kAxes, kTexW, kTexH);
  const float inset = (0.69f - 0.69f * 50 / 70) / 2;
  int flat = 0, sloped = 0, taperNarrow = 0;
  for (const TVertexNT& v : m.Lane) {
    if (v.NZ == 1) {
      EXPECT_EQ(v.Z, 0);
      if (v.Y > 780 - 1e-3f) {
        EXPECT_NEAR(std::fabs(v.X), 35, 1e-4f);  // the wide end
      }
      if (v.Y < 770 - 1e-3f) {
        EXPECT_NEAR(std::fabs(v.X), 25, 1e-4f);  // the narrow lane
      }
      if (std::fabs(std::fabs(v.U - 0.5f) - (0.345f - inset)) < 1e-5f) {
        ++taperNarrow;
        EXPECT_NEAR(v.Y, 770, 1e-3f);
        EXPECT_NEAR(std::fabs(v.X), 25, 1e-4f);
        EXPECT_EQ(v.X < 0, v.U < 0.5f);
      }
      ++flat;
    } else {
      ++sloped;
      EXPECT_NEAR(std::fabs(v.NZ), std::sqrt(0.5f), 1e-5f);
      EXPECT_NEAR(std::fabs(v.NX), std::sqrt(0.5f), 1e-5f);
      EXPECT_LE(v.Y, 780 + 1e-3f);
      if (v.Z == 0) {
        EXPECT_NEAR(std::fabs(v.X), 25, 1e-4f);
        EXPECT_FLOAT_EQ(v.U, v.X < 0 ? 0.155f : 0.845f);
      } else {
        EXPECT_NEAR(v.Z, -10, 1e-4f);
        EXPECT_NEAR(std::fabs(v.X), 35, 1e-4f);
        EXPECT_FLOAT_EQ(v.U, v.X < 0 ? 0.2325f : 0.7675f);
      }
    }
  }
  EXPECT_EQ(flat, 18);
  EXPECT_EQ(sloped, 24);
  EXPECT_GE(taperNarrow, 2);  // the taper's near corners, in one or both of its triangles
  // Each trough: its bottom at H - R/2 is flat from x 30 to 40 (mirrored).
  float bottomMin = 1e9f, bottomMax = -1e9f;
  for (size_t i = 0; i < m.Runners.size(); i += 3) {
    const TVertexNT* t = &m.Runners[i];
    if (t[0].NZ != 1 || t[0].X < 0) continue;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(t[k].Z, -5, 1e-4f);
      bottomMin = std::min(bottomMin, t[k].X);
      bottomMax = std::max(bottomMax, t[k].X);
    }
  }
  EXPECT_NEAR(bottomMin, 30, 1e-4f);
  EXPECT_NEAR(bottomMax, 40, 1e-4f);
  for (const TVertexNT& v : m.Runners) EXPECT_GE(v.Z, -5 - 1e-4f);
}

// A mesh rebuilt in place keeps its storage and drops the old case.
TEST(TrackMeshTest, RebuildingReplacesTheMesh) {
  TTrackMesh m;
  BuildTrackMesh(kLane, 50, kAxes, kTexW, kTexH, m);
  const TVertexNT* lane = m.Lane.data();
  BuildTrackMesh(kLane, 90, kAxes, kTexW, kTexH, m);
  EXPECT_EQ(m.LaneTriangles(), 2);
  EXPECT_EQ(m.RunnerTriangles(), 0);
  EXPECT_EQ(m.Lane.data(), lane);
}

// Wishes below zero, at the runner bonuses' widths, at and beyond M: the
// target and the two floor boxes' side lengths.
TEST(TrackWidthTest, WishesBecomeTargetsAndBoxes) {
  struct Case {
    float X, Target, Box0Width, Box1Width;
  };
  for (const Case& c : {Case{-5, 0, 0, 70}, Case{50, 50, 50, 70}, Case{70, 70, 70, 70}, Case{80, 80, 80, 80},
                        Case{90, 90, 490, 490}, Case{80 + 10 * 2, 90, 490, 490}, Case{NAN, 90, 490, 490}}) {
    SCOPED_TRACE(c.X);
    const TTrackWidth w = TrackWidthFor(c.X, kLane);
    EXPECT_FLOAT_EQ(w.Target, c.Target);
    ExpectVec(w.Box0, {840, c.Box0Width, 500});
    ExpectVec(w.Box1, {100, c.Box1Width, 500});
  }
}

// h = (z - H) / size value - 1; the full size is 0.06 x the size value.
TEST(ShadowTest, SizeAndAlphaByHeight) {
  struct Case {
    float H;
    bool Shown;
    float Size, Alpha;
  };
  for (const Case& c : {Case{0, true, 0.6f, 0.4f}, Case{3, true, 0.3f, 0}, Case{1.5f, true, 0.45f, 0.2f},
                        Case{-1, true, 0.6f, 0.8f}, Case{-0.5f, true, 0.6f, 0.6f}, Case{3.01f, false, 0, 0},
                        Case{-1.01f, false, 0, 0}, Case{NAN, false, 0, 0}}) {
    SCOPED_TRACE(c.H);
    const auto look = ShadowLook(c.H, 10);
    ASSERT_EQ(look.has_value(), c.Shown);
    if (!look) continue;
    EXPECT_NEAR(look->Size, c.Size, 1e-6f);
    EXPECT_NEAR(look->Alpha, c.Alpha, 1e-6f);
  }
}

// A ball of shown radius 5 resting on a floor at 2, seen half a step's
// worth ahead while rolling: its shadow is under where it will be; flying
// 20 over the floor it has none; the pickup's shadow is faint and scaled.
TEST(ShadowTest, BallAndPickupShadowsLieOnTheFloor) {
  const auto s = BallShadow({10, 20, 7}, {0, 100, 0}, 0.005f, 5, 2);
  ASSERT_TRUE(s);
  ExpectVec(s->Centre, {10, 20.5f, 2});
  EXPECT_FLOAT_EQ(s->Size, 0.3f);
  EXPECT_EQ(s->Color, UGUtils::AlphaColorF(0.4f));
  EXPECT_FALSE(BallShadow({10, 20, 27}, {0, 0, 0}, 0, 5, 2));
  EXPECT_FALSE(BallShadow({10, 20, 7}, {0, 0, 0}, 0, 0, 2));  // no size, no shadow (no division by zero)
  const TShadowSprite p = PickupShadow({1, 2, 30}, 0.7f, 2);
  ExpectVec(p.Centre, {1, 2, 2});
  EXPECT_FLOAT_EQ(p.Size, 0.7f);
  EXPECT_EQ(p.Color, 0x30FFFFFFu);
}

// The draws of its life: random lifetime and spin in range, drifting with
// its velocity, growing and turning with age, fading over its second half.
TEST(CrunchSpriteTest, LifeSizeAngleAndFade) {
  UGUtils::RandSeed(7);
  for (int i = 0; i < 200; ++i) {
    TCrunchSprite s({0, 0, 0}, {0, 0, 0});
    EXPECT_GE(s.Lifetime, 0.8f);
    EXPECT_LT(s.Lifetime, 1.2f);
    EXPECT_GE(s.Spin, -d3dx::kPi / 4);
    EXPECT_LT(s.Spin, d3dx::kPi / 4);
  }
  TCrunchSprite s({1, 2, 3}, {10, 0, -20});
  s.Lifetime = 1;
  s.Spin = 0.6f;
  TParticleDrawRec r{};
  s.GetDrawRec(r);
  EXPECT_FLOAT_EQ(r.HalfSize, 8);
  EXPECT_FLOAT_EQ(r.Angle, 0);
  EXPECT_EQ(r.Color, 0xFFFFFFFFu);
  EXPECT_TRUE(s.Update(0.5f));
  s.GetDrawRec(r);
  ExpectVec(r.Position, {6, 2, -7});
  EXPECT_FLOAT_EQ(r.HalfSize, 11.5f);
  EXPECT_FLOAT_EQ(r.Angle, 0.3f);
  EXPECT_EQ(r.Color, 0xFFFFFFFFu);
  EXPECT_EQ(r.Align, paBillboard);
  ExpectVec({r.U0, r.V0, r.U1}, {0, 0, 1});
  EXPECT_EQ(r.V1, 1);
  EXPECT_TRUE(s.Update(0.25f));
  s.GetDrawRec(r);
  EXPECT_EQ(r.Color >> 24, 128u);
  EXPECT_TRUE(s.Update(0.25f));  // alive at exactly its lifetime
  s.GetDrawRec(r);
  EXPECT_EQ(r.Color, 0x00FFFFFFu);
  EXPECT_FLOAT_EQ(r.HalfSize, 15);
  EXPECT_FALSE(s.Update(0.01f));
}

namespace {

struct TrackDrawRig : testsupport::FakeArtRig {
  TrackDrawRig() : FakeArtRig(testsupport::FakePool("art", {{"effects/shadow_circle", 32, 32, 1}})) {
    Dev->State.Is3D = true;
    Dev->State.ZEnable = Dev->State.ZWrite = Dev->State.Lighting = true;
    Dev->State.CullMode = 0;
  }
  TGSprite& Shadow() { return Art.Manager->GetSeq("effects/shadow_circle").GetFrame(0); }
  uint32_t State(const rdev::RecordingDevice::DrawnPrimitive& D, rdev::RS S) { return D.States[size_t(S)]; }
};

}  // namespace

// Lane (culling counter-clockwise faces), the lane objects (clockwise), the
// oil trail (counter-clockwise), the shadows flat on the floor without depth
// or lighting, then the runners and the front edge with them back; the
// caller's state is whole afterwards, also when a part raises.
TEST(DrawTrackTest, OrderAndStates) {
  TrackDrawRig rig;
  const TGDeviceStateRec before = rig.Dev->State;
  const std::vector<TShadowSprite> shadows{PickupShadow({0, 100, 9}, 0.5f, 0),
                                           {{5, 50, 0}, 0.25f, 0x66FFFFFFu}};
  for (const float width : {90.0f, 50.0f}) {
    SCOPED_TRACE(width);
    const TTrackMesh mesh = BuildTrackMesh(kLane, width, kAxes, kTexW, kTexH);
    TTrackDrawParts parts;
    parts.ShadowSprite = &rig.Shadow();
    parts.Shadows = &shadows;
    parts.F = kAxes.F;
    parts.S = kAxes.S;
    parts.DrawObjects = [&] { rig.Dev->DrawRect({0, 0}, {1, 1}, 0xFF000001u, bmNone); };
    parts.DrawOilTrail = [&] { rig.Dev->DrawRect({0, 0}, {1, 1}, 0xFF000002u, bmNone); };
    DrawTrack(*rig.Dev, mesh, parts);
    const auto& d = rig.Rec().Drawn;
    const size_t n = 6;
    ASSERT_EQ(d.size(), n);
    // lane, objects, oil, two shadows, then runners or the front edge
    const uint32_t strides[6] = {32, 16, 16, 24, 24, 32};
    const uint32_t culls[6] = {rdev::kCullCCW, rdev::kCullCW, rdev::kCullCCW, 0, 0, rdev::kCullCCW};
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      const size_t k = std::min(i, size_t(5));
      EXPECT_EQ(d[i].Stride, strides[k]);
      const bool shadow = k == 3 || k == 4;
      if (!shadow) {
        EXPECT_EQ(rig.State(d[i], rdev::RS::CullMode), culls[k]);
      }
      EXPECT_EQ(rig.State(d[i], rdev::RS::ZEnable) != 0, !shadow);
      EXPECT_EQ(rig.State(d[i], rdev::RS::ZWriteEnable) != 0, !shadow);
      if (k == 0 || k == 5) {
        EXPECT_EQ(rig.State(d[i], rdev::RS::Lighting), 1u);
        EXPECT_EQ(rig.State(d[i], rdev::RS::AlphaBlendEnable), 0u);
        EXPECT_FLOAT_EQ(d[i].Mat.Diffuse.R, 1);
        EXPECT_FLOAT_EQ(d[i].Mat.Specular.R, 0);
      }
      if (shadow) {
        EXPECT_EQ(rig.State(d[i], rdev::RS::Lighting), 0u);
      }
    }
    EXPECT_EQ(d[0].Vertices.size(), mesh.Lane.size() * 32);
    EXPECT_EQ(d[n - 1].Vertices.size(),
              (mesh.FrontTriangles() ? mesh.Front.size() : mesh.Runners.size()) * 32);
    // The shadows lie flat on the floor, centred where asked.
    const d3dx::Matrix world = d[3].World;
    const auto quads = testsupport::TakeDrawn<testsupport::TexturedVertex>(rig.Rec());
    TGVector3 c{0, 0, 0};
    for (const auto& v : quads[3]) {
      const TGVector3 p = d3dx::Vec3TransformCoord({v.X, v.Y, v.Z}, world);
      EXPECT_NEAR(p.Z, 0, 1e-4f);
      c = UGUtils::Vec3AddScaled(c, p, 1.0f / float(quads[3].size()));
    }
    EXPECT_NEAR(c.X, 0, 0.05f);
    EXPECT_NEAR(c.Y, 100, 0.05f);
    EXPECT_EQ(quads[3][0].Color, 0x30FFFFFFu);
    EXPECT_EQ(rig.Dev->State.CullMode, before.CullMode);
    EXPECT_TRUE(rig.Dev->State.ZEnable && rig.Dev->State.ZWrite && rig.Dev->State.Lighting);
  }
  const int32_t depth = rig.Dev->StackDepth();
  TTrackDrawParts failing;
  failing.DrawOilTrail = [] { throw std::runtime_error("trail"); };
  EXPECT_THROW(DrawTrack(*rig.Dev, BuildTrackMesh(kLane, 70, kAxes, kTexW, kTexH), failing),
               std::runtime_error);
  EXPECT_EQ(rig.Dev->StackDepth(), depth);
  EXPECT_EQ(rig.Dev->State.CullMode, before.CullMode);
}

// The match's balls: a rolling ball's shadow follows its shown radius and
// velocity; the die and a broken sand ball cast none.
TEST(ShadowTest, BallsOfTheMatch) {
  testsupport::WorldRig rig{testsupport::MakeTempDir("laneshadow")};
  TParticleSystem add{*rig.Game, 100, "Particles", psPoolPage, bmIntense};
  TParticleSystem alpha{*rig.Game, 100, "Particles", psPoolPage, bmDefault};
  const auto make = [&](bool Dice) {
    auto b = std::make_unique<TBall>(*rig.Game, rig.World, rig.Space, 10, 5, add, alpha, Dice);
    b->SetPosition({4, 30, 5}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    b->SetLinearVel({0, 200, 0});
    return b;
  };
  auto ball = make(false);
  ball->ShownRadius = 10;  // a large ball's shown radius: h = 5/10 - 1, sunk half into the floor
  const auto s = BallShadow(*ball, 0.01f, 0);
  ASSERT_TRUE(s);
  ExpectVec(s->Centre, {4, 32, 0});
  EXPECT_FLOAT_EQ(s->Size, 0.6f);
  EXPECT_EQ(s->Color, UGUtils::AlphaColorF(0.6f));
  EXPECT_FALSE(BallShadow(*make(true), 0, 0));
  ball->Sand = true;
  ball->SandBallBreak();
  EXPECT_FALSE(BallShadow(*ball, 0, 0));
}
