// The bonus panel on GL, rolled in: each offered bonus's icon on its own
// button over the panel's background, a button without a bonus hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "GameWindow.h"
#include "MatchRig.h"
#include "UGGraphicsDevice.h"
#include "UGameMenus.h"

namespace {

constexpr int32_t W = 800, H = 600;

using gltest::Rgb;
Rgb At(const std::vector<uint32_t>& Img, int X, int Y) {
  return gltest::RgbAt(Img, W, X, Y);
}

TEST(BonusPanelGLTest, ARolledInPanelShowsEachIconOnItsButton) {
  gltest::HiddenWindow win("bonus panel", W, H);
  ASSERT_NE(win.Window, nullptr) << win.Error;
  SDL_Window* window = win.Window;
  {
    testsupport::MatchRig rig("bonuspanel-gl", window);
    rig.Players(2);
    TGameContext& m = rig.Match();
    m.Turns().ForceForTest({.PlayerCount = 2, .Player = 0, .DiceMode = false});
    // Player 2 may spoil the throw with a bad bonus (red icon) or the slot
    // machine (green icon).
    TPlayerRec& opponent = m.Turns().RecordForTest(1);
    opponent.MayUseBonus = true;
    opponent.BonusCount = 3;
    opponent.Bonuses[0] = m.BonusIndex(TBonus::Oil);
    opponent.Bonuses[1] = m.BonusIndex(TBonus::LargeBall);
    opponent.Bonuses[2] = m.BonusIndex(TBonus::Megatron);
    ASSERT_EQ(m.ShowBonusPanel(true), 2);
    auto& panel = dynamic_cast<TRollOutPanel&>(rig.Screen().GetChild("RightPanel"));
    panel.SetVisible(true);
    panel.Progress = 0;
    panel.Rolling = false;
    rig.Delta(0, 0);

    TGGraphicsDevice& dev = *rig.Game->Device;
    ASSERT_TRUE(dev.BeginFrame());
    dev.Clear(0xFF000000u, 1, 0);
    panel.Draw();
    dev.ApplyState(false);
    const std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
    dev.EndFrame();

    // Rolled in at 692, Y 210; the buttons at 32 across, 14 and 70 down.
    const Rgb oil = At(img, 692 + 32 + 12, 210 + 14 + 10);
    EXPECT_GT(oil.R, 110);
    EXPECT_GT(oil.R, oil.G + 60);
    const Rgb megatron = At(img, 692 + 32 + 12, 210 + 70 + 10);
    EXPECT_GT(megatron.G, 100);
    EXPECT_GT(megatron.G, megatron.R + 50);
    // The third button is hidden: the dark red background shows there.
    const Rgb bkg = At(img, 692 + 32 + 12, 210 + 126 + 10);
    EXPECT_GT(bkg.R, bkg.G + 20);
    EXPECT_LT(bkg.R, 90);
    // Nothing left of the panel.
    const Rgb outside = At(img, 680, 300);
    EXPECT_EQ(outside.R + outside.G + outside.B, 0);
  }
}

}  // namespace
