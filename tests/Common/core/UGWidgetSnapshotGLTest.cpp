// Widget snapshots and the strip effect through the GL back end: a widget
// wider than one page comes back whole across the pages' seam, keeps the
// size it had when captured, and leaves the frame it was rendered in
// drawing on; a strip band after half a second sits at its offset and alpha.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "CoreGLRig.h"
#include "GLTestWindow.h"
#include "GuiRig.h"
#include "UGEffect.h"
#include "UGSprite.h"

namespace {

constexpr int32_t W = 800, H = 600;
constexpr uint32_t kGrey = 0xFF404040u;

// Solid quadrants of its own size: red, green / blue, and a transparent
// bottom-right quarter.
class QuadrantWidget : public TGWidget {
 public:
  using TGWidget::TGWidget;
  void DrawSelf() override {
    const TGVector2 p = GetAbsolutePos();
    const float w = float(Width()), h = float(Height()), mx = p.X + w / 2, my = p.Y + h / 2;
    TGGraphicsDevice& d = *AppData->Device;
    d.DrawRect({p.X, p.Y}, {mx, my}, 0xFFFF0000u, bmDefault);
    d.DrawRect({mx, p.Y}, {p.X + w, my}, 0xFF00FF00u, bmDefault);
    d.DrawRect({p.X, my}, {mx, p.Y + h}, 0xFF0000FFu, bmDefault);
  }
};

class SnapshotGLTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!Gl.Ok()) GTEST_SKIP() << Gl.Error;
  }
  TGGraphicsDevice& Dev() { return *Gl.Rig->App->Device; }
  std::vector<uint32_t> ReadBack() { return gltest::ReadBackBuffer(*Dev().D3DDevice); }
  std::unique_ptr<QuadrantWidget> Quadrants(double X, double Y, double Width, double Height) {
    auto w = std::make_unique<QuadrantWidget>(Gl.Rig->App.get());
    w->X = X;
    w->Y = Y;
    w->SetSize(Width, Height);
    return w;
  }
  // Pixels of the back buffer in [X0, X1) x [Y0, Y1) that differ from the
  // expected colour by more than Tolerance in a channel.
  static int32_t Wrong(const std::vector<uint32_t>& Img, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1,
                       uint32_t Expected, int32_t Tolerance = 0) {
    int32_t n = 0;
    for (int32_t y = Y0; y < Y1; ++y)
      for (int32_t x = X0; x < X1; ++x) {
        const uint32_t c = Img[size_t(y * W + x)];
        for (int32_t shift : {0, 8, 16})
          if (std::abs(int32_t((c >> shift) & 0xFF) - int32_t((Expected >> shift) & 0xFF)) > Tolerance) {
            ++n;
            break;
          }
      }
    return n;
  }
  testsupport::GuiGLRig Gl{W, H};
};

TEST_F(SnapshotGLTest, AWidgetWiderThanAPageComesBackWholeAcrossTheSeam) {
  auto w = Quadrants(33, 44, 600, 300);
  TGWidgetSnapshot snap(*w);
  const TGSprite& sprite = snap.GetSprite();
  ASSERT_EQ(sprite.FragmentCount(), 2);  // 510 + 90 columns, one row
  EXPECT_EQ(sprite.GetFragment(1).Left, 510);
  snap.Render();
  ASSERT_TRUE(Dev().BeginFrame());
  Dev().Clear(kGrey, 1, 0);
  snap.GetSprite().DrawAt(50, 40, 0xFFFFFFFFu, bmDefault);
  const std::vector<uint32_t> img = ReadBack();
  Dev().EndFrame();
  EXPECT_EQ(Wrong(img, 50, 40, 350, 190, 0xFF0000u), 0);   // red
  EXPECT_EQ(Wrong(img, 350, 40, 650, 190, 0x00FF00u), 0);  // green, over the seam at 560
  EXPECT_EQ(Wrong(img, 50, 190, 350, 340, 0x0000FFu), 0);  // blue
  EXPECT_EQ(Wrong(img, 350, 190, 650, 340, kGrey), 0);     // the transparent quarter
  EXPECT_EQ(Wrong(img, 0, 0, W, 40, kGrey), 0);            // nothing outside
  EXPECT_EQ(Wrong(img, 0, 340, W, H, kGrey), 0);
  EXPECT_EQ(Wrong(img, 0, 40, 50, 340, kGrey), 0);
  EXPECT_EQ(Wrong(img, 650, 40, W, 340, kGrey), 0);
  EXPECT_EQ(w->X, 33);
  EXPECT_EQ(w->Y, 44);
}

TEST_F(SnapshotGLTest, AWidgetGrownAfterCaptureKeepsItsOldSizeAndAShiftedParentShows) {
  auto parent = std::make_unique<TGWidget>(Gl.Rig->App.get());
  parent->X = 20;
  parent->Y = 10;
  QuadrantWidget& w = static_cast<QuadrantWidget&>(parent->AddWidget(Quadrants(0, 0, 100, 60)));
  TGWidgetSnapshot snap(w);
  w.SetSize(300, 200);
  snap.Render();
  EXPECT_EQ(snap.GetSprite().Width, 100);
  EXPECT_EQ(snap.GetSprite().Height, 60);
  ASSERT_TRUE(Dev().BeginFrame());
  Dev().Clear(kGrey, 1, 0);
  snap.GetSprite().DrawAt(0, 0, 0xFFFFFFFFu, bmDefault);
  const std::vector<uint32_t> img = ReadBack();
  Dev().EndFrame();
  // The widget draws at its parent's offset inside the picture: the grown
  // red quarter (150 x 100) starts at (20, 10) and runs past the old size.
  EXPECT_EQ(Wrong(img, 0, 0, 100, 10, kGrey), 0);
  EXPECT_EQ(Wrong(img, 0, 0, 20, 60, kGrey), 0);
  EXPECT_EQ(Wrong(img, 20, 10, 100, 60, 0xFF0000u), 0);
  EXPECT_EQ(Wrong(img, 100, 0, 400, 300, kGrey), 0);  // nothing beyond the old size
  EXPECT_EQ(Wrong(img, 0, 60, 400, 300, kGrey), 0);
}

TEST_F(SnapshotGLTest, DrawingAfterARenderInsideTheFrameStillReachesTheBackBuffer) {
  auto w = Quadrants(0, 0, 64, 64);
  TGWidgetSnapshot snap(*w);
  ASSERT_TRUE(Dev().BeginFrame());
  Dev().Clear(kGrey, 1, 0);
  snap.Render();
  EXPECT_TRUE(Dev().InScene());
  Dev().DrawRect({300, 300}, {340, 320}, 0xFFFFFF00u, bmDefault);
  snap.GetSprite().DrawAt(400, 400, 0xFFFFFFFFu, bmDefault);
  const std::vector<uint32_t> img = ReadBack();
  Dev().EndFrame();
  EXPECT_EQ(Wrong(img, 300, 300, 340, 320, 0xFFFF00u), 0);
  EXPECT_EQ(Wrong(img, 400, 400, 432, 432, 0xFF0000u), 0);
  EXPECT_EQ(Wrong(img, 0, 0, 300, 300, kGrey), 0);
}

TEST_F(SnapshotGLTest, AStripBandAfterHalfASecondSitsAtItsOffsetAndAlpha) {
  auto w = std::make_unique<QuadrantWidget>(Gl.Rig->App.get());
  w->X = 100;
  w->Y = 150;
  w->SetSize(300, 100);
  w->OnDraw = [](TGWidget& S) {
    const TGVector2 p = S.GetAbsolutePos();
    S.AppData->Device->DrawRect(p, {p.X + 300, p.Y + 100}, 0xFFFFFFFFu, bmDefault);
  };
  auto fx = UGEffect::CreateEffectFromXML(*w, Gl.Rig->App.get(), UGXML::LoadXML("<E Type=\"StripEffect\"/>"));
  fx->Start();
  Gl.Rig->App->InterfaceTimer->Delta = 0.125;
  std::vector<uint32_t> img;
  for (int32_t frame = 0; frame <= 4; ++frame) {
    ASSERT_TRUE(Dev().BeginFrame());
    Dev().Clear(0xFF000000u, 1, 0);
    fx->Draw(100, 150);
    img = ReadBack();
    Dev().EndFrame();
    Dev().Present();
  }
  // At 0.5 s: alpha Round(0.75 * 255) = 191; the bottom band (rows 90..100)
  // has moved 400 * 0.5 = 200 down, the one above it 300 * 0.5 = 150.
  EXPECT_EQ(Wrong(img, 100, 150 + 90 + 200, 400, 150 + 100 + 200, 0xBFBFBFu, 2), 0);
  EXPECT_EQ(Wrong(img, 100, 150 + 80 + 150, 400, 150 + 90 + 150, 0xBFBFBFu, 2), 0);
  EXPECT_EQ(Wrong(img, 100, 150 + 90 + 150, 400, 150 + 90 + 200, 0), 0);  // the gap between them
  EXPECT_EQ(Wrong(img, 400, 0, W, H, 0), 0);
}

}  // namespace
