// The bonus table and the active bonuses of a rack.
#include "UGXML.h"
#include "UGameContext.h"

void TGameContext::LoadBonuses(const IGXMLNode& Node) {
  FBonusTypes.clear();
  const IGXMLCollectionPtr bonuses = Node.GetCollection("Bonus");
  for (int32_t i = 0; i < bonuses->Count(); ++i) {
    const IGXMLNodePtr b = bonuses->Item(i);
    TBonusType t;
    t.Name = b->GetString("Name");
    t.PrintName = b->GetStringDef("PrintName", "");
    t.Tex = b->GetString("Tex");
    t.Desc = b->GetStringDef("Desc", "");
    t.Good = b->GetString("Type") == "good";
    t.Chance = float(b->GetFloat("Chance"));
    FBonusTypes.push_back(std::move(t));
  }
  // The contact rules ask for bonuses by name on every contact: the names
  // are looked up here once.
  for (int32_t k = 0; k < UGameContext::kKnownBonusCount; ++k)
    FKnownBonuses[size_t(k)] = FindBonusType(UGameContext::kBonusNames[size_t(k)]);
}

int32_t TGameContext::FindBonusType(const std::string& Name) const {
  for (size_t i = 0; i < FBonusTypes.size(); ++i)
    if (FBonusTypes[i].Name == Name) return int32_t(i);
  return -1;
}

bool TGameContext::IsBonusActive(TBonus B) const {
  const int32_t index = FKnownBonuses[size_t(B)];
  if (index < 0) return false;
  for (const int32_t slot : FActiveBonuses)
    if (slot == index) return true;
  return false;
}

bool TGameContext::IsBonusActive(const std::string& Name) const {
  for (const int32_t slot : FActiveBonuses)
    if (slot >= 0 && size_t(slot) < FBonusTypes.size() && FBonusTypes[size_t(slot)].Name == Name) return true;
  return false;
}
