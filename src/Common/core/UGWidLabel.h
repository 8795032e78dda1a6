// A text field over its style's "Label" visual. The visual is shared by the
// style's widgets, so the label writes its caption, colour, spacing and
// wrapping into it right before it measures or draws it.
#pragma once
#include <cstdint>
#include <string>

#include "UGWidget.h"

class TGVisLabel;

class TGWidLabel : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The base parameters, then "Spacing" (1), "WordWrap" ("0"), "Caption"
  // and "Color" ($FFFFFFFF).
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  // At least the visual's MinWidth and MinHeight.
  TGSizeLimits SizeLimits() override;
  void DrawSelf() override;

  // Stores the text and updates the size.
  void SetCaption(const std::string& S);
  // Width and height of the caption as laid out for the current width.
  void AutoSize();

  std::string Caption;
  double Spacing = 1;
  bool WordWrap = false;
  uint32_t Color = 0xFFFFFFFFu;

 private:
  // The style's "Label" visual with this label's values written into it.
  TGVisLabel& PushParams();
};
