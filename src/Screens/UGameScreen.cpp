/*
 * Runs a match as a screen: frames, drawing and input go to the base class first and then to the
 * state queue. The constructor already makes a queue, so there is one to call before the level
 * starts; AfterScreenToFront loads the level, replaces that queue and puts the first state in it.
 * The menu button, the menu's own buttons and Esc all meet in Pause and Resume, which use
 * FMenuPaused to take and give back a single pause of the game data.
 */
#include "UGameScreen.h"

#include "KeyMap.h"
#include "UEndOfThrowStates.h"
#include "UGTimer.h"
#include "UGUtils.h"
#include "UGXML.h"
#include "UGameCommonState.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UModalDialog.h"
#include "UParticleClasses.h"
#include "UThrowStates.h"

const TGWidgetClass TGameScreen::Class{"GameScreen", &CreateWidget<TGameScreen>};

namespace {

TGameData* GameDataOf(TGAppData* AppData) {
  return &UGameData::GameOf(AppData, "TGameScreen.Create");
}

}  // namespace

std::unique_ptr<TGameStateQueue> UGameScreen::NewMatchQueue(TGameData& Game, TGameContext& Match) {
  auto queue = std::make_unique<TGameStateQueue>(Game, Match);
  // The key bindings belong to the queue, so a replacement queue needs them bound again; both
  // places that make a queue come through here.
  UGameCommonState::BindDevKeys(queue->DevKeys());
  UThrowStates::BindDevKeys(queue->DevKeys());
  UEndOfThrowStates::BindDevKeys(queue->DevKeys());
  return queue;
}

// The initialisers build on one another, FGame first, then FMatch, then the rest, so the members
// must stay declared in this order.
TGameScreen::TGameScreen(TGAppData* AppData)
    : TGWidScreen(AppData),
      FGame(GameDataOf(AppData)),
      FMatch(&FGame->GameContext()),
      FMatchLifetime(FMatch->Lifetime()),
      FQueue(UGameScreen::NewMatchQueue(*FGame, *FMatch)) {
  TGameContext* match = FMatch;
  OnAfterDraw = [match](TGWidget& Sender) { match->DrawOverlay(Sender); };
  OnBeforeDraw = [match](TGWidget& Sender) { match->HideParticlesWidget(Sender); };
}

TGameScreen::~TGameScreen() {
  // The states go before the widgets they may point into, and the match
  // keeps none of them.
  FQueue.reset();
  // The weak pointer tells whether the match still exists. If the game data went first, FMatch
  // points at nothing and must not be used.
  if (!FMatchLifetime.expired()) FMatch->UnbindScreen();
}

void TGameScreen::Loaded() {
  TGWidScreen::Loaded();
  GetChild(UGameScreen::kMenuButton).OnClick = [this](TGWidget&) { Pause(); };
  const TGWidget& menu = GameMenu();
  menu.GetChild(UGameScreen::kResumeButton).OnClick = [this](TGWidget&) { Resume(); };
  menu.GetChild(UGameScreen::kOptionsButton).OnClick = [this](TGWidget&) { Options(); };
  TGWidget& storyExit = menu.GetChild(UGameScreen::kStoryExitButton);
  TGWidget& exit = menu.GetChild(UGameScreen::kExitButton);
  storyExit.OnClick = [this](TGWidget&) { Exit(); };
  exit.OnClick = [this](TGWidget&) { Exit(); };
  // The mode is read once, at loading. Exactly one of the two exit buttons is left visible, and
  // both lead to the same Exit.
  const bool story = Game().FGameMode == UGameScreen::kStoryMode;
  storyExit.SetVisible(story);
  exit.SetVisible(!story);
}

void TGameScreen::AfterScreenToFront() {
  UParticleClasses::InitParticleFrames(*Game().Resources);
  TGWidScreen::AfterScreenToFront();
  // The returned node serves both the track and LoadLevelData. A level without a track raises on
  // the next line, before the clock is started or the queue replaced.
  const IGXMLNode& level = FMatch->EnterLevel(Game().LevelId());
  const std::string track = level.GetString(UGameScreen::kTrackAttribute);
  IGBassEngine& sound = *Game().Sound;
  sound.RestartMusic();
  sound.PlayMusic(track, true, UGameScreen::kMusicFadeTime, false, -1);
  sound.RestartMusic();
  Game().GameTimer->Paused = false;
  FMatch->LoadLevelData(level);
  // A screen brought to the front again starts the level over, not a second
  // chain of states behind the first.
  FQueue = UGameScreen::NewMatchQueue(*FGame, *FMatch);
  // The first state needs the loaded level and the new queue, so it is created last.
  if (FMatch->Turns().IsDiceMode())
    TGameState::Create<TCreateNewBallState>(*FQueue);
  else
    TGameState::Create<TTeaseState>(*FQueue);
}

void TGameScreen::Update(int32_t Counter, const TGInputState& Input) {
  TGWidScreen::Update(Counter, Input);
  FQueue->Update();
}

void TGameScreen::DrawSelf() {
  TGWidScreen::DrawSelf();
  FQueue->Draw();
}

void TGameScreen::MouseDown(uint8_t Button, const TGInputState& Input) {
  TGWidScreen::MouseDown(Button, Input);
  FQueue->MouseDown(Button, Input);
}

void TGameScreen::MouseUp(uint8_t Button, const TGInputState& Input) {
  TGWidScreen::MouseUp(Button, Input);
  FQueue->MouseUp(Button, Input);
}

void TGameScreen::MouseMove(const TGInputState& Input) {
  TGWidScreen::MouseMove(Input);
  FQueue->MouseMove(Input);
}

void TGameScreen::KeyDown(uint16_t Key, const TGInputState& Input) {
  TGWidScreen::KeyDown(Key, Input);
  if (Key == platform::vk::Escape) {
    // The menu's visibility decides here, not FMenuPaused. The queue gets the key after the menu
    // has reacted, so on Esc its states already see the changed clock.
    if (GameMenu().Visible())
      Resume();
    else
      Pause();
  }
  FQueue->KeyDown(static_cast<uint8_t>(Key), Input);
}

void TGameScreen::Pause() {
  // Refusing before anything changes leaves no pause behind that Resume would have to undo.
  if (FMatch->IsCinematicActive()) return;
  // Pausing again while the menu already holds its pause takes no second one, so one Resume is
  // enough.
  if (!FMenuPaused) {
    Game().Pause();
    FMenuPaused = true;
  }
  Game().GameTimer->Paused = true;
  GameMenu().Show();
}

void TGameScreen::Resume() {
  if (FMenuPaused) {
    Game().Resume();
    FMenuPaused = false;
  }
  Game().GameTimer->Paused = false;
  GameMenu().Hide();
}

void TGameScreen::Options() {
  OptionsDialog().DialogShow({}, {});
}

void TGameScreen::Exit() {
  Resume();
  Game().SetLevel(-1);
}

TModalDialog& TGameScreen::OptionsDialog() const {
  return UGWidget::ChildAs<TModalDialog>(*this, UGameScreen::kOptionsDialog, "TGameScreen.OptionsDialog");
}
