// Who made the game: a page of its layout, reached from the options dialog
// and after the story's last stage, left by "Back" or Esc for the menu.
#pragma once
#include "UGWidScreen.h"

class TCreditsScreen : public TGWidScreen {
 public:
  static const TGWidgetClass Class;
  using TGWidScreen::TGWidScreen;
  const TGWidgetClass& ClassType() const override { return Class; }

  void Loaded() override;
  void KeyPress(char Ch, const TGInputState& Input) override;
};
