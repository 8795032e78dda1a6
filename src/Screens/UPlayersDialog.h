// The profile list of the menu: six rows over the stored profiles, scrolled
// by "Up" and "Down", a row chosen by a click; "NewPlayer", "Rename" and
// "Delete" act on the list at once (through the customise dialog and the
// confirmation), while the choice of the current profile waits for Ok.
// Cancel leaves the current profile as it was; made, renamed and deleted
// profiles stay so.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "UGWidget.h"
#include "UModalDialog.h"

class TPlayer;

namespace UPlayersDialog {
inline constexpr int32_t kRowCount = 6;
inline constexpr const char* kRowPrefix = "Slot";
// The row's caption sits this far right of its highlight's edge.
inline constexpr double kCaptionIndent = 10;
}  // namespace UPlayersDialog

// One row: a highlight ("Selector") behind the selected profile's name
// and the name in "Label" or, selected, "LabelSelected".
class TPlayersDialogSlot : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The base parameters and "Caption"; without "Width" or "Height" the
  // highlight's minimum size.
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  void DrawSelf() override;
  bool HitTestable() const override { return true; }

  bool Selected = false;
  std::string Caption;  // empty: an empty row
  int32_t Index = 0;    // the row's number
};

class TPlayersDialog : public TModalDialog {
 public:
  static const TGWidgetClass Class;
  using TModalDialog::TModalDialog;
  const TGWidgetClass& ClassType() const override { return Class; }

  void Loaded() override;
  // Nothing without a chosen profile; else it becomes current, its full
  // screen setting is applied and the dialog ends.
  void DoOk() override;
  // From the top of the list, the current profile chosen.
  void DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) override;

  void UpdateSlots();
  void ScrollUp();
  void ScrollDown();
  void SlotClick(TGWidget& Sender);
  void NewPlayerClick();
  void RenameClick();
  void DeleteClick();
  void DeleteConfirmed();

  int32_t TopIndex = 0;
  TPlayer* SelectedPlayer = nullptr;

 private:
  TPlayersDialogSlot& Row(int32_t I) const;
};
