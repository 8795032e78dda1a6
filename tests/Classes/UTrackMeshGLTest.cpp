// The lane through the GL back end, seen from behind the throw as the
// player sees it: in every case the faces survive the lane's culling and the
// middle of the view shows the lane part of the texture, the runners beside
// it their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "DeviceRigs.h"
#include "FakeArt.h"
#include "GLTestWindow.h"
#include "UTrackMesh.h"

using namespace UTrackMesh;

namespace {

constexpr int32_t W = 96, H = 64;
constexpr uint32_t kRunnerL = 0xFFFF0000u, kLaneC = 0xFF00FF00u, kRunnerR = 0xFF0000FFu;

// A 64 x 64 tile: the left runner red, the lane green, the right runner blue.
IGTexturePtr LaneTile(TGGraphicsDevice& Dev) {
  IGTexturePtr t = Dev.CreateTexture(64, 64, TGPixelFormat::pfA8R8G8B8, false);
  TGLockedRect r;
  t->Lock(nullptr, true, 0, r);
  for (int32_t y = 0; y < 64; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.Bits) + size_t(y) * size_t(r.Pitch));
    for (int32_t x = 0; x < 64; ++x) row[x] = x < 10 ? kRunnerL : x < 54 ? kLaneC : kRunnerR;
  }
  t->Unlock();
  return t;
}

}  // namespace

TEST(TrackMeshGLTest, EachCaseShowsTheLaneFromBehindTheThrow) {
  testsupport::GLDeviceRig rig(W, H, "lane");
  ASSERT_TRUE(rig.Ok()) << rig.Error;
  TGGraphicsDevice& dev = *rig.Dev;
  const TTrackMeasures lane{70, 10, 880, 60, 100, 0};
  TTrackAxes axes;
  axes.T = {0, 0, 5};
  UGUtils::AnglesToAxes({0, 270, 0}, axes.F, axes.S, axes.U);  // the shipped throw's yaw
  testsupport::FakeArt art(dev, testsupport::FakePool("art", {{"effects/shadow_circle", 32, 32, 1}}));
  TTrackDrawParts parts;
  parts.Texture = LaneTile(dev);
  parts.ShadowSprite = &art.Manager->GetSeq("effects/shadow_circle").GetFrame(0);
  parts.F = axes.F;
  parts.S = axes.S;
  // A half-white shadow where the middle of the view meets the floor, in
  // the last case only.
  const std::vector<TShadowSprite> shadow{{{0, 60 / std::tan(d3dx::kPi / 6) - 60, 0}, 0.5f, 0x80FFFFFFu}};
  struct Case {
    float Width;
    bool Shaded;
  };
  for (const Case& c : {Case{90, false}, Case{70, false}, Case{50, false}, Case{70, true}}) {
    const float width = c.Width;
    SCOPED_TRACE(testing::Message() << width << (c.Shaded ? " shaded" : ""));
    parts.Shadows = c.Shaded ? &shadow : nullptr;
    ASSERT_TRUE(dev.BeginFrame());
    dev.Clear(0xFF000000u, 1, 0);
    dev.PushState();
    dev.State.Is3D = true;
    dev.State.CameraPos = {0, -60, 60};  // behind and above the throw, looking down the lane
    dev.State.CameraAngles = {-30, 270, 0};
    dev.State.Fov = 60;
    dev.State.ZEnable = dev.State.ZWrite = true;
    dev.State.Lighting = false;
    dev.State.Stages[0].Filter = sfPoint;
    DrawTrack(dev, BuildTrackMesh(lane, width, axes, 64, 64), parts);
    dev.PopState();
    const std::vector<uint32_t> px = gltest::ReadBackBuffer(*dev.D3DDevice);
    dev.EndFrame();
    // The lane part of the tile, or half white over it under the shadow.
    const uint32_t mid = px[size_t(H / 2) * W + W / 2] & 0xFFFFFFu;
    if (c.Shaded) {
      EXPECT_NEAR(int((mid >> 16) & 0xFF), 0x80, 4) << std::hex << mid;
      EXPECT_EQ((mid >> 8) & 0xFF, 0xFFu) << std::hex << mid;
    } else {
      EXPECT_EQ(mid, kLaneC & 0xFFFFFFu) << std::hex << mid;
    }
    // Near the bottom edge of the view the runners lie left and right of
    // the lane, unless none are left.
    if (width < 90) {
      bool red = false, blue = false;
      for (int32_t x = 0; x < W; ++x) {
        const uint32_t col = px[size_t(H - 4) * W + size_t(x)] & 0xFFFFFFu;
        red |= col == (kRunnerL & 0xFFFFFFu);
        blue |= col == (kRunnerR & 0xFFFFFFu);
      }
      EXPECT_TRUE(red && blue);
    }
  }
}
