// The menu reveal through the GL back end over the shipped styles: the menu
// shows exactly as drawn plainly where the mask animotion drew light and
// stays black elsewhere, and the menu's button takes a click while the
// reveal runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FakeArt.h"
#include "GLTestWindow.h"
#include "ShippedGuiRig.h"
#include "UEffects.h"
#include "UGWidButton.h"
#include "UGWidScreen.h"

namespace {

constexpr int32_t W = 800, H = 600;

TEST(MenuRevealGLTest, TheMenuShowsWhereTheMaskIsLightAndItsButtonsWork) {
  testsupport::ShippedGuiRig rig(W, H);
  if (!rig.Ok()) GTEST_SKIP() << rig.Error;
  auto& classes = UGWidget::WidgetClasses();
  for (const TGWidgetClass* c : {&TGWidget::Class, &TGWidButton::Class, &TGWidScreen::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
  TGAppData& app = *rig.App;
  app.SetRootWidget(
      rig.Build("<Widget Type=\"Screen\" Name=\"Menu\" SeqId=\"ui/backdrop\" Width=\"800\" Height=\"600\">"
                "<Widget Type=\"Button\" Name=\"B\" X=\"300\" Y=\"250\" Caption=\"Play\"/></Widget>"));
  TGWidget& menu = *app.RootWidget;
  int32_t clicks = 0;
  menu.GetChild("B").OnClick = [&](TGWidget&) { ++clicks; };
  const auto frame = [&] {
    EXPECT_TRUE(app.Device->BeginFrame());
    app.Device->Clear(0xFF00FF00u, 1, 0);
    app.WidgetManager->Draw();
    std::vector<uint32_t> img = gltest::ReadBackBuffer(*app.Device->D3DDevice);
    app.Device->EndFrame();
    return img;
  };
  menu.Show();
  const std::vector<uint32_t> plain = frame();

  // A white patch of 300 x 150 at (250, 200), staying there for 5 s.
  testsupport::FakeArt art(*app.Device, testsupport::FakePool("mask", {{"ui/light", 300, 150, 1}}));
  auto mask = std::make_shared<TGAnimotion>(*art.Manager, app.InterfaceTimer.get());
  mask->Import(
      *UGXML::LoadXML("<A><Channel Id=\"0\" SeqId=\"ui/light\" Pivot=\"LeftTop\" X=\"250\" Y=\"200\">"
                      "<Segment Type=\"Clip\" SeqId=\"ui/light\" Length=\"5\"/></Channel></A>"));
  menu.ShowEffect = std::make_shared<TMainMenuShowEffect>(app, menu, mask);
  menu.Show();
  app.InterfaceTimer->Delta = 0.05;
  const std::vector<uint32_t> revealed = frame();
  ASSERT_NE(menu.CurrentEffect, nullptr);

  // The mask is a smaller picture, so its edges blur over a few pixels.
  int32_t wrong = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const bool lit = x >= 256 && x < 544 && y >= 206 && y < 344;
      const bool dark = x < 244 || x >= 556 || y < 194 || y >= 356;
      const uint32_t c = revealed[size_t(y * W + x)] & 0xFFFFFFu, p = plain[size_t(y * W + x)] & 0xFFFFFFu;
      bool bad = dark && c != 0;
      if (lit)
        for (int32_t shift : {0, 8, 16})
          bad = bad || std::abs(int32_t((c >> shift) & 0xFF) - int32_t((p >> shift) & 0xFF)) > 3;
      if (bad) ++wrong;
    }
  EXPECT_EQ(wrong, 0);

  app.WidgetManager->MouseMove(320, 260);
  app.WidgetManager->MouseDown(0);
  app.WidgetManager->MouseUp(0);
  EXPECT_EQ(clicks, 1);
  EXPECT_NE(menu.CurrentEffect, nullptr);
}

}  // namespace
