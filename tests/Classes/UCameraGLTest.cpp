// The pick ray through the GL back end: a small box put on the ray of a
// pixel, far along it, shows up on that very pixel of the read-back image
// under a camera that is turned, tilted and rolled.
#include <gtest/gtest.h>

#include "DeviceRigs.h"
#include "GLTestWindow.h"
#include "UCamera.h"
#include "UDebugPrimitives.h"

namespace {
constexpr int32_t W = 96, H = 64;
}  // namespace

TEST(CameraPickRayGL, ABoxOnThePickRayOfAPixelCoversThatPixel) {
  testsupport::GLDeviceRig rig(W, H, "pickray");
  ASSERT_TRUE(rig.Ok()) << rig.Error;
  TGGraphicsDevice& dev = *rig.Dev;
  TCamera cam;
  cam.Position = {30, -20, 15};
  cam.Angles = {-20, 215, 25};
  cam.Fov = 60;
  ASSERT_TRUE(dev.BeginFrame());
  dev.PushState();
  TGDeviceStateRec& st = dev.State;
  st.Is3D = true;
  st.CameraPos = cam.Position;
  st.CameraAngles = cam.Angles;
  st.Fov = cam.Fov;
  st.Lighting = false;
  st.CullMode = 0;
  st.ZEnable = false;
  st.Stages[0].Op = soDiffuse;
  const int32_t pixels[][2] = {{10, 12}, {80, 50}, {48, 32}, {70, 8}, {5, 58}};
  for (const auto& p : pixels) {
    SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
    dev.Clear(0xFF000000u, 1, 0);
    // 0.6 units a pixel at 50 units: the box covers about two pixels.
    const TGVector3 ray = cam.GetPickRay(W, H, p[0], p[1]);
    UDebugPrimitives::DrawBox(dev, UGUtils::Vec3AddScaled(cam.Position, ray, 50), {1.2f, 1.2f, 1.2f},
                              {0, 0, 0});
    const std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
    // The box's pixel is lit; four pixels off in any direction it is not.
    EXPECT_EQ(img[size_t(p[1]) * W + size_t(p[0])] & 0xFFFFFFu, 0xFFFFFFu);
    for (const auto& d : {std::pair{4, 0}, std::pair{-4, 0}, std::pair{0, 4}, std::pair{0, -4}}) {
      const int32_t x = p[0] + d.first, y = p[1] + d.second;
      if (x < 0 || y < 0 || x >= W || y >= H) continue;
      EXPECT_EQ(img[size_t(y) * W + size_t(x)] & 0xFFFFFFu, 0u) << x << "," << y;
    }
  }
  dev.PopState();
  dev.EndFrame();
}
