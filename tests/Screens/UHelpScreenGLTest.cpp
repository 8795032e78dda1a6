// The help's model windows on GL: the glass balls appear inside the
// window's own rectangle and nowhere else, tinted red and green.
#include <gtest/gtest.h>

#include <vector>

#include "GLTestWindow.h"
#include "MatchRig.h"
#include "UGGraphicsDevice.h"
#include "UHelpScreen.h"

namespace {

// Draws one model window into a hidden 800 by 600 window over a frame cleared to black, reads the
// back buffer before the frame ends, then sorts each pixel that isn't black by its place and by
// which colour leads.
constexpr int32_t W = 800, H = 600;

TEST(ModelWindowGLTest, BothBallsShowInsideTheWindowOnly) {
  gltest::HiddenWindow win("model window", W, H);
  ASSERT_NE(win.Window, nullptr) << win.Error;
  {
    testsupport::MatchRig rig("modelwindow-gl", win.Window);
    TModelWindow view(rig.Game.get());
    view.Id = 0;
    view.X = 100;
    view.Y = 120;
    view.SetWidth(200);
    view.SetHeight(150);
    rig.Delta(0, 0.5);
    TGGraphicsDevice& dev = *rig.Game->Device;
    const int32_t depth = dev.StackDepth();
    ASSERT_TRUE(dev.BeginFrame());
    dev.Clear(0xFF000000u, 1, 0);
    view.DrawSelf();
    dev.ApplyState(false);
    const std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
    dev.EndFrame();
    EXPECT_EQ(dev.StackDepth(), depth);

    int32_t lit = 0, red = 0, green = 0, outside = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const gltest::Rgb c = gltest::RgbAt(img, W, x, y);
        if (c.R + c.G + c.B == 0) continue;
        // The corner at 100, 120 and the size 200 by 150 give columns 100 to 299 and rows 120 to
        // 269, so column 300 is already outside.
        if (x < 100 || x >= 300 || y < 120 || y >= 270) {
          ++outside;
          continue;
        }
        ++lit;
        // The margin of 30 keeps near-grey pixels out of both counts: 120, 100, 100 is lit but not
        // red.
        red += c.R > c.G + 30 ? 1 : 0;
        green += c.G > c.R + 30 ? 1 : 0;
      }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(lit, 1000);
    EXPECT_GT(red, 100) << "the bad ball's red glass";
    EXPECT_GT(green, 100) << "the good ball's green glass";
  }
}

}  // namespace
