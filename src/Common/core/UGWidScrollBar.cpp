/*
 * Turns mouse drags, track presses and held arrow buttons into a slider position, and that
 * position into a value by linear mapping. Each input path moves the slider and then reports
 * through OnChange, while SetValue itself stays silent. The mapping depends on MinPos and MaxPos,
 * which Resized derives from the parts' sizes, so code that changes the layout or the axis reads
 * the value first and writes it back afterwards.
 */
#include "UGWidScrollBar.h"

#include <algorithm>

#include "UGVisual.h"
#include "UGWidgetStyleManager.h"

const TGWidgetClass TGWidScrollBarSlider::Class{"ScrollBarSlider", &CreateWidget<TGWidScrollBarSlider>};
const TGWidgetClass TGWidScrollBar::Class{"ScrollBar", &CreateWidget<TGWidScrollBar>};

void TGWidScrollBarSlider::SetPos(double P) {
  // No travel (or a bar too short for its parts): the slider rests at MinPos.
  P = MaxPos > MinPos ? std::clamp(P, MinPos, MaxPos) : MinPos;
  (Kind == TGScrollBarKind::Horizontal ? X : Y) = P;
}

void TGWidScrollBarSlider::Drag(const TGInputState& Input) {
  if ((Input.Buttons & 1u) == 0) return;
  const bool horizontal = Kind == TGScrollBarKind::Horizontal;
  const TGVector2 abs = Parent() ? Parent()->GetAbsolutePos() : TGVector2{};
  const double m = horizontal ? Input.X : Input.Y;
  const double p = horizontal ? abs.X : abs.Y;
  const double last = horizontal ? DragX : DragY;
  // The horizontal track ends past the slider's own width.
  const double end = p + MaxPos + (horizontal ? Width() : 0);
  // With the bar at 100, MinPos 16 and MaxPos 84, a vertical track runs from 116 to 184. A move
  // from 170 to 190 is outward and pushes the slider on, limited by SetPos; coming back to 186
  // does nothing; going on to 180 moves it by -6.
  const bool inside = p + MinPos < m && m < end;
  const bool outward = (m > end && last < m) || (m < p + MinPos && m < last);
  if (inside || outward) {
    SetPos(Pos() + m - last);
    if (OnMove) OnMove(*this);
  }
  // Stored even when the slider stood still, so the next step counts only from the latest pointer
  // place.
  DragX = Input.X;
  DragY = Input.Y;
}

TGSizeLimits TGWidScrollBarSlider::SizeLimits() {
  return MinSizeOf("Normal");
}

void TGWidScrollBarSlider::DrawSelf() {
  if (!Style()) return;
  const TGVector2 p = GetAbsolutePos();
  Style()->GetVisual(Pressed ? "Pressed" : MouseOver ? "Over" : "Normal").Draw(p.X, p.Y, Width(), Height());
}

// FUp and FDown own the buttons until ApplyXMLParams hands them to the child list; the raw
// pointers stay valid across that move, so styling and layout need not ask who owns them.
TGWidScrollBar::TGWidScrollBar(TGAppData* AppData)
    : TGWidget(AppData),
      FUp(std::make_unique<TGWidButton>(AppData)),
      FDown(std::make_unique<TGWidButton>(AppData)) {
  UpButton = FUp.get();
  DownButton = FDown.get();
  auto slider = std::make_unique<TGWidScrollBarSlider>(AppData);
  slider->Name = "Slider";
  Slider = slider.get();
  AddWidget(std::move(slider));
  Slider->OnMove = [this](TGWidget&) { Changed(); };
  SetValue(0);
}

TGWidScrollBar::~TGWidScrollBar() = default;

void TGWidScrollBar::Changed() {
  if (OnChange) OnChange(*this);
}

void TGWidScrollBar::StyleChanged(TGWidgetStyle* S) {
  if (!S) return;
  UpButton->SetStyle(&S->GetInnerStyle("ScrollUp"));
  DownButton->SetStyle(&S->GetInnerStyle("ScrollDown"));
  Slider->SetStyle(&S->GetInnerStyle("Slider"));
}

void TGWidScrollBar::Resized() {
  const double value = GetValue();
  TGWidButton& up = *UpButton;
  TGWidButton& down = *DownButton;
  TGWidScrollBarSlider& s = *Slider;
  if (Kind == TGScrollBarKind::Vertical) {
    up.SetSize(Width(), 0);
    up.X = 0, up.Y = 0;
    down.SetSize(Width(), 0);
    down.X = 0, down.Y = Height() - down.Height();
    s.X = Width() / 2 - s.Width() / 2 + 3;
    s.Y = up.Height();
    s.SetSize(Width(), 0);
    s.MinPos = up.Height();
    s.MaxPos = Height() - (up.Height() + down.Height()) - s.Height();
  } else {
    down.SetSize(0, Height());
    down.X = Width() - down.Width(), down.Y = 0;
    up.SetSize(0, Height());
    up.X = 0, up.Y = 0;
    s.X = up.Width(), s.Y = 0;
    s.SetSize(0, Height());
    s.MinPos = up.Width();
    // A bar 200 wide with 16 wide buttons and a 20 wide slider gives 16 to 164: at 164 the
    // slider's right edge meets the down button at 184.
    s.MaxPos = Width() - down.Width() - s.Width();
  }
  SetValue(value);
}

void TGWidScrollBar::MouseDown(uint8_t Button, const TGInputState& Input) {
  TGWidget::MouseDown(Button, Input);
  if (Button != 0) return;
  const TGVector2 p = GetAbsolutePos();
  Slider->SetPos(Kind == TGScrollBarKind::Horizontal ? Input.X - p.X : Input.Y - p.Y);
  Changed();
}

void TGWidScrollBar::Update(int32_t Counter, const TGInputState& Input) {
  TGWidget::Update(Counter, Input);
  if (Counter % 4 != 0) return;
  double step = 0;
  if (UpButton->Pressed)
    step = -1;
  else if (DownButton->Pressed)
    step = 1;
  if (step == 0) return;
  SetValue(GetValue() + step);
  // Sent even if the slider already rests at its end and the step changed nothing.
  Changed();
}

void TGWidScrollBar::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  const std::string kind = n->GetStringDef("Kind", "Vertical");
  if (kind == "Vertical")
    Kind = TGScrollBarKind::Vertical;
  else if (kind == "Horizontal")
    Kind = TGScrollBarKind::Horizontal;
  else
    UGUtils::RaiseError("TGWidScrollBar.ApplyXMLParams", "Incorrect kind: " + kind);
  UpDownButtons = n->GetBoolDef("UpDownButtons", true);
  // FUp is empty after the first hand-over, so reading parameters again does not add the buttons
  // twice.
  if (UpDownButtons && FUp) {
    AddWidget(std::move(FUp));
    AddWidget(std::move(FDown));
  }
  // The value read along the old kind's axis is put back along the new one.
  const double value = GetValue();
  Slider->Kind = Kind;
  Resized();
  // Needed on top of Resized, which, with the new Kind set, saved a value from the other
  // coordinate.
  SetValue(value);
}

TGSizeLimits TGWidScrollBar::SizeLimits() {
  return MinSizeOf("Background");
}

void TGWidScrollBar::DrawSelf() {
  if (!Style()) return;
  const TGVector2 p = GetAbsolutePos();
  Style()->GetVisual("Background").Draw(p.X, p.Y, Width(), Height());
  if (Style()->HasVisual("Full"))
    Style()->GetVisual("Full").Draw(p.X, p.Y, Slider->X + Slider->Width() / 2, Height());
}

double TGWidScrollBar::GetValue() const {
  const TGWidScrollBarSlider& s = *Slider;
  // No travel (or a bar too short for its parts) reads as 0.
  if (s.MaxPos <= s.MinPos) return 0;
  // Range 0 to 10 over positions 16 to 164: position 90 gives 10 * 74 / 148 = 5.
  return s.Min + (s.Max - s.Min) * (s.Pos() - s.MinPos) / (s.MaxPos - s.MinPos);
}

void TGWidScrollBar::SetValue(double V) {
  TGWidScrollBarSlider& s = *Slider;
  // An empty range has nowhere to put the value but the top.
  if (s.Max == s.Min) {
    s.SetPos(s.MinPos);
    return;
  }
  s.SetPos(s.MinPos + (s.MaxPos - s.MinPos) * (V - s.Min) / (s.Max - s.Min));
}

int32_t TGWidScrollBar::GetPercent() const {
  const TGWidScrollBarSlider& s = *Slider;
  if (s.Max == s.Min) return 100;
  // Value 3 of 0 to 10 is 30 percent of the way and reads as 70; SetPercent(70) puts back 3.
  return int32_t(100 - UGUtils::Round((GetValue() - s.Min) / (s.Max - s.Min) * 100));
}

void TGWidScrollBar::SetPercent(double P) {
  SetValue(GetMin() + (GetMax() - GetMin()) * (100 - P) / 100);
}
