// The bonus board: the table's reading, the slots, the inventory counts and
// the random drop's weights.
#include "UMatchBonusBoard.h"

#include <cmath>

#include "UScoring.h"

// Both arrays hold indexes into FBonusTypes, where 0 is a valid entry, so -1 has to mark a free
// slot or a bonus the table lacks.
TMatchBonusBoard::TMatchBonusBoard() {
  FActiveBonuses.fill(-1);
  FKnownBonuses.fill(-1);
}

// ------------------------------------------------------------ the table

void TMatchBonusBoard::Load(const IGXMLNode& Node) {
  // A type's index is its position in the XML collection. Slots and inventories store these
  // indexes, so the order of the entries matters.
  FBonusTypes.clear();
  const IGXMLCollectionPtr bonuses = Node.GetCollection("Bonus");
  for (int32_t i = 0; i < bonuses->Count(); ++i) {
    const IGXMLNodePtr b = bonuses->Item(i);
    TBonusType t;
    t.Name = b->GetString("Name");
    t.PrintName = b->GetStringDef("PrintName", "");
    t.Tex = b->GetString("Tex");
    t.Desc = b->GetStringDef("Desc", "");
    // Any value other than exactly "good" makes the bonus a bad one, without an error.
    t.Good = b->GetString("Type") == "good";
    t.Chance = float(b->GetFloat("Chance"));
    FBonusTypes.push_back(std::move(t));
  }
  FDrop = UGameContext::LoadDropTable(*Node.GetCollection("Drop"));
  FSPDrop = UGameContext::LoadDropTable(*Node.GetCollection("SPDrop"));
  FSPLastDrop = UGameContext::LoadDropTable(*Node.GetCollection("SPLastDrop"));
  FCompDrop = UGameContext::LoadDropTable(*Node.GetCollection("CompDrop"));
  LookUpKnownBonuses();
}

void TMatchBonusBoard::LookUpKnownBonuses() {
  // Caches the index of each known bonus, so it must run again whenever FBonusTypes is replaced,
  // as Load and SetTypesForTest do.
  for (int32_t k = 0; k < UGameContext::kKnownBonusCount; ++k)
    FKnownBonuses[size_t(k)] = Find(UGameContext::kBonusNames[size_t(k)]);
}

void TMatchBonusBoard::SetTypesForTest(std::vector<TBonusType> Types) {
  FBonusTypes = std::move(Types);
  LookUpKnownBonuses();
}

// Reads the first Megatron node and, within it, the first Good and the first Bad list, stored as
// sides 0 and 1. Each side is collected in a local list and replaces the stored one only after its
// own checks have passed.
void TMatchBonusBoard::LoadMegatron(const IGXMLNode& Root) {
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
      // The negated test catches NaN as well, so the check after it is left with infinity alone.
      if (!(comb.Chance >= 0))
        UGUtils::RaiseError(kWhere, name + ": Comb " + UGUtils::IntToStr(i + 1) + " has a negative Chance");
      if (!std::isfinite(comb.Chance))
        UGUtils::RaiseError(kWhere, name + ": Comb " + UGUtils::IntToStr(i + 1) + " has an endless Chance");
      for (size_t r = 0; r < comb.Bonus.size(); ++r) {
        // Attributes are numbered from 1, so entry 0 comes from "Bonus1". An absent one is kept as
        // an empty string, so a comb may name fewer bonuses than it has room for.
        comb.Bonus[r] = c->GetStringDef("Bonus" + UGUtils::IntToStr(int64_t(r) + 1), "");
        if (comb.Bonus[r] == UGameContext::BonusName(TBonus::Megatron))
          UGUtils::RaiseError(kWhere, name + ": Comb " + UGUtils::IntToStr(i + 1) + " names Megatron");
      }
      total += comb.Chance;
      out.push_back(std::move(comb));
    }
    // Single chances of 0 are allowed as long as the list has some weight: 0 and 3 pass, 0 and 0
    // raise.
    if (!(total > 0)) UGUtils::RaiseError(kWhere, name + ": the chances add up to no more than 0");
    FMegatronCombs[side] = std::move(out);
  }
}

int32_t TMatchBonusBoard::Find(const std::string& Name) const {
  // The match is exact and the first of two equal names wins.
  for (size_t i = 0; i < FBonusTypes.size(); ++i)
    if (FBonusTypes[i].Name == Name) return int32_t(i);
  return -1;
}

// The reverse of the FKnownBonuses lookup. B is written only when the result is true.
bool TMatchBonusBoard::KnownBonusOf(int32_t Index, TBonus& B) const {
  for (int32_t k = 0; k < UGameContext::kKnownBonusCount; ++k)
    if (FKnownBonuses[size_t(k)] == Index) {
      B = TBonus(k);
      return true;
    }
  return false;
}

std::string TMatchBonusBoard::DisplayName(int32_t Index) const {
  const TBonusType& t = Type(Index);
  return t.PrintName.empty() ? t.Name : t.PrintName;
}

// ------------------------------------------------------------ the inventory

int32_t TMatchBonusBoard::CountHeld(const TPlayerRec& P, bool Good) const {
  const int32_t megatron = Index(TBonus::Megatron);
  int32_t n = 0;
  for (int32_t i = 0; i < P.BonusCount && i < kInventorySize; ++i) {
    const int32_t b = P.Bonuses[size_t(i)];
    const TBonusType* t = TypeAt(b);
    // Megatron counts for both sides whatever its own Good flag says. A player holding one good
    // bonus, one bad one and Megatron gets 2 for either value of Good.
    if (t && (t->Good == Good || b == megatron)) ++n;
  }
  return n;
}

bool TMatchBonusBoard::Offers(int32_t Index, bool Good) const {
  const TBonusType* t = TypeAt(Index);
  // Applies the same rule as CountHeld, but recognises Megatron by its name instead of its cached
  // index.
  return t && (t->Good == Good || t->Name == UGameContext::BonusName(TBonus::Megatron));
}

int32_t TMatchBonusBoard::CountOffered(const TPlayerRec& P, bool Good) const {
  int32_t n = 0;
  for (int32_t i = 0; i < P.BonusCount && i < int32_t(P.Bonuses.size()); ++i)
    if (Offers(P.Bonuses[size_t(i)], Good)) ++n;
  return n;
}

// Returns a position in the player's inventory, not an index into the bonus table; with several
// copies held it is the first.
int32_t TMatchBonusBoard::FindHeld(const TPlayerRec& P, const std::string& Name) const {
  for (int32_t i = 0; i < P.BonusCount && i < kInventorySize; ++i)
    if (const TBonusType* t = TypeAt(P.Bonuses[size_t(i)]); t && t->Name == Name) return i;
  return -1;
}

// ------------------------------------------------------------ the slots

bool TMatchBonusBoard::IsActive(const std::string& Name) const {
  for (const int32_t slot : FActiveBonuses)
    if (const TBonusType* t = TypeAt(slot); t && t->Name == Name) return true;
  return false;
}

// The scan ends at the first slot that is either equal or free. If the slots begin with 4 and -1,
// placing 4 reports AlreadyActive and placing 7 fills the second slot.
TMatchBonusBoard::TPlacing TMatchBonusBoard::Place(int32_t Index) {
  for (int32_t& slot : FActiveBonuses) {
    if (slot == Index) return TPlacing::AlreadyActive;
    if (slot == -1) {
      slot = Index;
      return TPlacing::Placed;
    }
  }
  return TPlacing::NoFreeSlot;
}

// ------------------------------------------------------------ random drops

DropTypeArray& TMatchBonusBoard::DropTable(TDropTable T) {
  // as_const picks the const overload, without which this would call itself forever. The cast only
  // gives back the write access that a non-const board already has.
  return const_cast<DropTypeArray&>(std::as_const(*this).DropTable(T));
}

const DropTypeArray& TMatchBonusBoard::DropTable(TDropTable T) const {
  switch (T) {
    case TDropTable::Story:
      return FSPDrop;
    case TDropTable::StoryLast:
      return FSPLastDrop;
    case TDropTable::Computer:
      return FCompDrop;
    case TDropTable::Match:
      // Match leaves the switch and gets FDrop, as would any value not listed.
      break;
  }
  return FDrop;
}

int32_t TMatchBonusBoard::DrawDropCount(TDropTable T, double R) const {
  return UGameContext::DrawDropCount(DropTable(T), R);
}

// Must run before DropWeightLeft and DrawDropType, which read the fields set here. Each weight
// restarts from Chance, so repeated calls do not add up, and is halved for each copy the holder
// has: Chance 8 with two copies held gives 2.
void TMatchBonusBoard::WeighDrops(const TPlayerRec& Holder, bool Good, bool Bad) {
  for (size_t i = 0; i < FBonusTypes.size(); ++i) {
    TBonusType& t = FBonusTypes[i];
    t.DropExcluded = (t.Good && !Good) || (!t.Good && !Bad);
    t.DropWeight = t.Chance;
    for (int32_t k = 0; k < Holder.BonusCount && k < int32_t(Holder.Bonuses.size()); ++k)
      if (Holder.Bonuses[size_t(k)] == int32_t(i)) t.DropWeight /= 2;
  }
}

// Summed anew on each call, so a type excluded since the last draw no longer counts.
double TMatchBonusBoard::DropWeightLeft() const {
  double w = 0;
  for (const TBonusType& t : FBonusTypes)
    if (!t.DropExcluded) w += t.DropWeight;
  return w;
}

// Picks the first type whose running share of the total exceeds Pick, which is meant to lie from 0
// up to but not including 1. Weights 2, 1, 1 give shares 0.5, 0.75 and 1, so Pick 0.6 returns
// index 1, and so does 0.5 because the comparison is strict. When no eligible type has any weight,
// the result is -1.
int32_t TMatchBonusBoard::DrawDropType(double Pick) const {
  const double w = DropWeightLeft();
  int32_t lastEligible = -1;
  // Types of weight 0 are passed over, so the fallback at the end cannot hand out one that had no
  // chance.
  for (size_t i = 0; i < FBonusTypes.size(); ++i)
    if (!FBonusTypes[i].DropExcluded && FBonusTypes[i].DropWeight > 0) lastEligible = int32_t(i);
  double running = 0;
  for (size_t i = 0; i < FBonusTypes.size(); ++i) {
    if (FBonusTypes[i].DropExcluded) continue;
    running += FBonusTypes[i].DropWeight;
    if (running / w > Pick) return int32_t(i);
  }
  // The running share may round below the draw: the last type that could
  // be drawn takes it.
  return lastEligible;
}

// ------------------------------------------------------------ watchers

bool TMatchBonusBoard::DivertActivation(int32_t Index) const {
  // The result tells the caller whether a hook took the activation; without a hook nothing happens
  // here.
  if (!FActivateBonusHook) return false;
  FActivateBonusHook(Index);
  return true;
}

bool TMatchBonusBoard::DivertPickup(const TGVector3& Pos, int32_t Index) const {
  // Works like DivertActivation, but also passes on the position of the pickup.
  if (!FAddBonusItemHook) return false;
  FAddBonusItemHook(Pos, Index);
  return true;
}
