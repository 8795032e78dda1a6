// The profile and two-player dialogs end to end on GL, driven by window
// events through the game's own form: the players dialog from the menu, a
// profile with a Cyrillic name typed into the profile editor, the two-player
// dialog with its bonus set rolled by the dice, and Ok into the level, each
// dialog checked on a screenshot the game wrote (its panel, a caption, the
// chosen row or an icon).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ScreenRig.h"
#include "TextCodec.h"
#include "UCustomizeDialog.h"
#include "UMultiplayerDialog.h"
#include "UPlayersDialog.h"

using testsupport::BrightPixels;
using testsupport::NearRgb;
using testsupport::PicturePixel;

namespace {

TEST(ProfileDialogsScreensGLTest, PlayersThenTwoPlayersRollTheDiceAndEnterTheLevel) {
  testsupport::ScreenRig rig("profiles_e2e");
  ASSERT_TRUE(rig.Ok()) << rig.Error;
  const std::filesystem::path ui = rig.Dir() / "gfx/ui";
  rig.Frame();
  int32_t frames = 0;
  ASSERT_TRUE(rig.RunUntil(
      [&] {
        if (++frames % 10 == 0) rig.Type(" ");
        return rig.Screen() == "MenuScreen";
      },
      20));
  TGWidget& menu = rig.Find("MenuScreen");
  rig.Game().SetCurrentPlayer(rig.Game().AddPlayer("Ann"));
  ASSERT_TRUE(rig.RunUntil(
      [&] { return !menu.CurrentEffect && !rig.Find("MenuScreen/MainMenu/PlayerButton").IsLocked(); }, 10));
  rig.Run(0.5);

  // The players dialog: the current profile's row highlighted.
  EXPECT_EQ(rig.Click(rig.Find("MenuScreen/MainMenu/PlayerButton")), "");
  auto& players = dynamic_cast<TPlayersDialog&>(rig.Find("MenuScreen/PlayersDialog"));
  ASSERT_TRUE(players.Visible());
  rig.Run(0.2);
  auto shot = rig.Screenshot();
  const TGVector2 p = players.GetAbsolutePos();
  EXPECT_TRUE(NearRgb(shot.Get(int32_t(p.X) + 4, int32_t(p.Y) + 4), PicturePixel(ui / "dialog.png", 4, 4)));
  const TGWidget& row = players.GetChild("Slot0");
  const uint32_t chosen = shot.Get(int32_t(p.X + row.X + 200), int32_t(p.Y + row.Y + 14));
  EXPECT_GT(int32_t((chosen >> 16) & 255), int32_t(chosen & 255) + 40) << "the gold highlight";
  EXPECT_GT(BrightPixels(shot, int32_t(p.X + 150), int32_t(p.Y + 24), 60, 16), 5);  // "Игроки"

  // A new profile with a Cyrillic name, typed: it becomes current and chosen.
  EXPECT_EQ(rig.Click(players.GetChild("NewPlayer")), "");
  auto& customize = dynamic_cast<TCustomizeDialog&>(rig.Find("MenuScreen/CustomizeDialog"));
  ASSERT_TRUE(customize.Visible());
  EXPECT_NE(rig.Click(players.GetChild("Ok")), "") << "under the profile editor";
  const std::string name = textcodec::Utf8ToCp1251("Вика");
  rig.Type(name);
  EXPECT_EQ(rig.Click(customize.GetChild("Ok")), "");
  rig.Run(0.2);
  EXPECT_FALSE(customize.Visible());
  ASSERT_NE(rig.Game().GetCurrentPlayer(), nullptr);
  EXPECT_EQ(rig.Game().GetCurrentPlayer()->Name, name);
  EXPECT_EQ(players.SelectedPlayer, rig.Game().GetCurrentPlayer());
  EXPECT_EQ(rig.Click(players.GetChild("Ok")), "");
  rig.Run(0.2);
  EXPECT_FALSE(players.Visible());

  // Two players, the bonus set rolled by the dice.
  EXPECT_EQ(rig.Click(rig.Find("MenuScreen/MainMenu/PlayButton")), "");
  rig.Run(1.2);
  EXPECT_EQ(rig.Click(rig.Find("MenuScreen/BowlMenu/MultiplayerButton")), "");
  auto& two = dynamic_cast<TMultiplayerDialog&>(rig.Find("MenuScreen/MultiplayerDialog"));
  ASSERT_TRUE(two.Visible());
  EXPECT_FALSE(rig.Find("MenuScreen/PlayerTwoAccountDialog").Visible()) << "two profiles already";
  EXPECT_EQ(rig.Click(two.GetChild("Player2Up")), "");
  EXPECT_EQ(two.Player2, rig.Game().GetPlayer(0)) << "from the guest to the first profile";
  EXPECT_EQ(rig.Click(two.GetChild("ModeNext")), "");
  EXPECT_EQ(rig.Click(two.GetChild("DiceButton")), "");
  const auto before = two.BonusSlots;
  rig.Run(0.2);
  EXPECT_FALSE(two.Rolling);
  EXPECT_NE(two.BonusSlots, before);
  rig.Run(3.4);
  shot = rig.Screenshot();
  EXPECT_TRUE(NearRgb(shot.Get(300, 460), PicturePixel(ui / "multiplayer/panel.png", 300, 460)));
  EXPECT_GT(BrightPixels(shot, 360, 40, 80, 16), 5);  // "Мультиплеер"
  const uint32_t icon =
      shot.Get(int32_t(TMultiplayerDialog::IconX(0)) + 6, int32_t(TMultiplayerDialog::IconY(0)) + 6);
  EXPECT_GT(int32_t((icon >> 8) & 255), int32_t((icon >> 16) & 255) + 40) << "a good bonus's green tile";

  // Ok: the menu fades out, then the level's game screen comes.
  EXPECT_EQ(rig.Click(two.GetChild("Ok")), "");
  EXPECT_EQ(rig.Game().FPlayer2, rig.Game().GetPlayer(0));
  EXPECT_EQ(rig.Game().BonusSlots, two.BonusSlots);
  EXPECT_TRUE(rig.RunUntil([&] { return rig.Screen() == "GameScreen"; }, 30));
  EXPECT_EQ(rig.Game().LevelId(), 0);
}

}  // namespace
