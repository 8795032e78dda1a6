// A particle widget through the GL back end: its particles land in the
// screen at their own 2D position, drawn additively from the particle pool.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "FakeArt.h"
#include "GLTestWindow.h"
#include "GuiRig.h"
#include "UGResManager.h"
#include "UParticleWidget.h"

namespace {

constexpr int32_t W = 800, H = 600;

// The pool "Particles" with every atlas image as a white 16 x 16 square.
std::string ParticlePool() {
  std::vector<testsupport::FakeSeq> seqs;
  for (std::string name : UParticleClasses::kFrameSequences) {
    for (char& c : name) c = char(std::tolower(uint8_t(c)));
    seqs.push_back({name, 16, 16, 1});
  }
  return testsupport::FakePool("Particles", seqs) +
         "<ResourceSet Name=\"Art\"><Include ResType=\"TestSeqPool\"/></ResourceSet>";
}

TEST(ParticleWidgetGLTest, AParticleAt400By300LightsPixelsCentredThere) {
  testsupport::RegisterFakeArt();
  testsupport::GuiGLRig gl(W, H, ParticlePool());
  if (!gl.Ok()) GTEST_SKIP() << gl.Error;
  TGAppData& app = *gl.Rig->App;
  app.Resources->SetResourceSet("Art");
  UParticleClasses::InitParticleFrames(*app.Resources);
  TWidParticles w(&app);
  w.SetVisible(true);
  // Half a size of 6: a square of 12 x 12 in half-red.
  w.DescriptorSource = UGXML::LoadXML(R"(<G><ParticleDescriptor Name="Dot">
      <Color><Key T="0" R="128" G="0" B="0"/><Key T="1" R="128" G="0" B="0"/></Color>
      <Alpha><Key T="0" A="1"/><Key T="1" A="1"/></Alpha>
      <Scale><Key T="0" V="1"/><Key T="1" V="1"/></Scale></ParticleDescriptor></G>)");
  auto p = std::make_unique<TDescriptedParticle>(w.GetDescriptor("Dot"));
  p->Life = 1;
  p->Position = {400, 300, 0.5f};
  p->SizeScale = 6;
  p->Frame = 16;
  w.AddParticle(std::move(p));

  const auto frame = [&] {
    EXPECT_TRUE(app.Device->BeginFrame());
    app.Device->Clear(0xFF000040u, 1, 0);
    w.Draw();
    std::vector<uint32_t> img = gltest::ReadBackBuffer(*app.Device->D3DDevice);
    app.Device->EndFrame();
    return img;
  };
  const std::vector<uint32_t> img = frame();
  int32_t x0 = W, y0 = H, x1 = -1, y1 = -1, lit = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t c = img[size_t(y * W + x)] & 0xFFFFFFu;
      if (c == 0x000040u) continue;
      // Added to the background: red over its blue.
      EXPECT_EQ(c, 0x800040u) << x << "," << y;
      ++lit;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  EXPECT_EQ(lit, 144);
  EXPECT_EQ(x0, 394);
  EXPECT_EQ(x1, 405);
  EXPECT_EQ(y0, 294);
  EXPECT_EQ(y1, 305);
}

}  // namespace
