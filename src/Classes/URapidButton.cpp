/*
 * Counts interface time down in Update while the button is held and clicks at each expiry, with
 * MouseDown arming the countdown.
 */
#include "URapidButton.h"

#include "UGAppData.h"
#include "UGTimer.h"

const TGWidgetClass TRapidButton::Class{"RapidButton", &CreateWidget<TRapidButton>};

void TRapidButton::Click(const TGInputState& Input) {
  if (Pressed) TGWidButton::Click(Input);
}

void TRapidButton::MouseDown(uint8_t Button, const TGInputState& Input) {
  TGWidButton::MouseDown(Button, Input);
  if (!Pressed) return;
  Click(Input);
  RepeatDelay = kFirstDelay;
}

void TRapidButton::Update(int32_t Counter, const TGInputState& Input) {
  TGWidButton::Update(Counter, Input);
  if (!Pressed || !AppData || !AppData->InterfaceTimer) return;
  RepeatDelay -= AppData->InterfaceTimer->Delta;
  if (RepeatDelay < 0) {
    Click(Input);
    // Adding keeps the overshoot: from -0.03 the next wait is 0.07 s.
    RepeatDelay += kRepeat;
  }
}
