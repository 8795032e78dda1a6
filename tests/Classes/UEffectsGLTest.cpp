// The menu reveal through the GL back end: the menu shows where the mask
// animotion drew light and stays black elsewhere, and the menu's button
// takes a click while the reveal runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "FakeArt.h"
#include "GLTestWindow.h"
#include "GuiRig.h"
#include "UEffects.h"

namespace {

constexpr int32_t W = 800, H = 600;

std::string ArtConfig() {
  testsupport::RegisterFakeArt();
  return testsupport::FakePool("art", {{"ui/light", 200, 150, 1}}) +
         "<ResourceSet Name=\"Art\"><Include ResType=\"TestSeqPool\"/></ResourceSet>"
         "<WidgetStyle Name=\"Plain\" DefaultWidget=\"TestWidget\"/>";
}

TEST(MenuRevealGLTest, TheMenuShowsWhereTheMaskIsLightAndItsButtonsWork) {
  testsupport::GuiGLRig gl(W, H, ArtConfig());
  if (!gl.Ok()) GTEST_SKIP() << gl.Error;
  TGAppData& app = *gl.Rig->App;
  app.Resources->SetResourceSet("Art");
  app.SetRootWidget(gl.Rig->Build(
      "<Widget Type=\"TestWidget\" Name=\"Menu\" Screen=\"1\" Hit=\"0\" Width=\"800\" Height=\"600\">"
      "<Widget Type=\"TestWidget\" Name=\"B\" X=\"300\" Y=\"250\" Width=\"100\" Height=\"40\"/></Widget>"));
  TGWidget& menu = *app.RootWidget;
  // The menu is all red.
  menu.OnDraw = [&](TGWidget&) { app.Device->DrawRect({0, 0}, {800, 600}, 0xFFFF0000u, bmDefault); };
  // A light patch of 200 x 150 at (250, 200), staying there for 5 s.
  auto mask = std::make_shared<TGInterfaceAnimotion>(app);
  mask->Import(
      *UGXML::LoadXML("<A><Channel Id=\"0\" SeqId=\"ui/light\" Pivot=\"LeftTop\" X=\"250\" Y=\"200\">"
                      "<Segment Type=\"Clip\" SeqId=\"ui/light\" Length=\"5\"/></Channel></A>"));
  menu.ShowEffect = std::make_shared<TMainMenuShowEffect>(app, menu, mask);
  menu.Show();
  app.InterfaceTimer->Delta = 0.05;

  ASSERT_TRUE(app.Device->BeginFrame());
  app.Device->Clear(0xFF00FF00u, 1, 0);
  app.WidgetManager->Draw();
  const std::vector<uint32_t> img = gltest::ReadBackBuffer(*app.Device->D3DDevice);
  app.Device->EndFrame();
  ASSERT_NE(menu.CurrentEffect, nullptr);

  // The mask is a quarter-size picture, so its edges blur over a few pixels.
  int32_t wrong = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const bool lit = x >= 256 && x < 444 && y >= 206 && y < 344;
      const bool dark = x < 244 || x >= 456 || y < 194 || y >= 356;
      const uint32_t c = img[size_t(y * W + x)] & 0xFFFFFFu;
      if ((lit && std::abs(int32_t(c >> 16) - 255) > 3) || (lit && (c & 0xFFFF) != 0) || (dark && c != 0))
        ++wrong;
    }
  EXPECT_EQ(wrong, 0);

  gl.Rig->Take();
  app.WidgetManager->MouseMove(350, 270);
  app.WidgetManager->MouseDown(0);
  app.WidgetManager->MouseUp(0);
  EXPECT_EQ(gl.Rig->Take("B.Click").size(), 1u);
}

}  // namespace
