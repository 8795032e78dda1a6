// The shipped menu screen on the recording device: its reveal once a run
// and its fades, what coming to the front starts, the buttons bound to
// their dialogs and menus with their sounds, leaving for a level only once
// the fade to black is over (input held meanwhile), and the confirmed exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MenuRig.h"
#include "UEffects.h"
#include "UModalDialog.h"

namespace {

using testsupport::MenuRig;

struct MenuScreenTest : ::testing::Test {
  static MenuRig& Rig() { return testsupport::SharedMenuRig(); }
  void SetUp() override {
    UMenuScreen::ResetMenuShownOnce();
    Rig().Reset();
  }
  TMenuScreen& Menu() const { return Rig().Menu(); }
  TGWidget& Main(const std::string& Name) const { return Menu().GetChild("MainMenu").GetChild(Name); }
  TGWidget& Bowl(const std::string& Name) const { return Menu().GetChild("BowlMenu").GetChild(Name); }
  // The menu with its buttons flown in.
  void Settle() const { Rig().Frames(1.2); }
};

TEST_F(MenuScreenTest, TheFirstMenuIsRevealedLaterOnesFadeInAndLeavingFadesOutBlocking) {
  EXPECT_NE(dynamic_cast<TMainMenuShowEffect*>(Menu().ShowEffect.get()), nullptr);
  EXPECT_FALSE(Menu().ShowEffect->IsBlocking());
  Rig().BuildMenu();
  auto* in = dynamic_cast<TFadeEffect*>(Menu().ShowEffect.get());
  auto* out = dynamic_cast<TFadeEffect*>(Menu().HideEffect.get());
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_FALSE(in->ToBlack);
  EXPECT_TRUE(out->ToBlack);
  EXPECT_TRUE(out->Blocking);
  EXPECT_FLOAT_EQ(in->Duration, 0.2f);
  EXPECT_FLOAT_EQ(out->Duration, 0.2f);
}

TEST_F(MenuScreenTest, ComingToTheFrontPlaysTheMenuLoopStopsTheSamplesAndResetsTheStoryBriefing) {
  Rig().Game.FStoryBriefing = false;
  Rig().Game.FSkillOverride = 2;
  Rig().BuildMenu();
  const std::vector<std::string>& calls = Rig().Sound->Calls;
  const auto music = std::find(calls.begin(), calls.end(), "PlayMusic(Loop,1,1,0,-1)");
  ASSERT_NE(music, calls.end());
  EXPECT_NE(std::find(music, calls.end(), "StopAllSamples"), calls.end());
  EXPECT_TRUE(Rig().Game.FStoryBriefing);
  EXPECT_EQ(Rig().Game.FSkillOverride, -1);
  // The bowling menu waits hidden; the main menu flies in.
  for (const char* b : {"SingleButton", "VsCompButton", "MultiplayerButton", "BackButton"})
    EXPECT_FALSE(Bowl(b).Visible()) << b;
  EXPECT_EQ(Bowl("BackButton").ShowEffect, nullptr);
  EXPECT_NE(dynamic_cast<TFlyEffect*>(Bowl("SingleButton").ShowEffect.get()), nullptr);
}

TEST_F(MenuScreenTest, PlayWithAProfileSwapsTheMenusWithTheMoveSoundAndBackReturns) {
  Rig().AddCurrent("Bob");
  Settle();
  Rig().Click(Main("PlayButton"));
  EXPECT_EQ(Rig().Played("MenuMove"), 1);
  EXPECT_EQ(Rig().Played("ComPress"), 0);
  Settle();
  EXPECT_FALSE(Main("PlayButton").Visible());
  EXPECT_FALSE(Main("PlayerButton").Visible());
  for (const char* b : {"SingleButton", "VsCompButton", "MultiplayerButton", "BackButton"})
    EXPECT_TRUE(Bowl(b).Visible()) << b;
  Rig().Click(Bowl("BackButton"));
  Settle();
  EXPECT_TRUE(Main("PlayButton").Visible());
  EXPECT_FALSE(Bowl("SingleButton").Visible());
  // The buttons came back to where they stand.
  EXPECT_EQ(Main("PlayButton").Y, 220);
}

TEST_F(MenuScreenTest, ButtonsOpenTheirDialogs) {
  Rig().AddCurrent("Bob");
  Settle();
  const struct {
    const char* Button;
    bool InBowlMenu;
    const char* Dialog;
  } rows[] = {{"ExitButton", false, "ConfirmDialog"}, {"SingleButton", true, "SingleplayerDialog"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Button);
    if (r.InBowlMenu && !Bowl(r.Button).Visible()) {
      Rig().Click(Main("PlayButton"));
      Settle();
    }
    TGWidget& button = r.InBowlMenu ? Bowl(r.Button) : Menu().GetChild(r.Button);
    Rig().Click(button);
    auto& dialog = dynamic_cast<TModalDialog&>(Menu().GetChild(r.Dialog));
    EXPECT_TRUE(dialog.Visible());
    EXPECT_EQ(dialog.Result, 2);
    dialog.Cancel();
    Rig().Frame();
  }
}

TEST_F(MenuScreenTest, ALevelIsRequestedOnlyOnceTheFadeIsOverAndClicksMeanwhileChangeNothing) {
  Rig().AddCurrent("Bob");
  Rig().BuildMenu();  // the fade in, not the reveal
  Settle();
  Menu().GoToLevel(2);
  Rig().Frame(0.1, false);
  Rig().Click(Menu().GetChild("ExitButton"));
  Rig().Frame(0.05, false);
  EXPECT_FALSE(Menu().GetChild("ConfirmDialog").Visible());
  EXPECT_EQ(Rig().Game.NextResourceSet(), "MenuScreen");
  EXPECT_EQ(Rig().Game.NextScreen(), "MenuScreen");
  EXPECT_EQ(Menu().FTargetLevel, 2);
  Rig().Frame(0.1, false);
  EXPECT_EQ(Rig().Game.NextResourceSet(), "Level03");
  EXPECT_EQ(Rig().Game.NextScreen(), "GameScreen");
  EXPECT_FALSE(Menu().Visible());
}

TEST_F(MenuScreenTest, EscAsksFirstAndOnlyTheConfirmationEndsTheProgram) {
  Settle();
  auto& confirm = dynamic_cast<TModalDialog&>(Menu().GetChild("ConfirmDialog"));
  Rig().Game.WidgetManager->KeyPress(27);
  EXPECT_TRUE(confirm.Visible());
  // Esc again goes to the open dialog: it cancels.
  Rig().Game.WidgetManager->KeyPress(27);
  Rig().Frame();
  EXPECT_FALSE(confirm.Visible());
  EXPECT_FALSE(Rig().Game.QuitRequested());
  Rig().Game.WidgetManager->KeyPress(27);
  Rig().Click(confirm.GetChild("Ok"));
  EXPECT_TRUE(Rig().Game.QuitRequested());
}

}  // namespace
