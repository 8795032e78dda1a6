// The sea's pass through the GL back end over the shipped tile: the water
// texture's top-left texel is the tile's top-left under the four layers, so
// the pass neither flips nor shifts the tile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "GLTestWindow.h"
#include "ShippedArt.h"
#include "UGModel.h"
#include "USceneDecorations.h"

namespace {

std::vector<uint32_t> ReadTexture(const IGTexturePtr& T) {
  auto tex = std::dynamic_pointer_cast<IGD3DTexture>(T);
  EXPECT_TRUE(tex);
  std::shared_ptr<rdev::Surface> s;
  EXPECT_EQ(tex->GetD3DTexture()->GetSurfaceLevel(0, s), 0);
  return gltest::ReadSurface(*s);
}

// C under a layer of colour L at Alpha (0..255), channel by channel.
uint32_t Over(uint32_t C, uint32_t L, int32_t Alpha) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const double c = (C >> shift) & 0xFF, l = (L >> shift) & 0xFF;
    out |= uint32_t(c + (l - c) * Alpha / 255.0 + 0.5) << shift;
  }
  return out;
}

TEST(WaterGLTest, TheTargetsTopLeftTexelIsTheTilesTopLeft) {
  testsupport::ShippedArt art(256, 256);
  if (!art.Ok()) GTEST_SKIP() << "no GL window or data folder";
  art.Res->SetResourceSet("MenuScreen");
  const IGTexturePtr tile = UGModel::FindSeqTexture(art.Res.get(), "models/scene_ice/LVLIceSeaTileDiff");
  ASSERT_TRUE(tile);
  const std::vector<uint32_t> t = ReadTexture(tile);
  ASSERT_EQ(t.size(), 256u * 256u);
  const auto at = [&](int x, int y) { return t[size_t(y * 256 + x)] & 0xFFFFFFu; };

  TGWaterEffect water(*art.Dev, art.Res.get());
  ASSERT_TRUE(art.Dev->BeginFrame());
  water.RenderTexture();
  water.Draw();  // switches back to the back buffer
  art.Dev->EndFrame();
  const std::vector<uint32_t> w = ReadTexture(water.Texture());
  ASSERT_EQ(w.size(), 256u * 256u);

  // At time 0 the layers start at u 0, 0, 0.5, 0.75 and v 0, 0.25, 0, 0:
  // texel (0, 0) first, then every texel the same way.
  const auto expected = [&](int x, int y) {
    return Over(Over(Over(at(x, y), at(x, (y + 64) % 256), 128), at((x + 128) % 256, y), 85),
                at((x + 192) % 256, y), 64);
  };
  const auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 9) return false;
    return true;
  };
  EXPECT_TRUE(near(w[0] & 0xFFFFFFu, expected(0, 0))) << std::hex << w[0] << " " << expected(0, 0);
  int32_t wrong = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) wrong += !near(w[size_t(y * 256 + x)] & 0xFFFFFFu, expected(x, y));
  EXPECT_EQ(wrong, 0);
  // The tile's seamless waves vary: the check above is not one of a flat colour.
  EXPECT_NE(at(0, 0), at(128, 64));
}

}  // namespace
