// A particle widget through the GL back end: its particles land in the
// screen at their own 2D position, upright (the image's top-left corner
// top-left), drawn additively from the particle pool.
#include <gtest/gtest.h>

#include <algorithm>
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
  // The lit pixels' bounds; every lit pixel is the dot's red added to the blue.
  const auto litBox = [&](const std::vector<uint32_t>& Img) {
    struct {
      int32_t X0 = W, Y0 = H, X1 = -1, Y1 = -1, Lit = 0;
    } box;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const uint32_t c = Img[size_t(y * W + x)] & 0xFFFFFFu;
        if (c == 0x000040u) continue;
        EXPECT_EQ(c, 0x800040u) << x << "," << y;
        ++box.Lit;
        box.X0 = std::min(box.X0, x), box.Y0 = std::min(box.Y0, y);
        box.X1 = std::max(box.X1, x), box.Y1 = std::max(box.Y1, y);
      }
    return box;
  };
  const auto centred = litBox(frame());
  EXPECT_EQ(centred.Lit, 144);
  EXPECT_EQ(centred.X0, 394);
  EXPECT_EQ(centred.X1, 405);
  EXPECT_EQ(centred.Y0, 294);
  EXPECT_EQ(centred.Y1, 305);

  // The image's top-left corner lies top-left on the screen: a rectangle
  // twice the white image's size, whose other three quarters are empty
  // page, lights only the quad's top-left quarter. The image furthest right
  // on the page has nothing right of it or below it.
  TParticleFrameRec last = UParticleClasses::ParticleFrames[0];
  for (const TParticleFrameRec& f : UParticleClasses::ParticleFrames)
    if (f.V0 == last.V0 && f.U0 > last.U0) last = f;
  ASSERT_LT(last.U1 * 2 - last.U0, 1.0f);
  UParticleClasses::ParticleFrames[16] = {last.U0, last.V0, 2 * last.U1 - last.U0, 2 * last.V1 - last.V0};
  const auto quarter = litBox(frame());
  // The texel row and column at the image's edge may sample either side.
  EXPECT_EQ(quarter.X0, 394);
  EXPECT_EQ(quarter.Y0, 294);
  EXPECT_LE(quarter.X1, 400);
  EXPECT_LE(quarter.Y1, 300);
  EXPECT_GE(quarter.Lit, 36);
  UParticleClasses::InitParticleFrames(*app.Resources);
}

}  // namespace
