/*
 * Reads the dialog's two behaviour flags, raises it among its siblings when activated and paints
 * its background over its full size; a dialog without a style paints nothing.
 */
#include "UGWidDialog.h"

#include "UGWidgetStyleManager.h"

const TGWidgetClass TGWidDialog::Class{"Dialog", &CreateWidget<TGWidDialog>};

void TGWidDialog::Activate() {
  BringToFront();
}

void TGWidDialog::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  Modal = n->GetBoolDef("Modal", false);
  Movable = n->GetBoolDef("Movable", false);
}

void TGWidDialog::DrawSelf() {
  if (!Style()) return;  // made in code and never given a look
  const TGVector2 p = GetAbsolutePos();
  Style()->GetVisual("Background").Draw(p.X, p.Y, Width(), Height());
}
