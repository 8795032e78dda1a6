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
#include "UGWidEditBox.h"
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
  // Every open dialog of the menu cancelled.
  void CloseDialogs() const {
    for (int32_t i = 0; i < Menu().ChildCount(); ++i)
      if (auto* d = dynamic_cast<TModalDialog*>(&Menu().Child(i)); d && d->Visible()) d->Cancel();
    Rig().Frame();
  }
  bool Open(const std::string& Dialog) const {
    auto& d = dynamic_cast<TModalDialog&>(Menu().GetChild(Dialog));
    return d.Visible() && d.Result == 2;
  }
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
    std::vector<std::string> Dialogs;
  } rows[] = {{"ExitButton", false, {"ConfirmDialog"}},
              {"PlayerButton", false, {"PlayersDialog"}},
              {"SingleButton", true, {"SingleplayerDialog"}},
              {"VsCompButton", true, {"MultiplayerDialog"}},
              // One profile: a second one is offered first.
              {"MultiplayerButton", true, {"MultiplayerDialog", "PlayerTwoAccountDialog"}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Button);
    if (r.InBowlMenu && !Bowl(r.Button).Visible()) {
      Rig().Click(Main("PlayButton"));
      Settle();
    }
    Rig().Click(r.InBowlMenu                            ? Bowl(r.Button)
                : r.Button == std::string("ExitButton") ? Menu().GetChild(r.Button)
                                                        : Main(r.Button));
    for (const std::string& d : r.Dialogs) EXPECT_TRUE(Open(d)) << d;
    CloseDialogs();
  }
  // Against the computer the first player is the current profile alone.
  Rig().Click(Bowl("VsCompButton"));
  EXPECT_FALSE(Menu().GetChild("MultiplayerDialog").GetChild("Player1Up").Visible());
  CloseDialogs();
}

TEST_F(MenuScreenTest, PlayWithoutAProfileMakesOrPicksOneFirstThenTheBowlingMenuComes) {
  Settle();
  Rig().Click(Main("PlayButton"));
  EXPECT_EQ(Rig().Played("ComPress"), 1);
  ASSERT_TRUE(Open("CustomizeDialog"));
  auto& editor = dynamic_cast<TModalDialog&>(Menu().GetChild("CustomizeDialog"));
  dynamic_cast<TGWidEditBox&>(editor.GetChild("NameEditBox")).Content->SetText("Ann");
  editor.DoOk();
  ASSERT_NE(Rig().Game.GetCurrentPlayer(), nullptr);
  EXPECT_EQ(Rig().Game.GetCurrentPlayer()->Name, "Ann");
  Settle();
  EXPECT_TRUE(Bowl("SingleButton").Visible());
  EXPECT_FALSE(Main("PlayButton").Visible());

  // Profiles but none current: the players dialog, and the choice made there plays on.
  Rig().BuildMenu();
  Rig().Game.SetCurrentPlayer(nullptr);
  Settle();
  Rig().Sound->Calls.clear();
  Rig().Click(Main("PlayButton"));
  EXPECT_EQ(Rig().Played("ComPress"), 1);
  ASSERT_TRUE(Open("PlayersDialog"));
  auto& players = dynamic_cast<TModalDialog&>(Menu().GetChild("PlayersDialog"));
  Rig().Click(players.GetChild("Slot0"));
  Rig().Click(players.GetChild("Ok"));
  EXPECT_EQ(Rig().Game.GetCurrentPlayer()->Name, "Ann");
  Settle();
  EXPECT_TRUE(Bowl("SingleButton").Visible());
  // The next press of "Play" sounds as the menus move.
  Rig().Click(Bowl("BackButton"));
  Settle();
  Rig().Click(Main("PlayButton"));
  EXPECT_EQ(Rig().Played("MenuMove"), 1);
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
