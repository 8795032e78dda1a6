// The speech-bubble tip: a frame of nine image visuals ("LeftTop",
// "LeftBottom", "RightTop", "RightBottom", "Top", "Bottom", "Left", "Right",
// "Middle") around its child "Label", which wraps to DefaultTextWidth and
// sits centred in the frame. FlipX and FlipY mirror the frame about its
// right or bottom edge; the owner sets them when it places the tip.
#pragma once
#include <string>

#include "UGWidLabel.h"
#include "UGWidget.h"

class TTip : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // Finds the child "Label".
  void Loaded() override;
  // The base parameters, "DefaultTextWidth" (required), "OfsX" and "OfsY".
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  void DrawSelf() override;

  // The label wraps Text to DefaultTextWidth; the tip takes the label's
  // size plus the offsets and the corners.
  void SetText(const std::string& Text);

  TGWidLabel* Label = nullptr;  // a child
  double DefaultTextWidth = 0;
  double OfsX = 0, OfsY = 0;
  bool FlipX = false, FlipY = false;
};
