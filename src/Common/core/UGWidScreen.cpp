/*
 * Shows and raises the screen first, so that GetTopScreens can report the one it replaces as
 * previous, to be hidden.
 */
#include "UGWidScreen.h"

const TGWidgetClass TGWidScreen::Class{"Screen", &CreateWidget<TGWidScreen>};

void TGWidScreen::Loaded() {
  TGWidImage::Loaded();
  SetVisible(false);
}

void TGWidScreen::ScreenToFront() {
  Show();
  BringToFront();
  if (TGWidget* parent = Parent()) {
    TGWidget *top, *previous;
    parent->GetTopScreens(top, previous);
    if (previous) previous->Hide();
  }
  AfterScreenToFront();
}
