// Particles through the GL back end: billboards face a 3D camera where its
// axes put them, and the widgets' 2D camera (90, -90, 0) lays them into the
// screen plane at their 2D position, both surviving the system's culling.
#include <gtest/gtest.h>

#include <memory>

#include "DeviceRigs.h"
#include "FakeArt.h"
#include "GLTestWindow.h"
#include "UParticleClasses.h"
#include "USimpleParticles.h"

namespace {

constexpr int32_t W = 64, H = 64;

// A square of one colour, drawn with the inside of a white image.
class Dot : public TAbstractParticle {
 public:
  Dot(const TGVector3& P, float S, uint32_t C, const TParticleFrameRec& F) : Rec{} {
    Rec = {F.U0, F.V0, F.U1, F.V1, P, S, 0, C, {0, 0, 0}, paBillboard};
  }
  bool Update(float) override { return true; }
  void GetDrawRec(TParticleDrawRec& R) override { R = Rec; }
  TParticleDrawRec Rec;
};

class ParticlesGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Rig = std::make_unique<testsupport::GLDeviceRig>(W, H, "particles");
    ASSERT_TRUE(Rig->Ok()) << Rig->Error;
    Dev = Rig->Dev.get();
    Art =
        std::make_unique<testsupport::FakeArt>(*Dev, testsupport::FakePool("fx", {{"fx/white", 16, 16, 1}}));
    // A texel inside the white image's edge on each side.
    Frame = UParticleClasses::FrameRect(Art->Manager->GetSeq("fx/white").GetFrame(0));
    const float t = 1 / 512.0f;
    Frame = {Frame.U0 + t, Frame.V0 + t, Frame.U1 - t, Frame.V1 - t};
    System = std::make_unique<TParticleSystem>(*Dev, *Art->Manager, 8, "fx", psPoolPage, bmDefault);
    ASSERT_TRUE(Dev->BeginFrame());
    Dev->Clear(0xFF000000u, 1, 0);
    Dev->PushState();
  }
  void TearDown() override {
    if (Dev) {
      Dev->PopState();
      Dev->EndFrame();
    }
    System.reset();
    Art.reset();
    Rig.reset();
  }
  uint32_t Pixel(const std::vector<uint32_t>& Img, int32_t X, int32_t Y) const {
    return Img[size_t(Y) * W + size_t(X)] | 0xFF000000u;
  }

  std::unique_ptr<testsupport::GLDeviceRig> Rig;
  TGGraphicsDevice* Dev = nullptr;
  std::unique_ptr<testsupport::FakeArt> Art;
  TParticleFrameRec Frame{};
  std::unique_ptr<TParticleSystem> System;
};

// The camera at (-10, 0, 0) looks along +X: its right is -Y, its up +Z. A
// red dot at the centre and a green one to the right.
TEST_F(ParticlesGLTest, BillboardsFaceA3DCamera) {
  Dev->State.Is3D = true;
  Dev->State.CameraPos = {-10, 0, 0};
  Dev->State.CameraAngles = {0, 0, 0};
  Dev->State.Fov = 90;
  Dev->State.ZEnable = true;
  System->AddParticle(std::make_unique<Dot>(TGVector3{0, 0, 0}, 1.5f, 0xFFFF0000u, Frame));
  System->AddParticle(std::make_unique<Dot>(TGVector3{0, -6, 0}, 1.5f, 0xFF00FF00u, Frame));
  System->Draw(Dev->State.CameraPos, Dev->State.CameraAngles);
  const std::vector<uint32_t> img = gltest::ReadBackBuffer(*Dev->D3DDevice);
  // Half a width is 10 units at the dot's distance: the green dot's centre
  // lies 6 units (19 pixels) right of the middle.
  EXPECT_EQ(Pixel(img, W / 2, H / 2), 0xFFFF0000u);
  EXPECT_EQ(Pixel(img, W / 2 + 19, H / 2), 0xFF00FF00u);
  EXPECT_EQ(Pixel(img, W / 2 - 19, H / 2), 0xFF000000u);
  EXPECT_EQ(Pixel(img, W / 2, H / 2 - 12), 0xFF000000u);
  EXPECT_EQ(Pixel(img, 2, 2), 0xFF000000u);
}

// In the 2D layer (x right, y down in screen units) the 2D camera's angles
// put a billboard at its own x, y.
TEST_F(ParticlesGLTest, TheWidgetCameraLaysBillboardsIntoTheScreen) {
  System->AddParticle(std::make_unique<Dot>(TGVector3{16, 44, 0.5f}, 6, 0xFF0000FFu, Frame));
  System->Draw({0, 0, 0}, {90, -90, 0});
  const std::vector<uint32_t> img = gltest::ReadBackBuffer(*Dev->D3DDevice);
  EXPECT_EQ(Pixel(img, 16, 44), 0xFF0000FFu);
  EXPECT_EQ(Pixel(img, 12, 40), 0xFF0000FFu);
  EXPECT_EQ(Pixel(img, 20, 48), 0xFF0000FFu);
  EXPECT_EQ(Pixel(img, 16, 30), 0xFF000000u);
  EXPECT_EQ(Pixel(img, 44, 16), 0xFF000000u);
  EXPECT_EQ(Pixel(img, 30, 44), 0xFF000000u);
}

}  // namespace
