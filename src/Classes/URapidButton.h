// A button that repeats its click while held: at the press, half a second
// later and every tenth of a second after that until it is released, as
// scroll arrows need. The release after a hold clicks no more (it still
// sounds). A held button keeps the mouse captured, so the pointer may leave it.
#pragma once
#include "UGWidButton.h"

class TRapidButton : public TGWidButton {
 public:
  static const TGWidgetClass Class;
  using TGWidButton::TGWidButton;
  const TGWidgetClass& ClassType() const override { return Class; }

  // OnClick only while pressed.
  void Click(const TGInputState& Input) override;
  // The first click at once; the next one 0.5 s later.
  void MouseDown(uint8_t Button, const TGInputState& Input) override;
  void Update(int32_t Counter, const TGInputState& Input) override;

  double RepeatDelay = 0;  // seconds until the next repeated click

  static constexpr double kFirstDelay = 0.5, kRepeat = 0.1;
};
