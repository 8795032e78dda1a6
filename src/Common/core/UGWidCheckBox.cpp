/*
 * Keeps the checked flag and turns it, with the mouse state, into the name of the style visual to
 * draw. The box is drawn at that visual's smallest size, and the caption gets what is left of the
 * widget's width.
 */
#include "UGWidCheckBox.h"

#include <algorithm>

#include "UGVisual.h"
#include "UGWidgetStyleManager.h"

const TGWidgetClass TGWidCheckBox::Class{"CheckBox", &CreateWidget<TGWidCheckBox>};

void TGWidCheckBox::Click(const TGInputState& Input) {
  Checked = !Checked;
  TGWidget::Click(Input);
}

void TGWidCheckBox::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  Caption = n->GetStringDef("Caption", "");
  if (!Style()) return;
  float mw, mh;
  Style()->GetVisual("UncheckedNormal").GetMinSize(mw, mh);
  if (!n->HasAttribute("Width")) SetWidth(mw);
  if (!n->HasAttribute("Height")) SetHeight(mh);
}

TGSizeLimits TGWidCheckBox::SizeLimits() {
  return MinSizeOf("UncheckedNormal");
}

void TGWidCheckBox::DrawSelf() {
  if (!Style()) return;
  const std::string state = Pressed ? "Pressed" : MouseOver ? "Over" : "Normal";
  const TGVector2 p = GetAbsolutePos();
  TGVisual& box = Style()->GetVisual((Checked ? "Checked" : "Unchecked") + state);
  float w0, h0;
  box.GetMinSize(w0, h0);
  box.Draw(p.X, p.Y, w0, h0);
  const std::string own = "Label" + state;
  const std::string name = Style()->HasVisual(own) ? own : "LabelNormal";
  if (Caption.empty() || !Style()->HasVisual(name)) return;
  auto* label = dynamic_cast<TGVisLabel*>(&Style()->GetVisual(name));
  if (!label) return;
  label->Caption = Caption;
  // The label's line spacing doubles as the gap beside the box: with a box 16 wide, spacing 1 and
  // a widget 100 wide, the caption starts at 17 and has 83 left.
  const double s = label->Spacing;
  label->Draw(p.X + w0 + s, p.Y, Width() - w0 - s, Height());
}
