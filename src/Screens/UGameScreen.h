// The screen of a running match: the root widget while a level is played.
//
// When it comes to the front it starts the level's music, loads the level
// into the game's one match object and queues the match's first state; from
// then on every frame update, drawing pass and input event goes to its
// state queue. The match is drawn as the screen's own content, beneath the
// score panels and dialogs of its layout. It also owns the in-game menu:
// "BtnMenu" or Esc pauses the match (the game clock stops, the sounds
// pause, "GameMenuDialog" shows), and the menu resumes it, opens the
// options or leaves for the main menu without booking a result.
//
// The match object belongs to the game data and outlives the screen; the
// queue is the screen's own and goes with it, its states freed without
// their Leave.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "UGWidScreen.h"
#include "UGameStateQueue.h"

class TGameContext;
class TGameData;
class TModalDialog;

namespace UGameScreen {
// The children the screen binds.
inline const std::string kMenuButton = "BtnMenu";
inline const std::string kGameMenu = "GameMenuDialog";
inline const std::string kResumeButton = "Resume";
inline const std::string kOptionsButton = "Options";
// The story's way out, and every other mode's (their captions differ).
inline const std::string kStoryExitButton = "Exit1";
inline const std::string kExitButton = "Exit2";
inline const std::string kOptionsDialog = "OptionsDialog";
// The level elements of the game configuration's root, and the music each
// one plays.
inline const std::string kLevelElement = "Level";
inline const std::string kTrackAttribute = "Track";
// The music cross-fades from the menu's over this many seconds.
inline constexpr double kMusicFadeTime = 1.0;
// The story's game mode, the only one that leaves through "Exit1".
inline constexpr uint8_t kStoryMode = 3;

// An empty queue of states for a match, with every state's developer keys
// bound.
std::unique_ptr<TGameStateQueue> NewMatchQueue(TGameData& Game, TGameContext& Match);
}  // namespace UGameScreen

class TGameScreen : public TGWidScreen {
 public:
  static const TGWidgetClass Class;
  // AppData must be the game's own root (its match object is the screen's).
  explicit TGameScreen(TGAppData* AppData);
  // The queue first, its states without their Leave; the match survives.
  ~TGameScreen() override;
  const TGWidgetClass& ClassType() const override { return Class; }

  // Binds "BtnMenu" and the game menu's buttons, and offers the exit of the
  // game's mode.
  void Loaded() override;
  // Starts the level: the particle atlas of its art, the level's music, the
  // game clock running, the level loaded and the first state queued (the
  // dice duel's new ball, else the quibbs' tease). A level without "Track",
  // or a level id past the configured levels, raises.
  void AfterScreenToFront() override;
  void Update(int32_t Counter, const TGInputState& Input) override;
  // The picture, then the match beneath the children.
  void DrawSelf() override;
  void MouseDown(uint8_t Button, const TGInputState& Input) override;
  void MouseUp(uint8_t Button, const TGInputState& Input) override;
  void MouseMove(const TGInputState& Input) override;
  // Esc opens or closes the menu; every key, Esc too, then reaches the match.
  void KeyDown(uint16_t Key, const TGInputState& Input) override;

  // The menu's actions, each also the click handler of its button.
  // Pause is refused while a replay, zoom, shark scene or music fade runs.
  void Pause();
  void Resume();
  // The options over the paused match; the dialog reports to no one.
  void Options();
  // Back to the main menu: the pause undone first, nothing booked.
  void Exit();

  // The options dialog of the layout (the engine's modal dialog for now).
  TModalDialog& OptionsDialog() const;
  TGameStateQueue& Queue() const { return *FQueue; }
  TGameContext& Match() const { return *FMatch; }
  // Whether this screen's menu holds a pause of the game data.
  bool MenuPaused() const { return FMenuPaused; }

 private:
  TGameData& Game() const { return *FGame; }
  TGWidget& GameMenu() const { return GetChild(UGameScreen::kGameMenu); }

  TGameData* FGame;
  TGameContext* FMatch;
  std::weak_ptr<const void> FMatchLifetime;
  std::unique_ptr<TGameStateQueue> FQueue;
  // One pause of the game data per opened menu: a second Resume (Esc while
  // the menu is still fading out) must not release a pause someone else
  // holds.
  bool FMenuPaused = false;
};
