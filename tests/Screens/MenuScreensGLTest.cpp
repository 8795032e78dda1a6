// The game end to end on GL, driven by window events through its own form:
// the splash, the menu revealed, a first profile typed in, the
// single-player dialog and a match on the first level left through the
// pause menu, the players dialog, the two-player set-up with a second
// profile and the dice, another match, and the confirmed exit, which ends
// the form's loop and saves the profiles. Each screen and dialog is checked
// on a screenshot the game wrote (a backdrop, a button's face, a caption).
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

// Menu paths below the root, and the game screen's pause menu.
const std::string kMenu = "MenuScreen/";
const std::string kGameMenu = "GameScreen/GameMenuDialog/";

struct Round {
  testsupport::ScreenRig Rig{"screens"};
  fs::path Ui = Rig.Dir() / "gfx/ui";

  TModalDialog& Dialog(const std::string& Name) {
    return dynamic_cast<TModalDialog&>(Rig.Find(kMenu + Name));
  }
  // The menu shown and its buttons flown in, and a frame drawn since (a
  // screenshot shows the frame before it).
  bool MenuAtRest() {
    const bool rest = Rig.RunUntil(
        [&] {
          return Rig.Screen() == "MenuScreen" && !Rig.Find("MenuScreen").CurrentEffect &&
                 !Rig.Find(kMenu + "MainMenu/PlayButton").IsLocked() &&
                 !Rig.Find(kMenu + "ExitButton").IsLocked();
        },
        15);
    Rig.Run(0.1);
    return rest;
  }
  // A button's face and white caption on the picture, the button at (X, Y).
  void ExpectButton(const imagefile::Bitmap& Shot, int32_t X, int32_t Y, const char* What) {
    SCOPED_TRACE(What);
    EXPECT_TRUE(NearRgb(Shot.Get(X + 8, Y + 6), PicturePixel(Ui / "button.4.png", 8, 6)));
    EXPECT_GT(BrightPixels(Shot, X + 30, Y + 10, 100, 20), 10);
  }
  // Name typed into the profile editor, then its Ok.
  void MakeProfile(const std::string& Name) {
    TModalDialog& editor = Dialog("CustomizeDialog");
    ASSERT_TRUE(editor.Visible());
    Rig.Type(Name);
    Rig.Frame();
    EXPECT_EQ(Rig.Click(editor.GetChild("Ok")), "");
    Rig.Frame();
  }
  // The level entered, then left through the pause menu for the menu again.
  void PlayAndLeave() {
    ASSERT_TRUE(Rig.RunUntil([&] { return Rig.Screen() == "GameScreen"; }, 10));
    EXPECT_EQ(Rig.Game().LevelId(), 0);
    Rig.Run(2);  // the music's cross-fade holds the pause meanwhile
    Rig.Key(27);
    Rig.Run(0.5);
    TGWidget& exit = Rig.Find(kGameMenu + "Exit2");
    ASSERT_TRUE(Rig.Find("GameScreen/GameMenuDialog").Visible());
    const imagefile::Bitmap shot = Rig.Screenshot();
    const TGVector2 p = exit.GetAbsolutePos();
    ExpectButton(shot, int32_t(p.X), int32_t(p.Y), "Exit2");
    const TGVector2 m = Rig.Find("GameScreen/GameMenuDialog").GetAbsolutePos();
    EXPECT_TRUE(NearRgb(shot.Get(int32_t(m.X) + 10, int32_t(m.Y) + 10),
                        PicturePixel(Ui / "gamescreen/game_menu.png", 10, 10)));
    EXPECT_EQ(Rig.Click(exit), "");
    ASSERT_TRUE(MenuAtRest());
  }
};

TEST(MenuScreensGLTest, ThePlayersRoundFromTheSplashThroughBothMatchSetUpsToTheConfirmedExit) {
  Round r;
  testsupport::ScreenRig& rig = r.Rig;
  ASSERT_TRUE(rig.Ok()) << rig.Error;

  // The splash, its logos cut short by keys, then the menu revealed.
  rig.Frame();
  EXPECT_EQ(rig.Screen(), "SplashScreen");
  int32_t frames = 0;
  ASSERT_TRUE(rig.RunUntil(
      [&] {
        if (++frames % 10 == 0) rig.Type(" ");
        return rig.Screen() == "MenuScreen";
      },
      20));
  ASSERT_TRUE(r.MenuAtRest());
  auto shot = rig.Screenshot();
  ASSERT_EQ(shot.Width, 800);
  EXPECT_TRUE(NearRgb(shot.Get(60, 300), PicturePixel(r.Ui / "menu/backdrop.png", 60, 300)));
  r.ExpectButton(shot, 320, 220, "PlayButton");

  // "Играть" without a profile: the editor, a Cyrillic name typed, Ok; the bowling menu comes.
  EXPECT_EQ(rig.Click(rig.Find(kMenu + "BowlMenu/SingleButton")), "SingleButton is hidden (SingleButton)");
  EXPECT_EQ(rig.Click(rig.Find(kMenu + "MainMenu/PlayButton")), "");
  rig.Frame();
  const std::string name = textcodec::Utf8ToCp1251("Ёжик"), second = textcodec::Utf8ToCp1251("Лиса");
  r.MakeProfile(name);
  ASSERT_NE(rig.Game().GetCurrentPlayer(), nullptr);
  EXPECT_EQ(rig.Game().GetCurrentPlayer()->Name, name);
  rig.Run(1.2);

  // The single-player dialog over the menu, Ok: level 0, then back.
  EXPECT_EQ(rig.Click(rig.Find(kMenu + "BowlMenu/SingleButton")), "");
  rig.Run(0.3);
  TModalDialog& single = r.Dialog("SingleplayerDialog");
  EXPECT_TRUE(single.Visible());
  EXPECT_NE(rig.Click(rig.Find(kMenu + "ExitButton")), "");  // under the dialog
  shot = rig.Screenshot();
  EXPECT_TRUE(NearRgb(shot.Get(20, 590), PicturePixel(r.Ui / "singleplayer/panel.png", 20, 590)));
  // The first challenge is the current one: its ticket's first frame.
  EXPECT_TRUE(
      NearRgb(shot.Get(40 + 4, 290 + 12), PicturePixel(r.Ui / "singleplayer/challenge100.3.png", 4, 12)));
  r.ExpectButton(shot, 440, 540, "Ok");
  EXPECT_EQ(rig.Click(single.GetChild("Ok")), "");
  EXPECT_EQ(rig.Game().GetCurrentPlayer()->Attempts[0], 1);
  r.PlayAndLeave();

  // The players dialog from the main menu, over the menu's backdrop.
  EXPECT_EQ(rig.Click(rig.Find(kMenu + "MainMenu/PlayerButton")), "");
  rig.Run(0.3);
  TModalDialog& players = r.Dialog("PlayersDialog");
  ASSERT_TRUE(players.Visible());
  shot = rig.Screenshot();
  EXPECT_TRUE(NearRgb(shot.Get(60, 300), PicturePixel(r.Ui / "menu/backdrop.png", 60, 300)));
  const TGVector2 cancelAt = players.GetChild("Cancel").GetAbsolutePos();
  EXPECT_GT(BrightPixels(shot, int32_t(cancelAt.X) + 20, int32_t(cancelAt.Y) + 8, 100, 24), 10);
  EXPECT_EQ(rig.Click(players.GetChild("Cancel")), "");
  rig.Run(0.3);

  // Two players: a second profile made on the way, the dice rolled, Ok.
  EXPECT_EQ(rig.Click(rig.Find(kMenu + "MainMenu/PlayButton")), "");
  rig.Run(1.2);
  EXPECT_EQ(rig.Click(rig.Find(kMenu + "BowlMenu/MultiplayerButton")), "");
  rig.Run(0.3);
  TModalDialog& account = r.Dialog("PlayerTwoAccountDialog");
  ASSERT_TRUE(account.Visible());
  shot = rig.Screenshot();
  const TGVector2 accountOk = account.GetChild("Ok").GetAbsolutePos();
  r.ExpectButton(shot, int32_t(accountOk.X), int32_t(accountOk.Y), "PlayerTwoAccountDialog/Ok");
  EXPECT_EQ(rig.Click(account.GetChild("Ok")), "");
  rig.Frame();
  r.MakeProfile(second);
  EXPECT_EQ(rig.Game().GetCurrentPlayer()->Name, name);  // the first player is current again
  TModalDialog& two = r.Dialog("MultiplayerDialog");
  ASSERT_TRUE(two.Visible());
  EXPECT_EQ(rig.Click(two.GetChild("ModeNext")), "");
  rig.Run(0.2);
  EXPECT_EQ(rig.Click(two.GetChild("DiceButton")), "");
  rig.Run(3.5);
  shot = rig.Screenshot();
  const TGVector2 twoOk = two.GetChild("Ok").GetAbsolutePos();
  r.ExpectButton(shot, int32_t(twoOk.X), int32_t(twoOk.Y), "MultiplayerDialog/Ok");
  EXPECT_EQ(rig.Click(two.GetChild("Ok")), "");
  ASSERT_NE(rig.Game().FPlayer2, nullptr);
  EXPECT_EQ(rig.Game().FPlayer2->Name, second);
  r.PlayAndLeave();

  // Esc asks; Ok ends the loop after the frame, and the profiles are saved.
  rig.Key(27);
  TModalDialog& confirm = r.Dialog("ConfirmDialog");
  EXPECT_TRUE(confirm.Visible());
  EXPECT_EQ(rig.Click(confirm.GetChild("Ok")), "");
  EXPECT_FALSE(rig.Form().Terminated());
  rig.Frame();
  EXPECT_TRUE(rig.Form().Terminated());
  EXPECT_TRUE(rig.Form().FormDestroy());
  const std::string stored = StoredProfiles(rig.Home());
  EXPECT_NE(stored.find(textcodec::Cp1251ToUtf8(name)), std::string::npos);
  EXPECT_NE(stored.find(textcodec::Cp1251ToUtf8(second)), std::string::npos);
}

}  // namespace
