// The game end to end on GL, driven by window events through its own form:
// the splash, the menu revealed, the bowling menu and the single-player
// dialog, each checked on a screenshot the game wrote (its backdrop, a
// button's face, a caption), then the confirmed exit, which ends the
// form's loop and saves the profiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ScreenRig.h"
#include "TextCodec.h"
#include "UModalDialog.h"

namespace fs = std::filesystem;
using testsupport::BrightPixels;
using testsupport::NearRgb;
using testsupport::PicturePixel;

namespace {

// The stored profiles' text turned back into bytes (hex, low nibble first).
std::string StoredProfiles(const fs::path& Home) {
  for (const auto& e : fs::recursive_directory_iterator(Home))
    if (e.path().filename() == "Data") {
      std::ifstream in(e.path(), std::ios::binary);
      const std::string hex((std::istreambuf_iterator<char>(in)), {});
      const auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
      std::string bytes;
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(nibble(hex[i]) | (nibble(hex[i + 1]) << 4));
      return bytes;
    }
  return "";
}

TEST(MenuScreensGLTest, SplashMenuSinglePlayerAndTheConfirmedExitThatSavesTheProfiles) {
  testsupport::ScreenRig rig("screens");
  ASSERT_TRUE(rig.Ok()) << rig.Error;
  const fs::path ui = rig.Dir() / "gfx/ui";

  // The splash, its logos cut short by keys.
  rig.Frame();
  EXPECT_EQ(rig.Screen(), "SplashScreen");
  int32_t frames = 0;
  ASSERT_TRUE(rig.RunUntil(
      [&] {
        if (++frames % 10 == 0) rig.Type(" ");
        return rig.Screen() == "MenuScreen";
      },
      20));
  TGWidget& menu = rig.Find("MenuScreen");
  ASSERT_TRUE(rig.RunUntil(
      [&] { return !menu.CurrentEffect && !rig.Find("MenuScreen/MainMenu/PlayButton").IsLocked(); }, 10));
  rig.Run(0.5);

  auto shot = rig.Screenshot();
  ASSERT_EQ(shot.Width, 800);
  EXPECT_TRUE(NearRgb(shot.Get(60, 300), PicturePixel(ui / "menu/backdrop.png", 60, 300)));
  EXPECT_TRUE(NearRgb(shot.Get(320 + 8, 220 + 6), PicturePixel(ui / "button.4.png", 8, 6)));
  EXPECT_GT(BrightPixels(shot, 320 + 40, 220 + 10, 80, 20), 10);  // "Играть"

  // A profile with a Cyrillic name, the bowling menu and the single-player dialog.
  const std::string name = textcodec::Utf8ToCp1251("Ёжик");
  rig.Game().SetCurrentPlayer(rig.Game().AddPlayer(name));
  EXPECT_EQ(rig.Click(rig.Find("MenuScreen/BowlMenu/SingleButton")), "SingleButton is hidden (SingleButton)");
  EXPECT_EQ(rig.Click(rig.Find("MenuScreen/MainMenu/PlayButton")), "");
  rig.Run(1.2);
  EXPECT_EQ(rig.Click(rig.Find("MenuScreen/BowlMenu/SingleButton")), "");
  rig.Run(0.5);
  auto& single = dynamic_cast<TModalDialog&>(rig.Find("MenuScreen/SingleplayerDialog"));
  EXPECT_TRUE(single.Visible());
  EXPECT_NE(rig.Click(rig.Find("MenuScreen/ExitButton")), "");  // under the dialog
  shot = rig.Screenshot();
  EXPECT_TRUE(NearRgb(shot.Get(20, 590), PicturePixel(ui / "singleplayer/panel.png", 20, 590)));
  // The first challenge is the current one: its ticket's first frame.
  EXPECT_TRUE(
      NearRgb(shot.Get(40 + 4, 290 + 12), PicturePixel(ui / "singleplayer/challenge100.3.png", 4, 12)));
  EXPECT_GT(BrightPixels(shot, 440 + 40, 540 + 10, 80, 20), 10);  // "Играть" on Ok
  EXPECT_EQ(rig.Click(single.GetChild("Cancel")), "");
  rig.Run(0.3);
  EXPECT_FALSE(single.Visible());

  // Esc asks; Ok ends the loop after the frame, and the profiles are saved.
  rig.Key(27);
  auto& confirm = dynamic_cast<TModalDialog&>(rig.Find("MenuScreen/ConfirmDialog"));
  EXPECT_TRUE(confirm.Visible());
  EXPECT_EQ(rig.Click(confirm.GetChild("Ok")), "");
  EXPECT_FALSE(rig.Form().Terminated());
  rig.Frame();
  EXPECT_TRUE(rig.Form().Terminated());
  EXPECT_TRUE(rig.Form().FormDestroy());
  EXPECT_NE(StoredProfiles(rig.Home()).find(textcodec::Cp1251ToUtf8(name)), std::string::npos);
}

}  // namespace
