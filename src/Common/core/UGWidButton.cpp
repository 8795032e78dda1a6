#include "UGWidButton.h"

#include <algorithm>

#include "UGAppData.h"
#include "UGVisual.h"
#include "UGWidImage.h"
#include "UGWidgetStyleManager.h"

namespace {

// The state look Name of Style, which must be an image visual, at alpha A.
TGVisual& StateLook(const TGWidgetStyle& Style, const std::string& Name, double A) {
  TGVisImage& v = UGWidImage::VisualAs<TGVisImage>(Style, Name, "an image visual");
  v.Alpha = A;
  return v;
}

// The caption visual Name of Style with Caption written into it, or null
// when it is no label visual.
TGVisual* CaptionLook(const TGWidgetStyle& Style, const std::string& Name, const std::string& Caption) {
  auto* v = dynamic_cast<TGVisLabel*>(&Style.GetVisual(Name));
  if (v) v->Caption = Caption;
  return v;
}

}  // namespace

const TGWidgetClass TGWidButton::Class{"Button", &CreateWidget<TGWidButton>};

void TGWidButton::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  Caption = n->GetStringDef("Caption", "");
  if (n->HasAttribute("Disabled")) SetDisabled(n->GetBool("Disabled"));
  Soft = n->GetBoolDef("Soft", true);
  // A style that names no click sound still gives its buttons the common click.
  if (!Style() || Style()->GetSound().OnClick.empty()) ClickSound = "ComPress";
}

TGSizeLimits TGWidButton::SizeLimits() {
  return MinSizeOf("Normal");
}

void TGWidButton::MouseEnter() {
  TGWidget::MouseEnter();
  if (Soft) FadeTime = kEnterFade;
}

void TGWidButton::MouseLeave() {
  TGWidget::MouseLeave();
  if (Soft) FadeTime = kLeaveFade;
}

void TGWidButton::Update(int32_t Counter, const TGInputState& Input) {
  TGWidget::Update(Counter, Input);
  if (AppData && AppData->InterfaceTimer) AppData->InterfaceTimer->DecByDelta(FadeTime);
  if (FadeTime < 0) FadeTime = 0;
}

void TGWidButton::SetDisabled(bool D) {
  if (D == Disabled) return;
  Disabled = D;
  if (Style() && !Style()->HasVisual("Disabled")) SetVisible(!D);
}

std::string TGWidButton::StateName() const {
  if (Disabled) return "Disabled";
  if (Pressed) return "Pressed";
  if (MouseOver) return "Over";
  return "Normal";
}

void TGWidButton::DrawState(const std::string& Name, double A, double X, double Y) {
  StateLook(*Style(), Name, A).Draw(X, Y, Width(), Height());
}

void TGWidButton::DrawCaption(const std::string& State, double X, double Y) {
  const std::string own = "Label" + State;
  const std::string name = Style()->HasVisual(own) ? own : "LabelNormal";
  if (Caption.empty() || !Style()->HasVisual(name)) return;
  // Only the game's striped buttons press their caption down.
  const std::string& style = Style()->Name;
  double offset = 0;
  if (style == "ZebraButtonStyle" || style == "ZebraStretchButtonStyle") offset = Pressed ? 2 : -1;
  if (TGVisual* label = CaptionLook(*Style(), name, Caption)) label->Draw(X, Y + offset, Width(), Height());
}

void TGWidButton::DrawSelf() {
  if (!Style()) return;
  const TGVector2 p = GetAbsolutePos();
  const std::string state = StateName();
  double a = 1;
  // The soft cross-fade: the look being left stays beneath at full alpha.
  if (FadeTime > 0 && state == "Over") {
    a = 1 - FadeTime / kEnterFade;
    DrawState("Normal", 1, p.X, p.Y);
  } else if (FadeTime > 0 && state == "Normal") {
    a = 1 - FadeTime / kLeaveFade;
    DrawState("Over", 1, p.X, p.Y);
  }
  DrawState(state, a, p.X, p.Y);
  DrawCaption(state, p.X, p.Y);
}
