/*
 * Shows the profile list through a window of rows and edits it: row i holds profile TopIndex + i.
 * SelectedPlayer is the dialog's own choice, separate from the game's current profile until DoOk
 * hands it over. The handlers change TopIndex, SelectedPlayer or the stored profiles and then call
 * UpdateSlots, which works out the captions and highlights again from those, so a row's own fields
 * are never the source of truth. New, renamed and deleted profiles go through sibling dialogs and
 * come back in their Ok callbacks.
 */
#include "UPlayersDialog.h"

#include <algorithm>

#include "UCustomizeDialog.h"
#include "UGVisual.h"
#include "UGWidImage.h"
#include "UGameData.h"

using namespace UPlayersDialog;

// ------------------------------------------------------------ a row

const TGWidgetClass TPlayersDialogSlot::Class{"PlayersDialogSlot", &CreateWidget<TPlayersDialogSlot>};

void TPlayersDialogSlot::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  Caption = n->GetStringDef("Caption", "");
  // Each missing dimension is filled on its own: a node with only "Width" keeps that width and
  // takes the highlight's minimum height.
  if (Style() && (!n->HasAttribute("Width") || !n->HasAttribute("Height"))) {
    float w, h;
    Style()->GetVisual("Selector").GetMinSize(w, h);
    SetSize(n->HasAttribute("Width") ? Width() : w, n->HasAttribute("Height") ? Height() : h);
  }
}

void TPlayersDialogSlot::DrawSelf() {
  TGWidget::DrawSelf();
  if (!Style()) return;
  const TGVector2 p = GetAbsolutePos();
  if (Selected && !Caption.empty()) Style()->GetVisual("Selector").Draw(p.X, p.Y, Width(), Height());
  TGVisLabel& label =
      UGWidImage::VisualAs<TGVisLabel>(*Style(), Selected ? "LabelSelected" : "Label", "a label visual");
  // The caption goes in before GetMinSize, so the size measured belongs to this row's text.
  label.Caption = Caption;
  float w, h;
  label.GetMinSize(w, h);
  label.Draw(p.X + kCaptionIndent, p.Y, w, h);
}

// ------------------------------------------------------------ the dialog

const TGWidgetClass TPlayersDialog::Class{"PlayersDialog", &CreateWidget<TPlayersDialog>};

void TPlayersDialog::Loaded() {
  TModalDialog::Loaded();
  GetChild("Up").OnClick = [this](TGWidget&) { ScrollUp(); };
  GetChild("Down").OnClick = [this](TGWidget&) { ScrollDown(); };
  GetChild("NewPlayer").OnClick = [this](TGWidget&) { NewPlayerClick(); };
  GetChild("Rename").OnClick = [this](TGWidget&) { RenameClick(); };
  GetChild("Delete").OnClick = [this](TGWidget&) { DeleteClick(); };
  for (int32_t i = 0; i < kRowCount; ++i) {
    // Index is the row's place in the window, not in the list; SlotClick adds TopIndex to get the
    // profile.
    TPlayersDialogSlot& row = Row(i);
    row.Index = i;
    row.OnClick = [this](TGWidget& Sender) { SlotClick(Sender); };
  }
}

TPlayersDialogSlot& TPlayersDialog::Row(int32_t I) const {
  // The children are "Slot0" to "Slot5"; one of another class makes the reference cast throw.
  return dynamic_cast<TPlayersDialogSlot&>(GetChild(kRowPrefix + UGUtils::IntToStr(I)));
}

void TPlayersDialog::DialogShow(TGNotifyEvent OnOk, TGNotifyEvent OnCancel) {
  TModalDialog::DialogShow(std::move(OnOk), std::move(OnCancel));
  TopIndex = 0;
  SelectedPlayer = GameData().GetCurrentPlayer();
  UpdateSlots();
}

void TPlayersDialog::UpdateSlots() {
  const TGameData& game = GameData();
  for (int32_t i = 0; i < kRowCount; ++i) {
    TPlayersDialogSlot& row = Row(i);
    const TPlayer* p = game.GetPlayer(TopIndex + i);
    row.Caption = p ? p->Name : std::string();
    // The test of p matters when nothing is selected: without it an empty row would equal the null
    // SelectedPlayer and count as selected.
    row.Selected = p && p == SelectedPlayer;
  }
}

void TPlayersDialog::ScrollUp() {
  // The last top index leaves the window full: with 8 profiles it runs from 0 to 2, and with six
  // or fewer both bounds are 0 and the list stays put.
  TopIndex = std::clamp(TopIndex - 1, 0, std::max(0, GameData().PlayerCount() - kRowCount));
  UpdateSlots();
}

void TPlayersDialog::ScrollDown() {
  TopIndex = std::clamp(TopIndex + 1, 0, std::max(0, GameData().PlayerCount() - kRowCount));
  UpdateSlots();
}

void TPlayersDialog::SlotClick(TGWidget& Sender) {
  const auto& row = dynamic_cast<TPlayersDialogSlot&>(Sender);
  // A click on a row without a name keeps the present choice.
  if (row.Caption.empty()) return;
  SelectedPlayer = GameData().GetPlayer(row.Index + TopIndex);
  UpdateSlots();
}

void TPlayersDialog::NewPlayerClick() {
  const TGameData& game = GameData();
  if (game.PlayerCount() >= game.MaxPlayers()) return;
  dynamic_cast<TCustomizeDialog&>(GetSibling("CustomizeDialog"))
      .ShowForPlayer(nullptr,
                     [this](TGWidget&) {
                       // The customise dialog's Ok made the new profile current.
                       SelectedPlayer = GameData().GetCurrentPlayer();
                       UpdateSlots();
                     },
                     {});
}

void TPlayersDialog::RenameClick() {
  if (!SelectedPlayer) return;
  dynamic_cast<TCustomizeDialog&>(GetSibling("CustomizeDialog"))
      .ShowForPlayer(SelectedPlayer, [this](TGWidget&) { UpdateSlots(); }, {});
}

void TPlayersDialog::DeleteClick() {
  if (!SelectedPlayer) return;
  dynamic_cast<TModalDialog&>(GetSibling("ConfirmDialog"))
      .DialogShow([this](TGWidget&) { DeleteConfirmed(); }, {});
}

void TPlayersDialog::DeleteConfirmed() {
  TGameData& game = GameData();
  if (!SelectedPlayer) return;
  // The current profile is let go before it is deleted, so the game does not keep a pointer to it.
  if (SelectedPlayer == game.GetCurrentPlayer()) game.SetCurrentPlayer(nullptr);
  game.DeletePlayer(SelectedPlayer);
  // The old pointer is replaced at once. When there is no current profile this gives null, and
  // Rename, Delete and Ok then do nothing until a row is clicked.
  SelectedPlayer = game.GetCurrentPlayer();
  UpdateSlots();
}

void TPlayersDialog::DoOk() {
  if (!SelectedPlayer) return;
  TGameData& game = GameData();
  // The profile becomes current first, because the full screen setting applied next is its own.
  game.SetCurrentPlayer(SelectedPlayer);
  game.ApplyFullScreen();
  Ok();
}
