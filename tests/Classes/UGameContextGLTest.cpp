// The match over the shipped data on GL: the overlay animotions' pictures
// are in the set active after start-up and draw where the configuration
// puts them; the first level's lane, seen from behind the throw, shows its
// tile's lane part in the middle of the view at every width.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "FileIO.h"
#include "GLTestWindow.h"
#include "GameWindow.h"
#include "ImageFile.h"
#include "MatchRig.h"
#include "UGGraphicsDevice.h"

namespace {

constexpr int32_t W = 800, H = 600;

using gltest::Rgb;
Rgb At(const std::vector<uint32_t>& Img, int X, int Y) {
  return gltest::RgbAt(Img, W, X, Y);
}

TEST(MatchOverlayGLTest, MenuMaskAndABannerDrawFromTheMenuSet) {
  const gltest::HiddenWindow window("match", W, H);
  ASSERT_NE(window.Window, nullptr) << window.Error;
  {
    testsupport::MatchRig rig("match-gl", window.Window);
    TGameContext& m = rig.Match();
    TGGraphicsDevice& dev = *rig.Game->Device;

    const auto draw = [&](int32_t Index, double Time) {
      EXPECT_TRUE(dev.BeginFrame());
      dev.Clear(0xFF000000u, 1, 0);
      m.Overlay().Animotion(size_t(Index)).SetVisible(true);
      m.Overlay().Animotion(size_t(Index)).SetTime(Time);
      m.Overlay().Animotion(size_t(Index)).Draw(false);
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
}

// The mean colour of the tile's lane part (Lane) or of its two runner parts.
Rgb TileMean(const imagefile::Bitmap& Tile, bool Lane) {
  const int32_t edge = int32_t(0.155 * Tile.Width);
  double r = 0, g = 0, b = 0, n = 0;
  for (int32_t y = 0; y < Tile.Height; ++y)
    for (int32_t x = 0; x < Tile.Width; ++x) {
      if ((x >= edge && x < Tile.Width - edge) != Lane) continue;
      const uint32_t c = Tile.Get(x, y);
      r += (c >> 16) & 0xFF;
      g += (c >> 8) & 0xFF;
      b += c & 0xFF;
      n += 1;
    }
  return {int(r / n), int(g / n), int(b / n)};
}
int Distance(const Rgb& A, const Rgb& B) {
  return std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B);
}

TEST(MatchLaneGLTest, EachWidthShowsTheLaneOfTheFirstLevelFromBehindTheThrow) {
  const gltest::HiddenWindow window("lane", W, H);
  ASSERT_NE(window.Window, nullptr) << window.Error;
  {
    testsupport::MatchRig rig("match-lane-gl", window.Window);
    rig.Players(1);
    rig.Game->Resources->SetResourceSet("Level01");
    rig.LoadShippedLevel(0);
    TGameContext& m = rig.Match();
    TGGraphicsDevice& dev = *rig.Game->Device;
    const std::optional<std::string> png = fileio::ReadWholeFile("gfx/" + m.TrackTexture() + ".png");
    ASSERT_TRUE(png) << m.TrackTexture();
    const imagefile::Bitmap tile =
        imagefile::DecodePng(reinterpret_cast<const uint8_t*>(png->data()), png->size()).Colour;
    const Rgb lane = TileMean(tile, true), runners = TileMean(tile, false);
    ASSERT_GT(Distance(lane, runners), 30);
    // No runners left, the level's own width, large runners.
    for (const float width : {m.Lane().Measures().FTrWidth + 2 * m.Lane().Measures().FTrRunnersWidth,
                              m.Lane().Measures().FTrWidth,
                              m.Lane().Measures().FTrWidth - 2 * m.Lane().Measures().FTrRunnersWidth}) {
      SCOPED_TRACE(width);
      m.SetTrackWidth(width);
      m.SnapTrackWidth();
      ASSERT_TRUE(dev.BeginFrame());
      dev.Clear(0xFFFF00FFu, 1, 0);
      dev.PushState();
      dev.State.Is3D = true;
      dev.State.CameraPos = UGUtils::Vec3Add(m.Tuning().FThrowPosition, {0, -60, 55});
      dev.State.CameraAngles = {-30, 270, 0};
      dev.State.Fov = 60;
      dev.State.FarPlane = 3000;
      dev.State.ZEnable = dev.State.ZWrite = true;
      dev.State.Lighting = false;
      m.DrawTrack();
      dev.PopState();
      const std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
      dev.EndFrame();
      const Rgb mid = At(img, W / 2, H / 2);
      EXPECT_LT(Distance(mid, lane), Distance(mid, runners)) << mid.R << "," << mid.G << "," << mid.B;
      EXPECT_LT(Distance(mid, lane), 90) << mid.R << "," << mid.G << "," << mid.B;
    }
  }
}

}  // namespace
