// The match's bonus board: the bonus table of the "Bonuses" element with its
// four drop tables and the slot machine's two lists, the slots of the
// bonuses active on this rack, the side panel's chooser and phrase, the
// quibbs' tricks played this match, the random drop's weights and the
// developer's bonus menu. The match owns one and reaches it through
// Bonuses(); the states, the screens and the slot machine read the table and
// change the board only through the operations here. The bonus type, the
// names and the draws over a table are in UBonusTypes.h.
//
// The table is read once at start-up and stays for the run, so a table
// index held by a player's inventory, a pickup or a slot stays valid.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "UBonusTypes.h"
#include "UGUtils.h"
#include "UGXML.h"

struct TPlayerRec;

class TMatchBonusBoard {
 public:
  using TSlots = std::array<int32_t, UGameContext::kActiveBonusSlots>;
  // The drop tables: the two-player match ("Drop"), the story ("SPDrop"),
  // the story's last challenge ("SPLastDrop") and the computer's turn
  // ("CompDrop").
  enum class TDropTable : uint8_t { Match, Story, StoryLast, Computer };
  // What placing a bonus in the slots did.
  enum class TPlacing : uint8_t { Placed, AlreadyActive, NoFreeSlot };

  // No table yet, every slot free, no known bonus.
  TMatchBonusBoard();

  // --- the table
  // The "Bonus" entries of a "Bonuses" element in document order and its
  // four drop tables; the known bonuses are looked up by name once here,
  // since the contact rules ask for them on every contact.
  void Load(const IGXMLNode& Node);
  // The slot machine's "Good" and "Bad" lists of the configuration root's
  // first "Megatron" element. A list that could not choose (missing, no
  // "Comb", a negative or endless Chance, no total above 0) or that names
  // "Megatron" raises "Megatron/<list>: ..." from
  // "TGameContext.LoadMegatron", so a bad table stops the start and never
  // a spin in the middle of a match.
  void LoadMegatron(const IGXMLNode& Root);
  const std::vector<TBonusType>& Types() const { return FBonusTypes; }
  int32_t TypeCount() const { return int32_t(FBonusTypes.size()); }
  // Entry Index; outside the table raises the container's range error.
  const TBonusType& Type(int32_t Index) const { return FBonusTypes.at(size_t(Index)); }
  // Entry Index, or null outside the table (a damaged inventory or pickup).
  const TBonusType* TypeAt(int32_t Index) const {
    return Index >= 0 && size_t(Index) < FBonusTypes.size() ? &FBonusTypes[size_t(Index)] : nullptr;
  }
  // The first entry named Name (case matters), -1 without one.
  int32_t Find(const std::string& Name) const;
  // The table index of a known bonus, -1 when the table lacks it.
  int32_t Index(TBonus B) const { return FKnownBonuses[size_t(B)]; }
  // The known bonus table index Index stands for; false when it is none.
  bool KnownBonusOf(int32_t Index, TBonus& B) const;
  // The name entry Index is shown by: its PrintName, else its Name.
  std::string DisplayName(int32_t Index) const;

  // --- a player's inventory
  // P's held bonuses of that kind, and every held "Megatron" whatever its
  // kind (the slot machine is offered on both sides); each once.
  int32_t CountHeld(const TPlayerRec& P, bool Good) const;
  // A bonus the side panel offers on the good (Good) or the bad side: one
  // of that kind, or the slot machine, which either side may start.
  bool Offers(int32_t Index, bool Good) const;
  // P's held bonuses the panel of that side offers.
  int32_t CountOffered(const TPlayerRec& P, bool Good) const;
  // The inventory place of P's first held bonus named Name, or -1.
  int32_t FindHeld(const TPlayerRec& P, const std::string& Name) const;

  // --- the active slots of the rack
  bool IsActive(TBonus B) const {
    const int32_t index = FKnownBonuses[size_t(B)];
    if (index < 0) return false;
    for (const int32_t slot : FActiveBonuses)
      if (slot == index) return true;
    return false;
  }
  bool IsActive(const std::string& Name) const;
  const TSlots& Slots() const { return FActiveBonuses; }
  // Index into the first free slot. Bonuses fill the slots from the first
  // one, so a bonus already active always stands before the first free
  // slot and the scan ends there.
  TPlacing Place(int32_t Index);
  // A new rack starts with no bonus active.
  void FreeSlots() { FActiveBonuses.fill(-1); }

  // --- the random pickups before a throw
  // The count of pickups table T gives for the draw R (0..1).
  int32_t DrawDropCount(TDropTable T, double R) const;
  // Weighs every type for the coming drops: a kind not wanted (Good, Bad)
  // is left out, and each copy Holder already holds halves a type's chance.
  void WeighDrops(const TPlayerRec& Holder, bool Good, bool Bad);
  // The weight of the types still to be drawn; nothing is left to draw
  // when it is not above 0.
  double DropWeightLeft() const;
  // The type the draw Pick (0..1) takes among those left, by their shares;
  // the last that weighs anything when the running share rounds below the
  // draw.
  int32_t DrawDropType(double Pick) const;
  // A type dropped once is not dropped again before the next weighing.
  void ExcludeFromDrops(int32_t Index) { FBonusTypes.at(size_t(Index)).DropExcluded = true; }

  // --- the side panel
  // The player whose bonuses the panel offers (0 or 1).
  int32_t PanelPlayer() const { return FBonusPanelPlayer; }
  void SetPanelPlayer(int32_t Player) { FBonusPanelPlayer = Player; }
  // The phrase the chooser's cloud said last, shown again when the mouse
  // leaves a bonus button.
  const std::string& Phrase() const { return FPhrase; }
  void SetPhrase(const std::string& Phrase) { FPhrase = Phrase; }

  // --- the quibbs' tricks
  // The tricks played this match; the story allows five.
  int32_t TrickCount() const { return FAutoBonusCount; }
  void CountTrick() { ++FAutoBonusCount; }
  void ForgetTricks() { FAutoBonusCount = 0; }

  // --- the slot machine
  // The side the next spin plays for: the good side unless the chooser
  // picks the slot machine on the bad panel (every frame of the match
  // turns it back to the good side).
  void ChooseMegatronSide(bool Good) { FMegatronGood = Good; }
  bool MegatronGood() const { return FMegatronGood; }
  const std::vector<TMegatronComb>& MegatronCombs(bool Good) const { return FMegatronCombs[Good ? 0 : 1]; }

  // --- the developer's bonus menu
  void OpenMenu(bool ActivateNow) { FDebugBonusMenu = {true, ActivateNow}; }
  void CloseMenu() { FDebugBonusMenu = {false, false}; }
  bool IsMenuOpen() const { return FDebugBonusMenu[0]; }
  // The menu's choice is activated at once rather than dropped on the lane.
  bool MenuActivatesNow() const { return FDebugBonusMenu[1]; }

  // --- watchers
  // A test may watch the bonuses the panel, the drops, the tricks and the
  // menu choose instead of playing them: while a watcher is set, it takes
  // the activation of a bonus, or the placing of a pickup.
  void WatchActivations(std::function<void(int32_t)> Watcher) { FActivateBonusHook = std::move(Watcher); }
  void WatchPickups(std::function<void(const TGVector3&, int32_t)> Watcher) {
    FAddBonusItemHook = std::move(Watcher);
  }
  // True when a watcher took the activation of Index (the caller then
  // plays nothing).
  bool DivertActivation(int32_t Index) const;
  // True when a watcher took the pickup of Index at Pos.
  bool DivertPickup(const TGVector3& Pos, int32_t Index) const;

  // --- tests force what a shipped table reaches only rarely
  // Another table as a whole, the known bonuses looked up again.
  void SetTypesForTest(std::vector<TBonusType> Types);
  void SetDropTableForTest(TDropTable T, DropTypeArray Table) { DropTable(T) = std::move(Table); }
  void SetMegatronCombsForTest(bool Good, std::vector<TMegatronComb> Combs) {
    FMegatronCombs[Good ? 0 : 1] = std::move(Combs);
  }
  // Slot Slot holds Index, whatever the slots before it hold.
  void SetSlotForTest(size_t Slot, int32_t Index) { FActiveBonuses.at(Slot) = Index; }

 private:
  void LookUpKnownBonuses();
  DropTypeArray& DropTable(TDropTable T);
  const DropTypeArray& DropTable(TDropTable T) const;

  std::vector<TBonusType> FBonusTypes;
  // The table index of each known bonus (-1: not in the table).
  std::array<int32_t, UGameContext::kKnownBonusCount> FKnownBonuses;
  TSlots FActiveBonuses;
  DropTypeArray FDrop, FSPDrop, FSPLastDrop, FCompDrop;
  // The slot machine's combinations: [0] the good list, [1] the bad one.
  std::array<std::vector<TMegatronComb>, 2> FMegatronCombs;
  bool FMegatronGood = false;
  int32_t FBonusPanelPlayer = 0;
  std::string FPhrase;
  int32_t FAutoBonusCount = 0;
  // [0] the menu is open, [1] its choice is activated at once.
  std::array<bool, 2> FDebugBonusMenu{};
  std::function<void(int32_t)> FActivateBonusHook;
  std::function<void(const TGVector3&, int32_t)> FAddBonusItemHook;
};
