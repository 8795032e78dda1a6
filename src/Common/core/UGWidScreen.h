// A screen: a whole page of the interface. It is a picture widget (its
// background) that confines input to itself, starts hidden, and comes to
// the front over its sibling screens with its show effect while the screen
// it replaces leaves with its hide effect.
#pragma once
#include "UGWidImage.h"

class TGWidScreen : public TGWidImage {
 public:
  static const TGWidgetClass Class;
  using TGWidImage::TGWidImage;
  const TGWidgetClass& ClassType() const override { return Class; }

  // A screen is built hidden; ScreenToFront or Show brings it up.
  void Loaded() override;
  bool IsModal() const override { return true; }
  bool HitTestable() const override { return true; }
  bool IsScreen() const override { return true; }

  // Shows the screen (its show effect restarted), puts it last among its
  // siblings, hides the screen that was on top before it, then calls
  // AfterScreenToFront.
  void ScreenToFront();
  // Called at the end of ScreenToFront; nothing here.
  virtual void AfterScreenToFront() {}
};
