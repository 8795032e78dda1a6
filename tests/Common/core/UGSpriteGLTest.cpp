// Sprites through the GL back end: drawn at integer positions, every texel
// lands on exactly one pixel, in the back buffer and in a render target.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "DeviceRigs.h"
#include "GLTestWindow.h"
#include "UGGraphicsDevice.h"
#include "UGSprite.h"

namespace {

constexpr int32_t W = 64, H = 48;

class SpriteGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Rig = std::make_unique<testsupport::GLDeviceRig>(W, H, "sprites");
    ASSERT_TRUE(Rig->Ok()) << Rig->Error;
    Dev = Rig->Dev.get();
    ASSERT_TRUE(Dev->BeginFrame());
  }
  void TearDown() override {
    if (Dev) Dev->EndFrame();
    Rig.reset();
  }

  // A 5 x 3 picture whose channels survive a 4-bit page (every nibble doubled).
  static TGBitmap Picture() {
    TGBitmap b(5, 3);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x) b.Set(x, y, 0x111111u * uint32_t(x + 5 * y + 1) & 0xFFFFFF);
    return b;
  }

  static std::vector<uint32_t> Read(rdev::Surface& s) {
    std::vector<uint32_t> out = gltest::ReadSurface(s);
    for (auto& v : out) v |= 0xFF000000u;
    return out;
  }

  // The picture at (X, Y) of an image Width pixels wide, black around it.
  static void ExpectPictureAt(const std::vector<uint32_t>& Img, int32_t Width, int32_t X, int32_t Y) {
    const TGBitmap b = Picture();
    for (int32_t y = -1; y <= 3; ++y)
      for (int32_t x = -1; x <= 5; ++x) {
        const bool inside = x >= 0 && x < 5 && y >= 0 && y < 3;
        EXPECT_EQ(Img[size_t(Y + y) * size_t(Width) + size_t(X + x)],
                  inside ? 0xFF000000u | b.Get(x, y) : 0xFF000000u)
            << x << "," << y;
      }
  }

  std::shared_ptr<rdev::Surface> BackBuffer() {
    std::shared_ptr<rdev::Surface> bb;
    Dev->D3DDevice->GetBackBuffer(bb);
    return bb;
  }

  std::unique_ptr<testsupport::GLDeviceRig> Rig;
  TGGraphicsDevice* Dev = nullptr;
};

}  // namespace

TEST_F(SpriteGLTest, TexelExactInTheBackBuffer) {
  for (TGPixelFormat f : {TGPixelFormat::pfA8R8G8B8, TGPixelFormat::pfA4R4G4B4}) {
    TGTexturePack pack(*Dev, false, f, 16, 16, false, false);
    TGTexturePack other(*Dev, false, f, 16, 16, false, false);
    auto s = TGSprite::CreateInPack(pack, 5, 3, false);
    auto neighbour = TGSprite::CreateInPack(pack, 4, 4, false);  // beside it on the page
    TGBitmap white(4, 4);
    white.Fill(0xFFFFFF);
    s->LoadBitmaps(Picture(), nullptr, false);
    neighbour->LoadBitmaps(white, nullptr, false);
    Dev->Clear(0xFF000000u, 1, 0);
    s->DrawAt(7, 4, 0xFFFFFFFF, bmDefault);
    // Linear filtering at integer positions still samples texel centres.
    Dev->State.Stages[0].Filter = sfPoint;
    s->DrawAt(30, 20, 0xFFFFFFFF, bmNone);
    Dev->State.Stages[0].Filter = sfLinear;
    const auto img = Read(*BackBuffer());
    ExpectPictureAt(img, W, 7, 4);
    ExpectPictureAt(img, W, 30, 20);
  }
}

TEST_F(SpriteGLTest, TexelExactInARenderTarget) {
  TGTexturePack pack(*Dev, false, TGPixelFormat::pfA8R8G8B8, 16, 16, false, false);
  auto s = TGSprite::CreateInPack(pack, 5, 3, false);
  s->LoadBitmaps(Picture(), nullptr, false);
  // A render-target sprite larger than one tile: 40 x 20 over 32 x 32 pages.
  auto target = TGSprite::CreateRenderTarget(*Dev, 40, 20, 32, 32, TGPixelFormat::pfA8R8G8B8);
  ASSERT_EQ(target->FragmentCount(), 2);

  // Draw the picture into the first tile, straddling nothing, at (3, 2) of
  // the tile's page rectangle.
  const TGSpriteFragment f = target->GetFragment(0);
  Dev->PushState();
  Dev->State.RenderTarget = target->Pack->GetPage(0);
  Dev->State.Viewport = UGUtils::MakeRect(0, 0, 32, 32);
  Dev->Clear(0xFF000000u, 1, 0);
  s->DrawAt(float(f.PageLeft + 3), float(f.PageTop + 2), 0xFFFFFFFF, bmDefault);
  Dev->PopState();
  std::shared_ptr<rdev::Surface> level;
  auto d3d = std::dynamic_pointer_cast<IGD3DTexture>(target->Pack->GetPage(0));
  ASSERT_TRUE(d3d);
  d3d->GetD3DTexture()->GetSurfaceLevel(0, level);
  ExpectPictureAt(Read(*level), 32, f.PageLeft + 3, f.PageTop + 2);

  // The render-target sprite drawn onto the back buffer shows it again.
  Dev->Clear(0xFF000000u, 1, 0);
  target->DrawClipped({0, 0, 20, 10}, 10, 10, 0xFFFFFFFF, bmNone);
  ExpectPictureAt(Read(*BackBuffer()), W, 13, 12);
}
