// The controls in the shipped styles and generated art, end to end on GL:
// one of each (check boxes, both scroll bars, an edit box, a tip, the trophy
// fan over the shipped trophies, a scroll label, the repeat, effect and
// stretch buttons) built from a layout that names no style but the two
// variants, drawn, and read back where each one must show. And the shipped
// menu's options dialog: Alt+Enter's toggle ticks its "FullScreen" box
// without running the box's click. And the trophy fan of any count.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GLTestWindow.h"
#include "ShippedGameData.h"
#include "ShippedGuiRig.h"
#include "TextCodec.h"
#include "UGConfigProcessor.h"
#include "UGWidCheckBox.h"
#include "UGWidEditBox.h"
#include "UGWidScrollBar.h"
#include "UGameData.h"
#include "UTip.h"
#include "UTrophyThumbDraw.h"
#include "UWidScrollLabel.h"
#include "WidgetClasses.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF00u;  // the clear colour: green shows where nothing drew

const char* const kLayout = R"(<Widget Type="Widget" Name="Root" Width="800" Height="600">
  <Widget Type="CheckBox" Name="Box" X="20" Y="20" Width="150" Caption="Звук"/>
  <Widget Type="CheckBox" Name="Ticked" X="20" Y="50" Width="150" Caption="Музыка"/>
  <Widget Type="ScrollBar" Name="VBar" X="200" Y="20" Height="120"/>
  <Widget Type="ScrollBar" Name="HBar" Style="HScrollBar" Kind="Horizontal" X="240" Y="20" Width="200" Height="16"/>
  <Widget Type="EditBox" Name="Edit" X="20" Y="160" Width="200" Height="80" Multiline="1"
          Data="Первая строка, и ещё немного текста, что переносится"/>
  <Widget Type="Tip" Name="Tip" X="300" Y="160" DefaultTextWidth="150">
    <Widget Type="Label" Name="Label" Spacing="1" WordWrap="1"/>
  </Widget>
  <Widget Type="TrophyThumbDraw" Name="Fan" X="500" Y="300" Width="100" Height="100"/>
  <Widget Type="ScrollLabel" Name="Text" X="480" Y="60"/>
  <Widget Type="RapidButton" Name="Rapid" X="20" Y="300" Caption="+"/>
  <Widget Type="EffectButton" Name="Effect" X="200" Y="300" Caption="Go"/>
  <Widget Type="Button" Name="Stretch" Style="StretchButton" X="20" Y="360" Width="200" Caption="Дальше"/>
</Widget>)";

uint32_t Channel(uint32_t C, int32_t Shift) {
  return (C >> Shift) & 0xFF;
}

TEST(ShippedControlsGLTest, EachControlDrawsInTheShippedLook) {
  testsupport::ShippedGuiRig rig(800, 600);
  if (!rig.Ok()) GTEST_SKIP() << rig.Error;
  WidgetClasses::RegisterWidgetClasses();
  TGAppData& app = *rig.App;
  app.SetRootWidget(rig.Build(kLayout));
  TGWidget& root = *app.RootWidget;
  auto& ticked = dynamic_cast<TGWidCheckBox&>(root.GetChild("Ticked"));
  ticked.Checked = true;
  auto& hbar = dynamic_cast<TGWidScrollBar&>(root.GetChild("HBar"));
  hbar.SetValue(5);
  auto& tip = dynamic_cast<TTip&>(root.GetChild("Tip"));
  tip.SetText(textcodec::Utf8ToCp1251("Подсказка в две строки, не больше"));
  // The fan over the shipped trophies, whose names have capitals.
  auto& fan = dynamic_cast<TTrophyThumbDraw&>(root.GetChild("Fan"));
  fan.Trophies = UGConfigProcessor::ReadConfig("GameConfig.xml")
                     ->GetCollection("Trophies")
                     ->Item(0)
                     ->GetCollection("Trophy");
  ASSERT_EQ(fan.Trophies->Count(), 15);
  fan.TrophyBits = (1u << 15) - 1;
  dynamic_cast<TWidScrollLabel&>(root.GetChild("Text")).SetText(textcodec::Utf8ToCp1251("Строка\nещё одна"));

  // The sizes the shipped looks give.
  EXPECT_EQ(root.GetChild("Box").Height(), 20);
  EXPECT_EQ(root.GetChild("VBar").Width(), 16);
  EXPECT_EQ(root.GetChild("Stretch").Height(), 32);
  EXPECT_EQ(root.GetChild("Text").Width(), 304);
  const TGWidEditBoxContent& content = *dynamic_cast<TGWidEditBox&>(root.GetChild("Edit")).Content;
  EXPECT_EQ(content.X, 4);
  EXPECT_EQ(content.Width(), 200 - 8 - 16);
  EXPECT_GT(tip.Width(), 150);

  ASSERT_TRUE(app.Device->BeginFrame());
  app.Device->Clear(kKey, 1, 0);
  ASSERT_NO_THROW(root.Draw());
  const std::vector<uint32_t> img = gltest::ReadBackBuffer(*app.Device->D3DDevice);
  app.Device->EndFrame();
  const auto at = [&](int32_t X, int32_t Y) { return img[size_t(Y * 800 + X)] & 0xFFFFFFu; };
  const uint32_t key = kKey & 0xFFFFFFu;

  const struct {
    const char* What;
    int32_t X, Y;
  } drawn[] = {
      {"check box", 30, 30},
      {"vertical bar's up arrow", 208, 28},
      {"vertical bar's knob", 208, 20 + 16 + 12},
      {"vertical bar's track", 208, 100},
      {"edit box panel", 22, 162},
      {"tip's middle", int32_t(tip.X + tip.Width() / 2), int32_t(tip.Y + 6)},
      {"middle trophy", 550, 350 + 59},
      {"rapid button", 30, 310},
      {"effect button", 210, 310},
      {"stretch button's left cap", 28, 376},
      {"stretch button's tiles", 120, 376},
      {"stretch button's right cap", 212, 376},
  };
  for (const auto& d : drawn) EXPECT_NE(at(d.X, d.Y), key) << d.What;
  // Clear where the shapes are round: the tip's outer corner and the pill's ends.
  EXPECT_EQ(at(int32_t(tip.X), int32_t(tip.Y)), key);
  EXPECT_EQ(at(20, 360), key);
  EXPECT_EQ(at(219, 391), key);
  // The tick shows on the ticked box only.
  EXPECT_NE(at(20 + 8, 50 + 14), at(20 + 8, 20 + 14));
  // The horizontal bar's gold fill reaches the middle of the bar and stops at the knob.
  const uint32_t fill = at(240 + 60, 28), track = at(240 + 180, 28);
  EXPECT_GT(Channel(fill, 16), Channel(fill, 0) + 60);
  EXPECT_LT(Channel(track, 16), Channel(track, 0) + 20);
  // Some white text inside the edit box.
  int32_t bright = 0;
  for (int32_t y = 164; y < 236; ++y)
    for (int32_t x = 24; x < 200; ++x) bright += Channel(at(x, y), 8) > 200;
  EXPECT_GT(bright, 20);
}

TEST(ShippedControlsGLTest, TheTrophyFanOfAnyCountHangsWithinTheSpaceOfTen) {
  testsupport::ShippedGuiRig rig(800, 600);
  if (!rig.Ok()) GTEST_SKIP() << rig.Error;
  WidgetClasses::RegisterWidgetClasses();
  TGAppData& app = *rig.App;
  app.SetRootWidget(rig.Build(R"(<Widget Type="Widget" Name="Root" Width="800" Height="600">
      <Widget Type="TrophyThumbDraw" Name="Fan" X="350" Y="200" Width="100" Height="100"/></Widget>)"));
  auto& fan = dynamic_cast<TTrophyThumbDraw&>(app.RootWidget->GetChild("Fan"));
  fan.Trophies = UGConfigProcessor::ReadConfig("GameConfig.xml")
                     ->GetCollection("Trophies")
                     ->Item(0)
                     ->GetCollection("Trophy");
  const int32_t all = fan.Trophies->Count();
  ASSERT_EQ(all, int32_t(UGameData::kTrophyNames.size()));
  struct Box {
    int32_t X0 = 800, Y0 = 600, X1 = -1, Y1 = -1;
  };
  // The box of every pixel the fan of the first Count trophies draws.
  const auto drawn = [&](int32_t Count) {
    fan.TrophyBits = (1u << Count) - 1;
    EXPECT_TRUE(app.Device->BeginFrame());
    app.Device->Clear(kKey, 1, 0);
    app.RootWidget->Draw();
    const std::vector<uint32_t> img = gltest::ReadBackBuffer(*app.Device->D3DDevice);
    app.Device->EndFrame();
    Box b;
    for (int32_t y = 0; y < 600; ++y)
      for (int32_t x = 0; x < 800; ++x)
        if ((img[size_t(y * 800 + x)] & 0xFFFFFFu) != (kKey & 0xFFFFFFu)) {
          b.X0 = std::min(b.X0, x);
          b.Y0 = std::min(b.Y0, y);
          b.X1 = std::max(b.X1, x);
          b.Y1 = std::max(b.Y1, y);
        }
    return b;
  };
  const Box ten = drawn(10);
  ASSERT_GT(ten.X1, ten.X0);
  for (int32_t count = 0; count <= all; ++count) {
    SCOPED_TRACE(count);
    const Box b = drawn(count);
    if (count == 0) {
      EXPECT_EQ(b.X1, -1);
      continue;
    }
    // A pixel of slack for the close-up arc's rounding.
    EXPECT_GE(b.X0, ten.X0 - 1);
    EXPECT_LE(b.X1, ten.X1 + 1);
    EXPECT_GE(b.Y0, ten.Y0 - 1);
    EXPECT_LE(b.Y1, ten.Y1 + 1);
  }
}

TEST(ShippedControlsGLTest, TheMenuFullScreenToggleTicksTheOptionsBoxWithoutClickingIt) {
  testsupport::ShippedGameData shipped("optionsbox");
  WidgetClasses::RegisterWidgetClasses();
  TGameData& gd = *shipped.Game;
  gd.ToggleFullscreen();  // before any screen: only the device
  EXPECT_TRUE(gd.GetFullScreen());
  gd.ToggleFullscreen();
  gd.SetNextScreen("MenuScreen");
  gd.UpdateScreen();
  TGWidget& dialog = gd.RootWidget->GetChild("MenuScreen").GetChild("OptionsDialog");
  EXPECT_FALSE(dialog.Visible());
  auto& box = dynamic_cast<TGWidCheckBox&>(dialog.GetChild("FullScreen"));
  int32_t clicks = 0;
  box.OnClick = [&](TGWidget&) { ++clicks; };
  EXPECT_FALSE(box.Checked);
  gd.ToggleFullscreen();
  EXPECT_TRUE(gd.Device->FullScreen);
  EXPECT_TRUE(box.Checked);
  gd.ToggleFullscreen();
  EXPECT_FALSE(box.Checked);
  EXPECT_EQ(clicks, 0);
}

}  // namespace
