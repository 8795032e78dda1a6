/*
 * Binds the menu's buttons to their dialogs and screens and holds back a departure until the fade
 * to black has ended. GoToScreen and GoToLevel just store a target and hide the screen; the end of
 * the hide effect arrives in EffectFinished, which passes the target on to the game object. Loaded
 * has to run first, since it creates the effects and binds the handlers that this path needs.
 * Dialogs are found by name at the moment of use and cast to their type, so a layout with the
 * wrong kind of widget raises an error at the click.
 */
#include "UMenuScreen.h"

#include <memory>

#include "UCustomizeDialog.h"
#include "UEffects.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UModalDialog.h"
#include "UMultiplayerDialog.h"
#include "UParticleClasses.h"

const TGWidgetClass TMenuScreen::Class{"MenuScreen", &CreateWidget<TMenuScreen>};

namespace UMenuScreen {
namespace {
// Shared by all menu objects of the run, so a menu screen that is built anew still knows the
// reveal has been used.
bool gMenuShown = false;
}  // namespace

bool MenuShownOnce() {
  return gMenuShown;
}

void ResetMenuShownOnce() {
  gMenuShown = false;
}
}  // namespace UMenuScreen

using namespace UMenuScreen;

TGameData* TMenuScreen::Game() const {
  return UGameData::FindGame(AppData);
}

TGWidget& TMenuScreen::Dialog(const std::string& DialogName) const {
  return GetChild(DialogName);
}

namespace {
// The pointer form of the cast yields null on a mismatch, which allows an error naming the widget
// instead of a bare std::bad_cast.
TModalDialog& AsModal(TGWidget& W) {
  auto* d = dynamic_cast<TModalDialog*>(&W);
  if (!d) UGUtils::RaiseError("TMenuScreen", "\"" + W.Name + "\" is no modal dialog");
  return *d;
}
}  // namespace

TMultiplayerDialog& TMenuScreen::Multiplayer() const {
  auto* d = dynamic_cast<TMultiplayerDialog*>(&GetChild(kMultiplayerDialog));
  if (!d) UGUtils::RaiseError("TMenuScreen", "\"" + kMultiplayerDialog + "\" is no two-player dialog");
  return *d;
}

TCustomizeDialog& TMenuScreen::Customize() const {
  auto* d = dynamic_cast<TCustomizeDialog*>(&GetChild(kCustomizeDialog));
  if (!d) UGUtils::RaiseError("TMenuScreen", "\"" + kCustomizeDialog + "\" is no profile editor");
  return *d;
}

void TMenuScreen::GiveFlyEffects(TGWidget& Button, int32_t Index) {
  const TGVector2 offset{0, float(kFlyOffsetY)};
  Button.ShowEffect = std::make_shared<TFlyEffect>(*AppData, Button, true, offset, kFlyDuration,
                                                   kFlyInDelay + kFlyStep * Index);
  Button.HideEffect =
      std::make_shared<TFlyEffect>(*AppData, Button, false, offset, kFlyDuration, kFlyStep * Index);
}

void TMenuScreen::Loaded() {
  TGWidScreen::Loaded();
  TGWidget& main = GetChild(kMainMenu);
  for (int32_t i = 0; i < main.ChildCount(); ++i) GiveFlyEffects(main.Child(i), i);
  TGWidget& bowl = GetChild(kBowlMenu);
  for (int32_t i = 0; i < bowl.ChildCount(); ++i) {
    TGWidget& b = bowl.Child(i);
    // The buttons are hidden singly, not through their container, because SwapMenus later shows
    // and hides them one by one.
    b.SetVisible(false);
    // "Back" comes and goes at once, so it is there to click as soon as
    // the bowling menu starts to arrive.
    if (b.Name != "BackButton") GiveFlyEffects(b, i);
  }

  TGameData* game = Game();
  // Without a game object there is no animotion to borrow: the plain fade is used and the flag
  // stays false.
  if (game && !gMenuShown) {
    // The match object keeps its overlays for the whole run, beyond every
    // screen: the effect only borrows the animotion.
    IGAnimotion& reveal = game->GameContext().GetAnimotion(kRevealAnimotion);
    // The shared_ptr is built with an empty owner, so letting go of the effect never deletes the
    // animotion; the match must outlive the effect.
    ShowEffect =
        std::make_shared<TMainMenuShowEffect>(*AppData, *this, IGAnimotionPtr(IGAnimotionPtr(), &reveal));
    gMenuShown = true;
  } else {
    ShowEffect = std::make_shared<TFadeEffect>(*AppData, *this, false, false, kFadeTime);
  }
  // Blocking: a click while the menu fades out would change where it goes.
  HideEffect = std::make_shared<TFadeEffect>(*AppData, *this, true, true, kFadeTime);

  main.GetChild("PlayButton").OnClick = [this](TGWidget&) { Play(); };
  main.GetChild("PlayerButton").OnClick = [this](TGWidget&) {
    AsModal(Dialog(kPlayersDialog)).DialogShow({}, {});
  };
  GetChild("ExitButton").OnClick = [this](TGWidget&) { ConfirmExit(); };
  bowl.GetChild("BackButton").OnClick = [this](TGWidget&) { SwapMenus(false); };
  bowl.GetChild("MultiplayerButton").OnClick = [this](TGWidget&) { Multiplayer().DialogShow(false, {}, {}); };
  bowl.GetChild("VsCompButton").OnClick = [this](TGWidget&) { Multiplayer().DialogShow(true, {}, {}); };
  bowl.GetChild("SingleButton").OnClick = [this](TGWidget&) {
    AsModal(Dialog(kSingleplayerDialog)).DialogShow({}, {});
  };
  main.GetChild("OptionsButton").OnClick = [this](TGWidget&) {
    AsModal(Dialog(kOptionsDialog)).DialogShow({}, {});
  };
  main.GetChild("HelpButton").OnClick = [this](TGWidget&) { GoToScreen(kHelpScreen); };
  main.GetChild("ScoresButton").OnClick = [this](TGWidget&) { GoToScreen(kScoresScreen); };
  GetChild("DisclaimerButton").OnClick = [this](TGWidget&) { GoToScreen(kDisclaimerScreen); };
  GetChild("TropheysButton").OnClick = [this](TGWidget&) {
    // The shelf shows a profile's trophies: nothing to show without one.
    if (TGameData* game = Game(); game && game->GetCurrentPlayer()) GoToScreen(kTropheysScreen);
  };
  bowl.GetChild("StoryButton").OnClick = [this](TGWidget&) { Story(); };
  TGWidget& story = Dialog(kStoryMenuDialog);
  story.GetChild("Continue").OnClick = [this](TGWidget&) {
    Dialog(kStoryMenuDialog).Hide();
    if (TGameData* game = Game()) game->StartStoryStage();
  };
  story.GetChild("New").OnClick = [this](TGWidget&) {
    Dialog(kStoryMenuDialog).Hide();
    // NewStory has to come before StartStoryStage, or the stage would start from the old story's
    // progress.
    if (TGameData* game = Game()) {
      game->NewStory();
      game->StartStoryStage();
    }
  };
  // Reports the end of the show effect as well as the hide effect; EffectFinished tells them
  // apart.
  OnEffectFinished = [this](TGWidget& Sender) { EffectFinished(Sender); };
}

void TMenuScreen::AfterScreenToFront() {
  TGWidScreen::AfterScreenToFront();
  UParticleClasses::InitParticleFrames(*AppData->Resources);
  AppData->Sound->PlayMusic(kMenuMusic, true, 1.0, false, -1);
  AppData->Sound->StopAllSamples();
  if (TGameData* game = Game()) {
    game->FStoryBriefing = true;
    game->FSkillOverride = -1;
  }
}

void TMenuScreen::KeyPress(char Ch, const TGInputState& Input) {
  if (Ch == 27) {
    ConfirmExit();
    return;
  }
  // The range test keeps the index within the eight comics: "3" gives index 2, "Stage2Intro". For
  // other profiles the digits go on to the base class.
  if (TGameData* game = Game(); game && game->IsDebugPlayer() && Ch >= '1' && Ch <= '8') {
    ShowComic(kPreviewComics[Ch - '1']);
    return;
  }
  TGWidScreen::KeyPress(Ch, Input);
}

void TMenuScreen::Story() {
  TGameData* game = Game();
  if (!game) return;
  if (!game->StoryInProgress())
    game->StartStoryStage();
  else
    AsModal(Dialog(kStoryMenuDialog)).DialogShow({}, {});
}

// Switches without Hide(), so neither the fade nor EffectFinished takes part. The resource set is
// the one shared by the comics, while the screen is named after the single comic.
void TMenuScreen::ShowComic(const std::string& ComicName) {
  TGameData* game = Game();
  if (!game) return;
  game->FComicPreview = true;
  game->SetNextResourceSet(UGameData::kComixScreen);
  game->SetNextScreen(ComicName);
}

void TMenuScreen::ConfirmExit() {
  AsModal(Dialog(kConfirmDialog)).DialogShow([this](TGWidget&) { AppData->RequestQuit(); }, {});
}

void TMenuScreen::DrawSelf() {
  const TGameData* game = Game();
  // Set anew at each draw, before the base class draws, because a dialog over the menu can change
  // the current profile.
  GetChild("TropheysButton").SetVisible(game && game->GetCurrentPlayer());
  TGWidScreen::DrawSelf();
}

void TMenuScreen::GoToScreen(const std::string& ScreenName) {
  FTargetScreen = ScreenName;
  FTargetLevel = -1;
  Hide();
}

// The screen name must be cleared: EffectFinished looks at it first, and a name left there would
// win over the level.
void TMenuScreen::GoToLevel(int32_t Id) {
  FTargetScreen.clear();
  FTargetLevel = Id;
  Hide();
}

void TMenuScreen::EffectFinished(TGWidget& Sender) {
  // Without this test the end of the opening fade would pass too and, with no target chosen yet,
  // call SetLevel(-1).
  if (!Sender.CurrentEffect || Sender.CurrentEffect != HideEffect) return;
  TGameData* game = Game();
  if (!game) return;
  if (!FTargetScreen.empty()) {
    game->SetNextResourceSet(FTargetScreen);
    game->SetNextScreen(FTargetScreen);
  } else {
    game->SetLevel(FTargetLevel);
  }
}

// Both groups start in the same call. The arriving buttons wait 0.5, by which time the first three
// leaving ones (0.3, 0.4 and 0.5) are done.
void TMenuScreen::SwapMenus(bool BowlIn) {
  TGWidget& main = GetChild(kMainMenu);
  TGWidget& bowl = GetChild(kBowlMenu);
  for (int32_t i = 0; i < main.ChildCount(); ++i) BowlIn ? main.Child(i).Hide() : main.Child(i).Show();
  for (int32_t i = 0; i < bowl.ChildCount(); ++i) BowlIn ? bowl.Child(i).Show() : bowl.Child(i).Hide();
}

void TMenuScreen::Play() {
  TGameData* game = Game();
  TGWidget& button = GetChild(kMainMenu).GetChild("PlayButton");
  if (game && game->GetCurrentPlayer()) {
    button.ClickSound = kMoveSound;
    SwapMenus(true);
    return;
  }
  button.ClickSound = kClickSound;
  // Handed to the dialog as its Ok handler: Play then runs from the top, and with a profile now
  // current it reaches SwapMenus. With no profiles at all the editor opens, otherwise the list to
  // pick from.
  const TGNotifyEvent again = [this](TGWidget&) { Play(); };
  if (!game || game->PlayerCount() == 0)
    Customize().ShowForPlayer(nullptr, again, {});
  else
    AsModal(Dialog(kPlayersDialog)).DialogShow(again, {});
}
