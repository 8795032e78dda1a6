/*
 * Ends a dialog through one of two paths, each of which hides it, records the result and calls the
 * stored callback. Buttons and keys go through the virtual DoOk and DoCancel, while Ok and Cancel
 * called directly skip any check a derived class adds there.
 */
#include "UModalDialog.h"

#include "UGameData.h"

const TGWidgetClass TModalDialog::Class{"ModalDialog", &CreateWidget<TModalDialog>};

void TModalDialog::Loaded() {
  TGWidDialog::Loaded();
  if (TGWidget* ok = FindChild("Ok")) ok->OnClick = [this](TGWidget&) { DoOk(); };
  if (TGWidget* cancel = FindChild("Cancel")) cancel->OnClick = [this](TGWidget&) { DoCancel(); };
}

void TModalDialog::KeyPress(char Ch, const TGInputState& Input) {
  if (Ch == 27 && FindChild("Cancel"))
    DoCancel();
  else if (Ch == 13 && FindChild("Ok"))
    DoOk();
  else
    TGWidDialog::KeyPress(Ch, Input);
}

void TModalDialog::DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) {
  OkCallback = std::move(OnOk);
  CancelCallback = std::move(OnCancel);
  Result = 2;
  Show();
  BringToFront();
}

// The callback runs from a copy: it may show this dialog again, which
// replaces the stored one while it runs.
void TModalDialog::Ok() {
  Hide();
  // Written before the callback, which can then read it; a later write would overwrite the 2 set
  // by a DialogShow inside the callback.
  Result = 0;
  if (const TGNotifyEvent cb = OkCallback) cb(*this);
}

void TModalDialog::Cancel() {
  Hide();
  Result = 1;
  if (const TGNotifyEvent cb = CancelCallback) cb(*this);
}

TGameData& TModalDialog::GameData() const {
  return UGameData::GameOf(AppData, "TModalDialog.GameData");
}

bool TModalDialog::DeveloperOverride() const {
  const TGameData& game = GameData();
  return game.WidgetManager && game.WidgetManager->Shift.Contains(platform::ssShift) && game.IsDebugPlayer();
}
