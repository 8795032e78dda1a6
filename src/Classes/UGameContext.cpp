#include "UGameContext.h"

#include "UGUtils.h"

TGameContext::TGameContext(TGameData* GameData) : FGameData(GameData) {
  // Every run plays differently.
  UGUtils::Randomize();
}
