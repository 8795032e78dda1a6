// The two-player set-up of the menu: two profiles on one computer
// ("Мультиплеер") or the current profile against a computer opponent. The
// player picks both players, the location and the game mode; in the bonus
// set mode the dialog shows the twenty bonuses the two players will get
// (five good and five bad each) and a dice re-rolls them: the icons fade
// out, are drawn anew, the sound "Dice" plays and they come back one by
// one, each with a highlight sliding across it. Hovering a shown icon
// tells its name and what it does in the tip.
//
// Ok fills the match set-up of the game data and starts the level through
// the menu. A locked opponent or location refuses Ok except for the
// developer with Shift held. With at most one profile the dialog first
// offers to make a second one ("PlayerTwoAccountDialog", then the
// customise dialog), which becomes the second player while the first
// stays current.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "UGAnimotion.h"
#include "UGXML.h"
#include "UModalDialog.h"

class TPlayer;
class TTip;

namespace UMultiplayerDialog {
inline constexpr int32_t kSlotCount = 20;
// Where the icons lie in the dialog: the first player's five from
// kLeftColumn, the second's from kRightColumn, kIconStep apart; the good
// row at kGoodRow, the bad one at kBadRow. An icon is hovered within
// kHoverMargin of its kIconSize square.
inline constexpr double kLeftColumn = 43, kRightColumn = 421, kIconStep = 47;
inline constexpr double kGoodRow = 371, kBadRow = 418;
inline constexpr double kIconSize = 40, kHoverMargin = 3;
// The roll: icons fade out at kFadeOutRate a second, come back at
// kFadeInRate after a random wait of up to kMaxReturnDelay seconds, and
// each slides its highlight over kSlideSeconds.
inline constexpr float kFadeOutRate = 7, kFadeInRate = 3, kMaxReturnDelay = 3, kSlideSeconds = 0.3f;
inline constexpr float kIdleSlide = 99;
inline constexpr const char* kDiceSound = "Dice";
inline constexpr const char* kIconFolder = "ui/gamescreen/bonusicons/";
inline constexpr const char* kSlideSeq = "ui/common/fxslide01";
// The modes' names (1251, trailing blanks belong to them).
extern const std::string kModeNames[3];
extern const std::string kTwoPlayersTitle, kVsComputerTitle;
}  // namespace UMultiplayerDialog

class TMultiplayerDialog : public TModalDialog {
 public:
  static const TGWidgetClass Class;
  // The highlight's three curves over its slide, 0..1.
  explicit TMultiplayerDialog(TGAppData* AppData);
  const TGWidgetClass& ClassType() const override { return Class; }

  // Binds the arrows, the dice and the dialog's own drawing hooks.
  void Loaded() override;
  // The tip over a shown icon of the bonus set.
  void MouseMove(const TGInputState& Input) override;
  bool HitTestable() const override { return true; }
  // Refused while the opponent or the location is locked (the developer's
  // Shift aside); else the match set-up and the level through the menu.
  void DoOk() override;

  // Shows the dialog afresh: first location, mode 0, a new draw. Raises
  // "no scenes" without levels, "no computer players" versus the computer
  // without opponents, and the draw's errors, once shown.
  void DialogShow(bool VsComputer, TGNotifyEvent OnOk, TGNotifyEvent OnCancel);
  // Opened as a plain dialog: two profiles.
  void DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) override {
    DialogShow(false, std::move(OnOk), std::move(OnCancel));
  }

  // P's neighbour in its ring: the profiles then the guest, or the
  // computer opponents; a player of neither raises.
  TPlayer* NextPlayer(TPlayer* P) const;
  TPlayer* PrevPlayer(TPlayer* P) const;
  // The twenty slots drawn by Chance: "no good bonuses" or "no bad
  // bonuses" when a kind weighs nothing.
  void NewBonuses();

  void Player1Next();
  void Player1Prev();
  void Player2Next();
  void Player2Prev();
  void NextLocation();
  void PrevLocation();
  void NextMode();
  void PrevMode();
  // The second profile made through the customise dialog.
  void AddSecondAccount();
  void SecondAccountCreated();
  void UpdateView();

  // An icon's top-left corner in the dialog.
  static double IconX(int32_t Slot);
  static double IconY(int32_t Slot);

  TPlayer* Player1 = nullptr;
  TPlayer* Player2 = nullptr;
  int32_t LocationIndex = 0;
  IGXMLNodePtr Levels;
  int32_t Mode = 0;
  std::array<int32_t, UMultiplayerDialog::kSlotCount> BonusSlots{};
  // Negative: the wait before the icon shows.
  std::array<float, UMultiplayerDialog::kSlotCount> IconAlpha{};
  // Seconds since the icon's slide began.
  std::array<float, UMultiplayerDialog::kSlotCount> SlideTime{};
  bool Rolling = false;
  int32_t LastHoveredIcon = -1;
  bool TipWasVisible = false;
  TGCatmullRom SlideOffset, SlideScale, SlideAlpha;

 private:
  void ResetIcons();
  void StartDiceRoll() { Rolling = true; }
  void HideTip();
  void ShowTip(const std::string& Text, int32_t MX, int32_t MY);
  void SaveTipVisibility();
  // The dialog's after-draw: the roll's step and the icons above the
  // children, then the tip above them.
  void DrawBonusIcons();
  void StepIcons(float Dt);
  void DrawBonusIcon(int32_t Slot, double DX, double DY);
  // The chosen "Level" element.
  IGXMLNodePtr Level() const;
  bool Locked(TPlayer* Player, int32_t Stage) const;
  void SetShown(const char* Child, bool Shown) const;
  TTip& Tip() const;
};
