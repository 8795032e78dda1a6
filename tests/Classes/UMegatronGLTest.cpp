// The slot machine on GL at rest: the shipped cabinet with a reel's icons
// drawn inside its first window (the result in the middle, the next icon
// at the bottom), the other windows empty, the body around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "GameWindow.h"
#include "MatchRig.h"
#include "UGGraphicsDevice.h"
#include "UMegatron.h"

namespace {

constexpr int32_t W = 800, H = 600;

using gltest::Rgb;
Rgb At(const std::vector<uint32_t>& Img, int X, int Y) {
  return gltest::RgbAt(Img, W, X, Y);
}

TEST(MegatronGLTest, AStoppedReelShowsItsResultInTheMiddleOfItsWindow) {
  gltest::HiddenWindow win("megatron", W, H);
  ASSERT_NE(win.Window, nullptr) << win.Error;
  SDL_Window* window = win.Window;
  {
    testsupport::MatchRig rig("megatron-gl", window);
    auto& dlg = dynamic_cast<TMegatron&>(rig.Screen().GetChild("Megatron"));
    // At rest, without its arrival.
    dlg.SetVisible(true);
    TRoll& roll = dlg.Roll(1);
    roll.Position = 1;
    roll.Icons = {rig.Match().FindBonusType("Boxer"), -1};
    TGGraphicsDevice& dev = *rig.Game->Device;
    ASSERT_TRUE(dev.BeginFrame());
    dev.Clear(0xFF000000u, 1, 0);
    dlg.Draw();
    dev.ApplyState(false);
    const std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
    dev.EndFrame();

    // The good bonus's green tile in the middle of the first window (its
    // icon from 305 to 351 under the reel's column 277..323).
    const Rgb middle = At(img, 281, 340);  // left of its caption
    EXPECT_GT(middle.G, middle.R + 40);
    EXPECT_GT(middle.G, middle.B + 40);
    // The empty icon, grey, leaving at the bottom (385 to 421, flattened).
    const Rgb bottom = At(img, 290, 403);
    EXPECT_NEAR(bottom.R, bottom.G, 12);
    EXPECT_LT(bottom.R, 160);
    // The second and third windows show their pale drum; the body between
    // them is the cabinet's purple; above the windows, the title plate.
    for (const int x : {400, 500}) {
      const Rgb drum = At(img, x, 328);
      EXPECT_GT(drum.R + drum.G + drum.B, 600) << x;
    }
    const Rgb body = At(img, 188 + 162, 328);
    EXPECT_GT(body.B, body.G + 20);
    const Rgb title = At(img, 188 + 80, 148 + 22);
    EXPECT_GT(title.R, title.G + 80);
    // Nothing outside the cabinet.
    EXPECT_EQ(At(img, 100, 100).R + At(img, 100, 100).G + At(img, 100, 100).B, 0);
  }
}

}  // namespace
