#include "UScreenFades.h"

#include <memory>

#include "UEffects.h"
#include "UGameData.h"

namespace UScreenFades {

void RequestMenu(TGWidget& Screen) {
  TGameData* game = UGameData::FindGame(Screen.AppData);
  if (!game) return;
  game->SetNextResourceSet(UGameData::kMenuScreen);
  game->SetNextScreen(UGameData::kMenuScreen);
}

void Install(TGWidScreen& Screen) {
  Screen.GetChild(kBack).OnClick = [&Screen](TGWidget&) { Screen.Hide(); };
  Screen.ShowEffect = std::make_shared<TFadeEffect>(*Screen.AppData, Screen, true, false, kFadeTime);
  Screen.HideEffect = std::make_shared<TFadeEffect>(*Screen.AppData, Screen, true, true, kFadeTime);
  Screen.OnEffectFinished = [](TGWidget& Sender) {
    if (Sender.CurrentEffect && Sender.CurrentEffect == Sender.HideEffect) RequestMenu(Sender);
  };
}

}  // namespace UScreenFades
