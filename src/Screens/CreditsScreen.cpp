/*
 * Lets the base screen load and handle keys first, then installs UScreenFades and hides itself on
 * kEsc.
 */
#include "CreditsScreen.h"

#include "UScreenFades.h"

const TGWidgetClass TCreditsScreen::Class{"CreditsScreen", &CreateWidget<TCreditsScreen>};

void TCreditsScreen::Loaded() {
  TGWidScreen::Loaded();
  UScreenFades::Install(*this);
}

void TCreditsScreen::KeyPress(char Ch, const TGInputState& Input) {
  TGWidScreen::KeyPress(Ch, Input);
  if (Ch == UScreenFades::kEsc) Hide();
}
