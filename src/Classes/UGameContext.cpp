#include "UGameContext.h"

#include "UGUtils.h"
#include "UGXML.h"
#include "UGameData.h"

TGameContext::TGameContext(TGameData* GameData) : FGameData(GameData) {
  // Every run plays differently.
  UGUtils::Randomize();
}

float TGameContext::AIFloatSetting(const std::string& Name) const {
  const int32_t skill = AISkill();
  const IGXMLCollectionPtr blocks = FGameData->FGameConfig->GetCollection("AISettings");
  if (skill < 0 || skill >= blocks->Count())
    UGUtils::RaiseError("TGameContext.AIFloatSetting",
                        "no AISettings block for skill " + UGUtils::IntToStr(skill));
  return float(blocks->Item(skill)->GetFloat(Name));
}
