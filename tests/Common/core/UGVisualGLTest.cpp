// A nine-slice frame through the GL back end: wider and taller than its
// sprite, its corners, edges and cut tiles cover exactly its box.
#include <gtest/gtest.h>

#include "CoreGLRig.h"
#include "FakeArt.h"
#include "UGVisual.h"

namespace {

constexpr int32_t W = 64, H = 40;

TEST(VisualGLTest, NineSliceCoversExactlyItsBox) {
  coregl::Rig rig(W, H);
  ASSERT_TRUE(rig.Ok()) << rig.Error;
  testsupport::FakeArt art(*rig.Dev, testsupport::FakePool("art", {{"frame", 20, 12, 1}}));
  TGVisualContextRec ctx;
  ctx.Resources = art.Manager.get();
  ctx.Device = rig.Dev.get();
  TGVisRect v(ctx, UGXML::LoadXML(R"(<Visual SeqId="frame" Left="4" Top="3" Right="5" Bottom="2"/>)"));
  ASSERT_TRUE(rig.Dev->BeginFrame());
  rig.Dev->Clear(0xFF000000u, 1, 0);
  // Inner tile 11 x 7: columns 11, 11, 11 and 3; rows 7, 7, 4.
  v.Draw(7, 5, 45, 23);
  const std::vector<uint32_t> img = rig.ReadBack();
  rig.Dev->EndFrame();
  int32_t wrong = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const bool inside = x >= 7 && x < 52 && y >= 5 && y < 28;
      const uint32_t rgb = img[size_t(y * W + x)] & 0xFFFFFFu;
      if (inside ? rgb != 0xFFFFFFu : rgb != 0) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
