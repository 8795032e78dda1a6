/*
 * Sizes a text box around its label and draws a nine-part frame from its style, mirrored on either
 * axis when asked. The label and the XML settings must be in place before SetText fits the box to
 * a text. DrawSelf then lays the frame out from the label's current size and centres the label
 * again.
 */
#include "UTip.h"

#include <algorithm>

#include "UGVisual.h"
#include "UGWidImage.h"
#include "UGWidgetStyleManager.h"

const TGWidgetClass TTip::Class{"Tip", &CreateWidget<TTip>};

namespace {

TGVisImage& Look(const TGWidgetStyle& S, const char* Name) {
  return UGWidImage::VisualAs<TGVisImage>(S, Name, "an image visual");
}

void MinSize(TGVisual& V, double& W, double& H) {
  float w, h;
  V.GetMinSize(w, h);
  W = w, H = h;
}

// The look at (X, Y) with the scales given; the box is large enough never to clip it.
void DrawScaled(TGVisImage& V, double X, double Y, double SX, double SY) {
  // The scales stay on the visual after the draw, so both are set every time.
  V.ScaleX = SX;
  V.ScaleY = SY;
  V.Draw(X, Y, 1000, 1000);
}

}  // namespace

void TTip::Loaded() {
  // A child of another type makes the reference cast throw std::bad_cast.
  Label = &dynamic_cast<TGWidLabel&>(GetChild("Label"));
}

void TTip::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  DefaultTextWidth = n->GetFloat("DefaultTextWidth");
  OfsX = n->GetFloatDef("OfsX", 0);
  OfsY = n->GetFloatDef("OfsY", 0);
}

void TTip::SetText(const std::string& Text) {
  if (!Label || !Style()) return;
  // Back to the default width first, so a fit doesn't start from the previous text's width.
  Label->SetWidth(DefaultTextWidth);
  Label->SetCaption(Text);
  Label->AutoSize();
  double lw, lh, rw, rh;
  MinSize(Style()->GetVisual("LeftTop"), lw, lh);
  MinSize(Style()->GetVisual("RightBottom"), rw, rh);
  SetSize(lw + Label->Width() + OfsX + rw, lh + Label->Height() + OfsY + rh);
}

void TTip::DrawSelf() {
  if (!Style() || !Label) return;
  const TGWidgetStyle& s = *Style();
  const double w = std::max(Label->Width() + OfsX, 0.0), h = std::max(Label->Height() + OfsY, 0.0);
  const double sx = FlipX ? -1 : 1, sy = FlipY ? -1 : 1;
  const TGVector2 p = GetAbsolutePos();
  // A flipped axis starts at the far edge and steps backwards: with p.X 50, Width() 120, cw 10 and
  // w 100, ox is 170, x1 160 and x2 60.
  const double ox = FlipX ? p.X + Width() : p.X, oy = FlipY ? p.Y + Height() : p.Y;
  double cw, ch;
  MinSize(Look(s, "LeftTop"), cw, ch);
  const double x1 = ox + cw * sx, y1 = oy + ch * sy, x2 = x1 + w * sx, y2 = y1 + h * sy;
  DrawScaled(Look(s, "LeftTop"), ox, oy, sx, sy);
  DrawScaled(Look(s, "LeftBottom"), ox, y2, sx, sy);
  DrawScaled(Look(s, "RightTop"), x2, oy, sx, sy);
  DrawScaled(Look(s, "RightBottom"), x2, y2, sx, sy);
  double mw, mh;
  for (const char* name : {"Top", "Bottom"}) {
    TGVisImage& v = Look(s, name);
    MinSize(v, mw, mh);
    // An edge 20 wide spanning 100 is scaled by 5; one without width gets 0 instead of a division
    // by zero.
    DrawScaled(v, x1, name[0] == 'T' ? oy : y2, mw > 0 ? w / mw * sx : 0, sy);
  }
  for (const char* name : {"Left", "Right"}) {
    TGVisImage& v = Look(s, name);
    MinSize(v, mw, mh);
    DrawScaled(v, name[0] == 'L' ? ox : x2, y1, sx, mh > 0 ? h / mh * sy : 0);
  }
  TGVisImage& middle = Look(s, "Middle");
  MinSize(middle, mw, mh);
  DrawScaled(middle, x1, y1, mw > 0 ? w / mw * sx : 0, mh > 0 ? h / mh * sy : 0);
  // The label sits centred in the inner area.
  Label->X = (FlipX ? x2 : x1) + (w - Label->Width()) / 2 - p.X;
  // When flipped, y2 is the smaller coordinate, so centring starts there; subtracting p makes the
  // position relative to the box.
  Label->Y = (FlipY ? y2 : y1) + (h - Label->Height()) / 2 - p.Y;
}
