// Pixel tests of the GL back end: the Direct3D rules the engine relies on,
// checked on read-back pixels of a headless context.
#include <epoxy/gl.h>
// epoxy first: it must come before any other GL header.
#include <cmath>
#include <cstring>

#include "GLTestWindow.h"

using namespace rdev;

namespace {

// The back buffer's size in pixels. The coordinates and row offsets in the tests are chosen to fit
// it.
constexpr uint32_t W = 32, H = 24;

// Draw copies vertices byte by byte and uses sizeof as the stride, so the field order must match
// the vertex format flags: position first, then the normal or the colour, then the texture
// coordinates. This one goes with kFvfXyz | kFvfDiffuse.
struct V {
  float X, Y, Z;
  uint32_t C;
};
// Goes with kFvfXyz | kFvfDiffuse | kFvfTex1.
struct VT {
  float X, Y, Z;
  uint32_t C;
  float U, Vv;
};
// Goes with kFvfXyz | kFvfNormal. It has no colour, so a lit draw must take its colours from the
// material.
struct VN {
  float X, Y, Z, NX, NY, NZ;
};

// Screen pixels from the top left, y down: the engine's 2D projection.
d3dx::Matrix Projection2D(float w, float h) {
  // With row vectors this gives x' = 2x / w - 1 and y' = 1 - 2y / h. For a width of 32, x = 0 goes
  // to -1 and x = 32 to 1, and y = 0 goes to 1, the top edge. z passes through unchanged, so a
  // vertex's z is directly its clip depth.
  d3dx::Matrix m{};
  m.m[0][0] = 2 / w;
  m.m[1][1] = -2 / h;
  m.m[2][2] = 1;
  m.m[3][0] = -1;
  m.m[3][1] = 1;
  m.m[3][3] = 1;
  return m;
}

// Gives each test a window and device of its own, with a black back buffer, depth cleared to 1,
// lighting and culling off, pixel coordinates as the projection and an open scene. Tests that
// change the projection, the target or the scene have to keep that starting point in mind.
class GLDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Win.Api) << Win.Error;
    ASSERT_EQ(
        Win.Api->CreateDevice(Win.Handle, kCreateHardwareVertexProcessing, gltest::WindowedParams(W, H), Dev),
        0);
    Dev->SetTransform(TransformKind::Projection, Projection2D(W, H));
    Dev->SetRenderState(RS::Lighting, 0);
    Dev->SetRenderState(RS::CullMode, kCullNone);
    Dev->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1, 0);
    ASSERT_EQ(Dev->BeginScene(), 0);
  }
  void TearDown() override {
    // SetUp may have stopped before there was a device, and TearDown runs even then.
    if (Dev) Dev->EndScene();
  }

  // Puts the vertices into a new buffer and draws them from stream 0. The format flags also go to
  // SetVertexShader, which in Direct3D 8 takes them in place of a shader handle. A failed ASSERT
  // leaves only this helper, not the test that called it.
  template <class T>
  void Draw(Primitive type, const std::vector<T>& verts, uint32_t fvf, uint32_t prims) {
    std::shared_ptr<VertexBuffer> vb;
    ASSERT_EQ(Dev->CreateVertexBuffer(uint32_t(verts.size() * sizeof(T)), 0, fvf, Pool::SystemMem, vb), 0);
    void* p = nullptr;
    // Offset 0 and size 0 lock the whole buffer, as in Direct3D.
    ASSERT_EQ(vb->Lock(0, 0, p, 0), 0);
    std::memcpy(p, verts.data(), verts.size() * sizeof(T));
    vb->Unlock();
    Dev->SetStreamSource(vb, sizeof(T));
    Dev->SetVertexShader(fvf);
    ASSERT_EQ(Dev->DrawPrimitive(type, 0, prims), 0);
  }
  // A quad with corners (x0, y0), (x1, y1) in the engine's strip order.
  void Quad(float x0, float y0, float x1, float y1, uint32_t c, float z = 0) {
    // The order is bottom left, bottom right, top left, top right. The depth z is the same at all
    // four corners.
    Draw<V>(Primitive::TriangleStrip, {{x0, y1, z, c}, {x1, y1, z, c}, {x0, y0, z, c}, {x1, y0, z, c}},
            kFvfXyz | kFvfDiffuse, 2);
  }
  uint32_t Px(const std::vector<uint32_t>& img, uint32_t x, uint32_t y) {
    // Forces the alpha to 0xFF, so only the colour is compared. Tests that care about alpha index
    // the image directly.
    return img[y * W + x] | 0xFF000000u;
  }

  // Win is declared before Dev, so the device is destroyed first, while its window still exists.
  gltest::Window Win{int(W), int(H)};
  std::shared_ptr<Device> Dev;
};

TEST_F(GLDeviceTest, ClearIsLimitedToTheViewport) {
  // The numbers are x, y, width, height and the depth range, so the clear may touch x 4 to 11 and
  // y 2 to 7. The rest must keep the black from SetUp.
  Dev->SetViewport({4, 2, 8, 6, 0, 1});
  Dev->Clear(kClearTarget, 0xFFFF0000, 1, 0);
  const auto img = gltest::ReadBackBuffer(*Dev);
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      const bool in = x >= 4 && x < 12 && y >= 2 && y < 8;
      ASSERT_EQ(Px(img, x, y), in ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
    }
}

TEST_F(GLDeviceTest, PixelCentresLieOnIntegerCoordinatesAndRowZeroIsTheTop) {
  // The engine's rectangle (2,3)-(6,5) shifted by half a pixel covers exactly x 2..5, y 3..4.
  Quad(1.5f, 2.5f, 5.5f, 4.5f, 0xFF00FF00);
  const auto img = gltest::ReadBackBuffer(*Dev);
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      // The quad's edges lie halfway between pixel centres: 2 and 5 are inside 1.5 to 5.5, while 1
      // and 6 are outside. No centre falls on an edge, so the result does not depend on tie rules.
      const bool in = x >= 2 && x <= 5 && y >= 3 && y <= 4;
      ASSERT_EQ(Px(img, x, y), in ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
    }
}

TEST_F(GLDeviceTest, MatricesAreRowVectorsWorldFirst) {
  // World = scale then translate (applied in that order as point x S x T).
  const d3dx::Matrix world =
      d3dx::MatrixMultiply(d3dx::MatrixScaling(2, 2, 1), d3dx::MatrixTranslation(10, 0, 0));
  // The left edge becomes -0.25 x 2 + 10 = 9.5. If the order were reversed it would be (-0.25 +
  // 10) x 2 = 19.5, and the checks below would find black.
  Dev->SetTransform(TransformKind::World, world);
  Quad(-0.25f, -0.25f, 1.75f, 1.75f, 0xFFFFFFFF);  // becomes (9.5, -0.5)-(13.5, 3.5)
  const auto img = gltest::ReadBackBuffer(*Dev);
  // White must fill columns 10 to 13 and rows 0 to 3. The three black pixels lie just outside on
  // the right, the left and below.
  EXPECT_EQ(Px(img, 10, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Px(img, 13, 3), 0xFFFFFFFFu);
  EXPECT_EQ(Px(img, 14, 3), 0xFF000000u);
  EXPECT_EQ(Px(img, 9, 0), 0xFF000000u);
  EXPECT_EQ(Px(img, 10, 4), 0xFF000000u);
}

TEST_F(GLDeviceTest, ClipDepthRunsFromZeroToOneWithinTheViewportRange) {
  Dev->SetRenderState(RS::ZEnable, 1);
  Dev->SetRenderState(RS::ZFunc, kCmpLess);
  // Only the depth is cleared, to 0.6 over the whole target, so it also holds for the rows that
  // the second viewport uses.
  Dev->Clear(kClearZBuffer, 0, 0.6f, 0);
  Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFF0000, 0.5f);    // 0.5 < 0.6: drawn
  Quad(3.5f, -0.5f, 7.5f, 3.5f, 0xFFFF0000, 0.7f);     // 0.7: hidden
  // A depth of -0.01 would pass the less-than test, so only clipping at the near plane can keep
  // this quad away.
  Quad(7.5f, -0.5f, 11.5f, 3.5f, 0xFFFF0000, -0.01f);  // in front of the near plane: clipped
  // This viewport covers rows 4 to 7 and squeezes depth 0..1 into 0.5..1.
  Dev->SetViewport({0, 4, W, 4, 0.5f, 1});
  // The projection must follow the viewport's height of 4, so that y -0.5 to 3.5 fills rows 4 to
  // 7.
  Dev->SetTransform(TransformKind::Projection, Projection2D(W, 4));
  Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF0000FF, 0.1f);  // 0.5 + 0.1 x 0.5 = 0.55: drawn
  Quad(3.5f, -0.5f, 7.5f, 3.5f, 0xFF0000FF, 0.3f);   // 0.65: hidden
  const auto img = gltest::ReadBackBuffer(*Dev);
  EXPECT_EQ(Px(img, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(Px(img, 5, 1), 0xFF000000u);
  EXPECT_EQ(Px(img, 9, 1), 0xFF000000u);
  EXPECT_EQ(Px(img, 1, 5), 0xFF0000FFu);
  EXPECT_EQ(Px(img, 5, 5), 0xFF000000u);
}

TEST_F(GLDeviceTest, CullModesFollowDirect3DWinding) {
  // On screen (y down) this triangle runs clockwise.
  const std::vector<V> cw = {{0, 0, 0, 0xFFFFFFFF}, {8, 0, 0, 0xFFFFFFFF}, {0, 8, 0, 0xFFFFFFFF}};
  struct Case {
    uint32_t Mode;
    bool Drawn;
  };
  // The mode names the winding that is removed, so kCullCCW keeps this clockwise triangle and
  // kCullCW drops it.
  for (Case c : {Case{kCullNone, true}, Case{kCullCCW, true}, Case{kCullCW, false}}) {
    // Without a new clear, the triangle of an earlier pass would still be there when the culled
    // case is checked.
    Dev->Clear(kClearTarget, 0xFF000000, 1, 0);
    Dev->SetRenderState(RS::CullMode, c.Mode);
    Draw(Primitive::TriangleList, cw, kFvfXyz | kFvfDiffuse, 1);
    EXPECT_EQ(Px(gltest::ReadBackBuffer(*Dev), 1, 1), c.Drawn ? 0xFFFFFFFFu : 0xFF000000u) << c.Mode;
  }
}

TEST_F(GLDeviceTest, TexturedQuadHitsTexelsExactly) {
  std::shared_ptr<Texture> tex;
  ASSERT_EQ(Dev->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, tex), 0);
  LockedRect lr;
  ASSERT_EQ(tex->LockRect(0, lr, nullptr, 0), 0);
  // Four texels of four bytes, with no padding between rows.
  ASSERT_EQ(lr.Pitch, 16);
  // Each texel gets its own colour. The largest, 15 x 0x0F0B07 = 0xE1A569, has no carry between
  // channels.
  for (uint32_t i = 0; i < 16; ++i) static_cast<uint32_t*>(lr.Bits)[i] = 0xFF000000u | (i * 0x0F0B07u);
  tex->UnlockRect(0);
  Dev->SetTexture(0, tex);
  // Shows the texture alone, without the vertex colour in the result.
  Dev->SetTextureStageState(0, TSS::ColorOp, kTopSelectArg1);
  // Quad (8,4)-(12,8) shifted by half a pixel, texture 0..1: one texel per pixel.
  Draw<VT>(Primitive::TriangleStrip,
           {{7.5f, 7.5f, 0, 0xFFFFFFFF, 0, 1},
            {11.5f, 7.5f, 0, 0xFFFFFFFF, 1, 1},
            {7.5f, 3.5f, 0, 0xFFFFFFFF, 0, 0},
            {11.5f, 3.5f, 0, 0xFFFFFFFF, 1, 0}},
           kFvfXyz | kFvfDiffuse | kFvfTex1, 2);
  const auto img = gltest::ReadBackBuffer(*Dev);
  // Texel (x, y) must land on pixel (8 + x, 4 + y), so a flipped texture or a shift by one texel
  // shows up at once.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ(Px(img, 8 + x, 4 + y), 0xFF000000u | ((y * 4 + x) * 0x0F0B07u));
}

TEST_F(GLDeviceTest, EveryTextureFormatRoundTripsAndDrawsItsColours) {
  // Per format: a pixel value and the colour it shows (channels full or empty, so exact).
  struct Case {
    Format F;
    uint32_t Raw;
    uint32_t Shown;
  };
  // In A4R4G4B4, 0xFF0F is alpha F, red F, green 0, blue F, which shows as 0xFFFF00FF. In
  // A1R5G5B5, 0xFC00 is the alpha bit and five red bits. The X formats show as opaque although
  // their unused bits are zero here.
  const Case cases[] = {
      {Format::A8R8G8B8, 0xFFFF00FFu, 0xFFFF00FFu}, {Format::X8R8G8B8, 0x0000FF00u, 0xFF00FF00u},
      {Format::A4R4G4B4, 0xFF0Fu, 0xFFFF00FFu},     {Format::A1R5G5B5, 0xFC00u, 0xFFFF0000u},
      {Format::X1R5G5B5, 0x03E0u, 0xFF00FF00u},     {Format::R5G6B5, 0x001Fu, 0xFF0000FFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatName(c.F));
    std::shared_ptr<Texture> tex;
    // The odd width matters for the 16-bit formats: a row is then 6 bytes, and the pitch check
    // below shows that it is not padded to 8.
    ASSERT_EQ(Dev->CreateTexture(3, 2, 1, 0, c.F, Pool::Managed, tex), 0);
    const int32_t bpp = BytesPerPixel(c.F);
    LockedRect lr;
    const Rect outside{0, 0, 4, 2};  // one column too wide
    // The refused lock must leave the level unlocked, since the next line locks it again and has
    // to succeed.
    EXPECT_NE(tex->LockRect(0, lr, &outside, 0), 0);
    ASSERT_EQ(tex->LockRect(0, lr, nullptr, 0), 0);
    EXPECT_EQ(lr.Pitch, 3 * bpp);
    // Copies the low bytes of Raw, which on a little-endian machine are the whole pixel in the
    // 16-bit formats too.
    for (int i = 0; i < 6; ++i) std::memcpy(static_cast<uint8_t*>(lr.Bits) + i * bpp, &c.Raw, size_t(bpp));
    tex->UnlockRect(0);
    ASSERT_EQ(tex->LockRect(0, lr, nullptr, kLockReadOnly), 0);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(lr.Bits) + i * bpp, &c.Raw, size_t(bpp)), 0);
    tex->UnlockRect(0);
    Dev->SetTexture(0, tex);
    Dev->SetTextureStageState(0, TSS::ColorOp, kTopSelectArg1);
    Dev->SetTextureStageState(0, TSS::AlphaOp, kTopSelectArg1);
    Dev->Clear(kClearTarget, 0xFF000000, 1, 0);
    Draw<VT>(Primitive::TriangleStrip,
             {{-0.5f, 1.5f, 0, 0xFFFFFFFF, 0, 1},
              {2.5f, 1.5f, 0, 0xFFFFFFFF, 1, 1},
              {-0.5f, -0.5f, 0, 0xFFFFFFFF, 0, 0},
              {2.5f, -0.5f, 0, 0xFFFFFFFF, 1, 0}},
             kFvfXyz | kFvfDiffuse | kFvfTex1, 2);
    // This is pixel (2, 1), the last texel of the texture. It is read without Px, so its alpha
    // byte counts as well.
    EXPECT_EQ(gltest::ReadBackBuffer(*Dev)[W + 2], c.Shown);
  }
}

TEST_F(GLDeviceTest, BoxFilteredMipLevelsAreMadeOnTheCpu) {
  std::shared_ptr<Texture> tex;
  // A level count of 0 asks for the whole chain: 4 x 2, 2 x 1 and 1 x 1, three levels.
  ASSERT_EQ(Dev->CreateTexture(4, 2, 0, 0, Format::A8R8G8B8, Pool::Managed, tex), 0);
  ASSERT_EQ(tex->GetLevelCount(), 3u);
  LockedRect lr;
  tex->LockRect(0, lr, nullptr, 0);
  const uint32_t px[8] = {0xFF000000, 0xFF040404, 0x00FFFFFF, 0x00FFFFFF,
                          0xFF000000, 0xFF000000, 0x00FFFFFF, 0x00FFFFFF};
  std::memcpy(lr.Bits, px, sizeof px);
  tex->UnlockRect(0);
  ASSERT_EQ(FilterTextureBox(*tex), 0);
  tex->LockRect(1, lr, nullptr, kLockReadOnly);
  // The left 2 x 2 block has one texel of 4 and three of 0 in each colour, so the average is 1.
  // Its alpha is 0xFF throughout.
  EXPECT_EQ(static_cast<uint32_t*>(lr.Bits)[0], 0xFF010101u);
  EXPECT_EQ(static_cast<uint32_t*>(lr.Bits)[1], 0x00FFFFFFu);
  tex->UnlockRect(1);
  tex->LockRect(2, lr, nullptr, kLockReadOnly);
  // Averages 0xFF010101 and 0x00FFFFFF: each colour is (1 + 255) / 2 = 128, and the alpha of 127.5
  // must round up to 128.
  EXPECT_EQ(static_cast<uint32_t*>(lr.Bits)[0], 0x80808080u);
  tex->UnlockRect(2);
}

TEST_F(GLDeviceTest, RenderTargetsReadBackRightSideUpWithAndWithoutDepth) {
  for (bool withDepth : {false, true}) {
    SCOPED_TRACE(withDepth);
    std::shared_ptr<Texture> rt;
    ASSERT_EQ(Dev->CreateTexture(8, 8, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, rt), 0);
    std::shared_ptr<Surface> level, depth, back, backDepth;
    rt->GetSurfaceLevel(0, level);
    if (withDepth) {
      ASSERT_EQ(Dev->CreateDepthStencilSurface(8, 8, Format::D16, 0, depth), 0);
    }
    // The back buffer and its depth surface are fetched before the switch, because they are needed
    // to switch back below.
    Dev->GetBackBuffer(back);
    Dev->GetDepthStencilSurface(backDepth);
    ASSERT_EQ(Dev->SetRenderTarget(level, depth), 0);
    // The projection must match the 8 x 8 target. No viewport is set here, so SetRenderTarget
    // itself has to fit it to the new target.
    Dev->SetTransform(TransformKind::Projection, Projection2D(8, 8));
    // The depth is cleared only when a depth surface is attached. In the other pass the pointer is
    // null and depth testing is off.
    Dev->Clear(withDepth ? kClearTarget | kClearZBuffer : kClearTarget, 0xFF0000FF, 1, 0);
    Dev->SetRenderState(RS::ZEnable, withDepth ? 1 : 0);
    Quad(-0.5f, -0.5f, 7.5f, 1.5f, 0xFFFF0000, 0.5f);                 // rows 0..1 red
    // The green is drawn last and covers rows 0 to 3, but in rows 0 and 1 its depth of 0.8 loses
    // to the red's 0.5.
    if (withDepth) Quad(-0.5f, -0.5f, 7.5f, 3.5f, 0xFF00FF00, 0.8f);  // behind the red, visible in rows 2..3
    const auto img = gltest::ReadSurface(*level);
    // Index 0 is the start of the top row and 8 * 7 the start of the bottom one, so an upside-down
    // read-back would swap red and blue.
    EXPECT_EQ(img[0], 0xFFFF0000u);
    EXPECT_EQ(img[8 * 7], 0xFF0000FFu);
    if (withDepth) {
      EXPECT_EQ(img[8 * 2], 0xFF00FF00u);
    }
    // Drawn onto the back buffer, its row 0 is at the top there too.
    ASSERT_EQ(Dev->SetRenderTarget(back, backDepth), 0);
    Dev->SetRenderState(RS::ZEnable, 0);
    Dev->SetTransform(TransformKind::Projection, Projection2D(W, H));
    Dev->SetTexture(0, rt);
    Dev->SetTextureStageState(0, TSS::ColorOp, kTopSelectArg1);
    Draw<VT>(Primitive::TriangleStrip,
             {{-0.5f, 7.5f, 0, 0xFFFFFFFF, 0, 1},
              {7.5f, 7.5f, 0, 0xFFFFFFFF, 1, 1},
              {-0.5f, -0.5f, 0, 0xFFFFFFFF, 0, 0},
              {7.5f, -0.5f, 0, 0xFFFFFFFF, 1, 0}},
             kFvfXyz | kFvfDiffuse | kFvfTex1, 2);
    const auto bb = gltest::ReadBackBuffer(*Dev);
    EXPECT_EQ(Px(bb, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Px(bb, 0, 7), 0xFF0000FFu);
    // Puts stage 0 back to no texture and modulate, so that the quads of the next pass show their
    // vertex colours again.
    Dev->SetTexture(0, nullptr);
    Dev->SetTextureStageState(0, TSS::ColorOp, kTopModulate);
  }
}

TEST_F(GLDeviceTest, BackBufferKeepsItsPictureAcrossPresent) {
  Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF00FF00);
  // The scene must be closed before Present.
  Dev->EndScene();
  ASSERT_EQ(Dev->Present(), 0);
  // Presenting twice also catches a back end that alternates between two buffers, where the
  // picture could be missing after one Present and back after the next.
  ASSERT_EQ(Dev->Present(), 0);
  const auto img = gltest::ReadBackBuffer(*Dev);
  EXPECT_EQ(Px(img, 1, 1), 0xFF00FF00u);
  EXPECT_EQ(Px(img, 5, 5), 0xFF000000u);
  // Opens a scene again to match the EndScene in TearDown.
  Dev->BeginScene();
}

TEST_F(GLDeviceTest, LightingFollowsDirect3DFormula) {
  // One directional light on a quad facing -z (towards the eye of an identity view).
  Dev->SetRenderState(RS::Lighting, 1);
  Dev->SetRenderState(RS::Ambient, 0xFF202020);
  // The vertices carry no colour, so both the diffuse and the ambient part are taken from the
  // material.
  Dev->SetRenderState(RS::DiffuseMaterialSource, kMcsMaterial);
  Dev->SetRenderState(RS::AmbientMaterialSource, kMcsMaterial);
  Material m;
  m.Diffuse = m.Ambient = {1.0f, 0.5f, 0.25f, 1};
  Dev->SetMaterial(m);
  Light l;
  l.Type = kLightDirectional;
  l.Diffuse = {0.8f, 0.8f, 0.8f, 1};
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  // The direction is the way the light travels. Turned round and multiplied with the normal (0, 0,
  // -1), it gives cos 0.5, about 0.878.
  l.Direction = {0, s, c};  // travels into the screen at 0.5 rad from the normal
  Dev->SetLight(0, l);
  Dev->LightEnable(0, true);
  Draw<VN>(Primitive::TriangleStrip,
           {{-0.5f, 7.5f, 0, 0, 0, -1},
            {7.5f, 7.5f, 0, 0, 0, -1},
            {-0.5f, -0.5f, 0, 0, 0, -1},
            {7.5f, -0.5f, 0, 0, 0, -1}},
           kFvfXyz | kFvfNormal, 2);
  const uint32_t px = gltest::ReadBackBuffer(*Dev)[3 * W + 3];
  const float amb = 0x20 / 255.0f;
  // Each channel is material x (ambient + light x cosine). Red is 0.125 + 0.8 x 0.878 = 0.828, or
  // about 211 of 255, and green and blue are a half and a quarter of that. The tolerance of 2
  // allows for rounding in the driver.
  const float expect[3] = {amb * 1.0f + 0.8f * c * 1.0f, amb * 0.5f + 0.8f * c * 0.5f,
                           amb * 0.25f + 0.8f * c * 0.25f};
  const uint32_t got[3] = {(px >> 16) & 255, (px >> 8) & 255, px & 255};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], std::min(1.0f, expect[i]) * 255, 2.0) << i;
}

TEST_F(GLDeviceTest, UserClipPlaneKeepsThePositiveSide) {
  // A point stays when -x + 4 is not negative: x = 3 gives 1 and is drawn, x = 6 gives -2 and is
  // cut. Column 4 lies exactly on the plane, so it is not checked.
  Dev->SetClipPlane(0, {-1, 0, 0, 4});  // keeps x <= 4
  Dev->SetRenderState(RS::ClipPlaneEnable, 1);
  Quad(-0.5f, -0.5f, 7.5f, 1.5f, 0xFFFFFFFF);
  Dev->SetRenderState(RS::ClipPlaneEnable, 0);
  const auto img = gltest::ReadBackBuffer(*Dev);
  EXPECT_EQ(Px(img, 3, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Px(img, 6, 0), 0xFF000000u);
}

TEST(GLAdapterTest, ListsTheGameSizeInTheDesktopFormat) {
  // A size that is hardly a desktop's own mode, so finding it in the list shows that the window's
  // size was added.
  gltest::Window win(40, 30);
  ASSERT_TRUE(win.Api) << win.Error;
  DisplayMode desk;
  win.Api->GetAdapterDisplayMode(desk);
  EXPECT_EQ(desk.Fmt, Format::X8R8G8B8);
  bool found = false;
  for (uint32_t i = 0; i < win.Api->GetAdapterModeCount(); ++i) {
    DisplayMode m;
    win.Api->EnumAdapterModes(i, m);
    found |= m.Width == 40 && m.Height == 30 && m.Fmt == Format::X8R8G8B8;
  }
  EXPECT_TRUE(found);
  // As with the other calls, 0 means success. The 16-bit display format must be refused, although
  // textures in that format are accepted as render targets below.
  EXPECT_EQ(win.Api->CheckDeviceType(Format::X8R8G8B8, Format::X8R8G8B8, false), 0);
  EXPECT_NE(win.Api->CheckDeviceType(Format::R5G6B5, Format::R5G6B5, false), 0);
  for (Format f : {Format::A8R8G8B8, Format::A4R4G4B4, Format::A1R5G5B5, Format::X8R8G8B8, Format::R5G6B5})
    EXPECT_EQ(win.Api->CheckDeviceFormat(Format::X8R8G8B8, kUsageRenderTarget, ResourceType::Texture, f), 0)
        << FormatName(f);
}

}  // namespace

// The back end sends only what changed since the last draw. Its record of
// what GL holds must go with a reset (which sets GL's state anew), and the
// first stage's texture select takes the modulate under white vertices:
// neither may show in the pixels or in GL's state.
TEST_F(GLDeviceTest, ResetForgetsWhatTheTextureUnitsHold) {
  // Disabling stage 0 turns texturing off, so the quad shows its vertex colour alone.
  Dev->SetTextureStageState(0, TSS::ColorOp, kTopDisable);
  Quad(0, 0, 4, 4, 0xFFFFFFFF);  // unit 0 off
  // Asks GL itself, since a wrong record inside the device would not show in the device's own
  // state.
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  Dev->EndScene();
  ASSERT_EQ(Dev->Reset(gltest::WindowedParams(W, H)), 0);
  // Reset drops the states made in SetUp, so the projection, lighting and culling are set again
  // before drawing.
  Dev->SetTransform(TransformKind::Projection, Projection2D(W, H));
  Dev->SetRenderState(RS::Lighting, 0);
  Dev->SetRenderState(RS::CullMode, kCullNone);
  // The same state as before the reset. A device that kept its old record would see no change and
  // send nothing, leaving unit 0 as the reset made it.
  Dev->SetTextureStageState(0, TSS::ColorOp, kTopDisable);
  ASSERT_EQ(Dev->BeginScene(), 0);
  Quad(0, 0, 4, 4, 0xFF00FF00);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(Px(gltest::ReadBackBuffer(*Dev), 1, 1), 0xFF00FF00u);
}

TEST_F(GLDeviceTest, RepeatedDrawReachesGLAsTheDrawAlone) {
  std::shared_ptr<Texture> tex;
  ASSERT_EQ(Dev->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, tex), 0);
  // The texels are never filled in, because this test counts calls and does not look at pixels.
  Dev->SetTexture(0, tex);
  const std::vector<VT> quad = {{0, 4, 0, 0xFFFFFFFF, 0, 1},
                                {4, 4, 0, 0xFFFFFFFF, 1, 1},
                                {0, 0, 0, 0xFFFFFFFF, 0, 0},
                                {4, 0, 0, 0xFFFFFFFF, 1, 0}};
  Draw<VT>(Primitive::TriangleStrip, quad, kFvfXyz | kFvfDiffuse | kFvfTex1, 2);
  // Counted after the first draw, which had to send the buffer, the format and the texture.
  const uint64_t before = GLCallCount();
  Dev->SetTexture(0, tex);
  // Modulate is already the operation in force and the texture is already bound, so neither call
  // may reach GL. The one call left is the draw itself, from the vertex buffer that the device
  // must have kept after Draw returned.
  Dev->SetTextureStageState(0, TSS::ColorOp, kTopModulate);
  ASSERT_EQ(Dev->DrawPrimitive(Primitive::TriangleStrip, 0, 2), 0);
  EXPECT_EQ(GLCallCount() - before, 1u);
}

TEST_F(GLDeviceTest, TextureSelectDrawsAlikeUnderWhiteAndColouredVertices) {
  constexpr uint32_t T = 8;
  std::shared_ptr<Texture> tex;
  ASSERT_EQ(Dev->CreateTexture(T, T, 1, 0, Format::A8R8G8B8, Pool::Managed, tex), 0);
  LockedRect lr;
  ASSERT_EQ(tex->LockRect(0, lr, nullptr, 0), 0);
  // The unsigned product wraps past 32 bits, which is well defined and spreads many different
  // alphas and colours over the texture.
  for (uint32_t i = 0; i < T * T; ++i) static_cast<uint32_t*>(lr.Bits)[i] = i * 0x04F1A7D3u;
  tex->UnlockRect(0);
  // A background that is not black lets a wrong alpha show through the blending.
  Dev->Clear(kClearTarget, 0xFF3070B0, 1, 0);
  Dev->SetRenderState(RS::AlphaBlendEnable, 1);
  Dev->SetRenderState(RS::SrcBlend, kBlendSrcAlpha);
  Dev->SetRenderState(RS::DestBlend, kBlendInvSrcAlpha);
  Dev->SetRenderState(RS::AlphaTestEnable, 0);
  Dev->SetTextureStageState(0, TSS::MinFilter, kTexfLinear);
  // Linear filtering makes the stretched texture blend neighbouring texels, so in-between values
  // are compared too.
  Dev->SetTextureStageState(0, TSS::MagFilter, kTexfLinear);
  Dev->SetTexture(0, tex);
  Dev->SetTextureStageState(0, TSS::ColorOp, kTopSelectArg1);
  Dev->SetTextureStageState(0, TSS::AlphaOp, kTopSelectArg1);
  // The same texture stretched over 12 x 10 pixels, white at the left,
  // coloured at the right (where the select ignores the colour).
  const auto quad = [&](float x, uint32_t c) {
    Draw<VT>(Primitive::TriangleStrip,
             {{x, 11, 0, c, 0, 1}, {x + 12, 11, 0, c, 1, 1}, {x, 1, 0, c, 0, 0}, {x + 12, 1, 0, c, 1, 0}},
             kFvfXyz | kFvfDiffuse | kFvfTex1, 2);
  };
  quad(2, 0xFFFFFFFF);
  // If the vertex colour got through, this one would change both the colour and the alpha. The
  // quad lies 16 columns to the right of the white one.
  quad(18, 0x80123456);
  const auto img = gltest::ReadBackBuffer(*Dev);
  // Compares columns 1 to 14 with 17 to 30, so the quads, which begin at x = 2 and x = 18, are
  // covered along with a column of background before each.
  for (uint32_t y = 0; y < 12; ++y)
    for (uint32_t x = 0; x < 14; ++x) ASSERT_EQ(img[y * W + x + 1], img[y * W + x + 17]) << x << "," << y;
}

// A render target copied onto a managed texture: its picture arrives row 0
// on top, in the managed copy and in what GL draws; a format mismatch or a
// depth surface is refused.
TEST_F(GLDeviceTest, CopyRectsReadsARenderTargetIntoAManagedTextureUpright) {
  std::shared_ptr<Texture> rt, managed, other;
  ASSERT_EQ(Dev->CreateTexture(8, 8, 1, kUsageRenderTarget, Format::X8R8G8B8, Pool::Default, rt), 0);
  ASSERT_EQ(Dev->CreateTexture(8, 8, 1, 0, Format::X8R8G8B8, Pool::Managed, managed), 0);
  ASSERT_EQ(Dev->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, other), 0);
  std::shared_ptr<Surface> from, to, wrong, back, backDepth, depth;
  rt->GetSurfaceLevel(0, from);
  managed->GetSurfaceLevel(0, to);
  other->GetSurfaceLevel(0, wrong);
  Dev->GetBackBuffer(back);
  Dev->GetDepthStencilSurface(backDepth);
  // The target is used without a depth surface, so a null pointer is passed.
  ASSERT_EQ(Dev->SetRenderTarget(from, nullptr), 0);
  Dev->SetTransform(TransformKind::Projection, Projection2D(8, 8));
  Dev->Clear(kClearTarget, 0xFF0000FF, 1, 0);
  Quad(-0.5f, -0.5f, 7.5f, 1.5f, 0xFFFF0000);  // rows 0..1 red
  // The back buffer is made the target again before the copy, so the source is no longer being
  // drawn to.
  ASSERT_EQ(Dev->SetRenderTarget(back, backDepth), 0);
  Dev->SetTransform(TransformKind::Projection, Projection2D(W, H));

  // No rectangles and a count of 0 mean the whole surface.
  ASSERT_EQ(Dev->CopyRects(from, nullptr, 0, to, nullptr), 0);
  const auto copy = gltest::ReadSurface(*to);
  // The top byte of X8R8G8B8 has no meaning, so it is filled in before comparing.
  EXPECT_EQ(copy[0] | 0xFF000000u, 0xFFFF0000u);
  EXPECT_EQ(copy[8 * 7] | 0xFF000000u, 0xFF0000FFu);
  // Drawing with the managed texture shows that the copy also reached GL and not just the memory
  // that ReadSurface looks at.
  Dev->SetTexture(0, managed);
  Dev->SetTextureStageState(0, TSS::ColorOp, kTopSelectArg1);
  Draw<VT>(Primitive::TriangleStrip,
           {{-0.5f, 7.5f, 0, 0xFFFFFFFF, 0, 1},
            {7.5f, 7.5f, 0, 0xFFFFFFFF, 1, 1},
            {-0.5f, -0.5f, 0, 0xFFFFFFFF, 0, 0},
            {7.5f, -0.5f, 0, 0xFFFFFFFF, 1, 0}},
           kFvfXyz | kFvfDiffuse | kFvfTex1, 2);
  const auto bb = gltest::ReadBackBuffer(*Dev);
  EXPECT_EQ(Px(bb, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Px(bb, 0, 7), 0xFF0000FFu);
  Dev->SetTexture(0, nullptr);
  Dev->SetTextureStageState(0, TSS::ColorOp, kTopModulate);

  ASSERT_EQ(Dev->CreateDepthStencilSurface(8, 8, Format::D16, 0, depth), 0);
  // The two formats differ only in whether the top byte is alpha, and that is enough for a
  // refusal, as nothing is converted.
  EXPECT_EQ(Dev->CopyRects(from, nullptr, 0, wrong, nullptr), d3dres::kInvalidCall);
  EXPECT_EQ(Dev->CopyRects(depth, nullptr, 0, to, nullptr), d3dres::kInvalidCall);
  // The back buffer is refused as a destination too, although it was a valid render target above.
  EXPECT_EQ(Dev->CopyRects(from, nullptr, 0, back, nullptr), d3dres::kInvalidCall);
}
