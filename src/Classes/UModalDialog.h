// The base of the game's dialogs: a dialog that reports how the player left
// it. "Ok" and "Cancel" child buttons, Enter and Esc end it; it hides first
// and calls the stored callback last, so a callback may open the next
// dialog at once.
#pragma once
#include <cstdint>

#include "UGWidDialog.h"

class TGameData;

class TModalDialog : public TGWidDialog {
 public:
  static const TGWidgetClass Class;
  using TGWidDialog::TGWidDialog;
  const TGWidgetClass& ClassType() const override { return Class; }

  // Binds the OnClick of the direct children "Ok" and "Cancel", when there.
  void Loaded() override;
  // Esc with a "Cancel" child cancels, Enter with an "Ok" child confirms.
  void KeyPress(char Ch, const TGInputState& Input) override;

  // What the buttons and keys call; derived dialogs check their own
  // conditions here first.
  virtual void DoOk() { Ok(); }
  virtual void DoCancel() { Cancel(); }
  // Stores the callbacks, Result 2, shows the dialog and brings it to the front.
  virtual void DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel);

  // Hide, Result 0 (Ok) or 1 (Cancel), then the callback when set.
  void Ok();
  void Cancel();

  // The application root as the game's; a dialog outside the game raises.
  TGameData& GameData() const;
  // The developer's way past a lock: Shift held while the developer
  // profile is current.
  bool DeveloperOverride() const;

  TGNotifyEvent OkCallback, CancelCallback;
  uint8_t Result = 2;  // 0 Ok, 1 Cancel, 2 none yet
};
