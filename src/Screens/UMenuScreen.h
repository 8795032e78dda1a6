// The game's hub: the main menu and the bowling menu of buttons, the
// greetings, and the dialogs that set up profiles, options and matches, all
// children of the "MenuScreen" layout. It starts the menu music, sends the
// player to another screen or into a level once its fade to black has
// ended, and ends the program after the exit is confirmed.
//
// The first menu of a run is revealed through the overlay animotion 6 of
// the match; every later one fades in from black. Leaving fades to black
// and blocks input meanwhile, so a second click cannot change where the
// menu goes.
#pragma once
#include <cstdint>
#include <string>

#include "UGWidScreen.h"

class TCustomizeDialog;
class TGameData;
class TMultiplayerDialog;

namespace UMenuScreen {
inline const std::string kMainMenu = "MainMenu";
inline const std::string kBowlMenu = "BowlMenu";
inline const std::string kConfirmDialog = "ConfirmDialog";
inline const std::string kPlayersDialog = "PlayersDialog";
inline const std::string kCustomizeDialog = "CustomizeDialog";
inline const std::string kMultiplayerDialog = "MultiplayerDialog";
inline const std::string kSingleplayerDialog = "SingleplayerDialog";
inline const std::string kOptionsDialog = "OptionsDialog";
inline const std::string kStoryMenuDialog = "StoryMenuDialog";
// The side pages the menu leads to.
inline const std::string kHelpScreen = "HelpScreen";
inline const std::string kScoresScreen = "ScoresScreen";
inline const std::string kDisclaimerScreen = "DisclaimerScreen";
inline const std::string kTropheysScreen = "TropheysScreen";
// The comics the developer's keys "1" to "8" preview, in key order.
inline const std::string kPreviewComics[8] = {"Stage1Intro", "Stage1Ending", "Stage2Intro", "Stage2Ending",
                                              "Stage3Intro", "Stage3Ending", "Stage4Intro", "Stage4Ending"};
inline const std::string kMenuMusic = "Loop";
inline const std::string kClickSound = "ComPress";
inline const std::string kMoveSound = "MenuMove";
// The overlay animotion of the match that reveals the first menu.
inline constexpr int32_t kRevealAnimotion = 6;
// The buttons fly by this much, one after the other.
inline constexpr double kFlyDuration = 0.3, kFlyInDelay = 0.5, kFlyStep = 0.1, kFlyOffsetY = 70;
inline constexpr float kFadeTime = 0.2f;

// Whether a menu has been shown in this run (the reveal plays once).
bool MenuShownOnce();
// For tests: the next menu is the run's first again.
void ResetMenuShownOnce();
}  // namespace UMenuScreen

class TMenuScreen : public TGWidScreen {
 public:
  static const TGWidgetClass Class;
  using TGWidScreen::TGWidScreen;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The buttons' fly effects, the bowling menu hidden, the screen's own
  // show and hide effects and the handlers bound.
  void Loaded() override;
  // The particle atlas again, the menu music cross-faded in, every sample
  // stopped, and the story's briefing and skill override reset.
  void AfterScreenToFront() override;
  // The trophies' button shows only while a profile is current.
  void DrawSelf() override;
  // Esc asks whether to end the program; for the developer "1" to "8"
  // preview the comics.
  void KeyPress(char Ch, const TGInputState& Input) override;

  // Leave for the screen Name (and its resource set) once faded out.
  void GoToScreen(const std::string& ScreenName);
  // Leave for the level Id once faded out.
  void GoToLevel(int32_t Id);
  // With a current profile the bowling menu slides in; without one the
  // player picks or makes a profile first, and Play runs again on Ok.
  void Play();
  // Opens the exit confirmation; its Ok asks the root to end the program.
  void ConfirmExit();
  // A story not begun starts at once; one under way asks whether to go on
  // or begin anew ("StoryMenuDialog").
  void Story();
  // The developer's look at a comic: shown at once, and it leads back here
  // without touching the story.
  void ShowComic(const std::string& ComicName);

  std::string FTargetScreen;
  int32_t FTargetLevel = -1;

 private:
  TGameData* Game() const;
  // The hide effect has ended: the switch is requested.
  void EffectFinished(TGWidget& Sender);
  // The main menu out and the bowling menu in (BowlIn), or back again.
  void SwapMenus(bool BowlIn);
  void GiveFlyEffects(TGWidget& Button, int32_t Index);
  TGWidget& Dialog(const std::string& DialogName) const;
  TMultiplayerDialog& Multiplayer() const;
  TCustomizeDialog& Customize() const;
};
