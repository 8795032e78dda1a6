// A widget that plays the animotion described inside its own element. The
// animotion draws where its channels put it: the widget's position does not
// move it. It runs on the interface clock, or on the real-time clock (which
// goes on while the game is paused) with RealTimer="1".
#pragma once
#include "UGAnimotion.h"
#include "UGWidget.h"

class TGWidAnimotion : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The base parameters, then "RealTimer" (default "0") and the element's
  // own "Channel" children.
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  // Advances the animotion by its clock and draws it.
  void DrawSelf() override;

  IGAnimotionPtr Animotion;
};
