// The single-player dialog: the player picks a location (a "Level" of the
// game configuration's first "Levels"), a game mode and sees the ten score
// challenges with their progress; hovering a challenge shows its score,
// status, attempts and the ball it earns, faded out and in again on every
// change. Ok counts an attempt at the current challenge, sets up the match
// (mode, the player alone, the bonus slots) and starts the level through
// the menu, which fades out first. A glow turns over the current challenge.
//
// The continue variant is the same dialog on the game screen after a
// single-player match: it opens on the level just played, starts the level
// at once (rebuilding the game screen even for the same level), and its
// Cancel goes back to the menu.
//
// The challenge buttons are images that take the mouse ("ActiveImage").
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UGWidImage.h"
#include "UGlow.h"
#include "UModalDialog.h"
#include "UScoring.h"

class TGameData;
class TPlayer;
struct TBonusType;

namespace USingleplayerDialog {
// The goal score of each challenge; challenge i is the child named by its score.
inline constexpr const auto& kChallengeScores = UScoring::kChallengeGoals;
// A challenge button's frames.
inline constexpr int32_t kFrameCurrent = 0, kFrameLocked = 1, kFrameDone = 2;
inline const std::string kGlowSequence = "ui/singleplayer/selection";
// Seconds within which a second developer click toggles every challenge.
inline constexpr float kDoubleClickTime = 0.2f;
// The hover information fades at six per second.
inline constexpr float kInfoFadeSpeed = 6;
inline constexpr int32_t kModeCount = 3;

// The twenty match bonus slots for a single player: every slot the "Oil"
// type, then slots 0..4 each a good type other than "Megatron" drawn by
// Chance (UGUtils::Random). A table without "Oil" or without a good type
// of positive Chance raises "no Oil bonus" or "no good bonuses" at
// "TSingleplayerDialog.FillRandomBonuses" and fills nothing; a draw that
// rounding leaves past every running sum takes the last good type with a
// Chance above 0.
void FillRandomBonuses(const std::vector<TBonusType>& Types, std::array<int32_t, 20>& Slots);
// The same checks alone, so that Ok refuses before it counts an attempt.
void CheckBonusTable(const std::vector<TBonusType>& Types);
// The status text of challenge I for a profile at Current (all done with AllDone).
std::string StatusText(int32_t I, int32_t Current, bool AllDone);
}  // namespace USingleplayerDialog

class TSingleplayerDialog : public TModalDialog {
 public:
  static const TGWidgetClass Class;
  explicit TSingleplayerDialog(TGAppData* AppData);
  const TGWidgetClass& ClassType() const override { return Class; }

  void Loaded() override;
  // Over the dialog's own background: the hover information goes and the
  // mode texts come back.
  void MouseMove(const TGInputState& Input) override;
  // The information's fade and the developer's click clock.
  void Update(int32_t Counter, const TGInputState& Input) override;
  bool HitTestable() const override { return true; }
  // Refused on a locked location (unless the developer holds Shift);
  // otherwise an attempt is counted, the match set up and the level started.
  void DoOk() override;
  // The first location, mode 0, the profile's challenges.
  void DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) override;
  // Starts the chosen level: through the menu's fade here.
  virtual void StartGame();

  void NextLocation();
  void PrevLocation();
  void NextMode();
  void PrevMode();
  void UpdateLocation();
  void UpdateMode();
  void UpdateChallengeButtons();
  // The "Thumb" of the first ball texture earned by challenge I; empty when none.
  std::string GetBallThumb(int32_t I) const;

  int32_t LocationIndex = 0;
  IGXMLNodePtr Levels;
  int32_t Mode = 0;
  float InfoFade = 0;
  float ClickTimer = 999;
  std::string PointsText, StatusText, AttemptsText, BallThumb;
  std::unique_ptr<TGlow> Glow;

 protected:
  TGameData& Game() const;
  // The current profile (the guest when there is none).
  TPlayer& Profile() const;
  IGXMLNodePtr Level() const;
  int32_t LevelCount() const;
  // The Ok without the lock check and the start: the attempt, the match set-up, the slots.
  void SetUpMatch();

 private:
  void ScoreButtonMouseMove(TGWidget& Sender);
  void ScoreButtonMouseClick(TGWidget& Sender);
  void AreaMouseMove();
  void ShowModeInfo(bool Show);
  void ClearInfoTexts();
  void ApplyInfoTexts();
  void ApplyInfoFade();
  void DrawGlow();
  int32_t ChallengeIndex(const TGWidget& Button) const;
  TGWidImage& ChallengeButton(int32_t I) const;
  bool OkAllowed() const;
};

class TSingleplayerContinueDialog : public TSingleplayerDialog {
 public:
  static const TGWidgetClass Class;
  using TSingleplayerDialog::TSingleplayerDialog;
  const TGWidgetClass& ClassType() const override { return Class; }

  // Opens on the level just played.
  void DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) override;
  // The plain Ok, then the game screen is rebuilt whatever the level.
  void DoOk() override;
  // Back to the menu.
  void DoCancel() override;
  // The level at once: the game screen has no fade to wait for.
  void StartGame() override;
};

// An image that takes mouse moves and clicks.
class TWidImageMouseTrap : public TGWidImage {
 public:
  static const TGWidgetClass Class;
  using TGWidImage::TGWidImage;
  const TGWidgetClass& ClassType() const override { return Class; }
  bool HitTestable() const override { return true; }
};
