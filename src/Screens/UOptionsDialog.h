// The options dialog of the menu and of the game screen's pause menu: the
// music and sound volumes, full screen and the graphics quality. Every
// change takes effect at once through the game data; Ok keeps what is set,
// Cancel puts back what was found when the dialog opened. The three quality
// boxes act as one choice. A quality the machine cannot give in full (no
// multisampling, or a texture depth whose cache is missing) opens one of
// the sibling message boxes "FSAANoSupportDialog" or "NeedRestartDialog".
// An optional "Credits" button leads to the credits screen from the menu.
#pragma once
#include <cstdint>

#include "UGWidCheckBox.h"
#include "UGWidScrollBar.h"
#include "UModalDialog.h"

class TGameData;

namespace UOptionsDialog {
inline constexpr const char* kMusicVolume = "MusicVolume";
inline constexpr const char* kSoundVolume = "SoundVolume";
inline constexpr const char* kFullScreen = "FullScreen";
inline constexpr const char* kQualityBoxes[3] = {"GFXLow", "GFXMed", "GFXHigh"};
inline constexpr const char* kCredits = "Credits";
inline constexpr const char* kCreditsScreen = "CreditsScreen";
inline constexpr const char* kNeedRestartDialog = "NeedRestartDialog";
inline constexpr const char* kNoMultisamplingDialog = "FSAANoSupportDialog";
}  // namespace UOptionsDialog

class TOptionsDialog : public TModalDialog {
 public:
  static const TGWidgetClass Class;
  using TModalDialog::TModalDialog;
  const TGWidgetClass& ClassType() const override { return Class; }

  // Binds the bars, the boxes and "Credits" when the layout has one.
  void Loaded() override;
  void DoOk() override;
  // The values found at opening, back in the order the game applies them.
  void DoCancel() override;
  // Saves the current values and shows them; setting the bars fires nothing.
  void DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) override;

  // The box of the current quality checked, the other two cleared.
  void UpdateQualityBoxes();
  void QualityClick(TGWidget& Sender);

  bool FullScreen = false;
  int32_t MusicVolume = 100;
  int32_t SoundVolume = 100;
  bool MuteSounds = false;
  bool ShowTips = true;
  int32_t QualityLevel = 1;

 private:
  TGameData& Game() const;
  TGWidScrollBar& Bar(const char* Name) const;
  TGWidCheckBox& Box(const char* Name) const;
  void CreditsClick();
  // A message box beside the dialog, on the same screen.
  TModalDialog& MessageBox(const char* Name) const;
};
