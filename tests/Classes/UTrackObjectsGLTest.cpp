// A lane decal through the GL back end: seen from above, a picture of four
// coloured quarters lands on the rectangle its corners project to, the
// right way round and upright, through the depth test it turns off.
#include <gtest/gtest.h>

#include <cmath>

#include "DeviceRigs.h"
#include "GLTestWindow.h"
#include "UGSprite.h"
#include "UTrackObjects.h"

namespace {

constexpr int32_t W = 96, H = 96;

TEST(TrackObjectsGLTest, ADecalLandsOnItsProjectedRectangleNotMirrored) {
  testsupport::GLDeviceRig rig(W, H, "lanedecal");
  ASSERT_TRUE(rig.Ok()) << rig.Error;
  TGGraphicsDevice& dev = *rig.Dev;
  ASSERT_TRUE(dev.BeginFrame());
  dev.Clear(0xFF000000u, 1, 0);
  dev.PushState();
  // Looking straight down from z 20: the screen's right is -Y, its up +X.
  dev.State.Is3D = true;
  dev.State.CameraPos = {0, 0, 20};
  dev.State.CameraAngles = {-90, 0, 0};
  dev.State.Fov = 60;
  dev.State.ZEnable = true;
  dev.State.ZWrite = true;
  dev.State.CullMode = 2;
  dev.State.Stages[0].Filter = sfPoint;
  // Red top left, green top right, blue bottom left, white bottom right.
  auto sprite = TGSprite::Create(dev, 32, 16, TGPixelFormat::pfA8R8G8B8, true, false, false);
  TGBitmap b(32, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x)
      b.Set(x, y, y < 8 ? (x < 16 ? 0xFF0000u : 0x00FF00u) : (x < 16 ? 0x0000FFu : 0xFFFFFFu));
  sprite->LoadBitmaps(b, nullptr, true);
  // The lane runs up the screen, its side axis to the right.
  const TGVector3 lane{1, 0, 0}, side{0, -1, 0}, p{1, 0.5f, 0};
  constexpr float k = 0.25f;
  UTrackObjects::DrawLaneDecal(dev, *sprite, p, side, lane, k, bmNone);
  TGMatrix world;
  dev.D3DDevice->GetTransform(rdev::TransformKind::World, world);
  EXPECT_TRUE(d3dx::MatrixIsIdentity(world));
  EXPECT_TRUE(dev.State.ZEnable && dev.State.ZWrite);

  TGMatrix view, proj;
  dev.D3DDevice->GetTransform(rdev::TransformKind::View, view);
  dev.D3DDevice->GetTransform(rdev::TransformKind::Projection, proj);
  const TGMatrix vp = d3dx::MatrixMultiply(view, proj);
  const auto screen = [&](const TGVector3& V) {
    const TGVector3 c = d3dx::Vec3TransformCoord(V, vp);
    return TGVector2{(c.X + 1) * W / 2, (1 - c.Y) * H / 2};
  };
  // The picture's top-left corner lies half its width against the side
  // axis and half its height along the lane from the centre.
  const TGVector2 topLeft =
      screen(UGUtils::Vec3AddScaled(UGUtils::Vec3AddScaled(p, side, -16 * k), lane, 8 * k));
  const TGVector2 bottomRight =
      screen(UGUtils::Vec3AddScaled(UGUtils::Vec3AddScaled(p, side, 16 * k), lane, -8 * k));
  ASSERT_LT(topLeft.X + 16, bottomRight.X);
  ASSERT_LT(topLeft.Y + 8, bottomRight.Y);
  const float midX = (topLeft.X + bottomRight.X) / 2, midY = (topLeft.Y + bottomRight.Y) / 2;
  const std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
  int32_t wrong = 0, inside = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      const bool nearEdge = std::fabs(px - topLeft.X) < 1 || std::fabs(px - bottomRight.X) < 1 ||
                            std::fabs(py - topLeft.Y) < 1 || std::fabs(py - bottomRight.Y) < 1 ||
                            std::fabs(px - midX) < 1 || std::fabs(py - midY) < 1;
      if (nearEdge) continue;
      const bool in = px > topLeft.X && px < bottomRight.X && py > topLeft.Y && py < bottomRight.Y;
      inside += in;
      const uint32_t want = !in         ? 0xFF000000u
                            : py < midY ? (px < midX ? 0xFFFF0000u : 0xFF00FF00u)
                                        : (px < midX ? 0xFF0000FFu : 0xFFFFFFFFu);
      if ((img[size_t(y) * W + size_t(x)] | 0xFF000000u) != want) ++wrong;
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(wrong, 0) << "decal " << topLeft.X << "," << topLeft.Y << " to " << bottomRight.X << ","
                      << bottomRight.Y;
  dev.PopState();
  dev.EndFrame();
}

}  // namespace
