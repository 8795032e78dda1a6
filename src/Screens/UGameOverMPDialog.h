// The result of a two-player match or a match against the computer, on the
// game screen: the location, both players with avatars and trophies, the
// opponent's skill, both scores and strike counts under the avatars, the
// winner's line and, a second after the dialog shows, a looping winner
// effect on the winner's side (laid out on the second player's, moved 430
// units left for the first). Ok leaves the level for the menu.
#pragma once
#include <cstdint>

#include "GameOverScores.h"
#include "UGXML.h"
#include "UModalDialog.h"

class TGameData;

namespace UGameOverMPDialog {
inline constexpr const char* kWinLoop = "WinPlayerFXLoop";
inline constexpr const char* kWin2 = "WinPlayerFX2";
inline constexpr const char* kNumberFont = "18px";
inline constexpr const char* kSuffixFont = "12px";
inline constexpr uint32_t kScoreColor = 0xFF40925Bu;
// How far the winner effect moves to the first player's side.
inline constexpr float kFirstPlayerShift = -430;
// The score texts' centres, relative to the dialog.
inline constexpr double kLeftX = 129, kRightX = 557, kScoreY = 394, kStrikesY = 415;
}  // namespace UGameOverMPDialog

class TGameOverMPDialog : public TModalDialog, public GameOverScores {
 public:
  static const TGWidgetClass Class;
  using TModalDialog::TModalDialog;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The scores drawn after the dialog; the winner effect moved for player 1.
  void Loaded() override;
  // The inherited Ok, then back to the menu.
  void DoOk() override;
  // Raises "no scenes" without configured levels; fills the view and
  // restarts the winner effects and the clock.
  void DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) override;

  // The match's numbers, before it opens the dialog.
  void SetScores(int32_t AScore1, int32_t AScore2, int32_t AStrikes1, int32_t AStrikes2) override;

  void UpdateView();
  void DrawScores(TGWidget& Sender);
  // Number (font "18px") and Suffix (font "12px") on one bottom line,
  // centred on (X, Y) of the screen.
  void DrawScoreText(int32_t Number, const std::string& Suffix, double X, double Y);

  int32_t Score1 = 0, Score2 = 0, Strikes1 = 0, Strikes2 = 0;
  IGXMLNodePtr Levels;
  float Time = 0;

 private:
  TGameData& Game() const;
  bool FirstWins() const { return Score1 >= Score2; }
};
