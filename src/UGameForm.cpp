#include "UGameForm.h"

#include "KeyMap.h"
#include "UGConfigProcessor.h"
#include "WidgetClasses.h"

void UGameForm::LoadStartResources(TGResManager& Resources, const IGXMLNode& Config) {
  Resources.SetAbort(true);
  const IGXMLCollectionPtr sets = Config.GetCollection("ResourceSet");
  for (int32_t i = 0; i < sets->Count(); ++i) Resources.SetResourceSet(sets->Item(i)->GetString("Name"));
  Resources.SetAbort(false);
  // When the pass ended on the menu's set, what it gave up is loaded now.
  if (Resources.GetResourceSet() == "MenuScreen")
    Resources.Activate();
  else
    Resources.SetResourceSet("MenuScreen");
}

void TGameForm::FormCreate() {
  WidgetClasses::RegisterWidgetClasses();
  auto appData = std::make_unique<TGBaseAppData>(UGConfigProcessor::ReadConfig("CoreConfig.xml"));
  appData->Create(Window().Handle(), true, {}, false);
  UGameForm::LoadStartResources(*appData->Resources, *appData->Config);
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
