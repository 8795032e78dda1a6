// Snapshot pictures on GL: a photo target marked in its top quarter arrives
// toned and upright in its placeholder page, as the page is drawn; a whole
// picture of the first shipped level leaves the render-state stack as it
// found it and shows its frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GLTestWindow.h"
#include "MatchRig.h"
#include "UCamera.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGTexturePack.h"
#include "UGameContext.h"

namespace {

constexpr int32_t W = 800, H = 600;

int Distance(const gltest::Rgb& A, uint32_t B) {
  return std::max({std::abs(A.R - int((B >> 16) & 0xFF)), std::abs(A.G - int((B >> 8) & 0xFF)),
                   std::abs(A.B - int(B & 0xFF))});
}

TEST(PhotosGLTest, AMarkedTargetArrivesTonedAndUprightAndThePassKeepsTheStack) {
  gltest::HiddenWindow window("photos-gl", W, H);
  ASSERT_NE(window.Window, nullptr) << window.Error;
  {
    testsupport::MatchRig rig("photos-gl", window.Window);
    rig.Players(1);
    rig.Game->FStoryBriefing = false;
    rig.Game->Resources->SetResourceSet("Level01");
    rig.LoadShippedLevel(0);
    TGameContext& m = rig.Match();
    TGGraphicsDevice& dev = *rig.Game->Device;
    TGSprite& sprite = rig.Game->Resources->GetSeq("textures/photos/photoplaceholder1").GetFrame(0);
    const IGTexturePtr page = sprite.Pack->GetPage(sprite.GetFragment(0).Page);

    ASSERT_TRUE(dev.BeginFrame());
    // The target: red over its top 64 rows, black below.
    dev.PushState();
    dev.State.RenderTarget = m.Cinematics().PhotoTarget(0);
    dev.State.Viewport = UGUtils::MakeRect(0, 0, 256, 256);
    dev.Clear(0xFF000000u, 1, 0);
    dev.State.Viewport = UGUtils::MakeRect(0, 0, 256, 64);
    dev.Clear(0xFFFF0000u, 1, 0);
    dev.PopState();
    m.CopyShotImage(m.Cinematics().PhotoTarget(0), page);

    // The page drawn plainly in the screen's corner.
    dev.Clear(0xFF0000FFu, 1, 0);
    dev.PushState();
    dev.State.Is3D = false;
    dev.State.ZEnable = false;
    dev.State.Lighting = false;
    dev.State.CullMode = 0;
    dev.State.Stages[0].Texture = page;
    dev.DrawTexturedRect({0, 0}, {256, 256}, {0, 0}, {1, 1}, 0xFFFFFFFFu, bmNone);
    dev.PopState();
    dev.ApplyState(false);
    const std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
    // Red toned: luminance 75, then 75, 66, 40; black stays black.
    EXPECT_LE(Distance(gltest::RgbAt(img, W, 20, 20), 0x4B4228u), 2);
    EXPECT_LE(Distance(gltest::RgbAt(img, W, 200, 50), 0x4B4228u), 2);
    EXPECT_LE(Distance(gltest::RgbAt(img, W, 20, 200), 0x000000u), 2);
    EXPECT_LE(Distance(gltest::RgbAt(img, W, 200, 120), 0x000000u), 2);
    dev.EndFrame();

    // A whole picture of the level from the throw's camera.
    m.Camera().SetPosition({0, -40, 30});
    m.Camera().SetRotation(UGUtils::DirectionToAngles({0, 1, -0.02f}));
    const int32_t depth = dev.StackDepth();
    ASSERT_TRUE(dev.BeginFrame());
    m.RequestPhoto();
    rig.Delta(0, 0);
    m.Draw();
    EXPECT_EQ(dev.StackDepth(), depth);
    EXPECT_FALSE(m.Cinematics().PhotoRequested());
    EXPECT_FALSE(m.Cinematics().PhotoDrawing());
    dev.EndFrame();
    EXPECT_TRUE(rig.Screen().GetChild("Photo1").Visible());
    TGLockedRect locked;
    page->Lock(nullptr, false, 0, locked);
    // Every pixel toned: blue never exceeds green, green never red.
    bool sepia = true;
    for (int32_t y = 0; y < 256; y += 17)
      for (int32_t x = 0; x < 256; x += 13) {
        uint32_t p = 0;
        std::memcpy(&p, static_cast<const uint8_t*>(locked.Bits) + y * locked.Pitch + x * 4, 4);
        sepia &= (p & 0xFF) <= ((p >> 8) & 0xFF) && ((p >> 8) & 0xFF) <= ((p >> 16) & 0xFF);
      }
    page->Unlock();
    EXPECT_TRUE(sepia);
  }
}

}  // namespace
