/*
 * Scrolls one text panel by whole lines: each button click and wheel step reads the current top
 * line and writes back a shifted one, so no scroll position is kept here. Loaded decides once,
 * from the text's length at that moment, whether the buttons work at all.
 */
#include "UDisclaimerScreen.h"

#include "UScreenFades.h"
#include "UWidScrollLabel.h"

const TGWidgetClass TDisclaimerScreen::Class{"DisclaimerScreen", &CreateWidget<TDisclaimerScreen>};

TWidScrollLabel& TDisclaimerScreen::TextPanel() const {
  auto* panel = dynamic_cast<TWidScrollLabel*>(&GetChild("TextPanel"));
  // The pointer cast turns a child of another class into this named error instead of a bare
  // std::bad_cast.
  if (!panel) UGUtils::RaiseError("TDisclaimerScreen", "\"TextPanel\" is no scroll label");
  return *panel;
}

void TDisclaimerScreen::Loaded() {
  TGWidScreen::Loaded();
  UScreenFades::Install(*this);
  TGWidget& up = GetChild("ScrollUp");
  TGWidget& down = GetChild("ScrollDown");
  // A largest top line of 0 means that the whole text fits.
  if (TextPanel().GetMaxTopLine() > 0) {
    down.OnClick = [this](TGWidget&) { TextPanel().SetTopLine(TextPanel().GetTopLine() + 1); };
    up.OnClick = [this](TGWidget&) { TextPanel().SetTopLine(TextPanel().GetTopLine() - 1); };
  } else {
    up.SetVisible(false);
    down.SetVisible(false);
  }
}

void TDisclaimerScreen::MouseWheelUp(const TGInputState& Input) {
  TGWidScreen::MouseWheelUp(Input);
  TextPanel().SetTopLine(TextPanel().GetTopLine() - kWheelLines);
}

void TDisclaimerScreen::MouseWheelDown(const TGInputState& Input) {
  TGWidScreen::MouseWheelDown(Input);
  TextPanel().SetTopLine(TextPanel().GetTopLine() + kWheelLines);
}

void TDisclaimerScreen::KeyPress(char Ch, const TGInputState& Input) {
  TGWidScreen::KeyPress(Ch, Input);
  if (Ch == UScreenFades::kEsc) Hide();
}
