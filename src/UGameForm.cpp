#include "UGameForm.h"

#include "UGConfigProcessor.h"

void TGameForm::FormCreate() {
  auto appData = std::make_unique<TGBaseAppData>(UGConfigProcessor::ReadConfig("CoreConfig.xml"));
  appData->Create(Window().Handle(), true, {}, false);
  FRoot = std::make_unique<TGameFormRoot>(std::move(appData));
  TGGameForm::FormCreate();
}
