// The auroras on GL: drawn into the sky stood up at the far end of the
// level, where a fixed camera down the lane sees them, and the world
// transform back at identity afterwards.
#include <gtest/gtest.h>

#include "GLTestWindow.h"
#include "GameWindow.h"
#include "MatchRig.h"
#include "UGGraphicsDevice.h"

namespace {

constexpr int32_t W = 800, H = 600;

bool Lit(const std::vector<uint32_t>& Img, int X, int Y) {
  const uint32_t c = Img[size_t(Y) * W + size_t(X)];
  return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 24;
}

TEST(MatchEffectsGLTest, AurorasStandInTheSkyAtTheLaneEnd) {
  std::string error;
  ASSERT_TRUE(platform::VideoInit(error)) << error;
  SDL_Window* window = SDL_CreateWindow("auroras", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    testsupport::MatchRig rig("effects-gl", window);
    TGameContext& m = rig.Match();
    TGGraphicsDevice& dev = *rig.Game->Device;
    rig.Delta(0, 0);
    for (int i = 0; i < 2; ++i) {
      m.Overlay().Animotion(size_t(i)).SetVisible(true);
      m.Overlay().Animotion(size_t(i)).SetTime(0);
    }
    ASSERT_TRUE(dev.BeginFrame());
    dev.Clear(0xFF000000u, 1, 0);
    // Looking down the lane from (100, 0, 232): the two curtains (world X
    // -340 to 532, Z 104 to 360 at Y 1000) fill the box x 224..573,
    // y 249..351 of the 90-degree view.
    dev.State.Is3D = true;
    dev.State.CameraPos = {100, 0, 232};
    dev.State.CameraAngles = UGUtils::DirectionToAngles({0, 1, 0});
    dev.State.Fov = 90;
    dev.State.FarPlane = 3000;
    m.DrawAuroras();
    dev.ApplyState(false);
    const std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
    d3dx::Matrix world;
    const bool got = UGUtils::D3DCheck(dev.D3DDevice->GetTransform(rdev::TransformKind::World, world));
    dev.State.Is3D = false;
    dev.EndFrame();

    int32_t band = 0, above = 0, below = 0, sides = 0;
    for (int y = 0; y < H; y += 2)
      for (int x = 0; x < W; x += 2) {
        if (!Lit(img, x, y)) continue;
        if (y < 240)
          ++above;
        else if (y > 360)
          ++below;
        else if (x < 214 || x > 584)
          ++sides;
        else
          ++band;
      }
    EXPECT_GT(band, 2000);
    EXPECT_EQ(above, 0);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(sides, 0);
    ASSERT_TRUE(got);
    const d3dx::Matrix identity = d3dx::MatrixIdentity();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(world.m[r][c], identity.m[r][c]);
  }
  SDL_DestroyWindow(window);
}

}  // namespace
