// The match's overlay animotions over the shipped data on GL: their
// pictures are in the set active after start-up and draw where the
// configuration puts them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "GLTestWindow.h"
#include "GameWindow.h"
#include "MatchRig.h"
#include "UGGraphicsDevice.h"

namespace {

constexpr int32_t W = 800, H = 600;

struct Rgb {
  int R, G, B;
};
Rgb At(const std::vector<uint32_t>& Img, int X, int Y) {
  const uint32_t c = Img[size_t(Y) * W + size_t(X)];
  return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
}

TEST(MatchOverlayGLTest, MenuMaskAndABannerDrawFromTheMenuSet) {
  std::string error;
  ASSERT_TRUE(platform::VideoInit(error)) << error;
  SDL_Window* window = SDL_CreateWindow("match", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    testsupport::MatchRig rig("match-gl", window);
    TGameContext& m = rig.Match();
    TGGraphicsDevice& dev = *rig.Game->Device;

    const auto draw = [&](int32_t Index, double Time) {
      EXPECT_TRUE(dev.BeginFrame());
      dev.Clear(0xFF000000u, 1, 0);
      m.FAnimotions[size_t(Index)]->SetVisible(true);
      m.FAnimotions[size_t(Index)]->SetTime(Time);
      m.FAnimotions[size_t(Index)]->Draw(false);
      dev.ApplyState(false);
      std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
      dev.EndFrame();
      return img;
    };

    // The mask: a light fill at a third of full cover, over the whole screen.
    const std::vector<uint32_t> mask = draw(6, 0);
    for (const auto& [x, y] : {std::pair{400, 300}, {5, 5}, {795, 595}}) {
      const Rgb c = At(mask, x, y);
      EXPECT_NEAR(c.R, 0xE8 * 80 / 255, 6) << x << "," << y;
      EXPECT_NEAR(c.G, 0xEC * 80 / 255, 6);
      EXPECT_NEAR(c.B, 0xF4 * 80 / 255, 6);
    }

    // "Strike" at full size and cover: its letters around (400, 220), the
    // screen's corners untouched.
    const std::vector<uint32_t> strike = draw(3, 0.8);
    int32_t lit = 0;
    for (int y = 180; y < 260; ++y)
      for (int x = 200; x < 600; ++x) lit += At(strike, x, y).R > 128;
    EXPECT_GT(lit, 500);
    EXPECT_EQ(At(strike, 5, 5).R + At(strike, 5, 5).G, 0);
  }
  SDL_DestroyWindow(window);
}

}  // namespace
