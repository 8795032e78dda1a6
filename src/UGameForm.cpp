#include "UGameForm.h"

#include "KeyMap.h"
#include "UGConfigProcessor.h"

void TGameForm::FormCreate() {
  auto appData = std::make_unique<TGBaseAppData>(UGConfigProcessor::ReadConfig("CoreConfig.xml"));
  appData->Create(Window().Handle(), true, {}, false);
  FRoot = std::make_unique<TGameFormRoot>(std::move(appData));
  TGGameForm::FormCreate();
}

void TGameForm::FormKeyDown(uint16_t& Key, platform::TShiftState Shift) {
  TGGameForm::FormKeyDown(Key, Shift);
  TGFormRoot* root = GetAppData();
  if (FFatal || !root) return;
  // In every screen, with or without widgets.
  if (Shift.Contains(platform::ssAlt) && Key == platform::vk::Return) root->ToggleFullScreen();
}
