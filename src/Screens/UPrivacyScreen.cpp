/*
 * Sends a "Back" click straight to the menu request, without hiding the screen first.
 */
#include "UPrivacyScreen.h"

#include "UScreenFades.h"

const TGWidgetClass TPrivacyScreen::Class{"PrivacyScreen", &CreateWidget<TPrivacyScreen>};

void TPrivacyScreen::Loaded() {
  TGWidScreen::Loaded();
  GetChild(UScreenFades::kBack).OnClick = [this](TGWidget&) { UScreenFades::RequestMenu(*this); };
}
