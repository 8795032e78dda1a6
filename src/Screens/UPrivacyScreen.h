// The privacy note: a page of its layout with a button straight back to
// the menu, no fades. No screen switches to it by name; a configuration
// that names it as a screen shows it.
#pragma once
#include "UGWidScreen.h"

class TPrivacyScreen : public TGWidScreen {
 public:
  static const TGWidgetClass Class;
  using TGWidScreen::TGWidScreen;
  const TGWidgetClass& ClassType() const override { return Class; }

  void Loaded() override;
};
