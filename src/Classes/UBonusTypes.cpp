// The draws over the bonus table and the drop tables.
#include "UBonusTypes.h"

namespace {
const char* const kSlotMachineBonus = "Megatron";

bool OfKind(const TBonusType& T, bool Good) {
  // The slot machine belongs to neither kind, so it adds no weight and is never drawn.
  return T.Good == Good && T.Name != kSlotMachineBonus;
}
}  // namespace

float UGameContext::BonusKindWeight(const std::vector<TBonusType>& Types, bool Good) {
  float sum = 0;
  for (const TBonusType& t : Types)
    if (OfKind(t, Good)) sum += t.Chance;
  return sum;
}

int32_t UGameContext::DrawBonusType(const std::vector<TBonusType>& Types, bool Good, float R) {
  const float total = BonusKindWeight(Types, Good);
  if (!(total > 0)) return -1;
  float share = 0;
  int32_t last = -1;
  for (size_t i = 0; i < Types.size(); ++i) {
    if (!OfKind(Types[i], Good)) continue;
    // With chances 1 and 3 the running shares are 0.25 and 1: R = 0.2 takes the first, R = 0.25
    // the second, as the comparison is strict.
    share += Types[i].Chance / total;
    if (share > R) return int32_t(i);
    if (Types[i].Chance > 0) last = int32_t(i);
  }
  return last;
}

DropTypeArray UGameContext::LoadDropTable(const IGXMLCollection& Elements) {
  DropTypeArray table;
  double sum = 0;
  // The raw chances wait here, index for index with table, because the sum is known only after the
  // loop.
  std::vector<double> raw;
  for (int32_t i = 0; i < Elements.Count(); ++i) {
    const IGXMLNodePtr e = Elements.Item(i);
    TDropType d;
    d.Count = e->GetInt("Count");
    raw.push_back(e->GetFloat("Chance"));
    sum += raw.back();
    table.push_back(d);
  }
  // This single entry has share 1, so any R below 1 draws a count of 0.
  if (!(sum > 0)) return {TDropType{0, 1}};
  double running = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    running += raw[i];
    // Chances 1, 1 and 2 become 0.25, 0.5 and 1. Summing in double and narrowing only here keeps
    // rounding errors from piling up.
    table[i].Chance = float(running / sum);
  }
  return table;
}

int32_t UGameContext::DrawDropCount(const DropTypeArray& Table, double R) {
  if (Table.empty()) return 0;
  for (const TDropType& d : Table)
    if (double(d.Chance) > R) return d.Count;
  // The shares are single-precision: the last may round below the draw.
  return Table.back().Count;
}
