// The game's main form. It will own the game's application root (TGameData),
// return it from GetAppData, draw the game's overlay and add the global
// keys F1 and Alt+Enter; until that root exists the form runs without one,
// so the tick and the input handlers do nothing.
#pragma once
#include "UGGameForm.h"

class TGameForm : public TGGameForm {
 public:
  TGFormRoot* GetAppData() override { return nullptr; }
};
