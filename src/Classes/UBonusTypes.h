// The match's bonuses as data: the bonuses the code gives an effect, the
// names the bonus table knows them by, an entry of the table, the drop
// tables of random pickups and the slot machine's combinations, with the
// draws over them. Nothing here needs the match, so the set-up dialogs and
// the tests draw bonuses the way the match does without including it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "UGXML.h"

// The bonus names the code gives an effect, in the table's shipped order.
enum class TBonus : uint8_t {
  SmallBall,
  LargeBall,
  Boxer,
  SmallRunners,
  LargeRunners,
  ExtraSpeed,
  Oil,
  Scratch,
  Obstacles,
  Jumps,
  Shields,
  Flags,
  LargeQuibbs,
  SmallQuibbs,
  Shock,
  Magnet,
  Rocket,
  RubberBall,
  SandBall,
  Megatron,
};

namespace UGameContext {
// The slots of a rack's active bonuses.
inline constexpr int32_t kActiveBonusSlots = 8;
inline constexpr int32_t kKnownBonusCount = 20;
inline constexpr std::array<const char*, kKnownBonusCount> kBonusNames = {
    "Small ball", "Large ball", "Boxer",  "Small runners", "Large runners", "Extra speed",  "Oil",
    "Scratch",    "Obstacles",  "Jumps",  "Shields",       "Flags",         "Large quibbs", "Small quibbs",
    "Shock",      "Magnet",     "Rocket", "Rubber ball",   "Sand ball",     "Megatron"};
inline const char* BonusName(TBonus B) {
  return kBonusNames[size_t(B)];
}
}  // namespace UGameContext

// One entry of the bonus table, in document order of the "Bonus" elements.
struct TBonusType {
  std::string Name;
  std::string PrintName;  // empty: Name is shown
  std::string Tex;        // the icon's name
  std::string Desc;
  bool Good = false;  // Type is exactly "good"
  float Chance = 0;
  // Scratch values of the random drop.
  bool DropExcluded = false;
  float DropWeight = 0;
};

// One entry of a drop table: a count of bonuses and its cumulative chance.
struct TDropType {
  int32_t Count = 0;
  float Chance = 0;
};
using DropTypeArray = std::vector<TDropType>;

namespace UGameContext {
// A drop table of Elements ("Drop", "SPDrop", ... elements), one entry per
// element in document order with its required "Count" and "Chance", the
// chances made cumulative shares. Chances not adding up above 0 give the
// single entry (Count 0, Chance 1).
DropTypeArray LoadDropTable(const IGXMLCollection& Elements);
// The Count of the first entry whose share exceeds R; the last entry when
// rounding leaves R above them all; 0 for an empty table.
int32_t DrawDropCount(const DropTypeArray& Table, double R);
// The set-up dialogs' draw of bonuses for a match: the sum of Chance over
// the types of one kind (Good) other than the slot machine, which is only
// ever won inside the match.
float BonusKindWeight(const std::vector<TBonusType>& Types, bool Good);
// One type of that kind drawn by R (0 <= R < 1): the first, in table
// order, whose running share of the kind's weight exceeds R. When rounding
// leaves R past every share, the last type of the kind that weighs
// anything, so a slot never keeps a type of the other kind. -1 when no
// type of the kind weighs anything.
int32_t DrawBonusType(const std::vector<TBonusType>& Types, bool Good, float R);
}  // namespace UGameContext

// One combination of the slot machine: its weight and the bonus names of
// its three reels (empty: an empty reel).
struct TMegatronComb {
  float Chance = 0;
  std::array<std::string, 3> Bonus;
};
