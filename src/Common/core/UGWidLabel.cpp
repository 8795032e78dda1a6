/*
 * Writes a label's values into the shared visual of its style, then lets that visual measure or
 * draw. SetCaption goes through UpdateSize, so the size limits are asked for again with the new
 * text in place.
 */
#include "UGWidLabel.h"

#include <algorithm>

#include "UGVisual.h"
#include "UGWidImage.h"
#include "UGWidgetStyleManager.h"

const TGWidgetClass TGWidLabel::Class{"Label", &CreateWidget<TGWidLabel>};

void TGWidLabel::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  Spacing = n->GetFloatDef("Spacing", 1.0);
  WordWrap = n->GetBoolDef("WordWrap", false);
  SetCaption(n->GetStringDef("Caption", ""));
  Color = n->GetUIntDef("Color", 0xFFFFFFFFu);
}

TGVisLabel& TGWidLabel::PushParams() {
  TGVisLabel& v = UGWidImage::VisualAs<TGVisLabel>(*Style(), "Label", "a label visual");
  v.Spacing = Spacing;
  v.WordWrap = WordWrap;
  v.Color = Color;
  v.Caption = Caption;
  return v;
}

TGSizeLimits TGWidLabel::SizeLimits() {
  if (!Style()) return {};
  const TGVisual& v = PushParams();
  return TGSizeLimits::AtLeast(v.MinWidth, v.MinHeight);
}

void TGWidLabel::DrawSelf() {
  if (!Style()) return;
  TGVisual& v = PushParams();
  const TGVector2 p = GetAbsolutePos();
  v.Draw(p.X, p.Y, Width(), Height());
}

void TGWidLabel::SetCaption(const std::string& S) {
  Caption = S;
  UpdateSize();
}

// Both sizes come from one measurement at the width held on entry; each setter then runs
// UpdateSize, so SizeLimits can still raise a short caption's box to the visual's minimum.
void TGWidLabel::AutoSize() {
  if (!Style()) return;
  double w, h;
  PushParams().MeasureText(Width(), w, h);
  SetWidth(w);
  SetHeight(h);
}
