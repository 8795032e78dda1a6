// The animation viewer on GL over the shipped data: its depth clear keeps
// to its rectangle, so the match behind keeps its depth, and the quibb is
// drawn inside it; in a running level the developer opens it with F6 and
// steps to the first sequence with "NextSeq", and the screen shows the
// quibb on the viewer's backdrop.
#include <epoxy/gl.h>
// epoxy first: it must come before any other GL header.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "GLTestWindow.h"
#include "GameScreenRig.h"
#include "KeyMap.h"
#include "UGWidLabel.h"
#include "UGameScreen.h"
#include "USequenceViewer.h"

using testsupport::GameScreenRig;

namespace {

constexpr int32_t kW = 800, kH = 600;
constexpr gltest::Rgb kBackdrop{0x00, 0x93, 0x76};

bool Near(const gltest::Rgb& A, const gltest::Rgb& B, int32_t Tolerance) {
  return std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B) <= Tolerance;
}

TSequenceViewer& ViewerOf(const TGameScreen& Screen) {
  return dynamic_cast<TSequenceViewer&>(Screen.GetChild("SequenceViewer"));
}

// The pixels of the view showing something other than its backdrop, below
// its title and box and above its buttons.
int32_t ModelPixels(const std::vector<uint32_t>& Img, const TGWidget& V) {
  int32_t n = 0;
  for (int32_t y = int32_t(V.Y) + 50; y < int32_t(V.Y) + 210; ++y)
    for (int32_t x = int32_t(V.X); x < int32_t(V.X + V.Width()); ++x)
      n += !Near(gltest::RgbAt(Img, kW, x, y), kBackdrop, 12);
  return n;
}

TEST(SequenceViewerGL, ItsDepthClearKeepsToItsRectangleAndTheQuibbIsDrawnInIt) {
  gltest::HiddenWindow win("viewergl", kW, kH);
  ASSERT_NE(win.Window, nullptr) << win.Error;
  GameScreenRig rig("viewergl", win.Window);
  rig.Game->Resources->SetResourceSet("Level01");
  TGameScreen& screen = rig.Build();
  TSequenceViewer& v = ViewerOf(screen);
  v.X = 100;
  v.Y = 80;
  v.SetVisible(true);
  v.NextSeq();
  rig.Delta(0, 0.02);

  TGGraphicsDevice& dev = *rig.Game->Device;
  ASSERT_TRUE(dev.BeginFrame());
  dev.Clear(0xFF000000u, 0.25f, 0);
  v.Draw();
  // Row 0 of the back buffer is the top of the screen.
  std::vector<float> depth(size_t(kW) * kH);
  glReadPixels(0, 0, kW, kH, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  const std::vector<uint32_t> img = gltest::ReadBackBuffer(*dev.D3DDevice);
  dev.EndFrame();

  const auto inside = [&](int32_t X, int32_t Y) { return X >= 100 && X < 356 && Y >= 80 && Y < 336; };
  int32_t outsideKept = 0, outside = 0, drawn = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const float d = depth[size_t(y) * kW + size_t(x)];
      if (!inside(x, y)) {
        ++outside;
        outsideKept += std::fabs(d - 0.25f) < 1e-3f;
      } else if (d < 1) {
        ++drawn;
      }
    }
  EXPECT_EQ(outsideKept, outside);
  // The view's corners are cleared, and the quibb stands in its middle.
  EXPECT_NEAR(depth[size_t(82) * kW + 102], 1, 1e-3);
  EXPECT_NEAR(depth[size_t(333) * kW + 353], 1, 1e-3);
  EXPECT_GT(drawn, 500);
  EXPECT_TRUE(Near(gltest::RgbAt(img, kW, 104, 200), kBackdrop, 6));
  EXPECT_TRUE(Near(gltest::RgbAt(img, kW, 90, 200), {0, 0, 0}, 0));
  EXPECT_GT(ModelPixels(img, v), 500);
}

TEST(SequenceViewerGL, InALevelTheDevelopersF6AndNextSeqShowTheQuibbPlaying) {
  gltest::HiddenWindow win("viewerlevel", kW, kH);
  ASSERT_NE(win.Window, nullptr) << win.Error;
  GameScreenRig rig("viewerlevel", win.Window);
  TGameData& game = *rig.Game;
  rig.Players(1);
  TPlayer* dev = game.FindPlayer("Halvorquin");
  game.SetCurrentPlayer(dev ? dev : game.AddPlayer("Halvorquin"));
  ASSERT_TRUE(game.IsDebugPlayer());
  TGameScreen& screen = rig.Enter(0);
  for (int32_t i = 0; i < 5; ++i) rig.FormFrame(0.02);
  TSequenceViewer& v = ViewerOf(screen);
  ASSERT_FALSE(v.Visible());

  const std::vector<uint32_t> before = gltest::ReadBackBuffer(*game.Device->D3DDevice);
  rig.Widgets().KeyDown(uint16_t(platform::vk::F1 + 5));
  rig.Widgets().KeyUp(uint16_t(platform::vk::F1 + 5));
  ASSERT_TRUE(v.Visible());
  rig.ClickAt(v.GetChild(USequenceViewer::kNextButton));
  EXPECT_EQ(v.Index, 0);
  EXPECT_EQ(dynamic_cast<TGWidLabel&>(v.GetChild(USequenceViewer::kTitle)).Caption, v.SequenceName(0));
  for (int32_t i = 0; i < 3; ++i) rig.FormFrame(0.02);
  const std::vector<uint32_t> shown = gltest::ReadBackBuffer(*game.Device->D3DDevice);

  // The level showed no backdrop there; now its left column is the
  // viewer's and the quibb stands out from it.
  EXPECT_FALSE(Near(gltest::RgbAt(before, kW, 4, 150), kBackdrop, 12));
  EXPECT_TRUE(Near(gltest::RgbAt(shown, kW, 4, 150), kBackdrop, 6));
  EXPECT_GT(ModelPixels(shown, v), 500);
  // F6 again puts it away.
  rig.Widgets().KeyDown(uint16_t(platform::vk::F1 + 5));
  EXPECT_FALSE(v.Visible());
}

}  // namespace
