/*
 * Feeds one picture widget's values into a visual that other widgets share, then measures or draws
 * with it. A change of sequence or frame goes through UpdateSize, which asks SizeLimits again and
 * so measures the new picture. Without a style nothing is measured or drawn.
 */
#include "UGWidImage.h"

#include <algorithm>

#include "UGVisual.h"

const TGWidgetClass TGWidImage::Class{"Image", &CreateWidget<TGWidImage>};

TGWidImage::TGWidImage(TGAppData* AAppData) : TGWidget(AAppData) {}

void TGWidImage::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  Alpha = n->GetFloatDef("Alpha", 1.0);
  SetSeqId(n->GetStringDef("SeqId", ""));
  AllowMouse = n->GetBoolDef("AllowMouse", false);
  SetFrame(n->GetIntDef("Frame", 0));
  FPS = n->GetIntDef("FPS", 0);
  ScaleX = n->GetFloatDef("ScaleX", 1.0);
  ScaleY = n->GetFloatDef("ScaleY", 1.0);
  MaxWidth = n->GetFloatDef("MaxWidth", 2147483647.0);
  MaxHeight = n->GetFloatDef("MaxHeight", 2147483647.0);
}

TGVisual& TGWidImage::PushParams() {
  TGVisImage& v = UGWidImage::VisualAs<TGVisImage>(*Style(), "Image", "an image visual");
  v.SetSeqId(SeqId);
  v.Frame = Frame;
  v.FPS = FPS;
  v.Alpha = Alpha;
  v.ScaleX = ScaleX;
  v.ScaleY = ScaleY;
  return v;
}

TGSizeLimits TGWidImage::SizeLimits() {
  // A widget made in code has no style until it is given one.
  if (!Style()) return {};
  float mw, mh;
  PushParams().GetMinSize(mw, mh);
  return TGSizeLimits::AtLeast(mw, mh);
}

void TGWidImage::DrawSelf() {
  if (!Style()) return;
  TGVisual& v = PushParams();
  const TGVector2 p = GetAbsolutePos();
  // The smaller of cap and size counts: MaxWidth 100 on a widget 250 wide gives the visual 100,
  // while the widget keeps its 250 for hit tests.
  v.Draw(p.X, p.Y, std::min(MaxWidth, Width()), std::min(MaxHeight, Height()));
}

void TGWidImage::SetSeqId(const std::string& S) {
  SeqId = S;
  UpdateSize();
}

void TGWidImage::SetFrame(int32_t F) {
  Frame = F;
  UpdateSize();
}
