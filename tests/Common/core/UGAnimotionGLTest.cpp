// An animotion through the GL back end: a child channel under a moved and
// scaled parent covers exactly the pixels its transform gives.
#include <gtest/gtest.h>

#include "CoreGLRig.h"
#include "FakeArt.h"
#include "UGAnimotion.h"

namespace {

constexpr int32_t W = 64, H = 48;

TEST(AnimotionGLTest, ChildSpriteLandsOnItsPixels) {
  coregl::Rig rig(W, H);
  ASSERT_TRUE(rig.Ok()) << rig.Error;
  testsupport::FakeArt art(*rig.Dev, testsupport::FakePool("art", {{"box", 10, 4, 1}}));
  TGAnimotion a(*art.Manager, nullptr);
  a.Import(*UGXML::LoadXML(R"(<W>
    <Channel Id="0" X="12" Y="6" ScaleX="2" ScaleY="3"/>
    <Channel Id="1" Parent="0" X="4" Y="2" SeqId="box" Pivot="LeftTop"/>
  </W>)"));
  ASSERT_TRUE(rig.Dev->BeginFrame());
  rig.Dev->Clear(0xFF000000u, 1, 0);
  a.Draw(false);
  const std::vector<uint32_t> img = rig.ReadBack();
  rig.Dev->EndFrame();
  // At (12 + 2 * 4, 6 + 3 * 2) = (20, 12), 20 x 12 pixels.
  for (int32_t y = 10; y < 26; ++y)
    for (int32_t x = 18; x < 42; ++x) {
      const bool inside = x >= 20 && x < 40 && y >= 12 && y < 24;
      const uint32_t rgb = img[size_t(y * W + x)] & 0xFFFFFFu;
      if (inside)
        EXPECT_GE(rgb & 0xFF, 0xF0u) << x << "," << y;
      else
        EXPECT_EQ(rgb, 0u) << x << "," << y;
    }
}

}  // namespace
