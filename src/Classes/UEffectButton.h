// A button that plays an effect when the mouse enters it and another once
// the mouse has rested on it for three seconds (again and again while it
// stays). Leaving drops either effect and puts the button back where the
// layout placed it. Layout children: the first "MouseOverEffect" and the
// first "MouseHoldEffect" elements, each an effect description.
#pragma once
#include "UGWidButton.h"

class TEffectButton : public TGWidButton {
 public:
  static const TGWidgetClass Class;
  using TGWidButton::TGWidButton;
  const TGWidgetClass& ClassType() const override { return Class; }

  void MouseEnter() override;
  void MouseLeave() override;
  // The click, then a running over-effect is dropped.
  void Click(const TGInputState& Input) override;
  void Update(int32_t Counter, const TGInputState& Input) override;
  void ApplyXMLParams(const IGWidgetParams& Params) override;

  double HomeX = 0, HomeY = 0;
  double HoverTime = 0;
  IGEffectPtr MouseOverEffect, MouseHoldEffect;

  static constexpr double kHoldTime = 3;
};
