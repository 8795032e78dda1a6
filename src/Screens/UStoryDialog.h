// The story's briefing on the game screen, shown before each story match
// and after each story game: the location, the opponent, the stage's short
// story and both sides' cups, the cup just won first shown faint with the
// cup animation ("CupAni") played over it once the dialog's show effect has
// ended. Ok hides it and the opener's callback goes on; Cancel leaves for
// the menu.
#pragma once
#include "UGXML.h"
#include "UModalDialog.h"

class TGameData;

namespace UStoryDialog {
inline constexpr const char* kCupAni = "CupAni";
// Where the cup animation sits on its cup, from the cup's corner.
inline constexpr double kCupOffsetX = 21, kCupOffsetY = 20;
// The alpha of a cup not (yet) won.
inline constexpr double kFaintCup = 0.2;
}  // namespace UStoryDialog

class TStoryDialog : public TModalDialog {
 public:
  static const TGWidgetClass Class;
  using TModalDialog::TModalDialog;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The show effect's end starts the cup animation; "CupAni" draws moved
  // onto the winner's cup.
  void Loaded() override;
  // The inherited Cancel, then back to the menu.
  void DoCancel() override;
  // Raises "no scenes" without configured levels; then fills the view.
  void DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) override;

  void UpdateView();
  void EffectFinished(TGWidget& Sender);

  IGXMLNodePtr Levels;
  float CupX = 0, CupY = 0;

 private:
  TGameData& Game() const;
};
