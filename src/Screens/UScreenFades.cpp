/*
 * Chains a screen's exit to the menu: "Back" starts the hide, and the end of the hide effect
 * requests the menu. The handlers hold the screen by reference, so they must not outlive it.
 */
#include "UScreenFades.h"

#include <memory>
#include <utility>

#include "UEffects.h"
#include "UGameData.h"

namespace UScreenFades {

void RequestMenu(TGWidget& Screen) {
  TGameData* game = UGameData::FindGame(Screen.AppData);
  if (!game) return;
  game->SetNextResourceSet(UGameData::kMenuScreen);
  game->SetNextScreen(UGameData::kMenuScreen);
}

void Install(TGWidScreen& Screen, std::function<void()> Back) {
  if (!Back) Back = [&Screen] { Screen.Hide(); };
  Screen.GetChild(kBack).OnClick = [Back = std::move(Back)](TGWidget&) { Back(); };
  Screen.ShowEffect = std::make_shared<TFadeEffect>(*Screen.AppData, Screen, true, false, kFadeTime);
  Screen.HideEffect = std::make_shared<TFadeEffect>(*Screen.AppData, Screen, true, true, kFadeTime);
  Screen.OnEffectFinished = [](TGWidget& Sender) {
    // Both fades end here; the comparison lets only the hide through.
    if (Sender.CurrentEffect && Sender.CurrentEffect == Sender.HideEffect) RequestMenu(Sender);
  };
}

}  // namespace UScreenFades
