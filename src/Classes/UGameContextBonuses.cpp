// The bonus table, its drop tables and the active bonuses of a rack.
#include <cmath>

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
  FDrop = UGameContext::LoadDropTable(*Node.GetCollection("Drop"));
  FSPDrop = UGameContext::LoadDropTable(*Node.GetCollection("SPDrop"));
  FSPLastDrop = UGameContext::LoadDropTable(*Node.GetCollection("SPLastDrop"));
  FCompDrop = UGameContext::LoadDropTable(*Node.GetCollection("CompDrop"));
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

// A list the slot machine could not choose from would stop the game in the
// middle of a spin, and "Megatron" inside a combination would reopen the
// machine from its own result and lose the spin: both stop the start here.
void TGameContext::LoadMegatron(const IGXMLNode& Root) {
  static const char* const kWhere = "TGameContext.LoadMegatron";
  const IGXMLCollectionPtr machines = Root.GetCollection("Megatron");
  if (machines->Count() == 0) UGUtils::RaiseError(kWhere, "Megatron: missing");
  const IGXMLNodePtr machine = machines->Item(0);
  const char* const lists[2] = {"Good", "Bad"};
  for (size_t side = 0; side < 2; ++side) {
    const std::string name = std::string("Megatron/") + lists[side];
    const IGXMLCollectionPtr found = machine->GetCollection(lists[side]);
    if (found->Count() == 0) UGUtils::RaiseError(kWhere, name + ": missing");
    const IGXMLCollectionPtr combs = found->Item(0)->GetCollection("Comb");
    if (combs->Count() == 0) UGUtils::RaiseError(kWhere, name + ": no Comb");
    std::vector<TMegatronComb> out;
    double total = 0;
    for (int32_t i = 0; i < combs->Count(); ++i) {
      const IGXMLNodePtr c = combs->Item(i);
      TMegatronComb comb;
      comb.Chance = float(c->GetFloat("Chance"));
      if (!(comb.Chance >= 0))
        UGUtils::RaiseError(kWhere, name + ": Comb " + UGUtils::IntToStr(i + 1) + " has a negative Chance");
      if (!std::isfinite(comb.Chance))
        UGUtils::RaiseError(kWhere, name + ": Comb " + UGUtils::IntToStr(i + 1) + " has an endless Chance");
      for (size_t r = 0; r < comb.Bonus.size(); ++r) {
        comb.Bonus[r] = c->GetStringDef("Bonus" + UGUtils::IntToStr(int64_t(r) + 1), "");
        if (comb.Bonus[r] == UGameContext::BonusName(TBonus::Megatron))
          UGUtils::RaiseError(kWhere, name + ": Comb " + UGUtils::IntToStr(i + 1) + " names Megatron");
      }
      total += comb.Chance;
      out.push_back(std::move(comb));
    }
    if (!(total > 0)) UGUtils::RaiseError(kWhere, name + ": the chances add up to no more than 0");
    FMegatronCombs[side] = std::move(out);
  }
}
