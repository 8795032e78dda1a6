// The game screen's widgets that the match and its states drive every frame
// (the force gauge, the side arrows, the bonus panel and its buttons, the
// clouds, the slot machine, the hints, the score panels with their cards and
// markers, the photo frames), found by name once when a level is loaded on
// the screen and kept as typed pointers. A widget missing from the screen,
// or of another class than the match uses it as, stops the level's loading
// with the name, instead of failing later in the middle of a throw.
//
// The pointers belong to the screen's tree: the match binds them again each
// time a level is loaded, which is the only time a new game screen can have
// come in.
#pragma once
#include <array>
#include <cstdint>

class TFlyingBonusIcons;
class TGameWidParticles;
class TGWidButton;
class TGWidImage;
class TGWidLabel;
class TGWidget;
class TMegatron;
class TModalDialog;
class TRollOutPanel;
class TSoftTurningImage;
class TTrophyThumbDraw;
class VertBar;

struct TMatchWidgets {
  static constexpr int32_t kBonusButtons = 5;
  static constexpr int32_t kMarkers = 10;
  static constexpr int32_t kPhotoFrames = 4;
  static constexpr int32_t kDicePlayers = 2;
  // The dice duel's frames of a player, in this order.
  enum TDiceFrame { dfShow, dfLose, dfWin };

  // One of the two score panels: the one-player ("SPScorePanel") or the
  // two-player one ("MPScorePanel").
  struct TScorePanel {
    TRollOutPanel* Panel = nullptr;
    TGWidget* Bkg = nullptr;
    // The standing quibbs' markers "P0".."P9".
    std::array<TGWidget*, kMarkers> Markers{};
  };
  // A player's card on the two-player panel.
  struct TPlayerCard {
    TRollOutPanel* Card = nullptr;
    TGWidLabel* Name = nullptr;
    TGWidImage* Avatar = nullptr;
    TTrophyThumbDraw* Trophy = nullptr;
    TGWidLabel* Skill = nullptr;
    TSoftTurningImage* Shadow = nullptr;
  };
  // A phrase cloud over a score panel and its text (null: a cloud without
  // one shows no text).
  struct TCloud {
    TGWidget* Cloud = nullptr;
    TGWidLabel* Text = nullptr;
  };

  TGWidget* Screen = nullptr;
  VertBar* ThrowForce = nullptr;
  TGWidget* SideArrows = nullptr;
  TGWidget* Arrow = nullptr;
  TGWidget* ThrowDiceMsg = nullptr;
  TGWidget* Warning = nullptr;
  TGWidLabel* SkipLabel = nullptr;
  TGameWidParticles* Particles = nullptr;
  TFlyingBonusIcons* FlyingIcons = nullptr;
  TMegatron* Megatron = nullptr;
  TModalDialog* TrophyDialog = nullptr;

  // The bonus panel at the right: its buttons "Bonus1".."Bonus5" and "Later".
  TRollOutPanel* RightPanel = nullptr;
  TGWidget* RightBkg = nullptr;
  std::array<TGWidButton*, kBonusButtons> BonusButtons{};
  TGWidButton* Later = nullptr;
  // The one-player cloud, then the two-player left and right ones.
  TCloud SPCloud, LeftCloud, RightCloud;

  TScorePanel SP, MP;
  TGWidImage* SPAvatar = nullptr;
  TGWidLabel* SPName = nullptr;
  TTrophyThumbDraw* SPTrophy = nullptr;
  TGWidLabel* SPSkill = nullptr;
  // The goal's number on the one-player panel.
  TGWidImage* GoalNum = nullptr;
  std::array<TPlayerCard, 2> Cards;

  std::array<TGWidget*, kPhotoFrames> Photos{};
  std::array<std::array<TGWidget*, 3>, kDicePlayers> DicePhotos{};

  // The panel of a match of PlayerCount players.
  const TScorePanel& PanelFor(int32_t PlayerCount) const { return PlayerCount == 1 ? SP : MP; }
};

namespace UMatchWidgets {
// Every widget of the struct found in Screen, each of its class; the first
// one missing or of another class raises with its name.
TMatchWidgets Bind(TGWidget& Screen);
}  // namespace UMatchWidgets
