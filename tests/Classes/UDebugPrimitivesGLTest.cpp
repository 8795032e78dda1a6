// The debug shapes and the 3D sprite through the GL back end: a lit box
// seen face-on survives culling, and a sprite lands upright on the
// rectangle its corners project to.
#include <gtest/gtest.h>

#include <cmath>

#include "DeviceRigs.h"
#include "GLTestWindow.h"
#include "UDebugPrimitives.h"
#include "UGSprite.h"

namespace {

constexpr int32_t W = 96, H = 64;

class DebugPrimitivesGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Rig = std::make_unique<testsupport::GLDeviceRig>(W, H, "primitives");
    ASSERT_TRUE(Rig->Ok()) << Rig->Error;
    Dev = Rig->Dev.get();
    ASSERT_TRUE(Dev->BeginFrame());
    Dev->Clear(0xFF000000u, 1, 0);
    Dev->PushState();
    // A camera at (-10, 0, 0) looking along +X, Z up.
    Dev->State.Is3D = true;
    Dev->State.CameraPos = {-10, 0, 0};
    Dev->State.CameraAngles = {0, 0, 0};
    Dev->State.Fov = 60;
    Dev->State.ZEnable = true;
    Dev->State.ZWrite = true;
  }
  void TearDown() override {
    if (Dev) {
      Dev->PopState();
      Dev->EndFrame();
    }
    Rig.reset();
  }
  uint32_t Pixel(int32_t X, int32_t Y) const {
    return gltest::ReadBackBuffer(*Dev->D3DDevice)[size_t(Y) * W + size_t(X)];
  }

  std::unique_ptr<testsupport::GLDeviceRig> Rig;
  TGGraphicsDevice* Dev = nullptr;
};

}  // namespace

// Lit by a light along the view, the face toward the camera is bright when
// clockwise faces are culled, as the 3D views do, and gone when
// counter-clockwise ones are.
TEST_F(DebugPrimitivesGLTest, ALitBoxFaceOnIsBrightWithCullingOn) {
  Dev->State.Lighting = true;
  Dev->State.Ambient = 0;
  Dev->State.Lights[0].Enabled = true;
  Dev->State.Lights[0].LightType = 3;
  Dev->State.Lights[0].Direction = {1, 0, 0};
  Dev->State.MaterialDiffuse = 0xFFFFFFFFu;
  Dev->State.MaterialSpecular = 0;
  Dev->State.Stages[0].Op = soDiffuse;
  for (const uint8_t cull : {uint8_t(2), uint8_t(1)}) {
    SCOPED_TRACE(int(cull));
    Dev->Clear(0xFF000000u, 1, 0);
    Dev->State.CullMode = cull;
    UDebugPrimitives::DrawBox(*Dev, {0, 0, 0}, {4, 4, 4}, {0, 0, 0});
    const uint32_t c = Pixel(W / 2, H / 2);
    if (cull == 2) {
      EXPECT_GE(c & 0xFF, 0xF0u) << std::hex << c;
      EXPECT_GE((c >> 8) & 0xFF, 0xF0u) << std::hex << c;
    } else {
      // Only the far faces remain, lit from behind: dark.
      EXPECT_LE(c & 0xFF, 0x10u) << std::hex << c;
    }
  }
}

// A 32 x 16 sprite, red above and blue below, drawn facing the camera with
// its X axis to the screen's right (-Y) and its Y axis up (+Z).
TEST_F(DebugPrimitivesGLTest, ASpriteLandsUprightOnItsProjectedRectangle) {
  auto sprite = TGSprite::Create(*Dev, 32, 16, TGPixelFormat::pfA8R8G8B8, true, false, false);
  TGBitmap b(32, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) b.Set(x, y, y < 8 ? 0xFF0000u : 0x0000FFu);
  sprite->LoadBitmaps(b, nullptr, true);
  Dev->State.CullMode = 0;
  Dev->State.Stages[0].Filter = sfPoint;
  const TGVector3 X{0, -0.1f, 0}, Y{0, 0, 0.1f}, P{0, 0.5f, 0.2f};
  UDebugPrimitives::DrawSprite3D(*Dev, *sprite, X, Y, P, bmNone, 0xFFFFFFFFu);
  TGMatrix world;
  Dev->D3DDevice->GetTransform(rdev::TransformKind::World, world);
  EXPECT_TRUE(d3dx::MatrixIsIdentity(world));

  // Where the quad's corners (P -+ 1.6 X -+ 0.8 Y) project to.
  TGMatrix view, proj;
  Dev->D3DDevice->GetTransform(rdev::TransformKind::View, view);
  Dev->D3DDevice->GetTransform(rdev::TransformKind::Projection, proj);
  const TGMatrix vp = d3dx::MatrixMultiply(view, proj);
  const auto screen = [&](const TGVector3& V) {
    const TGVector3 c = d3dx::Vec3TransformCoord(V, vp);
    return TGVector2{(c.X + 1) * W / 2, (1 - c.Y) * H / 2};
  };
  const TGVector2 topLeft = screen(UGUtils::Vec3AddScaled(UGUtils::Vec3AddScaled(P, X, -16), Y, 8));
  const TGVector2 bottomRight = screen(UGUtils::Vec3AddScaled(UGUtils::Vec3AddScaled(P, X, 16), Y, -8));
  ASSERT_LT(topLeft.X + 8, bottomRight.X);
  ASSERT_LT(topLeft.Y + 4, bottomRight.Y);
  const float midY = (topLeft.Y + bottomRight.Y) / 2;
  const std::vector<uint32_t> img = gltest::ReadBackBuffer(*Dev->D3DDevice);
  int32_t wrong = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      // Pixels within one of an edge may go either way.
      const bool nearEdge = std::fabs(px - topLeft.X) < 1 || std::fabs(px - bottomRight.X) < 1 ||
                            std::fabs(py - topLeft.Y) < 1 || std::fabs(py - bottomRight.Y) < 1 ||
                            std::fabs(py - midY) < 1;
      if (nearEdge) continue;
      const bool inside = px > topLeft.X && px < bottomRight.X && py > topLeft.Y && py < bottomRight.Y;
      const uint32_t want = !inside ? 0xFF000000u : py < midY ? 0xFFFF0000u : 0xFF0000FFu;
      if ((img[size_t(y) * W + size_t(x)] | 0xFF000000u) != want) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "quad " << topLeft.X << "," << topLeft.Y << " to " << bottomRight.X << ","
                      << bottomRight.Y;
}
