// The "about the game" page: a long text in a scroll panel, scrolled by its
// two buttons or the mouse wheel, and the way back to the menu.
#pragma once
#include "UGWidScreen.h"

class TWidScrollLabel;

class TDisclaimerScreen : public TGWidScreen {
 public:
  static const TGWidgetClass Class;
  using TGWidScreen::TGWidScreen;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The fades and "Back"; the scroll buttons only for a text longer than
  // the panel, hidden otherwise.
  void Loaded() override;
  // The wheel over the page, beside the panel, scrolls it too.
  void MouseWheelUp(const TGInputState& Input) override;
  void MouseWheelDown(const TGInputState& Input) override;
  // Esc goes back.
  void KeyPress(char Ch, const TGInputState& Input) override;

  TWidScrollLabel& TextPanel() const;

  static constexpr int32_t kWheelLines = 2;
};
