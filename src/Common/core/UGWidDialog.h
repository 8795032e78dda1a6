// A dialog: a window inside a screen, drawn over its style's "Background"
// visual. It may confine input to itself (Modal) and follow the mouse while
// the left button holds it (Movable); a click anywhere inside it brings it
// in front of its sibling dialogs.
#pragma once
#include "UGWidget.h"

class TGWidDialog : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // Comes to the front among its siblings; the parent is not activated.
  void Activate() override;
  // The base parameters, then "Modal" and "Movable" (default "0").
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  void DrawSelf() override;
  bool IsModal() const override { return Modal; }
  bool IsDraggable() const override { return Movable; }
  bool HitTestable() const override { return true; }

  bool Modal = false;
  bool Movable = false;
};
