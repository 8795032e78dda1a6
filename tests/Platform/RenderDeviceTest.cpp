// The device layer's CPU parts: pixel conversions and the recording back end.
#include <gtest/gtest.h>

#include <cstring>

#include "RenderDeviceRecording.h"

using namespace rdev;

namespace {

// Takes every 16-bit value through decode and encode in formats where each bit belongs to a
// channel, so widening must lose nothing. X1R5G5B5 stays out of the loop because its top bit is no
// channel; it is only decoded.
TEST(PixelConversionTest, SixteenBitPixelsSurviveDecodeAndEncode) {
  for (Format f : {Format::A4R4G4B4, Format::A1R5G5B5, Format::R5G6B5}) {
    // The counter is wider than the pixel: a uint16_t would wrap to 0 after 0xFFFF and the loop
    // would never end.
    for (uint32_t v = 0; v < 0x10000; ++v) {
      const uint16_t w = uint16_t(v);
      uint8_t out[2];
      EncodePixel(f, DecodePixel(f, reinterpret_cast<const uint8_t*>(&w)), out);
      uint16_t back;
      std::memcpy(&back, out, 2);
      ASSERT_EQ(back, w) << FormatName(f);
    }
  }
  const uint16_t x = 0x7C00;  // X1R5G5B5 red: alpha reads as opaque
  EXPECT_EQ(DecodePixel(Format::X1R5G5B5, reinterpret_cast<const uint8_t*>(&x)), 0xFFFF0000u);
}

TEST(RecordingDeviceTest, ResetRefusesWhileDefaultPoolObjectsLiveAndLossIsInjectable) {
  RecordingApi api(FakeAdapter::Typical());
  PresentParams p;
  p.BackBufferWidth = 8;
  p.BackBufferHeight = 4;
  std::shared_ptr<Device> dev;
  ASSERT_EQ(api.CreateDevice(nullptr, kCreateHardwareVertexProcessing, p, dev), 0);
  std::shared_ptr<Texture> rt;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, rt), 0);
  // rt lives in the default pool, so Reset is refused until rt.reset() drops the last reference.
  EXPECT_EQ(dev->Reset(p), d3dres::kInvalidCall);
  rt.reset();
  EXPECT_EQ(dev->Reset(p), 0);

  // Loss has two stages: lost until ReleaseLoss, then "not reset" until a Reset succeeds.
  api.LastDevice->InjectLoss(true);
  EXPECT_EQ(dev->Present(), d3dres::kDeviceLost);
  EXPECT_EQ(dev->TestCooperativeLevel(), d3dres::kDeviceLost);
  api.LastDevice->ReleaseLoss();
  EXPECT_EQ(dev->TestCooperativeLevel(), d3dres::kDeviceNotReset);
  EXPECT_EQ(dev->Reset(p), 0);
  EXPECT_EQ(dev->TestCooperativeLevel(), 0);
  // The refused Reset counts too: one refused, one after rt is gone and one after the loss.
  EXPECT_EQ(api.LastDevice->Count(Call::Reset), 3u);
}

TEST(RecordingDeviceTest, ClearFillsOnlyTheViewport) {
  RecordingApi api(FakeAdapter::Typical());
  PresentParams p;
  p.BackBufferWidth = 4;
  p.BackBufferHeight = 2;
  std::shared_ptr<Device> dev;
  ASSERT_EQ(api.CreateDevice(nullptr, kCreateHardwareVertexProcessing, p, dev), 0);
  // Starting at (1, 1), 2 wide and 1 high, the viewport covers indices 1 * 4 + 1 = 5 and 6 of the
  // 4-pixel rows. Pixel 0 lies above it, pixel 7 just to its right.
  dev->SetViewport({1, 1, 2, 1, 0, 1});
  dev->Clear(kClearTarget, 0xFF112233, 1, 0);
  std::shared_ptr<Surface> bb;
  dev->GetBackBuffer(bb);
  LockedRect lr;
  bb->LockRect(lr, nullptr, kLockReadOnly);
  const auto* px = static_cast<const uint32_t*>(lr.Bits);
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[5], 0xFF112233u);
  EXPECT_EQ(px[6], 0xFF112233u);
  EXPECT_EQ(px[7], 0u);
  bb->UnlockRect();
}

// Kept draws, plain and indexed, carry their vertices in drawing order and
// the world matrix they were drawn under.
TEST(RecordingDeviceTest, KeptDrawsCarryTheirVerticesAndWorld) {
  RecordingApi api(FakeAdapter::Typical());
  PresentParams p;
  p.BackBufferWidth = 4;
  p.BackBufferHeight = 4;
  std::shared_ptr<Device> dev;
  ASSERT_EQ(api.CreateDevice(nullptr, kCreateHardwareVertexProcessing, p, dev), 0);
  RecordingDevice& rec = *api.LastDevice;
  rec.KeepVertices = true;
  dev->BeginScene();
  const float verts[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  std::shared_ptr<VertexBuffer> vb;
  ASSERT_EQ(dev->CreateVertexBuffer(sizeof verts, 0, kFvfXyz, Pool::Managed, vb), 0);
  void* bits = nullptr;
  vb->Lock(0, sizeof verts, bits, 0);
  std::memcpy(bits, verts, sizeof verts);
  vb->Unlock();
  dev->SetStreamSource(vb, 12);
  dev->SetTransform(TransformKind::World, d3dx::MatrixTranslation(1, 2, 3));
  // Start vertex 1 and one triangle: the record must hold vertices 1, 2 and 3.
  EXPECT_EQ(dev->DrawPrimitive(Primitive::TriangleList, 1, 1), 0);
  // Changing the world between draws shows that each record keeps its own matrix: the first must
  // still have the translation's 3 in m[3][2].
  dev->SetTransform(TransformKind::World, d3dx::MatrixScaling(2, 2, 2));
  const uint16_t idx[3] = {3, 0, 2};
  EXPECT_EQ(dev->DrawIndexedPrimitiveUP(Primitive::TriangleList, 0, 4, 1, idx, verts, 12), 0);
  // Index 4 is past the four declared vertices (0 to 3), so this draw is refused and leaves no
  // record; Drawn ends up with two.
  const uint16_t outside[3] = {0, 1, 4};
  EXPECT_EQ(dev->DrawIndexedPrimitiveUP(Primitive::TriangleList, 0, 4, 1, outside, verts, 12),
            d3dres::kInvalidCall);
  dev->EndScene();

  ASSERT_EQ(rec.Drawn.size(), 2u);
  EXPECT_EQ(rec.Drawn[0].World.m[3][2], 3);
  EXPECT_EQ(rec.Drawn[1].World.m[0][0], 2);
  float got[3][3];
  // Three vertices of 12 bytes make 36. A mismatch must stop the test here, as the memcpy would
  // read past a shorter record.
  ASSERT_EQ(rec.Drawn[0].Vertices.size(), sizeof got);
  std::memcpy(got, rec.Drawn[0].Vertices.data(), sizeof got);
  EXPECT_EQ(got[0][0], 1);  // from vertex 1
  ASSERT_EQ(rec.Drawn[1].Vertices.size(), sizeof got);
  std::memcpy(got, rec.Drawn[1].Vertices.data(), sizeof got);
  EXPECT_EQ(got[0][0], 1);  // vertex 3
  EXPECT_EQ(got[0][1], 1);
  EXPECT_EQ(got[1][0], 0);  // vertex 0
  EXPECT_EQ(got[2][1], 1);  // vertex 2
}

}  // namespace

// The surface copy: rectangles land at their points, and a call that breaks
// a rule (another format, a rectangle off either surface) copies nothing.
TEST(RecordingDeviceTest, CopyRectsCopiesWholeOrInPiecesAndRefusesWhatCannotBe) {
  RecordingApi api(FakeAdapter::Typical());
  PresentParams p;
  p.BackBufferWidth = 4;
  p.BackBufferHeight = 4;
  std::shared_ptr<Device> dev;
  ASSERT_EQ(api.CreateDevice(nullptr, kCreateHardwareVertexProcessing, p, dev), 0);
  std::shared_ptr<Texture> a, b, other;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, a), 0);
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, b), 0);
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, Format::X8R8G8B8, Pool::Managed, other), 0);
  std::shared_ptr<Surface> sa, sb, so;
  a->GetSurfaceLevel(0, sa);
  b->GetSurfaceLevel(0, sb);
  other->GetSurfaceLevel(0, so);
  LockedRect lr;
  sa->LockRect(lr, nullptr, 0);
  // Pixel i carries the number i, so a copied pixel tells which source pixel it came from.
  for (uint32_t i = 0; i < 16; ++i) static_cast<uint32_t*>(lr.Bits)[i] = 0xFF000000u + i;
  sa->UnlockRect();
  const auto pixels = [](Surface& S) {
    LockedRect l;
    S.LockRect(l, nullptr, kLockReadOnly);
    std::vector<uint32_t> out(static_cast<const uint32_t*>(l.Bits),
                              static_cast<const uint32_t*>(l.Bits) + 16);
    S.UnlockRect();
    return out;
  };

  ASSERT_EQ(dev->CopyRects(sa, nullptr, 0, sb, nullptr), 0);
  EXPECT_EQ(pixels(*sb), pixels(*sa));
  // Pixel (1, 1) to (3, 0), the 2 x 1 strip at (0, 3) to (2, 2).
  const Rect rects[] = {{1, 1, 2, 2}, {0, 3, 2, 4}};
  const Point points[] = {{3, 0}, {2, 2}};
  ASSERT_EQ(dev->CopyRects(sa, rects, 2, sa, points), d3dres::kInvalidCall);  // onto itself
  // sb still holds the original numbering, so the expected values are source indices: (1, 1) is 5,
  // and the strip from (0, 3) is 12 and 13, or 0x0C and 0x0D.
  ASSERT_EQ(dev->CopyRects(sb, rects, 2, sa, points), 0);
  const std::vector<uint32_t> after = pixels(*sa);
  EXPECT_EQ(after[3], 0xFF000005u);
  EXPECT_EQ(after[2 * 4 + 2], 0xFF00000Cu);
  EXPECT_EQ(after[2 * 4 + 3], 0xFF00000Du);
  EXPECT_EQ(after[0], 0xFF000000u);

  const std::vector<uint32_t> before = pixels(*sb);
  const Rect outside[] = {{0, 0, 2, 2}, {3, 3, 5, 4}};
  EXPECT_EQ(dev->CopyRects(sa, outside, 2, sb, nullptr), d3dres::kInvalidCall);
  // The first point fits, but the two-wide strip placed at x = 3 would end at 5 on a 4-wide
  // surface. Copying the first rectangle before checking the second would turn pixel 0 of sb from
  // 0xFF000000 into 0xFF000005.
  const Point off[] = {{0, 0}, {3, 3}};
  EXPECT_EQ(dev->CopyRects(sa, rects, 2, sb, off), d3dres::kInvalidCall);
  EXPECT_EQ(dev->CopyRects(sa, nullptr, 0, so, nullptr), d3dres::kInvalidCall);
  EXPECT_EQ(pixels(*sb), before);
  // Two copies done and four refused: refused calls are counted as well.
  EXPECT_EQ(api.LastDevice->Count(Call::CopyRects), 6u);
}
