// The bonus board on its own, from a small table: the known bonuses follow
// the table that is in use, a slot or an inventory entry holding an index
// outside the table is never taken for a bonus, the slot machine counts on
// both sides, and the random drop draws only among the types left, by their
// weights, until nothing weighs anything.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UGXML.h"
#include "UMatchBonusBoard.h"
#include "UMatchTurns.h"
#include "UScoring.h"

namespace {

struct BonusBoardTest : ::testing::Test {
  TMatchBonusBoard Board;
  BonusBoardTest() {
    Board.Load(
        *UGXML::LoadXML("<Bonuses>"
                        "<Bonus Name=\"Rocket\" Tex=\"rocket\" Type=\"good\" Chance=\"1\"/>"
                        "<Bonus Name=\"Oil\" Tex=\"oil\" Type=\"bad\" Chance=\"2\"/>"
                        "<Bonus Name=\"Boxer\" Tex=\"boxer\" Type=\"good\" Chance=\"3\"/>"
                        "<Drop Count=\"2\" Chance=\"1\"/></Bonuses>"));
  }
};

TEST_F(BonusBoardTest, KnownBonusesFollowTheTableInUse) {
  EXPECT_EQ(Board.Index(TBonus::Oil), 1);
  EXPECT_EQ(Board.Index(TBonus::Magnet), -1);
  TBonus known{};
  ASSERT_TRUE(Board.KnownBonusOf(2, known));
  EXPECT_EQ(known, TBonus::Boxer);
  EXPECT_FALSE(Board.KnownBonusOf(3, known));

  std::vector<TBonusType> renamed = Board.Types();
  renamed[1].Name = "Magnet";
  Board.SetTypesForTest(renamed);
  EXPECT_EQ(Board.Index(TBonus::Oil), -1);
  EXPECT_EQ(Board.Index(TBonus::Magnet), 1);
  EXPECT_EQ(Board.Find("Oil"), -1);
}

TEST_F(BonusBoardTest, ADamagedSlotIsNoBonus) {
  Board.SetSlotForTest(0, 7);
  Board.SetSlotForTest(1, -5);
  for (const char* name : {"Rocket", "Oil", "Boxer", ""}) EXPECT_FALSE(Board.IsActive(name)) << name;
  EXPECT_EQ(Board.Place(1), TMatchBonusBoard::TPlacing::Placed);
  EXPECT_TRUE(Board.IsActive("Oil"));
  EXPECT_TRUE(Board.IsActive(TBonus::Oil));
  EXPECT_EQ(Board.Slots()[2], 1) << "the damaged slots are kept, the next free one taken";
  Board.FreeSlots();
  EXPECT_FALSE(Board.IsActive(TBonus::Oil));
}

TEST_F(BonusBoardTest, TheInventoryCountsItsKindsAndSkipsADamagedEntry) {
  std::vector<TBonusType> withMachine = Board.Types();
  withMachine.push_back({"Megatron", "", "megatron", "", true, 1});
  Board.SetTypesForTest(withMachine);
  TPlayerRec p;
  p.Bonuses = {9, 1, 3, 0, 1, -1};
  p.BonusCount = 6;
  EXPECT_EQ(Board.CountHeld(p, true), 2) << "Megatron and Rocket";
  EXPECT_EQ(Board.CountHeld(p, false), 3) << "both Oils and Megatron";
  EXPECT_EQ(Board.CountOffered(p, true), 2);
  EXPECT_EQ(Board.CountOffered(p, false), 3);
  EXPECT_EQ(Board.FindHeld(p, "Oil"), 1);
  EXPECT_EQ(Board.FindHeld(p, "Boxer"), -1);
  // Taking one is the turn book's, which holds the inventories.
  TMatchTurns turns;
  turns.RecordForTest(0) = p;
  EXPECT_EQ(turns.TakeBonus(0, 1), 1);
  EXPECT_EQ(turns.Record(0).Bonuses[1], -1) << "the last entry fills the gap";
  EXPECT_EQ(turns.Record(0).BonusCount, 5);
  EXPECT_NE(testsupport::AnyErrorOf([&] { turns.TakeBonus(0, 5); }).find("no bonus 5"), std::string::npos);
}

TEST_F(BonusBoardTest, TheDropDrawsAmongTheTypesLeftByWeight) {
  TPlayerRec holder;
  holder.BonusCount = 2;
  holder.Bonuses[0] = holder.Bonuses[1] = 2;  // two Boxers: a quarter of its chance
  Board.WeighDrops(holder, true, false);
  EXPECT_EQ(Board.DrawDropCount(TMatchBonusBoard::TDropTable::Match, 0.5), 2);
  // Rocket weighs 1, Boxer 0,75, Oil is of the side not wanted.
  EXPECT_DOUBLE_EQ(Board.DropWeightLeft(), 1.75);
  const struct {
    double Pick;
    int32_t Drawn;
  } cases[] = {{0, 0}, {0.57, 0}, {0.58, 2}, {0.999999, 2}, {1.5, 2}};
  for (const auto& c : cases) EXPECT_EQ(Board.DrawDropType(c.Pick), c.Drawn) << c.Pick;
  Board.ExcludeFromDrops(2);
  EXPECT_DOUBLE_EQ(Board.DropWeightLeft(), 1);
  EXPECT_EQ(Board.DrawDropType(0.99), 0);
  Board.ExcludeFromDrops(0);
  EXPECT_FALSE(Board.DropWeightLeft() > 0);
}

}  // namespace
