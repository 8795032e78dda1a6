// The scroll bar: an optional pair of arrow buttons and a draggable slider
// whose position along the bar maps to a value between Min and Max. The
// value lives only in the slider's position. A bar too short for its parts,
// or one whose range is empty, keeps its slider at the top (left) end.
#pragma once
#include <memory>

#include "UGWidButton.h"
#include "UGWidget.h"

enum class TGScrollBarKind { Horizontal, Vertical };

// Made by the bar only (never from a layout); type name "ScrollBarSlider".
class TGWidScrollBarSlider : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // Follows the held left button along the bar, inside MinPos..MaxPos; a
  // pointer outside the track that comes back moves nothing until it is
  // inside again, so the slider stays under it. OnMove after each move.
  void Drag(const TGInputState& Input) override;
  // At least the "Normal" look's size.
  TGSizeLimits SizeLimits() override;
  void DrawSelf() override;
  bool HitTestable() const override { return true; }
  bool IsDraggable() const override { return true; }
  uint8_t CursorKind() const override { return 3; }

  // The slider's own X (horizontal) or Y (vertical).
  double Pos() const { return Kind == TGScrollBarKind::Horizontal ? X : Y; }
  // P limited to MinPos..MaxPos (MinPos when there is no travel).
  void SetPos(double P);

  double MinPos = 0, MaxPos = 0;
  double Min = 0, Max = 10;
  TGScrollBarKind Kind = TGScrollBarKind::Vertical;
  TGNotifyEvent OnMove;
};

class TGWidScrollBar : public TGWidget {
 public:
  static const TGWidgetClass Class;
  // The buttons and the slider; the slider is the child "Slider".
  explicit TGWidScrollBar(TGAppData* AppData);
  ~TGWidScrollBar() override;
  const TGWidgetClass& ClassType() const override { return Class; }

  // "ScrollUp", "ScrollDown" and "Slider" inner styles to the parts.
  void StyleChanged(TGWidgetStyle* S) override;
  // Lays the parts out, keeping the value.
  void Resized() override;
  // A press on the track puts the slider's edge at the point.
  void MouseDown(uint8_t Button, const TGInputState& Input) override;
  // A held arrow steps the value every fourth frame.
  void Update(int32_t Counter, const TGInputState& Input) override;
  // The base parameters, "Kind" ("Vertical" or "Horizontal", else raises)
  // and "UpDownButtons" (default "1").
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  // At least the "Background" look's size.
  TGSizeLimits SizeLimits() override;
  void DrawSelf() override;
  bool HitTestable() const override { return true; }

  double GetValue() const;
  // Without OnChange.
  void SetValue(double V);
  double GetMin() const { return Slider->Min; }
  double GetMax() const { return Slider->Max; }
  void SetMin(double V) { Slider->Min = V; }
  void SetMax(double V) { Slider->Max = V; }
  // 100 at Min, 0 at Max (100 for an empty range).
  int32_t GetPercent() const;
  void SetPercent(double P);

  TGWidScrollBarSlider* Slider;  // a child
  TGWidButton* UpButton;         // children only with UpDownButtons
  TGWidButton* DownButton;
  bool UpDownButtons = true;
  TGScrollBarKind Kind = TGScrollBarKind::Vertical;
  TGNotifyEvent OnChange;

 private:
  void Changed();
  // The buttons while they are not children.
  std::unique_ptr<TGWidButton> FUp, FDown;
};
