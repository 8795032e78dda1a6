// The graphics device on the real GL back end (headless): pixels read back.
#include <epoxy/gl.h>
// epoxy first: it must come before any other GL header.
#include <SDL.h>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "DeviceRigs.h"
#include "GLTestWindow.h"
#include "TestSupport.h"
#include "UGGraphicsDevice.h"

namespace {

// Draws through the graphics device into a small GL back buffer and compares the pixels read back,
// by colour, since the fixture's reader sets alpha to full. The fixture clears to black and opens
// a frame before each test and ends it afterwards. Tests that present or take a screenshot end
// that frame themselves and must open a new one before they return. The screenshot tests also move
// to a temporary folder, because the file names are relative, and go back at the end.
constexpr int32_t W = 32, H = 24;

class GLGraphicsDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Rig = std::make_unique<testsupport::GLDeviceRig>(W, H);
    ASSERT_TRUE(Rig->Ok()) << Rig->Error;
    // Dev is set after the rig has proved usable. If the check above fails, the test body is
    // skipped but TearDown still runs, and it finds Dev null.
    Dev = Rig->Dev.get();
    Dev->Clear(0xFF000000, 1, 0);
    ASSERT_TRUE(Dev->BeginFrame());
  }
  void TearDown() override {
    if (Dev) Dev->EndFrame();
    Rig.reset();
  }
  std::vector<uint32_t> Read() {
    std::vector<uint32_t> out = gltest::ReadBackBuffer(*Dev->D3DDevice);
    for (auto& v : out) v |= 0xFF000000u;
    return out;
  }

  std::unique_ptr<testsupport::GLDeviceRig> Rig;
  // Borrowed from Rig, so it must not be used once Rig is reset.
  TGGraphicsDevice* Dev = nullptr;
};

TEST_F(GLGraphicsDeviceTest, DrawRectCoversExactlyItsPixelsAndClearKeepsToTheViewport) {
  // The end corner is exclusive: 2 to 6 and 3 to 5 cover columns 2 to 5 and rows 3 to 4, eight
  // pixels.
  Dev->DrawRect({2, 3}, {6, 5}, 0xFF00FF00, bmNone);
  Dev->PushState();
  Dev->State.Viewport = UGUtils::MakeRect(20, 10, 30, 20);
  // Clear must stop at the viewport set above; pixels outside it keep the black from SetUp or the
  // green rectangle.
  Dev->Clear(0xFFFF0000, 1, 0);
  Dev->PopState();
  const auto img = Read();
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      uint32_t expect = 0xFF000000u;
      if (x >= 2 && x <= 5 && y >= 3 && y <= 4) expect = 0xFF00FF00u;
      if (x >= 20 && x < 30 && y >= 10 && y < 20) expect = 0xFFFF0000u;
      ASSERT_EQ(img[size_t(y) * W + x], expect) << x << "," << y;
    }
}

TEST_F(GLGraphicsDeviceTest, TexturedRectIsTexelExact) {
  auto tex = Dev->CreateTexture(4, 2, TGPixelFormat::pfX8R8G8B8, false);
  TGLockedRect lr;
  tex->Lock(nullptr, true, 0, lr);
  // Each of the eight texels gets its own colour, so a swapped or shifted one shows. The largest,
  // 0x00102030 * 8 = 0x00810180, still leaves the top byte zero.
  for (uint32_t i = 0; i < 8; ++i) static_cast<uint32_t*>(lr.Bits)[i] = 0x00102030u * (i + 1);
  tex->Unlock();
  Dev->PushState();
  Dev->State.Stages[0].Texture = tex;
  // The rectangle is as large as the texture, 4 by 2, and point sampling keeps neighbouring texels
  // from mixing.
  Dev->State.Stages[0].Filter = sfPoint;
  Dev->State.Stages[0].Op = soTexture;
  Dev->DrawTexturedRect({10, 10}, {14, 12}, {0, 0}, {1, 1}, 0xFFFFFFFF, bmNone);
  Dev->PopState();
  const auto img = Read();
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(img[size_t(10 + y) * W + 10 + x], 0xFF000000u | (0x00102030u * uint32_t(y * 4 + x + 1)));
  EXPECT_EQ(img[size_t(9) * W + 10], 0xFF000000u);
  EXPECT_EQ(img[size_t(10) * W + 14], 0xFF000000u);
}

TEST_F(GLGraphicsDeviceTest, BlendModesAndAlphaTest) {
  const uint32_t dst = 0xFF4080C0, src = 0x80FF8000;
  // Works out the expected colour by applying f to each of the three colour bytes, clamping to
  // 0..255 and setting full alpha.
  auto mix = [](uint32_t s, uint32_t d, auto f) {
    uint32_t out = 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8)
      out |= uint32_t(std::clamp(f((s >> sh) & 255, (d >> sh) & 255), 0, 255)) << sh;
    return out;
  };
  const int a = 0x80;
  struct Case {
    uint8_t Mode;
    uint32_t Expect;
  };
  // Adding 127 before dividing by 255 rounds to nearest. For red, 255 over 64 at alpha 128,
  // bmDefault gives (32640 + 8128 + 127) / 255 = 160, while bmAdd gives 319, clamped to 255.
  const Case cases[] = {
      {bmNone, src | 0xFF000000u},
      {bmDefault, mix(src, dst, [&](int s, int d) { return (s * a + d * (255 - a) + 127) / 255; })},
      {bmAdd, mix(src, dst, [](int s, int d) { return s + d; })},
      {bmMul, mix(src, dst, [](int s, int d) { return (s * d + 127) / 255; })},
      {bmIntense, mix(src, dst, [&](int s, int d) { return (s * a + 127) / 255 + d; })},
      {bmKeep, dst},
  };
  for (const Case& c : cases) {
    // Repainted for each case, as the previous one left its own result there.
    Dev->DrawRect({0, 0}, {4, 4}, dst, bmNone);
    Dev->DrawRect({0, 0}, {4, 4}, src, c.Mode);
    const uint32_t got = Read()[size_t(W) + 1];
    for (int sh = 0; sh < 24; sh += 8)
      EXPECT_NEAR(int((got >> sh) & 255), int((c.Expect >> sh) & 255), 1) << int(c.Mode) << " bits " << sh;
  }
  // Alpha exactly 0 is never written; alpha 1 is.
  Dev->DrawRect({0, 0}, {4, 4}, dst, bmNone);
  // bmNone does not blend, so if the left half keeps dst, it is the alpha test that held the
  // pixels back.
  Dev->DrawRect({0, 0}, {2, 4}, 0x00FFFFFF, bmNone);
  Dev->DrawRect({2, 0}, {4, 4}, 0x01FFFFFF, bmNone);
  const auto img = Read();
  EXPECT_EQ(img[size_t(W) + 0], dst);
  EXPECT_EQ(img[size_t(W) + 3], 0xFFFFFFFFu);
}

TEST_F(GLGraphicsDeviceTest, RenderTargetWithDepthSurfaceReadsBackRightSideUp) {
  auto rt = Dev->CreateRenderTargetTexture(8, 8, true, true);
  EXPECT_EQ(rt->Format(), TGPixelFormat::pfA8R8G8B8);
  auto ds = Dev->CreateDepthStencilSurface(8, 8);
  rt->SetUserObject(ds);
  Dev->PushState();
  Dev->State.RenderTarget = rt;
  Dev->State.Viewport = UGUtils::MakeRect(0, 0, 8, 8);
  Dev->Clear(0xFF0000FF, 1, 0);
  // Red in the top two rows over blue makes the picture uneven, so a flipped read-back would put
  // blue in row 0.
  Dev->DrawRect({0, 0}, {8, 2}, 0xFFFF0000, bmNone);
  Dev->PopState();
  TGLockedRect lr;
  rt->Lock(nullptr, false, 0, lr);
  EXPECT_EQ(static_cast<uint32_t*>(lr.Bits)[0], 0xFFFF0000u);
  EXPECT_EQ(static_cast<uint32_t*>(lr.Bits)[8 * 7], 0xFF0000FFu);
  rt->Unlock();
  // Pixels written through a lock reach the target; the rest of it stays.
  const TGRect row7 = UGUtils::MakeRect(0, 7, 8, 8);
  rt->Lock(&row7, true, 0, lr);
  // Bits points at the locked rectangle, not at the texture, so index 1 is the pixel at column 1
  // of row 7.
  static_cast<uint32_t*>(lr.Bits)[1] = 0xFF00FF00u;
  rt->Unlock();
  rt->Lock(nullptr, false, 0, lr);
  EXPECT_EQ(static_cast<uint32_t*>(lr.Bits)[8 * 7 + 1], 0xFF00FF00u);
  EXPECT_EQ(static_cast<uint32_t*>(lr.Bits)[8 * 7], 0xFF0000FFu);
  EXPECT_EQ(static_cast<uint32_t*>(lr.Bits)[0], 0xFFFF0000u);
  rt->Unlock();
}

// Decodes a JPEG file into packed rows, three bytes a pixel, top row first. If the file cannot be
// opened, the result is empty and w and h keep the caller's values, so callers check the size
// before indexing.
std::vector<uint8_t> ReadJpeg(const std::string& name, int& w, int& h) {
  FILE* f = std::fopen(name.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (!f) return {};
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr jerr{};
  // The error handler has to be in place before the decompressor is created, since that call
  // already reports through it.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  w = int(cinfo.output_width), h = int(cinfo.output_height);
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Each read advances output_scanline, so the target row is worked out anew on every pass.
    JSAMPROW row = &rgb[size_t(cinfo.output_scanline) * w * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return rgb;
}

TEST_F(GLGraphicsDeviceTest, ScreenshotTakesTheFirstFreeNumberAndIsNotUpsideDown) {
  const auto dir = testsupport::MakeTempDir("glshots");
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  // Numbers 00 to 04 are taken, which leaves 05 as the first free one.
  for (int i = 0; i < 5; ++i) std::ofstream("screenshot0" + std::to_string(i) + ".jpg") << "x";
  Dev->DrawRect({0, 0}, {32, 8}, 0xFFFF0000, bmNone);
  Dev->DrawRect({0, 16}, {32, 24}, 0xFF0000FF, bmNone);
  Dev->EndFrame();
  Dev->RequestScreenShot();
  // The request alone writes nothing; the picture is saved during this present.
  Dev->Present();
  int w = 0, h = 0;
  const auto rgb = ReadJpeg("screenshot05.jpg", w, h);
  ASSERT_EQ(w, W);
  ASSERT_EQ(h, H);
  auto at = [&](int x, int y, int ch) { return int(rgb[(size_t(y) * w + x) * 3 + ch]); };
  // JPEG is lossy, so the colours are checked against limits, at points well inside the bands.
  EXPECT_GT(at(16, 3, 0), 230);
  EXPECT_LT(at(16, 3, 2), 25);
  EXPECT_LT(at(16, 12, 0), 25);
  EXPECT_GT(at(16, 20, 2), 230);
  EXPECT_LT(at(16, 20, 0), 25);
  EXPECT_FALSE(std::filesystem::exists("screenshot06.jpg"));
  std::filesystem::current_path(old);
  // TearDown ends a frame, so one has to be open again.
  Dev->BeginFrame();
}

// The window's own pixels (what the last present showed), row 0 at the top.
std::vector<uint32_t> ReadWindow() {
  GLint oldRead = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &oldRead);
  // Framebuffer 0 is the window itself. The old binding is put back afterwards so that the device
  // finds the GL state as it left it.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  std::vector<uint32_t> rows(size_t(W) * H), out(size_t(W) * H);
  glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(oldRead));
  // GL returns the bottom row first, so output row 0 comes from row H - 1, which is 23.
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) out[size_t(y) * W + x] = rows[size_t(H - 1 - y) * W + x] | 0xFF000000u;
  return out;
}

// A present inside the open scene (the loading picture while a resource
// set loads) shows what was drawn so far, and the scene draws on into the
// same back buffer.
TEST_F(GLGraphicsDeviceTest, PresentInsideTheSceneShowsThePictureAndDrawingGoesOn) {
  Dev->DrawRect({0, 0}, {16, 24}, 0xFFFF0000, bmNone);
  Dev->Present();
  EXPECT_TRUE(Dev->InScene());
  const auto shown = ReadWindow();
  EXPECT_EQ(shown[size_t(12) * W + 4], 0xFFFF0000u);
  EXPECT_EQ(shown[size_t(12) * W + 24], 0xFF000000u);
  Dev->DrawRect({16, 0}, {32, 24}, 0xFF0000FF, bmNone);
  const auto img = Read();
  // The red half was drawn before the present; finding it here shows that the back buffer kept its
  // contents.
  EXPECT_EQ(img[size_t(12) * W + 4], 0xFFFF0000u);
  EXPECT_EQ(img[size_t(12) * W + 24], 0xFF0000FFu);
  Dev->EndFrame();
  Dev->Present();
  EXPECT_EQ(ReadWindow()[size_t(12) * W + 24], 0xFF0000FFu);
  Dev->BeginFrame();
}

// A screenshot that cannot be written is a reported engine error, not an
// exit from inside the JPEG library.
TEST_F(GLGraphicsDeviceTest, UnwritableScreenshotRaises) {
  const auto dir = testsupport::MakeTempDir("glshotfail");
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  for (int i = 0; i < 99; ++i) std::ofstream("screenshot" + UGUtils::TwoDigits(i) + ".jpg") << "x";
  // A folder cannot be opened as a file for writing, so the save fails at this name.
  std::filesystem::create_directory("screenshot99.jpg");  // every name taken, the last one a folder
  Dev->EndFrame();
  Dev->RequestScreenShot();
  try {
    Dev->Present();
    // Reached only when the present raised nothing.
    ADD_FAILURE() << "no error";
  } catch (const TMyException& E) {
    // rfind from position 0 tests for a prefix, so whatever follows the file name in the message
    // may vary.
    EXPECT_EQ(
        std::string(E.what()).rfind("TGGraphicsDevice.MakeScreenShot: cannot write screenshot99.jpg", 0), 0u)
        << E.what();
  }
  std::filesystem::current_path(old);
  Dev->BeginFrame();
}

}  // namespace
