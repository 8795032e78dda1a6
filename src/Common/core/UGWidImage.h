// The picture widget: one frame (or a frame animation) of a sequence, drawn
// by its style's "Image" visual. The visual is shared by every widget of the
// style, so the widget writes its own sequence, frame, rate, alpha and scale
// into it right before it measures or draws it. The widget grows to its
// picture; MaxWidth and MaxHeight only cut what is drawn. Screens are
// picture widgets too (their background).
#pragma once
#include <string>

#include "UGWidget.h"
#include "UGWidgetStyleManager.h"

class TGVisImage;

namespace UGWidImage {

// The visual Name of Style as a T, for a widget that writes into it: a
// visual of another class raises, naming the style, the visual and the
// class it should be, instead of writing into the wrong object.
template <class T>
T& VisualAs(const TGWidgetStyle& Style, const std::string& Name, const char* ClassName) {
  TGVisual& v = Style.GetVisual(Name);
  T* t = dynamic_cast<T*>(&v);
  if (!t)
    UGUtils::RaiseError("TGWidgetStyle.GetVisual",
                        "Visual \"" + Name + "\" of style \"" + Style.Name + "\" is not " + ClassName);
  return *t;
}

}  // namespace UGWidImage

class TGWidImage : public TGWidget {
 public:
  static const TGWidgetClass Class;
  explicit TGWidImage(TGAppData* AppData);
  const TGWidgetClass& ClassType() const override { return Class; }

  // The base parameters, then Alpha, SeqId, AllowMouse, Frame, FPS, ScaleX,
  // ScaleY, MaxWidth, MaxHeight.
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  // At least the picture's size (or the visual's own minimum).
  TGSizeLimits SizeLimits() override;
  void DrawSelf() override;
  bool HitTestable() const override { return AllowMouse; }

  // Store the value and let the widget grow to the new picture.
  void SetSeqId(const std::string& S);
  void SetFrame(int32_t F);

  bool AllowMouse = false;
  std::string SeqId;
  int32_t Frame = 0;
  double Alpha = 1;
  int32_t FPS = 0;
  double ScaleX = 1, ScaleY = 1;
  double MaxWidth = 2147483647.0, MaxHeight = 2147483647.0;

 protected:
  // The style's "Image" visual with this widget's values written into it.
  TGVisual& PushParams();
};
