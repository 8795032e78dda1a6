// The rocket aiming overlay on the recording back end: the fade table read
// off the drawn sector, the aim clamp, the sector and pointer geometry along
// the lane, the state it draws under, and the shipped art it loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "DeviceRigs.h"
#include "FakeArtRig.h"
#include "ShippedGameData.h"
#include "UDebugPrimitives.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "URocketArea.h"

namespace {

struct Rig : testsupport::FakeArtRig {
  TRocketArea Area;
  Rig()
      : FakeArtRig(testsupport::FakePool(
            "rocket", {{"textures/rocket_area", 256, 256, 1}, {"textures/rocket_pointer", 16, 256, 1}})),
        Area(*Dev, *Art.Manager) {
    Rec().Drawn.clear();
  }
  // The world positions and colour of what one Draw(Dt) put on the device:
  // the sector's three vertices and the pointer's corners (empty when
  // nothing was drawn).
  struct Frame {
    std::vector<testsupport::TexturedVertex> Sector, Pointer;
  };
  Frame DrawFrame(float Dt) {
    Rec().Drawn.clear();
    Area.Draw(Dt);
    Frame f;
    for (size_t i = 0; i < Rec().Drawn.size(); ++i) {
      const auto& d = Rec().Drawn[i];
      std::vector<testsupport::TexturedVertex> v(d.Vertices.size() / sizeof(testsupport::TexturedVertex));
      std::memcpy(v.data(), d.Vertices.data(), v.size() * sizeof(v[0]));
      for (auto& p : v) {
        const TGVector3 w = d3dx::Vec3TransformCoord({p.X, p.Y, p.Z}, d.World);
        p.X = w.X;
        p.Y = w.Y;
        p.Z = w.Z;
      }
      (i == 0 ? f.Sector : f.Pointer) = std::move(v);
    }
    return f;
  }
};

// The sector's width (degrees), yaw (degrees toward +X from the lane) and
// alpha byte, read off its three vertices.
struct Seen {
  float Width, Yaw;
  uint32_t Alpha;
};
Seen Measure(const std::vector<testsupport::TexturedVertex>& S) {
  const TGVector3 a{S[0].X, S[0].Y, S[0].Z}, l{S[1].X, S[1].Y, S[1].Z}, r{S[2].X, S[2].Y, S[2].Z};
  const TGVector3 c = UGUtils::Vec3Scale(UGUtils::Vec3Add(l, r), 0.5f);
  const TGVector3 f = UGUtils::Vec3Sub(c, a);
  const float h = UGUtils::Vec3Length(UGUtils::Vec3Sub(r, l)) / 2;
  const float deg = 180 / d3dx::kPi;
  return {2 * std::atan(h / UGUtils::Vec3Length(f)) * deg, std::atan2(f.X, f.Y) * deg, S[0].Color >> 24};
}

}  // namespace

TEST(RocketArea, FadesInOpensAndClosesOntoTheAim) {
  struct Step {
    const char* What;
    float Dt;
    float Width, Yaw;
    uint32_t Alpha;
  };
  Rig r;
  r.Area.Show();
  // Fading in: opens over the whole 0.2 s, opaque from halfway.
  Rig::Frame f = r.DrawFrame(0.05f);
  ASSERT_EQ(f.Sector.size(), 3u);
  Seen s = Measure(f.Sector);
  EXPECT_NEAR(s.Width, 20 * std::sin(0.25f * d3dx::kPi / 2), 1e-3f);
  EXPECT_EQ(s.Alpha, 128u);  // alpha 0.5
  EXPECT_EQ(f.Pointer.front().Color >> 24, 128u);
  const Step steps[] = {
      {"halfway in", 0.05f, 14.142f, 0, 255}, {"open", 0.1f, 20, 0, 255}, {"stays open", 1, 20, 0, 255}};
  for (const Step& k : steps) {
    f = r.DrawFrame(k.Dt);
    ASSERT_EQ(f.Sector.size(), 3u) << k.What;
    s = Measure(f.Sector);
    EXPECT_NEAR(s.Width, k.Width, 1e-3f) << k.What;
    EXPECT_NEAR(s.Yaw, k.Yaw, 1e-3f) << k.What;
    EXPECT_EQ(s.Alpha, k.Alpha) << k.What;
  }
  EXPECT_EQ(r.Area.FadeTime(), 0);

  // Hidden at aim 8: the sector narrows onto the aim, still opaque.
  r.Area.SetAngle(8);
  r.Area.Hide();
  f = r.DrawFrame(0.1f);
  ASSERT_EQ(f.Sector.size(), 3u);
  s = Measure(f.Sector);
  EXPECT_NEAR(s.Width, 14.142f, 1e-3f);
  EXPECT_NEAR(s.Yaw, (1 - 14.1421356f / 20) * 8, 1e-3f);  // about 2.343
  EXPECT_NEAR(s.Yaw, 2.343f, 1e-3f);
  EXPECT_EQ(s.Alpha, 255u);
  // The last of the fade ends it: nothing more is drawn, and a hidden
  // overlay that is not fading draws nothing and changes nothing.
  f = r.DrawFrame(0.15f);
  EXPECT_TRUE(f.Sector.empty());
  EXPECT_EQ(r.Area.FadeTime(), 0);
  r.Rec().ClearLog();
  r.Area.Draw(0.1f);
  EXPECT_EQ(r.Rec().Calls.size(), 0u);
  EXPECT_FALSE(r.Area.Active());
  EXPECT_EQ(r.Area.FadeTime(), 0);
  EXPECT_EQ(r.Area.AimAngle(), 8);
}

TEST(RocketArea, TheFadeRunsOnlyOnRealTime) {
  Rig r;
  r.Area.Show();
  for (float dt : {0.0f, -1.0f, std::nanf("")}) {
    r.Area.Draw(dt);
    EXPECT_FLOAT_EQ(r.Area.FadeTime(), 0.2f) << dt;
  }
  const Rig::Frame f = r.DrawFrame(0.1f);
  EXPECT_NEAR(Measure(f.Sector).Width, 14.142f, 1e-3f);
}

TEST(RocketArea, SetAngleClampsOnlyWhileShown) {
  Rig r;
  r.Area.SetAngle(5);
  EXPECT_EQ(r.Area.AimAngle(), 0);  // hidden: ignored
  r.Area.Show();
  struct Case {
    float In, Stored;
  };
  for (const Case& k : {Case{12, 8}, Case{-12, -8}, Case{3.5f, 3.5f}, Case{8, 8}, Case{-8.01f, -8}}) {
    r.Area.SetAngle(k.In);
    EXPECT_EQ(r.Area.AimAngle(), k.Stored) << k.In;
  }
  r.Area.Hide();
  r.Area.SetAngle(2);
  EXPECT_EQ(r.Area.AimAngle(), -8);  // fading out follows no more aiming
  r.Area.Show();
  EXPECT_EQ(r.Area.AimAngle(), 0);  // a new show aims straight again
  r.Area.SetAngle(4);
  r.Area.Reset();
  EXPECT_FALSE(r.Area.Active());
  EXPECT_EQ(r.Area.FadeTime(), 0);
  r.Area.SetAngle(6);
  EXPECT_EQ(r.Area.AimAngle(), 4);
}

TEST(RocketArea, TheSectorLiesAlongTheLaneAndThePointerFollowsTheAim) {
  Rig r;
  r.Area.Show();
  r.Area.Draw(0.2f);  // fully open
  Rig::Frame f = r.DrawFrame(0.01f);
  ASSERT_EQ(f.Sector.size(), 3u);
  struct Corner {
    float X, Y, U, V;
  };
  // The apex at the throw point, the far edge 862 down the lane (+Y), the
  // texture's left edge on -X.
  const Corner want[3] = {{0, 0, 0.5f, 1}, {-151.99f, 862, 0, 0}, {151.99f, 862, 1, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(f.Sector[i].X, want[i].X, 0.01f) << i;
    EXPECT_NEAR(f.Sector[i].Y, want[i].Y, 0.01f) << i;
    EXPECT_FLOAT_EQ(f.Sector[i].Z, 1) << i;
    EXPECT_EQ(f.Sector[i].U, want[i].U) << i;
    EXPECT_EQ(f.Sector[i].V, want[i].V) << i;
    EXPECT_EQ(f.Sector[i].Color, 0xFFFFFFFFu) << i;
  }

  // Aim 8: the pointer is a 10 x 862 strip centred 431 along the aim, its
  // texture's top at the far end.
  r.Area.SetAngle(8);
  f = r.DrawFrame(0.01f);
  ASSERT_EQ(f.Pointer.size(), 4u);
  TGVector3 centre{0, 0, 0};
  for (const auto& p : f.Pointer) centre = UGUtils::Vec3AddScaled(centre, {p.X, p.Y, p.Z}, 0.25f);
  EXPECT_NEAR(centre.X, 59.98f, 0.01f);
  EXPECT_NEAR(centre.Y, 426.81f, 0.01f);
  EXPECT_NEAR(centre.Z, 1, 1e-4f);
  TGVector3 fwd, side;
  URocketArea::YawAxes(8, fwd, side);
  const float top =
      std::min_element(f.Pointer.begin(), f.Pointer.end(), [](auto& a, auto& b) { return a.V < b.V; })->V;
  float lo = 1e9f, hi = -1e9f, left = 1e9f, right = -1e9f;
  for (const auto& p : f.Pointer) {
    const TGVector3 d = UGUtils::Vec3Sub({p.X, p.Y, p.Z}, URocketArea::kApex);
    const float along = UGUtils::Vec3Dot(d, fwd), across = UGUtils::Vec3Dot(d, side);
    lo = std::min(lo, along);
    hi = std::max(hi, along);
    left = std::min(left, across);
    right = std::max(right, across);
    if (p.V == top) {
      EXPECT_GT(along, 431) << "the top edge points away from the thrower";
    }
  }
  EXPECT_NEAR(hi - lo, 862, 0.01f);
  EXPECT_NEAR(right - left, 10, 1e-3f);
  // The sector stays down the lane while shown; only the pointer turns.
  EXPECT_NEAR(Measure(f.Sector).Yaw, 0, 1e-4f);
}

TEST(RocketArea, YawMeansTheTurnAboutTheVerticalFromTheLane) {
  struct Case {
    float Yaw;
    TGVector3 F, S;
  };
  const float r = std::sqrt(0.5f);
  for (const Case& k :
       {Case{0, {0, 1, 0}, {1, 0, 0}}, Case{90, {1, 0, 0}, {0, -1, 0}}, Case{45, {r, r, 0}, {r, -r, 0}},
        Case{-30, {-0.5f, std::sqrt(0.75f), 0}, {std::sqrt(0.75f), 0.5f, 0}}}) {
    TGVector3 f, s;
    URocketArea::YawAxes(k.Yaw, f, s);
    EXPECT_NEAR(f.X, k.F.X, 1e-6f) << k.Yaw;
    EXPECT_NEAR(f.Y, k.F.Y, 1e-6f) << k.Yaw;
    EXPECT_NEAR(f.Z, 0, 1e-6f) << k.Yaw;
    EXPECT_NEAR(s.X, k.S.X, 1e-6f) << k.Yaw;
    EXPECT_NEAR(s.Y, k.S.Y, 1e-6f) << k.Yaw;
    EXPECT_NEAR(s.Z, 0, 1e-6f) << k.Yaw;
  }
  // The ball's yaw is the throw's 270 plus the aim: its forward axis is the
  // overlay's direction of that aim.
  TGVector3 bf, bs, bu, f, s;
  UGUtils::AnglesToAxes({0, 270 + 8, 0}, bf, bs, bu);
  URocketArea::YawAxes(8, f, s);
  EXPECT_NEAR(UGUtils::Vec3Dot(bf, f), 1, 1e-6f);
}

TEST(RocketArea, DrawsUnderItsOwnStateAndLeavesTheCallersState) {
  Rig r;
  TGDeviceStateRec& st = r.Dev->State;
  st.CullMode = 2;
  st.Lighting = true;
  st.BlendMode = bmNone;
  st.ZWrite = true;
  st.ZEnable = false;
  const int32_t depth = r.Dev->StackDepth();
  r.Area.Show();
  r.Rec().ClearLog();
  r.Area.Draw(0.3f);
  const IGTexturePtr area = UDebugPrimitives::SequenceFrameTexture(*r.Art.Manager, "textures/rocket_area", 0);
  ASSERT_EQ(r.Rec().Drawn.size(), 2u);
  EXPECT_EQ(r.Rec().Drawn[0].Type, rdev::Primitive::TriangleList);
  EXPECT_EQ(r.Rec().Drawn[0].Vertices.size(), 3 * sizeof(TVertexCT));
  EXPECT_EQ(r.Rec().Drawn[0].Texture0, dynamic_cast<IGD3DTexture&>(*area).GetD3DTexture());
  EXPECT_TRUE(d3dx::MatrixIsIdentity(r.Rec().Drawn[0].World));
  EXPECT_EQ(r.Rec().GetRenderState(rdev::RS::CullMode), uint32_t(rdev::kCullNone));
  EXPECT_EQ(r.Rec().GetRenderState(rdev::RS::Lighting), 0u);
  EXPECT_EQ(r.Rec().GetRenderState(rdev::RS::ZWriteEnable), 0u);
  EXPECT_EQ(r.Rec().GetRenderState(rdev::RS::ZEnable), 1u);
  EXPECT_EQ(r.Rec().GetRenderState(rdev::RS::AlphaBlendEnable), 1u);
  EXPECT_EQ(r.Dev->StackDepth(), depth);
  EXPECT_EQ(st.CullMode, 2);
  EXPECT_TRUE(st.Lighting);
  EXPECT_EQ(st.BlendMode, bmNone);
  EXPECT_TRUE(st.ZWrite);
  EXPECT_FALSE(st.ZEnable);
  TGMatrix world;
  r.Rec().GetTransform(rdev::TransformKind::World, world);
  EXPECT_TRUE(d3dx::MatrixIsIdentity(world));
}

TEST(ShippedRocketArea, TheSectorFillsItsPageAndBothSequencesLoadAtStart) {
  testsupport::ShippedGameData data("rocketart");
  data.Game->Resources->Activate();
  const TGResManager& res = *data.Game->Resources;
  TGSprite& area = res.GetSeq("textures/rocket_area").GetFrame(0);
  const IGTexturePtr page = UDebugPrimitives::SequenceFrameTexture(res, "textures/rocket_area", 0);
  ASSERT_TRUE(page);
  // The sector maps the texture whole, so the image is its page.
  EXPECT_EQ(area.GetWidth(), page->Width());
  EXPECT_EQ(area.GetHeight(), page->Height());
  TGSprite& pointer = res.GetSeq("textures/rocket_pointer").GetFrame(0);
  EXPECT_GT(pointer.GetHeight(), pointer.GetWidth());  // a strip pointing up
  TRocketArea overlay(*data.Game);
  EXPECT_FALSE(overlay.Active());
}
