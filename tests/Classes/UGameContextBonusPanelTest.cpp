// The bonus panel on the match rig's game screen (its buttons, counts,
// phrase with the players' names, background and placement), the drop
// tables, the random drop before a throw (tenth-frame rules, halved
// weights, the search for a free place) and the quibbs' trick with its
// errors.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "MatchRig.h"
#include "UBonusItem.h"
#include "UCamera.h"
#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGUtils.h"
#include "UGVisual.h"
#include "UGWidLabel.h"
#include "UGWidgetStyleManager.h"
#include "UGXML.h"
#include "UGameContext.h"
#include "UGameMenus.h"

namespace {

using testsupport::ErrorOf;
using testsupport::FixtureLevel;
using testsupport::MatchRig;

// Fixture whose tests share one match rig. SetUp puts back the turn, the names, the held bonuses,
// the phrase and the clouds, but does not itself set the game mode, the player's challenge and
// stage or the drop tables. A test that needs a drop table sets its own, and one that changes the
// mode, challenge or stage puts it back at its end.
struct BonusPanelTest : ::testing::Test {
  // The static local is built on the first call and then lives until the program ends, so the
  // setup callback is not repeated for each test.
  static MatchRig& Rig() {
    // The menu and pickup names in a recording font (10 a character, 20 high).
    static MatchRig rig("bonuspanel", nullptr, 7, [] {
      testsupport::RegisterFakeArt();
      testsupport::WriteFile("Generated/12px.xml", testsupport::FakeFontXml("12px"));
    });
    return rig;
  }
  TGameContext& M() const { return Rig().Match(); }
  TGWidget& Bkg() const { return Rig().Screen().GetChild("RightPanel").GetChild("Bkg"); }
  TGWidget& Button(int32_t K) const { return Bkg().GetChild("Bonus" + std::to_string(K)); }
  int32_t B(TBonus Which) const { return M().BonusIndex(Which); }

  void SetUp() override {
    Rig().Players(1);
    Rig().LoadLevel(FixtureLevel());
    M().Turns().ForceForTest({.PlayerCount = 1,
                              .Player = 0,
                              .Frame = 0,
                              .Throw = 0,
                              .FirstThrowOfFrame = true,
                              .DiceMode = false});
    // Forcing a turn is relied on to change just the fields named. The tests below pass one or two
    // fields and expect the rest of this state to stay.
    M().Turns().ForceForTest({.ReverseOrder = false});
    M().Bonuses().SetPhrase("");
    // Both seats are reset even though the match starts with one player, because some tests go on
    // to two. Zeroing the count is enough to empty a hand; the old entries stay in the array
    // behind it.
    for (const int32_t seat : {0, 1}) {
      TPlayerRec& p = M().Turns().RecordForTest(seat);
      p.BonusCount = 0;
      p.MayUseBonus = true;
      p.IsComputer = false;
    }
    M().Turns().RecordForTest(0).Name = "Ann";
    M().Turns().RecordForTest(1).Name = "Bob";
    // Each path is split at its slash, so "SPScorePanel/Clod" becomes the child "Clod" of
    // "SPScorePanel". The clouds start hidden, so one found visible later was shown by the test's
    // own calls.
    for (const char* cloud : {"SPScorePanel/Clod", "MPScorePanel/LeftClod", "MPScorePanel/RightClod"}) {
      const std::string path = cloud;
      Rig()
          .Screen()
          .GetChild(path.substr(0, path.find('/')))
          .GetChild(path.substr(path.find('/') + 1))
          .SetVisible(false);
    }
    Dropped.clear();
    // Stands in for the game's handling of a drop: it notes the type and also puts a real pickup
    // into the match. The distance checks between drops need that pickup, since they read the
    // match's list of items. The match takes ownership of it.
    M().Bonuses().WatchPickups([this](const TGVector3& Pos, int32_t Bonus) {
      Dropped.push_back(Bonus);
      auto item = std::make_unique<TBonusItem>(*Rig().Game);
      item->Position = Pos;
      item->Bonus = Bonus;
      M().AddBonusItemForTest(std::move(item));
    });
    Activated.clear();
    M().Bonuses().WatchActivations([this](int32_t Bonus) { Activated.push_back(Bonus); });
  }
  void TearDown() override {
    // The watchers capture this fixture object, which gtest destroys after each test, while the
    // rig lives on. Left in place, they would be called through a dangling pointer.
    M().Bonuses().WatchPickups(nullptr);
    M().Bonuses().WatchActivations(nullptr);
  }
  // Replaces the player's hand. The order matters: a button's Tag is the bonus's index in this
  // list, not its type and not the button's number. Entries are written by index with no check
  // against the array's size.
  void Hold(int32_t Player, const std::vector<int32_t>& Bonuses) const {
    TPlayerRec& p = M().Turns().RecordForTest(Player);
    p.BonusCount = int32_t(Bonuses.size());
    for (size_t i = 0; i < Bonuses.size(); ++i) p.Bonuses[i] = Bonuses[i];
  }
  // The button's icon lives in its style, not in the widget: each button has a numbered style, and
  // its "Normal" visual names the image. The cast to a reference throws if that visual is no
  // image, which fails the test.
  std::string NormalSeq(int32_t K) const {
    TGWidgetStyle& s = Rig().Game->StyleManager->GetWidgetStyle("BonusButtonStyle" + std::to_string(K));
    return dynamic_cast<TGVisImage&>(s.GetVisual("Normal")).SeqId;
  }
  std::string Icon(TBonus Which) const {
    return "ui/gamescreen/bonusicons/" + M().Bonuses().Types()[size_t(B(Which))].Tex;
  }
  // Reads whichever cloud the match uses at the moment, and that changes with the number of
  // players and with who is choosing.
  std::string CloudText() const {
    return dynamic_cast<TGWidLabel&>(M().PhraseCloud().GetChild("Text")).Caption;
  }
  // Takes the texts from the game's own configuration, so rewording a phrase there does not break
  // the tests.
  std::vector<std::string> Phrases(const char* Kind) const {
    std::vector<std::string> out;
    const IGXMLCollectionPtr c =
        Rig().Game->FGameConfig->GetCollection("BonusPhrases")->Item(0)->GetCollection(Kind);
    for (int32_t i = 0; i < c->Count(); ++i) out.push_back(c->Item(i)->GetString("Text"));
    return out;
  }

  // Bonus type indexes in the order the watchers saw them, emptied by SetUp and by tests that
  // count afresh.
  std::vector<int32_t> Dropped, Activated;
};

TEST_F(BonusPanelTest, SixGoodOfferFiveButtonsSkippingTheOtherSide) {
  std::vector<std::string> log;
  // The sink holds a reference to the local log, so the old sink must be back before this test
  // returns.
  auto old = UGUtils::SetLogSink([&](const std::string& T) { log.push_back(T); });
  // Seven bonuses, of which Oil in slot 1 belongs to the bad side. That leaves six good ones for
  // five buttons: the return value counts all six, and SandBall in slot 6 gets no button.
  Hold(0, {B(TBonus::LargeBall), B(TBonus::Oil), B(TBonus::Boxer), B(TBonus::Rocket), B(TBonus::LargeQuibbs),
           B(TBonus::RubberBall), B(TBonus::SandBall)});
  EXPECT_EQ(M().ShowBonusPanel(false), 6);
  UGUtils::SetLogSink(old);
  EXPECT_NE(std::find(log.begin(), log.end(), "WARNING: more than five bonuses!"), log.end());
  // Slots in the hand. Slot 1 is missing because Oil was skipped, so from button 2 on the Tag
  // equals the button's number.
  const int32_t tags[] = {0, 2, 3, 4, 5};
  const TBonus shown[] = {TBonus::LargeBall, TBonus::Boxer, TBonus::Rocket, TBonus::LargeQuibbs,
                          TBonus::RubberBall};
  for (int32_t k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(Button(k).Visible());
    EXPECT_EQ(Button(k).Tag, tags[k - 1]);
    EXPECT_EQ(NormalSeq(k), Icon(shown[k - 1]));
  }
  EXPECT_EQ(dynamic_cast<TGWidImage&>(Bkg()).SeqId, "ui/gamescreen/green_bg");
  EXPECT_TRUE(M().PhraseCloud().Visible());
  EXPECT_EQ(CloudText(), M().Bonuses().Phrase());

  // The hints: the phrase, the "Later" text and a bonus's description.
  M().ShowBonusHint(2);
  EXPECT_EQ(CloudText(), M().Bonuses().Types()[size_t(B(TBonus::Boxer))].Desc);
  // Negative arguments choose a text that belongs to no bonus: -2 the first "Later" text, -1 the
  // panel's own phrase again. Zero and up are slots in the hand, so the 2 above meant Boxer
  // although it sits on button 2 by way of its Tag.
  M().ShowBonusHint(-2);
  EXPECT_EQ(CloudText(), Phrases("Later")[0]);
  M().ShowBonusHint(-1);
  EXPECT_EQ(CloudText(), M().Bonuses().Phrase());
}

TEST_F(BonusPanelTest, MegatronIsOfferedOnBothSides) {
  Rig().Players(2);
  M().Turns().ForceForTest({.PlayerCount = 2});
  // In each hand the other bonus is of the side not asked for below, so Megatron in slot 1 is the
  // single offer and the Tag is 1 both times.
  Hold(0, {B(TBonus::Oil), B(TBonus::Megatron)});
  Hold(1, {B(TBonus::LargeBall), B(TBonus::Megatron)});
  // Player 1 may spoil player 0's throw: his bad panel holds the machine.
  EXPECT_EQ(M().ShowBonusPanel(true), 1);
  // The chooser is the thrower for the good panel and the opponent for the bad one.
  EXPECT_EQ(M().Bonuses().PanelPlayer(), 1);
  EXPECT_EQ(Button(1).Tag, 1);
  EXPECT_FALSE(Button(2).Visible());
  EXPECT_EQ(dynamic_cast<TGWidImage&>(Bkg()).SeqId, "ui/gamescreen/red_bg");
  EXPECT_EQ(M().ShowBonusPanel(false), 1);
  EXPECT_EQ(M().Bonuses().PanelPlayer(), 0);
  EXPECT_EQ(Button(1).Tag, 1);
  EXPECT_EQ(NormalSeq(1), Icon(TBonus::Megatron));
}

TEST_F(BonusPanelTest, EmptyPanelsShowNoButtonAndNoPhrase) {
  // Each row has one reason for an empty panel. Where that reason is not the side itself, the
  // bonus held does suit the panel, so nothing else explains the zero.
  const struct {
    const char* Why;
    int32_t Players;
    bool Bad, MayUse, Dice;
    std::vector<TBonus> Held;
  } cases[] = {
      {"nothing of the side", 1, false, true, false, {TBonus::Oil, TBonus::Shock}},
      {"may not use bonuses", 1, false, false, false, {TBonus::LargeBall}},
      {"dice mode", 2, false, true, true, {TBonus::LargeBall}},
      {"bad panel of a lone player", 1, true, true, false, {TBonus::Oil}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    M().Turns().ForceForTest({.PlayerCount = c.Players, .DiceMode = c.Dice});
    std::vector<int32_t> held;
    for (const TBonus b : c.Held) held.push_back(B(b));
    // Both seats get the same hand and permission, so the result cannot come from looking at the
    // wrong seat.
    for (int32_t p = 0; p < 2; ++p) {
      Hold(p, held);
      M().Turns().RecordForTest(p).MayUseBonus = c.MayUse;
    }
    EXPECT_EQ(M().ShowBonusPanel(c.Bad), 0);
    for (int32_t k = 1; k <= 5; ++k) EXPECT_FALSE(Button(k).Visible()) << k;
    EXPECT_FALSE(M().PhraseCloud().Visible());
  }
}

TEST_F(BonusPanelTest, PanelAndCloudStandByTheChooser) {
  // The place follows the chooser, not the thrower: seat 0 has the left edge and a negative roll,
  // seat 1 has X 692 and a positive one. With thrower 1 and a bad panel, seat 0 chooses, so the
  // panel stands on the left. A lone player's panel is 20 higher and uses the other score panel's
  // cloud.
  const struct {
    int32_t Players, Thrower;
    bool Bad;
    float BaseX, RollAmount;
    double Y;
    const char* Panel;
    const char* Cloud;
  } cases[] = {
      {1, 0, false, 0, -110, 190, "SPScorePanel", "Clod"},
      {2, 0, false, 0, -110, 210, "MPScorePanel", "LeftClod"},
      {2, 0, true, 692, 110, 210, "MPScorePanel", "RightClod"},
      {2, 1, false, 692, 110, 210, "MPScorePanel", "RightClod"},
      {2, 1, true, 0, -110, 210, "MPScorePanel", "LeftClod"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Players) + " " + std::to_string(c.Thrower) + " " + std::to_string(c.Bad));
    M().Turns().ForceForTest({.PlayerCount = c.Players, .Player = c.Thrower});
    // Megatron is offered on both sides, so every row has exactly one bonus to show whoever
    // chooses.
    Hold(0, {B(TBonus::Megatron)});
    Hold(1, {B(TBonus::Megatron)});
    TGWidget& cloud = Rig().Screen().GetChild(c.Panel).GetChild(c.Cloud);
    // Rows share clouds, so this one may still be showing from an earlier row.
    cloud.SetVisible(false);
    EXPECT_EQ(M().ShowBonusPanel(c.Bad), 1);
    const auto& panel = dynamic_cast<TRollOutPanel&>(Rig().Screen().GetChild("RightPanel"));
    EXPECT_EQ(panel.BaseX, c.BaseX);
    EXPECT_EQ(panel.RollAmount, c.RollAmount);
    EXPECT_EQ(panel.Y, c.Y);
    EXPECT_EQ(&M().PhraseCloud(), &cloud);
    EXPECT_TRUE(cloud.Visible());
  }
}

TEST_F(BonusPanelTest, ComputerChoosingItsOwnBonusShowsNoPhrase) {
  // The bonus is still counted and offered; just the phrase is left out when the computer chooses
  // for itself.
  M().Turns().RecordForTest(0).IsComputer = true;
  Hold(0, {B(TBonus::LargeBall)});
  EXPECT_EQ(M().ShowBonusPanel(false), 1);
  EXPECT_FALSE(M().PhraseCloud().Visible());
}

TEST(BonusPhraseTest, NamesFillInOnePassEvenWhenTheyHoldPlaceholders) {
  // The fourth row shows why one pass is needed. Replacing %User% first would give "%Opponent% vs
  // %Opponent%", and the second replacement would then turn both into "%User%". The last row lacks
  // the closing percent sign, so it is plain text.
  const struct {
    const char* Phrase;
    const char* User;
    const char* Opponent;
    const char* Shown;
  } cases[] = {
      {"No names here", "Ann", "Bob", "No names here"},
      {"%User% and %User%", "Ann", "Bob", "Ann and Ann"},
      {"%User% vs %Opponent%", "%User%", "%Opponent%", "%User% vs %Opponent%"},
      {"%User% vs %Opponent%", "%Opponent%", "%User%", "%Opponent% vs %User%"},
      {"%Opponent%%User%", "x%User", "%Opponent", "%Opponentx%User"},
      {"%User", "Ann", "Bob", "%User"},
  };
  for (const auto& c : cases) EXPECT_EQ(UGameContext::FillPhrase(c.Phrase, c.User, c.Opponent), c.Shown);
}

TEST_F(BonusPanelTest, NamesHoldingPlaceholdersAreShownAsTyped) {
  Rig().Players(2);
  M().Turns().ForceForTest({.PlayerCount = 2});
  M().Turns().RecordForTest(0).Name = "%User%";
  M().Turns().RecordForTest(1).Name = "%Opponent%";
  Hold(1, {B(TBonus::Oil)});
  // The phrase can be any of the "BadBonus" texts, so the shown one is looked up in the set of all
  // of them. Player 1 chooses here, which makes his name the user's and player 0's the opponent's.
  std::set<std::string> expected;
  for (const std::string& p : Phrases("BadBonus"))
    expected.insert(UGameContext::FillPhrase(p, "%Opponent%", "%User%"));
  // Repeated because the phrase may differ from one showing to the next.
  for (int32_t i = 0; i < 8; ++i) {
    ASSERT_EQ(M().ShowBonusPanel(true), 1);
    EXPECT_TRUE(expected.count(CloudText())) << CloudText();
  }
}

TEST_F(BonusPanelTest, FlownIconTakesItsSlotAndSkipEndsTheChoice) {
  auto& icons = dynamic_cast<TFlyingBonusIcons&>(Rig().Screen().GetChild("FlyingIcons"));
  icons.Clear();
  Hold(0, {B(TBonus::Rocket)});
  ASSERT_EQ(M().ShowBonusPanel(false), 1);
  M().FlyBonusIcon(Button(1));
  // The bonus is in slot 0 of the hand, yet its icon is expected in Slots[1], so the hand's index
  // is not the index used here.
  EXPECT_FALSE(icons.Slots[0]);
  EXPECT_TRUE(icons.Slots[1]);
  M().SkipBonusChoice();
  EXPECT_FALSE(M().Turns().Record(0).MayUseBonus);
}

// ------------------------------------------------------------ drop tables

TEST(DropTableTest, ChancesBecomeCumulativeShares) {
  // Each entry holds the running sum of the chances divided by their total: 1 and 3 give 1/4 =
  // 0.25, then 4/4 = 1. With no entries, or with a total of zero, the table becomes one entry that
  // drops nothing, so there is no division by zero.
  const struct {
    const char* Xml;
    std::vector<std::pair<int32_t, float>> Table;
  } cases[] = {
      {"<B><Drop Count=\"0\" Chance=\"1\"/><Drop Count=\"2\" Chance=\"3\"/></B>", {{0, 0.25f}, {2, 1}}},
      {"<B/>", {{0, 1}}},
      {"<B><Drop Count=\"3\" Chance=\"0\"/></B>", {{0, 1}}},
  };
  for (const auto& c : cases) {
    const DropTypeArray t = UGameContext::LoadDropTable(*UGXML::LoadXML(c.Xml)->GetCollection("Drop"));
    ASSERT_EQ(t.size(), c.Table.size()) << c.Xml;
    for (size_t i = 0; i < t.size(); ++i) {
      EXPECT_EQ(t[i].Count, c.Table[i].first) << c.Xml;
      EXPECT_FLOAT_EQ(t[i].Chance, c.Table[i].second) << c.Xml;
    }
  }
  // A drop without its Count is an error and is not read as zero. Any error text will do here.
  EXPECT_FALSE(ErrorOf([] {
                 UGameContext::LoadDropTable(
                     *UGXML::LoadXML("<B><Drop Chance=\"1\"/></B>")->GetCollection("Drop"));
               }).empty());
  // A last share rounded below the draw still gives the last entry.
  EXPECT_EQ(UGameContext::DrawDropCount({{1, 0.5f}, {2, 0.99999f}}, 0.999999), 2);
  EXPECT_EQ(UGameContext::DrawDropCount({}, 0.5), 0);
}

// ------------------------------------------------------------ random drops

TEST_F(BonusPanelTest, NoDropsFromAnEmptyTableOrOutsideTheNormalModes) {
  M().Bonuses().SetDropTableForTest(
      TMatchBonusBoard::TDropTable::Story,
      UGameContext::LoadDropTable(*UGXML::LoadXML("<B/>")->GetCollection("Drop")));
  for (int32_t i = 0; i < 20; ++i) M().DropRandomBonuses();
  EXPECT_TRUE(Dropped.empty());
  // This table gives one pickup on every draw, so the silence that follows comes from the mode and
  // not from chance.
  M().Bonuses().SetDropTableForTest(TMatchBonusBoard::TDropTable::Story, {{1, 1}});
  for (const uint8_t mode : {1, 2}) {
    Rig().Game->FGameMode = mode;
    M().DropRandomBonuses();
  }
  // The mode belongs to the shared game, so it goes back before the dice check and for the tests
  // after this one.
  Rig().Game->FGameMode = 0;
  M().Turns().ForceForTest({.DiceMode = true});
  M().DropRandomBonuses();
  EXPECT_TRUE(Dropped.empty());
  // The counter-check: with the same table and nothing forbidding it, exactly one pickup falls.
  M().Turns().ForceForTest({.DiceMode = false});
  M().DropRandomBonuses();
  EXPECT_EQ(Dropped.size(), 1u);
}

TEST_F(BonusPanelTest, TenthFrameForbidsSidesByThrowAndOrder) {
  Rig().Players(2);
  M().Turns().ForceForTest({.PlayerCount = 2});
  // Both tables for two players always drop one, so the result does not depend on which of them
  // the match reads.
  M().Bonuses().SetDropTableForTest(TMatchBonusBoard::TDropTable::Match, {{1, 1}});
  M().Bonuses().SetDropTableForTest(TMatchBonusBoard::TDropTable::Computer, {{1, 1}});
  // Frame 9 is the tenth. A good bonus needs a throw of one's own still to come, so throw 2
  // forbids it. A bad one needs the opponent still to throw, so it is forbidden to whoever plays
  // second: player 1, or player 0 in reverse order. Thus player 1 at throw 2 gets neither, while
  // frame 8 forbids nothing.
  const struct {
    int32_t Frame, Throw, Player;
    bool Reverse, Good, Bad;
  } cases[] = {
      {8, 2, 1, false, true, true},  {9, 0, 0, false, true, true},   {9, 2, 0, false, false, true},
      {9, 0, 1, false, true, false}, {9, 2, 1, false, false, false}, {9, 0, 0, true, true, false},
      {9, 1, 1, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Frame) + " " + std::to_string(c.Throw) + " " + std::to_string(c.Player) +
                 (c.Reverse ? " reverse" : ""));
    M().Turns().ForceForTest({.Frame = c.Frame, .Throw = c.Throw});
    M().Turns().ForceForTest({.Player = c.Player, .ReverseOrder = c.Reverse});
    bool good = false, bad = false;
    // One pickup per round, and enough rounds for each allowed side to turn up. The items are
    // cleared every time, or earlier pickups would soon leave no free place.
    for (int32_t i = 0; i < 60; ++i) {
      M().ClearBonusItemsForTest();
      Dropped.clear();
      M().DropRandomBonuses();
      for (const int32_t b : Dropped) (M().Bonuses().Types()[size_t(b)].Good ? good : bad) = true;
    }
    EXPECT_EQ(good, c.Good);
    EXPECT_EQ(bad, c.Bad);
  }
  M().ClearBonusItemsForTest();
}

TEST_F(BonusPanelTest, EachHeldCopyHalvesTheDropWeight) {
  M().Bonuses().SetDropTableForTest(TMatchBonusBoard::TDropTable::Story, {{1, 1}});
  // Two Rockets halve its weight twice, to a quarter; one Boxer halves it once; LargeBall is not
  // held and keeps its full chance.
  Hold(0, {B(TBonus::Rocket), B(TBonus::Boxer), B(TBonus::Rocket)});
  M().DropRandomBonuses();
  ASSERT_EQ(Dropped.size(), 1u);
  // The weights and exclusions are working values which the drop leaves in the type table, so they
  // are read after it. The type just dropped is excluded too, which keeps one draw from giving the
  // same bonus twice.
  const auto weight = [&](TBonus b) { return M().Bonuses().Types()[size_t(B(b))].DropWeight; };
  const auto chance = [&](TBonus b) { return M().Bonuses().Types()[size_t(B(b))].Chance; };
  EXPECT_FLOAT_EQ(weight(TBonus::Rocket), chance(TBonus::Rocket) / 4);
  EXPECT_FLOAT_EQ(weight(TBonus::Boxer), chance(TBonus::Boxer) / 2);
  EXPECT_FLOAT_EQ(weight(TBonus::LargeBall), chance(TBonus::LargeBall));
  // A lone player gets no bad drops.
  for (const TBonusType& t : M().Bonuses().Types())
    EXPECT_EQ(t.DropExcluded, !t.Good || t.Name == M().Bonuses().Types()[size_t(Dropped[0])].Name) << t.Name;
  M().ClearBonusItemsForTest();
}

TEST_F(BonusPanelTest, DropsKeepApartAndEndWhenNoPlaceIsFree) {
  // Asks for three pickups each time. Fewer may fall when the search finds no free place, hence
  // the upper bound below.
  M().Bonuses().SetDropTableForTest(TMatchBonusBoard::TDropTable::Story, {{3, 1}});
  M().DropRandomBonuses();
  // Three pickups of three types, each at least 300 from the others.
  ASSERT_LE(Dropped.size(), 3u);
  EXPECT_EQ(std::set<int32_t>(Dropped.begin(), Dropped.end()).size(), Dropped.size());
  for (size_t i = 0; i < M().BonusItems().size(); ++i)
    for (size_t j = i + 1; j < M().BonusItems().size(); ++j) {
      // Squared distances are compared, so 90000 stands for 300 * 300 and no root is needed.
      const TGVector3 d = UGUtils::Vec3Sub(M().BonusItems()[i]->Position, M().BonusItems()[j]->Position);
      EXPECT_GE(d.X * d.X + d.Y * d.Y + d.Z * d.Z, 90000);
    }
  // Two pickups leave no place on the lane 300 away from both.
  M().ClearBonusItemsForTest();
  Dropped.clear();
  // Between Y 100 and 700, the range the menu's drop keeps to, no point is more than 150 along the
  // lane from one of these two. A free place would have to lie about 260 to the side, since 150² +
  // 260² is about 300².
  for (const float y : {250.f, 550.f}) {
    auto item = std::make_unique<TBonusItem>(*Rig().Game);
    item->Position = {0, y, M().Lane().Measures().FTrFloorHeight + 3};
    M().AddBonusItemForTest(std::move(item));
  }
  M().DropRandomBonuses();
  EXPECT_TRUE(Dropped.empty());
  M().ClearBonusItemsForTest();
}

TEST_F(BonusPanelTest, TheLastChallengeDropsFromItsOwnTable) {
  // The story stage says nothing here: only the challenge reached counts.
  M().Bonuses().SetDropTableForTest(TMatchBonusBoard::TDropTable::Story, {{0, 1}});
  M().Bonuses().SetDropTableForTest(TMatchBonusBoard::TDropTable::StoryLast, {{1, 1}});
  TPlayer& guest = *Rig().Game->FPlayer1;
  // Rows three and four hold the tempting mistakes: a late stage at challenge 8, and stage 9 at
  // challenge 0. Neither reaches the last table.
  const struct {
    int32_t Challenge, Stage;
    bool Drops;
  } cases[] = {{9, 0, true}, {9, 3, true}, {8, 3, false}, {0, 9, false}};
  for (const auto& c : cases) {
    guest.Challenge = c.Challenge;
    guest.Stage = c.Stage;
    M().ClearBonusItemsForTest();
    Dropped.clear();
    M().DropRandomBonuses();
    EXPECT_EQ(!Dropped.empty(), c.Drops) << "challenge " << c.Challenge << ", stage " << c.Stage;
  }
  guest.Challenge = 0;
  guest.Stage = 0;
  M().ClearBonusItemsForTest();
}

// ------------------------------------------------------------ the quibbs' trick

TEST(QuibbTrickTest, TheDrawWalksTheWeightsOfTheStage) {
  // An entry weighs Chance + stage * StageAccum, with a decimal comma in the text. At stage 0
  // "None" has 3 of 4, so draws up to 0.75 fall to it; at stage 8 it has 3 - 8 * 0.25 = 1 of 2.
  // "Jumps" weighs nothing and must not be picked, even as the last entry.
  const IGXMLNodePtr t = UGXML::LoadXML(
      "<T><Auto Bonus=\"None\" Chance=\"3\" StageAccum=\"-0,25\"/><Auto Bonus=\"Oil\" Chance=\"1\"/>"
      "<Auto Bonus=\"Jumps\" Chance=\"0\"/></T>");
  const struct {
    int32_t Stage;
    double R;
    const char* Bonus;
  } cases[] = {
      {0, 0, "None"},
      {0, 0.74, "None"},
      {0, 0.76, "Oil"},
      // At stage 8 "None" weighs 1 of 2.
      {8, 0.49, "None"},
      {8, 0.51, "Oil"},
      // Past the last share by rounding: the last entry weighing anything.
      {0, 1.0, "Oil"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UGameContext::DrawTrickBonus(*t, c.Stage, c.R), c.Bonus) << c.Stage << " " << c.R;
  // At stage 1 the single entry still weighs 0.5 and is drawn. At stage 2 it weighs 0, and with
  // nothing left to draw from the call fails with an error.
  const IGXMLNodePtr empty = UGXML::LoadXML("<T><Auto Bonus=\"None\" Chance=\"1\" StageAccum=\"-0,5\"/></T>");
  EXPECT_EQ(UGameContext::DrawTrickBonus(*empty, 1, 0.5), "None");
  EXPECT_EQ(ErrorOf([&] { UGameContext::DrawTrickBonus(*empty, 2, 0.5); }),
            "TGameContext.QuibbSelfActivateBonus: MaxChance = 0");
}

TEST_F(BonusPanelTest, QuibbsPlayTheirTrickOnlyOnALonePlayersFirstThrow) {
  const IGXMLNodePtr oil = UGXML::LoadXML("<T><Auto Bonus=\"Oil\" Chance=\"1\"/></T>");
  // The count of tricks lives in the shared match, so it must start at zero for the sums below.
  M().Bonuses().ForgetTricks();
  EXPECT_TRUE(M().QuibbSelfActivateBonus(*oil));
  EXPECT_EQ(Activated, std::vector<int32_t>{B(TBonus::Oil)});
  EXPECT_EQ(M().Bonuses().TrickCount(), 1);

  Rig().Game->FGameMode = 1;
  // One trick was already played above, so of eight more tries four succeed and the rest meet the
  // limit of five.
  int32_t played = 0;
  for (int32_t i = 0; i < 8; ++i) played += M().QuibbSelfActivateBonus(*oil);
  EXPECT_EQ(played, 4);  // five in all this match
  // Without this the limit already reached would refuse the next calls and hide the conditions
  // they are meant to test. Each condition is undone before the next one is tried.
  M().Bonuses().ForgetTricks();
  Rig().Game->FGameMode = 2;
  EXPECT_FALSE(M().QuibbSelfActivateBonus(*oil));
  Rig().Game->FGameMode = 0;
  M().Turns().ForceForTest({.Throw = 1, .FirstThrowOfFrame = false});
  EXPECT_FALSE(M().QuibbSelfActivateBonus(*oil));
  M().Turns().ForceForTest({.Throw = 0, .FirstThrowOfFrame = true});
  M().Turns().ForceForTest({.PlayerCount = 2});
  EXPECT_FALSE(M().QuibbSelfActivateBonus(*oil));
  M().Turns().ForceForTest({.PlayerCount = 1});
  // Refused tricks are not counted.
  EXPECT_EQ(M().Bonuses().TrickCount(), 0);

  // An unknown name fails at use.
  EXPECT_EQ(ErrorOf([&] {
              M().QuibbSelfActivateBonus(*UGXML::LoadXML("<T><Auto Bonus=\"Oily\" Chance=\"1\"/></T>"));
            }),
            "TGameContext.QuibbSelfActivateBonus: invalid bonus: Oily");

  // The shipped table plays bad bonuses only, now and then.
  Activated.clear();
  // Called without a table, it uses the game's own. The bounds are loose because the outcome is
  // random: some tries must play and some must not.
  for (int32_t i = 0; i < 200; ++i) M().QuibbSelfActivateBonus();
  EXPECT_FALSE(Activated.empty());
  EXPECT_LT(Activated.size(), 200u);
  for (const int32_t b : Activated)
    EXPECT_FALSE(M().Bonuses().Types()[size_t(b)].Good) << M().Bonuses().Types()[size_t(b)].Name;
}

TEST_F(BonusPanelTest, QuibbsPlayTheirTrickOnEveryFullRackTheTenthFramesToo) {
  const IGXMLNodePtr oil = UGXML::LoadXML("<T><Auto Bonus=\"Oil\" Chance=\"1\"/></T>");
  // What counts is whether the rack is full, not the number of the throw: throws 1 and 2 of the
  // tenth frame play with a fresh rack and do not without one.
  const struct {
    int32_t Frame, Throw;
    bool FreshRack, Plays;
  } cases[] = {
      {0, 0, true, true},
      {4, 1, false, false},
      // After a strike, and after a spare or a second strike, in the tenth.
      {9, 1, true, true},
      {9, 2, true, true},
      {9, 1, false, false},
      {9, 2, false, false},
  };
  for (const auto& c : cases) {
    M().Turns().ForceForTest({.Frame = c.Frame, .Throw = c.Throw, .FirstThrowOfFrame = c.FreshRack});
    // Starts each row with no tricks played, so a refusal comes from the rack alone.
    M().Bonuses().ForgetTricks();
    EXPECT_EQ(M().QuibbSelfActivateBonus(*oil), c.Plays) << "frame " << c.Frame << ", throw " << c.Throw;
  }
  M().Turns().ForceForTest({.Frame = 0, .Throw = 0, .FirstThrowOfFrame = true});
}

TEST_F(BonusPanelTest, TricksComeMoreOftenAsTheChallengesGoOn) {
  // Weights that leave "None" nothing at the challenge given, whatever the
  // story stage.
  TPlayer& guest = *Rig().Game->FPlayer1;
  // In row one "None" weighs 9 - 9 * 1 = 0 by the challenge, but would have 9 of 10 by the stage.
  // In row two it weighs 0 by the challenge, but 3 of 4 by the stage. Either way Oil is certain
  // only if the challenge is used.
  const struct {
    int32_t Challenge, Stage;
    const char* Table;
  } cases[] = {
      {9, 0,
       "<T><Auto Bonus=\"None\" Chance=\"9\" StageAccum=\"-1\"/><Auto Bonus=\"Oil\" Chance=\"1\"/></T>"},
      {0, 3, "<T><Auto Bonus=\"None\" Chance=\"0\" StageAccum=\"1\"/><Auto Bonus=\"Oil\" Chance=\"1\"/></T>"},
  };
  for (const auto& c : cases) {
    guest.Challenge = c.Challenge;
    guest.Stage = c.Stage;
    const IGXMLNodePtr table = UGXML::LoadXML(c.Table);
    int32_t played = 0;
    // All twenty must play, so the limit of five met in mode 1 does not apply in mode 0.
    for (int32_t i = 0; i < 20; ++i) played += M().QuibbSelfActivateBonus(*table);
    EXPECT_EQ(played, 20) << "challenge " << c.Challenge << ", stage " << c.Stage;
  }
  guest.Challenge = 0;
  guest.Stage = 0;
}

// ------------------------------------------------------------ developer menu

TEST_F(BonusPanelTest, BonusMenuTakesClicksStrictlyInsideALine) {
  TGFont& font = Rig().Game->Resources->GetFont("12px");
  double w = 0, h = 0;
  const std::string first = "> " + M().Bonuses().Types()[0].PrintName;
  font.TextExtent(first, w, h);
  // The clicks below lie one unit inside the edges, so the line has to be larger than two units
  // each way.
  ASSERT_GT(w, 2);
  ASSERT_GT(h, 2);
  M().OpenBonusMenu(false);
  // The first bonus's line starts at (300, 120): its edges are no hit.
  for (const TGVector2 p : {TGVector2{300, 121}, TGVector2{301, 120}, TGVector2{float(300 + w), 121},
                            TGVector2{301, float(120 + h)}, TGVector2{299, 130}}) {
    // The points are the left, top, right and bottom edges and one point outside. A miss is not
    // taken and leaves the menu open for the next click.
    EXPECT_FALSE(M().BonusMenuClick(p)) << p.X << " " << p.Y;
    EXPECT_TRUE(M().Bonuses().IsMenuOpen());
  }
  EXPECT_TRUE(Dropped.empty());
  EXPECT_TRUE(M().BonusMenuClick({301, 121}));
  EXPECT_FALSE(M().Bonuses().IsMenuOpen());
  EXPECT_EQ(Dropped, std::vector<int32_t>{0});
  ASSERT_EQ(M().BonusItems().size(), 1u);
  const TGVector3 at = M().BonusItems()[0]->Position;
  // The menu drops the pickup at a place of its own choosing, so the test checks the bounds and
  // not an exact position.
  EXPECT_LE(std::abs(at.X), M().GetTrackWidth() / 2);
  EXPECT_GE(at.Y, 100);
  EXPECT_LE(at.Y, 700);
  M().ClearBonusItemsForTest();

  // Activated at once; "cancel" below the last bonus only closes.
  M().OpenBonusMenu(true);
  // Lines are 20 high and the first starts at 120, so bonus k starts at 120 + 20k. Y 161 is just
  // inside the line of index 2.
  EXPECT_TRUE(M().BonusMenuClick({301, float(120 + 20 * 2 + 1)}));
  EXPECT_EQ(Activated, std::vector<int32_t>{2});
  M().OpenBonusMenu(true);
  EXPECT_TRUE(M().BonusMenuClick({301, float(120 + 20 * M().Bonuses().Types().size() + 1)}));
  EXPECT_FALSE(M().Bonuses().IsMenuOpen());
  // Both counts are unchanged: "cancel" activates nothing, and a menu opened for activation drops
  // nothing on the lane.
  EXPECT_EQ(Activated.size(), 1u);
  EXPECT_EQ(Dropped.size(), 1u);
  // A closed menu takes no click.
  EXPECT_FALSE(M().BonusMenuClick({301, 121}));
}

TEST_F(BonusPanelTest, MenuAndPickupNameDrawInTheirPlaces) {
  auto& font = dynamic_cast<testsupport::FakeFont&>(Rig().Game->Resources->GetFont("12px"));
  font.Draws.clear();
  M().OpenBonusMenu(false);
  M().DrawBonusMenu();
  // One line for each bonus, plus the title and "cancel".
  ASSERT_EQ(font.Draws.size(), M().Bonuses().Types().size() + 2);
  EXPECT_EQ(font.Draws[0].Text, "drop on track:");
  EXPECT_EQ(font.Draws[1].Text, "> " + M().Bonuses().Types()[0].PrintName);
  EXPECT_EQ(font.Draws.back().Text, "cancel");
  EXPECT_EQ(font.Draws.back().X, 300);
  // The title is at 100 and the bonuses follow from 120, so "cancel" comes n + 1 lines below the
  // title.
  EXPECT_EQ(font.Draws.back().Y, 100 + 20 * double(M().Bonuses().Types().size() + 1));
  M().Bonuses().CloseMenu();
  font.Draws.clear();

  // Pickups along the ray through the mouse: the nearest not yet picked
  // gives its name; one behind the camera is never named.
  M().MouseMoved(350, 260);
  TCamera& cam = M().Camera();
  TGVector3 ray = cam.GetPickRay(Rig().Game->Device->Width, Rig().Game->Device->Height, 350, 260);
  // With unit length, the distances given to place are in world units from the camera.
  Vec3Normalize(ray);
  // Puts the centre of the item's collision sphere on the ray, not its Position. The sphere is
  // read before the item is moved, and its centre is then subtracted as an offset. Pick comes
  // before the hand-over, because the pointer is empty after the move.
  const auto place = [&](float Along, int32_t Bonus, bool Picked) {
    auto item = std::make_unique<TBonusItem>(*Rig().Game);
    item->Bonus = Bonus;
    TGVector3 centre{0, 0, 0};
    float radius = 0;
    item->GetCollisionSphere(centre, radius);
    item->Position = UGUtils::Vec3Sub(UGUtils::Vec3AddScaled(cam.Position, ray, Along), centre);
    if (Picked) item->Pick();
    M().AddBonusItemForTest(std::move(item));
  };
  place(-100, B(TBonus::Oil), false);
  M().DrawPickupName();
  EXPECT_TRUE(font.Draws.empty());
  // Added out of order on purpose of the check: Boxer at 200 is nearest but picked, and Rocket at
  // 300 comes earlier in the list but is farther. Magnet at 250 must win by distance among those
  // not picked.
  place(300, B(TBonus::Rocket), false);
  place(200, B(TBonus::Boxer), true);
  place(250, B(TBonus::Magnet), false);
  M().DrawPickupName();
  ASSERT_EQ(font.Draws.size(), 1u);
  EXPECT_EQ(font.Draws[0].Text, M().Bonuses().Types()[size_t(B(TBonus::Magnet))].PrintName);
  // The name is drawn 28 right of the mouse and 8 below it: 350 + 28 and 260 + 8.
  EXPECT_EQ(font.Draws[0].X, 378);
  EXPECT_EQ(font.Draws[0].Y, 268);
  M().ClearBonusItemsForTest();
}

}  // namespace
