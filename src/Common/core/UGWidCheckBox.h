// The check box. Its look is entirely its style's: "Checked" or "Unchecked"
// followed by the state ("Normal", "Over", "Pressed"), and an optional
// caption drawn by the label visual "Label" + state (else "LabelNormal")
// to the right of the box.
#pragma once
#include <string>

#include "UGWidget.h"

class TGWidCheckBox : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // Toggles first, so an OnClick handler reads the new state.
  void Click(const TGInputState& Input) override;
  // The base parameters, then "Caption"; a missing "Width" or "Height"
  // takes the "UncheckedNormal" look's.
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  // At least the "UncheckedNormal" look's size.
  TGSizeLimits SizeLimits() override;
  void DrawSelf() override;
  bool HitTestable() const override { return true; }

  bool Checked = false;
  std::string Caption;
};
