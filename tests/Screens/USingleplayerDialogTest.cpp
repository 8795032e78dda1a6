// The single-player dialog of the shipped menu on the recording device: the
// locations and modes wrapping, the challenge tickets' frames, the hover
// information with its fade, Ok on a locked location, the attempt and the
// match set-up, the bonus draws at their boundaries and the refused
// tables, the developer's clicks, the continue variant, and the glow.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "MenuRig.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UGRandomScript.h"
#include "UGWidLabel.h"
#include "UGameContext.h"
#include "USingleplayerDialog.h"

namespace {

using testsupport::MenuRig;
using textcodec::Utf8ToCp1251;

// Each test drives one dialog inside a menu rig that the tests share, so SetUp resets the rig,
// makes a new player current and opens the dialog without callbacks. The helpers find the dialog's
// children by name and read what the player would see. A test that changes Bob's progress calls
// DialogShow again before it looks at the outcome.
struct SingleplayerTest : ::testing::Test {
  static MenuRig& Rig() { return testsupport::SharedMenuRig(); }
  void SetUp() override {
    Rig().Reset();
    // Developer(true) puts ssShift into this set and no test takes it out, so it is emptied before
    // each one.
    Rig().Game.WidgetManager->Shift = {};
    Bob = &Rig().AddCurrent("Bob");
    Dlg().DialogShow({}, {});
  }
  // An empty script keeps draws left over from one test out of the next.
  void TearDown() override { UGUtils::ScriptRandom({}); }
  TSingleplayerDialog& Dlg() const {
    return dynamic_cast<TSingleplayerDialog&>(Rig().Menu().GetChild("SingleplayerDialog"));
  }
  std::string Caption(const std::string& Name) const {
    return dynamic_cast<TGWidLabel&>(Dlg().GetChild(Name)).Caption;
  }
  uint32_t Color(const std::string& Name) const {
    return dynamic_cast<TGWidLabel&>(Dlg().GetChild(Name)).Color;
  }
  // Reads the tickets in the order of kChallengeScores, so position i is challenge i. Each
  // ticket's widget is named by its score in decimal, such as "190" for challenge 4 and "230" for
  // challenge 6.
  std::vector<int32_t> Frames() const {
    std::vector<int32_t> out;
    for (int32_t s : USingleplayerDialog::kChallengeScores)
      out.push_back(dynamic_cast<TGWidImage&>(Dlg().GetChild(std::to_string(s))).Frame);
    return out;
  }
  // Aims at the widget's centre, moved sideways by Dx, and goes through the widget manager so that
  // hovering is found as for a real mouse. Dx reaches a part of a wide widget that no child
  // covers.
  void MoveOnto(const TGWidget& W, int32_t Dx = 0) const {
    const TGVector2 p = W.GetAbsolutePos();
    Rig().Game.WidgetManager->MouseMove(int32_t(p.X + W.Width() / 2) + Dx, int32_t(p.Y + W.Height() / 2));
  }
  // The developer is known by the current player's name matching the configured one. Passing false
  // adds no Shift but doesn't remove one already held.
  void Developer(bool Shift) {
    Bob->Name = Rig().Game.FGameConfig->GetString("DeveloperProfile");
    if (Shift) Rig().Game.WidgetManager->Shift.Include(platform::ssShift);
  }
  TPlayer* Bob = nullptr;
};

TEST_F(SingleplayerTest, LocationsAndModesWrapBothWays) {
  const std::string names[3] = {Utf8ToCp1251("Боулинг-холл"), Utf8ToCp1251("Полярное море"),
                                Utf8ToCp1251("Крепость")};
  EXPECT_EQ(Caption("LocationName"), names[0]);
  Dlg().PrevLocation();
  EXPECT_EQ(Dlg().LocationIndex, 2);
  EXPECT_EQ(Caption("LocationName"), names[2]);
  EXPECT_EQ(dynamic_cast<TGWidImage&>(Dlg().GetChild("LocationImg")).SeqId, "ui/levels/level03");
  Dlg().NextLocation();
  EXPECT_EQ(Dlg().LocationIndex, 0);

  // Listed in the order PrevMode reaches them: mode 0, then 2, then 1. The third step back lands
  // on 0 again, and the trailing blanks are part of the captions.
  const struct {
    const char* Caption;
    const char* Shown;
  } modes[] = {{"Стандарт", "StdDesc"}, {"Профи     ", "NoBonusDesc"}, {"Набор бонусов ", "BonusSetDesc"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.Shown);
    EXPECT_EQ(Caption("ModeName"), Utf8ToCp1251(m.Caption));
    // Checks all three descriptions each time, so one left visible from the mode before would
    // fail.
    for (const char* d : {"StdDesc", "BonusSetDesc", "NoBonusDesc"})
      EXPECT_EQ(Dlg().GetChild(d).Visible(), std::string(d) == m.Shown) << d;
    Dlg().PrevMode();
  }
  EXPECT_EQ(Dlg().Mode, 0);
  Dlg().NextMode();
  EXPECT_EQ(Dlg().Mode, 1);
}

TEST_F(SingleplayerTest, TicketFramesFollowTheProfilesChallenge) {
  // Frame 2 is a finished challenge, 0 the current one and 1 a locked one. With Challenge 3,
  // tickets 0 to 2 are finished, 3 is current and 4 to 9 are locked; AllChallenges gives frame 2
  // to every ticket, the current one included.
  const struct {
    int32_t Challenge;
    bool All;
    std::vector<int32_t> Frames;
  } cases[] = {{3, false, {2, 2, 2, 0, 1, 1, 1, 1, 1, 1}},
               {0, false, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
               {9, false, {2, 2, 2, 2, 2, 2, 2, 2, 2, 0}},
               {4, true, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}}};
  for (const auto& c : cases) {
    Bob->Challenge = c.Challenge;
    Bob->AllChallenges = c.All;
    Dlg().DialogShow({}, {});
    EXPECT_EQ(Frames(), c.Frames) << c.Challenge;
  }
}

TEST_F(SingleplayerTest, StatusTextsKeepTheirBlanks) {
  // Index 6 lies past the current challenge 3 and so is locked, until All turns the same index
  // into a finished one.
  const struct {
    int32_t I, Current;
    bool All;
    const char* Text;
  } cases[] = {{2, 3, false, "Статус: Готово  "},
               {3, 3, false, "Статус: Текущий"},
               {6, 3, false, "Статус: Locked"},
               {6, 3, true, "Статус: Готово  "}};
  for (const auto& c : cases)
    EXPECT_EQ(USingleplayerDialog::StatusText(c.I, c.Current, c.All), Utf8ToCp1251(c.Text)) << c.I;
}

TEST_F(SingleplayerTest, HoverInformationFadesOutChangesAndFadesBackIn) {
  Bob->Challenge = 3;
  // Ticket "230" is challenge 6, so this count must appear in its hover text, and with challenge 3
  // current it must read as locked.
  Bob->Attempts[6] = 4;
  Dlg().DialogShow({}, {});
  MoveOnto(Dlg().GetChild("230"));
  EXPECT_EQ(Color("ModeName"), 0u);
  EXPECT_FALSE(Dlg().GetChild("ModePrev").Visible());
  Rig().Frame();
  // Nothing was shown, so the new texts come at once and fade in over a sixth of a second.
  EXPECT_EQ(Caption("Points"), Utf8ToCp1251("Очки:") + "         230");
  EXPECT_EQ(Caption("Status"), Utf8ToCp1251("Статус: Locked"));
  EXPECT_EQ(Caption("Attempts"), Utf8ToCp1251("попыток:") + "       4");
  Rig().Frames(0.2);
  EXPECT_FLOAT_EQ(Dlg().InfoFade, 1);
  EXPECT_EQ(Color("Points"), 0xFFFFFFFFu);

  // Onto another ticket: the old text fades out first.
  MoveOnto(Dlg().GetChild("100"));
  // A single short frame can't finish the fade-out, so the old score must still stand while
  // InfoFade has begun to fall.
  Rig().Frame(0.05);
  EXPECT_EQ(Caption("Points"), Utf8ToCp1251("Очки:") + "         230");
  EXPECT_LT(Dlg().InfoFade, 1);
  Rig().Frames(0.2);
  EXPECT_EQ(Caption("Points"), Utf8ToCp1251("Очки:") + "         100");
  EXPECT_EQ(Caption("Status"), Utf8ToCp1251("Статус: Готово  "));

  // Onto the strip between the tickets, then the dialog's own background.
  MoveOnto(Dlg().GetChild("Area"), 70);
  // Between tickets the information empties, but the mode's name stays hidden because the mouse is
  // still inside the ticket area.
  Rig().Frames(0.3);
  EXPECT_EQ(Caption("Points"), "");
  EXPECT_EQ(Color("ModeName"), 0u);
  // Leaving the area brings the mode's name and arrows back at once; no frame is run before the
  // checks.
  Rig().Game.WidgetManager->MouseMove(780, 20);
  EXPECT_EQ(Color("ModeName"), 0xFFFFFFFFu);
  EXPECT_TRUE(Dlg().GetChild("ModeNext").Visible());
}

TEST_F(SingleplayerTest, OkOnALockedLocationWaitsForTheDeveloperWithShift) {
  Dlg().NextLocation();  // the sea opens with the story's first stage
  ASSERT_TRUE(Dlg().GetChild("LocationLocked").Visible());
  EXPECT_TRUE(Dlg().GetChild("LockedMsg").Visible());
  // Neither an ordinary player nor the developer without Shift gets past the lock, and a refused
  // Ok counts no attempt.
  for (bool developer : {false, true}) {
    if (developer) Developer(false);
    Dlg().DoOk();
    EXPECT_TRUE(Dlg().Visible()) << developer;
    EXPECT_EQ(Bob->Attempts[0], 0);
  }
  Developer(true);
  Dlg().DoOk();
  EXPECT_EQ(Dlg().Result, 0);
  EXPECT_EQ(Rig().Menu().FTargetLevel, 1);
  EXPECT_EQ(Rig().Menu().CurrentEffect, Rig().Menu().HideEffect);
  // The story's stage done opens it for anyone.
  Bob->Name = "Bob";
  Bob->StageCompleted[0] = true;
  Dlg().DialogShow({}, {});
  Dlg().NextLocation();
  EXPECT_FALSE(Dlg().GetChild("LocationLocked").Visible());
}

TEST_F(SingleplayerTest, OkCountsTheAttemptSetsUpTheMatchAndFillsTheBonusSlots) {
  Bob->Challenge = 2;
  // This choice must not outlive the reopening: DialogShow goes back to mode 0, so the one
  // NextMode after it gives mode 1. Were it kept, the match would start in mode 2.
  Dlg().NextMode();
  bool called = false;
  Dlg().DialogShow([&](TGWidget&) { called = true; }, {});
  Dlg().NextMode();
  // A leftover second player, which Ok has to clear for a single-player match.
  Rig().Game.FPlayer2 = Bob;
  Dlg().DoOk();
  EXPECT_TRUE(called);
  EXPECT_EQ(Bob->Attempts[2], 1);
  EXPECT_EQ(Rig().Game.FGameMode, 1);
  EXPECT_EQ(Rig().Game.FPlayer1, Bob);
  EXPECT_EQ(Rig().Game.FPlayer2, nullptr);
  const auto& types = Rig().Game.GameContext().Bonuses().Types();
  const int32_t oil = Rig().Game.GameContext().FindBonusType("Oil");
  // The first five slots hold drawn good bonuses, the other fifteen the Oil.
  for (size_t s = 0; s < 20; ++s) {
    const int32_t t = Rig().Game.BonusSlots[s];
    if (s < 5) {
      // Has to stop the test on failure, since t is used as an index on the next line and a
      // negative one would become huge as size_t.
      ASSERT_GE(t, 0);
      EXPECT_TRUE(types[size_t(t)].Good && types[size_t(t)].Name != "Megatron") << s;
    } else {
      EXPECT_EQ(t, oil) << s;
    }
  }
  // The level waits for the menu's fade.
  EXPECT_EQ(Rig().Game.NextScreen(), "MenuScreen");
  // Once the fade is over the level is requested; the set's name counts from one, so location 0
  // gives "Level01".
  Rig().Frames(0.3, false);
  EXPECT_EQ(Rig().Game.NextResourceSet(), "Level01");
}

TBonusType Bonus(const std::string& Name, bool Good, float Chance) {
  TBonusType b;
  b.Name = Name;
  b.Good = Good;
  b.Chance = Chance;
  return b;
}

// "Oil" (unless left out), "Megatron", the good types given, one bad type.
std::vector<TBonusType> Table(const std::vector<std::pair<std::string, float>>& Good, bool WithOil = true) {
  std::vector<TBonusType> t;
  // The order fixes the indices the tests expect: Oil 0, Megatron 1, the given good types from 2
  // on and the bad one last.
  if (WithOil) t.push_back(Bonus("Oil", false, 5));
  // Megatron is good and has by far the largest chance, yet must never be drawn; counting it would
  // shift every boundary.
  t.push_back(Bonus("Megatron", true, 50));
  for (const auto& [name, chance] : Good) t.push_back(Bonus(name, true, chance));
  t.push_back(Bonus("Bad", false, 7));
  return t;
}

TEST(SingleplayerBonusTest, DrawsFallAtTheRunningSumsBoundaries) {
  // Shares 0.25 and 0.75: a draw goes to the first type whose running sum exceeds it.
  const auto t = Table({{"A", 1}, {"Zero", 0}, {"B", 3}});
  // One value for each of the five drawn slots. 0 and 0.2499 lie below A's sum of 0.25 and give
  // index 2. At 0.25 that sum no longer exceeds the draw, and Zero adds nothing to it, so index 3
  // is passed over and B at 4 is taken.
  UGUtils::ScriptRandom({0, 0.2499, 0.25, 0.5, 0.99999994});
  std::array<int32_t, 20> slots{};
  USingleplayerDialog::FillRandomBonuses(t, slots);
  EXPECT_EQ((std::vector<int32_t>(slots.begin(), slots.begin() + 5)), (std::vector<int32_t>{2, 2, 4, 4, 4}));
  for (size_t s = 5; s < 20; ++s) EXPECT_EQ(slots[s], 0);

  // Twelve equal shares add up a hair below 1 in single precision: the
  // last draw there takes the last type, never the Oil.
  std::vector<std::pair<std::string, float>> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back({testsupport::Numbered("G", i), 1});
  // The twelve types take indices 2 to 13, so the fallback for the first draw is 13; the bad type
  // at 14 must not be reached.
  UGUtils::ScriptRandom({0.99999994, 0, 0, 0, 0});
  USingleplayerDialog::FillRandomBonuses(Table(twelve), slots);
  EXPECT_EQ(slots[0], 13);
  // These tests run without the fixture and its TearDown, so the script is emptied by hand.
  UGUtils::ScriptRandom({});
}

TEST(SingleplayerBonusTest, TablesThatCannotFillTheSlotsAreRefusedAndFillNothing) {
  // The last two tables still contain Megatron with chance 50, which doesn't count as a good bonus
  // to draw from.
  const struct {
    std::vector<TBonusType> Types;
    const char* Error;
  } cases[] = {{Table({{"A", 1}}, false), "TSingleplayerDialog.FillRandomBonuses: no Oil bonus"},
               {Table({{"A", 0}}), "TSingleplayerDialog.FillRandomBonuses: no good bonuses"},
               {Table({}), "TSingleplayerDialog.FillRandomBonuses: no good bonuses"}};
  for (const auto& c : cases) {
    std::array<int32_t, 20> slots;
    // 77 is no index in these tables, so finding it afterwards shows that the refusal came before
    // the first slot was written.
    slots.fill(77);
    EXPECT_EQ(testsupport::AnyErrorOf([&] { USingleplayerDialog::FillRandomBonuses(c.Types, slots); }),
              c.Error);
    EXPECT_EQ(slots[0], 77);
  }
}

TEST_F(SingleplayerTest, AnUnfitBonusTableStopsOkBeforeAnythingIsCounted) {
  TMatchBonusBoard& board = Rig().Game.GameContext().Bonuses();
  // A copy, because the board belongs to the shared rig and has to get its own table back.
  const std::vector<TBonusType> shipped = board.Types();
  const int32_t oil = Rig().Game.GameContext().FindBonusType("Oil");
  std::vector<TBonusType> renamed = shipped;
  // Renaming instead of removing leaves the other types at their indices.
  renamed[size_t(oil)].Name = "NoOil";
  board.SetTypesForTest(renamed);
  EXPECT_NE(testsupport::AnyErrorOf([&] { Dlg().DoOk(); }).find("no Oil bonus"), std::string::npos);
  board.SetTypesForTest(shipped);
  EXPECT_TRUE(Dlg().Visible());
  // Result and target level keep their values from before Ok, whereas an accepted Ok sets Result
  // to 0 and the target to the chosen location.
  EXPECT_EQ(Dlg().Result, 2);
  EXPECT_EQ(Bob->Attempts[0], 0);
  EXPECT_EQ(Rig().Menu().FTargetLevel, -1);
}

TEST_F(SingleplayerTest, TheDevelopersShiftClicksSetTheChallengeAndAQuickSecondTogglesThemAll) {
  Rig().Frames(0.5);  // the click clock has run past a double click
  Rig().Click(Dlg().GetChild("190"));
  EXPECT_EQ(Bob->Challenge, 0);  // no developer: nothing
  Developer(true);
  // No frame runs after the refused click on the same ticket, so this also shows that a refused
  // click isn't taken as the first half of a double click.
  Rig().Click(Dlg().GetChild("190"));
  EXPECT_EQ(Bob->Challenge, 4);
  EXPECT_FALSE(Bob->AllChallenges);
  // Close enough to the click before for the next one to count as its second.
  Rig().Frame(0.1);
  Rig().Click(Dlg().GetChild("190"));
  EXPECT_TRUE(Bob->AllChallenges);
  EXPECT_EQ(Frames(), std::vector<int32_t>(10, 2));
}

TEST_F(SingleplayerTest, TheGlowTurnsOverTheCurrentChallengesMedal) {
  Bob->Challenge = 6;
  Dlg().DialogShow({}, {});
  std::vector<TGlowSpriteRec> drawn;
  Dlg().Glow->DrawSprite = [&](const TGlowSpriteRec& R) { drawn.push_back(R); };
  Rig().Frame();
  // The hook refers to the local vector while the glow belongs to the shared menu, so it must be
  // removed before the test ends.
  Dlg().Glow->DrawSprite = nullptr;
  ASSERT_EQ(drawn.size(), 1u);
  const TGWidget& ticket = Dlg().GetChild("230");
  EXPECT_EQ(drawn[0].SeqId, "ui/singleplayer/selection");
  EXPECT_FLOAT_EQ(drawn[0].Point.X, float(ticket.X + 39));
  EXPECT_FLOAT_EQ(drawn[0].Point.Y, float(ticket.Y + 3));
}

TEST(GlowTest, FadesInPulsesTurnsAndStartsAgainFromARandomAngleOnceGone) {
  TGlow glow(nullptr);
  std::vector<TGlowSpriteRec> drawn;
  glow.DrawSprite = [&](const TGlowSpriteRec& R) { drawn.push_back(R); };
  // The starting angle is ten times the draw: 0.5 gives 5, and 0.25 further down gives 2.5.
  UGUtils::ScriptRandom({0.5});
  glow.Draw({10, 20}, "s", 0);  // not yet active: gone, a new angle
  EXPECT_TRUE(drawn.empty());
  EXPECT_FLOAT_EQ(glow.Angle, 5);
  glow.Active = true;
  // Alpha rises by 3 a second and the angle by 1, so 0.1 s gives 0.3 and 5.1. The pivot lies 53
  // right of and below the given point.
  glow.Draw({10, 20}, "s", 0.1f);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_FLOAT_EQ(glow.Alpha, 0.3f);
  EXPECT_FLOAT_EQ(drawn[0].Angle, 5.1f);
  EXPECT_FLOAT_EQ(drawn[0].Pivot.X, 63);
  EXPECT_FLOAT_EQ(drawn[0].Pivot.Y, 73);
  // The pulse is 0.8 + 0.2 * sin(2 * time), scaled by Alpha into the top byte: about 0.84 * 0.3 *
  // 255, rounded to 64, over plain white.
  EXPECT_EQ(drawn[0].Color,
            (uint32_t(UGUtils::Round((0.8 + 0.2 * std::sin(0.2)) * 0.3 * 255)) << 24) | 0xFFFFFFu);
  // Five more steps of 0.3 would reach 1.8, so this checks that Alpha stops at 1.
  for (int i = 0; i < 5; ++i) glow.Draw({10, 20}, "s", 0.1f);
  EXPECT_FLOAT_EQ(glow.Alpha, 1);
  // Inactive it fades at one a second; gone, it draws nothing and turns anew.
  glow.Active = false;
  for (int i = 0; i < 9; ++i) glow.Draw({10, 20}, "s", 0.1f);
  EXPECT_GT(glow.Alpha, 0);
  drawn.clear();
  UGUtils::ScriptRandom({0.25});
  // About 0.1 of Alpha is left after the nine frames, so a step of 0.2 s takes it to nothing.
  glow.Draw({10, 20}, "s", 0.2f);
  EXPECT_TRUE(drawn.empty());
  EXPECT_FLOAT_EQ(glow.Angle, 2.5f);
  EXPECT_FLOAT_EQ(glow.Time, 0);
}

// The continue variant of the game screen, built here from the same
// children the game screen includes.
std::string ContinueLayout() {
  // The layout file holds only the children, so they are wrapped in a root widget whose type picks
  // the continue dialog.
  std::ifstream f(std::string(ZV_BINARY_DIR) + "/data/layouts/SingleplayerDialog.xml");
  std::stringstream children;
  children << f.rdbuf();
  return "<Widget Name=\"SingleplayerContinueDialog\" Type=\"SingleplayerContinueDialog\" Modal=\"1\" "
         "Visible=\"0\">" +
         children.str() + "</Widget>";
}

TEST_F(SingleplayerTest, TheContinueVariantOpensOnTheLevelPlayedAndStartsOrLeavesAtOnce) {
  TGameData& game = Rig().Game;
  auto dlg = TGWidget::CreateAbstract(&game, *game.StyleManager,
                                      TGXMLWidgetParams(UGXML::LoadXML(ContinueLayout())));
  auto& cont = dynamic_cast<TSingleplayerContinueDialog&>(*dlg);
  // Opens level 2 for Bob; with the stages cleared further down, the same level is refused.
  Bob->StageCompleted = {true, true, false, false};
  game.SetLevel(2);
  cont.DialogShow({}, {});
  EXPECT_EQ(cont.LocationIndex, 2);
  EXPECT_EQ(dynamic_cast<TGWidLabel&>(cont.GetChild("LocationName")).Caption, Utf8ToCp1251("Крепость"));
  cont.DoOk();
  EXPECT_EQ(Bob->Attempts[0], 1);
  EXPECT_EQ(game.NextResourceSet(), "Level03");
  EXPECT_EQ(game.NextScreen(), "GameScreen");
  EXPECT_TRUE(game.ReloadRequested());  // the same level again: the screen is rebuilt
  // A refused Ok rebuilds nothing.
  game.RequestScreenReload();
  // The reload just requested has to be used up here, or the check after the refused Ok would find
  // it still pending.
  Rig().BuildMenu();
  game.SetLevel(2);
  Bob->StageCompleted = {};
  cont.DialogShow({}, {});
  cont.DoOk();
  EXPECT_FALSE(game.ReloadRequested());
  // Cancel also gives up the level, leaving -1 for none.
  cont.DoCancel();
  EXPECT_EQ(game.NextScreen(), "MenuScreen");
  EXPECT_EQ(game.LevelId(), -1);
}

}  // namespace
