// The push button. Its look is four image visuals of its style ("Normal",
// "Over", "Pressed" and, optionally, "Disabled") and a caption drawn by the
// style's label visual for the state ("Label" + state, else "LabelNormal").
// A soft button cross-fades: entering fades the hover look in over 0.1 s,
// leaving fades the normal look back over 0.3 s. A button whose style has
// no "Disabled" look disappears while disabled.
#pragma once
#include <string>

#include "UGWidget.h"

class TGWidButton : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The base parameters, then "Caption", "Disabled" (only when present) and
  // "Soft" (default "1"); a style without a click sound clicks "ComPress".
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  // At least the "Normal" look's size.
  TGSizeLimits SizeLimits() override;
  void MouseEnter() override;
  void MouseLeave() override;
  // Runs the cross-fade down by the interface clock.
  void Update(int32_t Counter, const TGInputState& Input) override;
  bool HitTestable() const override { return !Disabled; }
  uint8_t CursorKind() const override { return 2; }
  void DrawSelf() override;

  // Nothing when unchanged; without a "Disabled" look the button also hides
  // while disabled.
  void SetDisabled(bool D);
  // The state whose look is drawn: "Disabled", "Pressed", "Over" or "Normal".
  std::string StateName() const;

  bool Disabled = false;
  double FadeTime = 0;  // seconds left of the running cross-fade
  bool Soft = true;
  std::string Caption;

  static constexpr double kEnterFade = 0.1, kLeaveFade = 0.3;

 private:
  // The look Name drawn over the button at alpha A.
  void DrawState(const std::string& Name, double A, double X, double Y);
  void DrawCaption(const std::string& State, double X, double Y);
};
