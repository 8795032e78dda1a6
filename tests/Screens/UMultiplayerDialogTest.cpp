// The two-player dialog over the shipped data and layout: the players'
// rings, the second profile made on the way in, the bonus draw and its
// errors, the dice roll frame by frame, the tip over an icon and its flip
// at the screen's left edge, and Ok with a lock and past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "MenuDialogsRig.h"
#include "MenuRig.h"
#include "UGameContext.h"
#include "UMenuScreen.h"

using menudialogs::MenuDialogsRig;

namespace {

// Clicks named child widgets through a rig and checks the captions, public fields and game state
// that follow. The first tests build a MenuDialogsRig and open the dialog with DialogShow, whose
// leading flag chooses the computer as the opponent. Where time or hovering matters, frames and
// mouse moves are fed by hand, and the recorded sound calls tell when the dice have rolled. The
// FromTheMenu tests share one rig, reset before each of them, and reach the same dialogs by
// pressing the menu's buttons.
std::string Caption(const TGWidget& Dialog, const std::string& Label) {
  return dynamic_cast<TGWidLabel&>(Dialog.GetChild(Label)).Caption;
}

// Compares the whole recorded text, so a count for "Dice" takes in "PlaySound(Dice)" and no longer
// sound name. The count runs over everything the recorder holds, not just the last step.
int32_t Played(const MenuDialogsRig& R, const std::string& Sound) {
  return int32_t(std::count(R.Sound->Calls.begin(), R.Sound->Calls.end(), "PlaySound(" + Sound + ")"));
}

// Each case reopens the dialog and compares the names met click by click. With P3 first, Player2Up
// goes from the guest to P1, P2 and back to the guest: P3 is skipped because it already plays. The
// first player's ring leaves the guest out, so P1 goes to P2, P3 and P1 again.
TEST(MultiplayerDialog, PlayersWalkTheirRings) {
  MenuDialogsRig r("mp_rings");
  r.AddProfiles(3);
  TGameData& game = *r.Game;
  TMultiplayerDialog& d = r.Multiplayer();
  const std::string guest = game.GetGuestPlayer().Name;
  // Steps of the arrows from the dialog's start (P1 against the guest),
  // with the first player moved to the profile named first.
  const struct {
    const char* Player1;
    const char* Arrow;
    std::vector<std::string> Seen;  // the player the arrow moves, after each click
  } cases[] = {
      {"P3", "Player2Up", {"P1", "P2", guest, "P1"}}, {"P3", "Player2Down", {"P2", "P1", guest, "P2"}},
      {"P1", "Player2Up", {"P2", "P3", guest, "P2"}}, {"P1", "Player1Up", {"P2", "P3", "P1"}},
      {"P1", "Player1Down", {"P3", "P2", "P1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Player1) + " " + c.Arrow);
    // DialogShow takes the first player from the current profile, so this has to come before it.
    // Reopening also puts the second player back on the guest, the start the expected names count
    // from.
    game.SetCurrentPlayer(game.FindPlayer(c.Player1));
    d.DialogShow(false, {}, {});
    EXPECT_EQ(Caption(d, "Title"), UMultiplayerDialog::kTwoPlayersTitle);
    const bool first = std::string(c.Arrow).starts_with("Player1");
    std::vector<std::string> seen;
    for (size_t i = 0; i < c.Seen.size(); ++i) {
      ASSERT_TRUE(r.Click(d, c.Arrow));
      seen.push_back((first ? d.Player1 : d.Player2)->Name);
      // Two rules hold after every step, whichever arrow is clicked: the guest is never the first
      // player, and nobody plays against himself.
      EXPECT_NE(d.Player1, &game.GetGuestPlayer());
      EXPECT_NE(d.Player1, d.Player2);
    }
    EXPECT_EQ(seen, c.Seen);
    EXPECT_EQ(Caption(d, first ? "Player1Name" : "Player2Name"), seen.back());
  }
  // Against the computer: only the second player moves, through the
  // opponents, wrapping at both ends, and their skill is shown.
  d.DialogShow(true, {}, {});
  EXPECT_EQ(Caption(d, "Title"), UMultiplayerDialog::kVsComputerTitle);
  EXPECT_FALSE(d.GetChild("Player1Up").Visible());
  EXPECT_FALSE(d.GetChild("Player1Down").Visible());
  const int32_t n = game.ComputerPlayerCount();
  // With a single opponent, index 0 would also be n - 1 and the wrap could not be seen.
  ASSERT_GE(n, 2);
  EXPECT_EQ(d.Player2, &game.GetComputerPlayer(0));
  ASSERT_TRUE(r.Click(d, "Player2Down"));
  EXPECT_EQ(d.Player2, &game.GetComputerPlayer(n - 1));
  // Starting from the last opponent, n steps up make one full circle. With n = 3 the indices run
  // 2, 0, 1, 2, so the same opponent is expected again.
  for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(r.Click(d, "Player2Up"));
  EXPECT_EQ(d.Player2, &game.GetComputerPlayer(n - 1));
  EXPECT_EQ(Caption(d, "AISkill"), d.Player2->GetSkillName());
  EXPECT_FALSE(Caption(d, "AISkill").empty());
  // A player of neither ring.
  TPlayer stranger(&game);
  // The inner catch checks the text and throws the error on, because EXPECT_THROW has to see it
  // leave the block to check its type.
  EXPECT_THROW(
      {
        try {
          d.NextPlayer(&stranger);
        } catch (const TMyException& e) {
          EXPECT_STREQ(e.what(), "TMultiplayerDialog.NextPlayer failed");
          throw;
        }
      },
      TMyException);
  EXPECT_THROW(d.PrevPlayer(&stranger), TMyException);
}

// Follows the whole chain: opening for two players asks for a second profile, Ok leads to the
// customise dialog, and Ok there adds the profile and seats it as the second player. A profile
// made from the players dialog becomes current; here the first must stay so.
TEST(MultiplayerDialog, WithOneProfileTheSecondIsMadeAndTheFirstStaysCurrent) {
  MenuDialogsRig r("mp_second");
  r.AddProfiles(1);
  TGameData& game = *r.Game;
  TPlayer* first = game.GetCurrentPlayer();
  TMultiplayerDialog& d = r.Multiplayer();
  d.DialogShow(false, {}, {});
  TModalDialog& ask = r.Dialog("PlayerTwoAccountDialog");
  ASSERT_TRUE(ask.Visible());
  ASSERT_TRUE(r.Click(ask, "Ok"));
  ASSERT_TRUE(r.Customize().Visible());
  // Names are held in code page 1251, so the UTF-8 literal is converted before it is typed, and
  // again before the caption is compared.
  r.TypeName(textcodec::Utf8ToCp1251("Вторая"));
  ASSERT_TRUE(r.Click(r.Customize(), "Ok"));
  EXPECT_FALSE(r.Customize().Visible());
  EXPECT_EQ(game.PlayerCount(), 2);
  EXPECT_EQ(game.GetCurrentPlayer(), first);
  EXPECT_EQ(d.Player1, first);
  ASSERT_EQ(d.Player2, game.GetPlayer(1));
  EXPECT_EQ(Caption(d, "Player2Name"), textcodec::Utf8ToCp1251("Вторая"));
  // With two profiles nothing is asked; opened as a plain dialog it sets
  // up two profiles.
  ask.Hide();
  // The base type gives access to the DialogShow that takes no opponent flag. It must act like the
  // two-player opening, with the second player set back to the guest although a second profile now
  // exists.
  static_cast<TModalDialog&>(d).DialogShow({}, {});
  EXPECT_FALSE(ask.Visible());
  EXPECT_EQ(Caption(d, "Title"), UMultiplayerDialog::kTwoPlayersTitle);
  EXPECT_EQ(d.Player2, &game.GetGuestPlayer());
}

TEST(MultiplayerDialog, BonusDrawKeepsEachSlotsKindAndRefusesAnEmptyKind) {
  MenuDialogsRig r("mp_bonuses");
  r.AddProfiles(2);
  TMultiplayerDialog& d = r.Multiplayer();
  TMatchBonusBoard& board = r.Game->GameContext().Bonuses();
  const std::vector<TBonusType>& types = board.Types();
  // A fixed seed makes the twenty draws the same on every run, so a failure can be repeated.
  UGUtils::RandSeed(38);
  for (int32_t round = 0; round < 20; ++round) {
    d.NewBonuses();
    for (int32_t slot = 0; slot < UMultiplayerDialog::kSlotCount; ++slot) {
      const int32_t t = d.BonusSlots[size_t(slot)];
      ASSERT_GE(t, 0);
      ASSERT_LT(size_t(t), types.size());
      // Kinds alternate in blocks of five: slots 0 to 4 are good, 5 to 9 bad, 10 to 14 good again.
      // Slot 12 gives 12 % 10 = 2, good; slot 17 gives 7, bad.
      EXPECT_EQ(types[size_t(t)].Good, slot % 10 < 5) << "slot " << slot;
      EXPECT_NE(types[size_t(t)].Name, "Megatron");
      EXPECT_GT(types[size_t(t)].Chance, 0);
    }
  }
  // A kind that weighs nothing, the slot machine not counted.
  for (const bool good : {true, false}) {
    // A copy, not a reference, since the board's own table is about to be replaced and must be put
    // back afterwards.
    const std::vector<TBonusType> kept = types;
    std::vector<TBonusType> weightless = kept;
    // Megatron keeps its weight on purpose. In the pass for good types it would be the one left to
    // draw, so the expected error shows that it does not count.
    for (TBonusType& t : weightless)
      if (t.Good == good && t.Name != "Megatron") t.Chance = 0;
    board.SetTypesForTest(weightless);
    try {
      d.DialogShow(false, {}, {});
      ADD_FAILURE() << "no error";
    } catch (const TMyException& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("TMultiplayerDialog.NewBonuses: no ") + (good ? "good" : "bad") + " bonuses");
    }
    // The error comes out of DialogShow after the dialog has become visible, so a caller that
    // catches it still has an open dialog.
    EXPECT_TRUE(d.Visible()) << "shown before the draw";
    // Without this the pass for bad types would start with the good ones still weighing nothing.
    board.SetTypesForTest(kept);
  }
}

// Rounding can leave the draw past every running share: the slot still
// gets a type of its kind, the last one that weighs anything.
TEST(MultiplayerDialog, DrawPastEveryShareTakesTheLastWeighedTypeOfTheKind) {
  const auto type = [](const char* Name, bool Good, float Chance) {
    TBonusType t;
    t.Name = Name;
    t.Good = Good;
    t.Chance = Chance;
    return t;
  };
  // The good types weigh 0.7, 0.3 and 0, so the running shares end at 0.7 and 1.0. A draw of 0.69
  // falls to A and 0.71 to B. At 1.0 the answer is still B, because C weighs nothing, and
  // Megatron's 5 is left out of the sum.
  const std::vector<TBonusType> types = {type("A", true, 0.7f), type("Bad", false, 1), type("B", true, 0.3f),
                                         type("C", true, 0), type("Megatron", true, 5)};
  const struct {
    bool Good;
    float R;
    // An index into the whole table, both kinds counted: B is 2 although it is the second good
    // type.
    int32_t Type;
  } cases[] = {{true, 0, 0},    {true, 0.69f, 0}, {true, 0.71f, 2},
               {true, 1.0f, 2}, {false, 0.5f, 1}, {false, 1.0f, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(UGameContext::DrawBonusType(types, c.Good, c.R), c.Type) << c.Good << " " << c.R;
  // With no type left to draw the result is -1, not an index, so a caller has to test for it
  // before using it.
  EXPECT_EQ(UGameContext::DrawBonusType({type("Megatron", true, 1)}, true, 0.5f), -1);
}

TEST(MultiplayerDialog, DiceFadesTheIconsOutRollsOnceAndBringsThemBack) {
  MenuDialogsRig r("mp_dice");
  r.AddProfiles(2);
  TMultiplayerDialog& d = r.Multiplayer();
  // The new draw is later expected to differ from the old one. Seeding keeps that from depending
  // on chance.
  UGUtils::RandSeed(7);
  d.DialogShow(false, {}, {});
  EXPECT_FALSE(d.GetChild("DiceButton").Visible()) << "standard mode";
  ASSERT_TRUE(r.Click(d, "ModeNext"));
  EXPECT_EQ(Caption(d, "ModeName"), UMultiplayerDialog::kModeNames[1]);
  const auto before = d.BonusSlots;
  ASSERT_TRUE(r.Click(d, "DiceButton"));
  ASSERT_TRUE(d.Rolling);
  constexpr double kDt = 1.0 / 60;
  double t = 0;
  // The sound marks the frame of the new draw. The limit of one second ends the loop if it never
  // plays, and the check on t below then fails.
  while (Played(r, "Dice") == 0 && t < 1) {
    r.Frame(kDt);
    t += kDt;
  }
  // A seventh of a second is about 8.6 frames of 1/60, so the fade ends on the ninth, at 0.15. The
  // extra kDt allows for that rounding up to a whole frame.
  EXPECT_LE(t, 1.0 / 7 + kDt) << "faded out within a seventh of a second";
  EXPECT_FALSE(d.Rolling);
  EXPECT_NE(d.BonusSlots, before);
  // A value below zero works as a delay: the icon stays hidden until its alpha has climbed past 0.
  // Different starting values therefore bring the icons back at different times.
  for (const float a : d.IconAlpha) {
    EXPECT_GE(a, -3.0f);
    EXPECT_LT(a, 0.0f);
  }
  // Back one by one, each sliding its highlight as it shows.
  t = 0;
  int32_t slides = 0;
  while (std::any_of(d.IconAlpha.begin(), d.IconAlpha.end(), [](float A) { return A < 1; }) && t < 5) {
    // The values before the frame are copied so that an icon's crossing from 0 or less to above 0
    // is counted in the one frame where it happens. In that frame its highlight must be at its
    // start.
    const auto was = d.IconAlpha;
    r.Frame(kDt);
    t += kDt;
    for (size_t i = 0; i < was.size(); ++i)
      if (was[i] <= 0 && d.IconAlpha[i] > 0) {
        ++slides;
        EXPECT_FLOAT_EQ(d.SlideTime[i], 0);
      }
  }
  EXPECT_LE(t, 3.34);
  EXPECT_EQ(slides, UMultiplayerDialog::kSlotCount);
  // Still one sound after all the icons are back, so the bonuses were not drawn a second time on
  // the way.
  EXPECT_EQ(Played(r, "Dice"), 1);
  // A mode change leaves the icons idle and shown, with the same draw.
  const auto drawn = d.BonusSlots;
  ASSERT_TRUE(r.Click(d, "DiceButton"));
  // One frame is far short of the nine or so the fade needs, so the mode changes while the roll is
  // still pending and the old draw must survive.
  r.Frame(kDt);
  ASSERT_TRUE(r.Click(d, "ModeNext"));
  EXPECT_FALSE(d.Rolling);
  EXPECT_EQ(d.BonusSlots, drawn);
  EXPECT_TRUE(std::all_of(d.IconAlpha.begin(), d.IconAlpha.end(), [](float A) { return A == 1; }));
}

TEST(MultiplayerDialog, TipNamesTheHoveredIconAndFlipsAtTheLeftEdge) {
  MenuDialogsRig r("mp_tip");
  r.AddProfiles(2);
  TMultiplayerDialog& d = r.Multiplayer();
  d.DialogShow(false, {}, {});
  TTip& tip = dynamic_cast<TTip&>(d.GetChild("Tip"));
  const TGameContext& match = r.Game->GameContext();
  // Moves the mouse to a point inside the slot's icon and returns its x, since the tip's expected
  // place is worked out from the mouse and not from the icon.
  const auto hover = [&](int32_t Slot, int32_t Dx = 20) {
    const int32_t x = int32_t(TMultiplayerDialog::IconX(Slot)) + Dx,
                  y = int32_t(TMultiplayerDialog::IconY(Slot)) + 20;
    r.Manager().MouseMove(x, y);
    return x;
  };
  hover(0);
  EXPECT_FALSE(tip.Visible()) << "no tip outside the bonus set";
  ASSERT_TRUE(r.Click(d, "ModeNext"));
  // The first player's icons lie near the left edge: the tip turns right.
  const struct {
    int32_t Slot;
    bool FlipX;
  } cases[] = {{0, true}, {7, true}, {14, false}, {19, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Slot);
    const int32_t x = hover(c.Slot);
    ASSERT_TRUE(tip.Visible());
    const int32_t type = d.BonusSlots[size_t(c.Slot)];
    EXPECT_EQ(tip.Label->Caption,
              match.BonusDisplayName(type) + ": " + match.Bonuses().Types()[size_t(type)].Desc);
    EXPECT_EQ(tip.FlipX, c.FlipX);
    // Flipped, the tip starts 20 to the right of the mouse; otherwise its right edge touches the
    // mouse. The height follows the icon instead: the mouse is at 20 below its top, the tip at 30.
    EXPECT_DOUBLE_EQ(tip.X, c.FlipX ? x + 20 : x - tip.Width());
    EXPECT_DOUBLE_EQ(tip.Y, TMultiplayerDialog::IconY(c.Slot) + 30);
    EXPECT_EQ(d.LastHoveredIcon, c.Slot);
  }
  // The same text again is not laid out anew.
  tip.SetWidth(7);
  hover(19, 25);
  EXPECT_DOUBLE_EQ(tip.Width(), 7);
  // The tip waits for the children and is drawn above the icons.
  r.Frame(1.0 / 60);
  EXPECT_TRUE(tip.Visible());
  // An icon still fading in, and the dice, show none.
  d.IconAlpha[3] = 0.5f;
  hover(3);
  EXPECT_FALSE(tip.Visible());
  hover(19);
  ASSERT_TRUE(tip.Visible());
  r.Manager().MouseMove(int32_t(d.GetChild("DiceButton").GetAbsolutePos().X + 5),
                        int32_t(d.GetChild("DiceButton").GetAbsolutePos().Y + 5));
  EXPECT_FALSE(tip.Visible());
}

// A locked opponent stops Ok unless both conditions hold, a developer's profile and Shift held
// down; either alone is not enough. A refusal leaves the dialog open, the callback uncalled and
// the menu as the next screen.
TEST(MultiplayerDialog, OkSetsUpTheMatchUnlessALockStandsInTheWay) {
  const struct {
    const char* Name;
    bool Developer, Shift, Locked, Starts;
  } cases[] = {
      {"free", false, false, false, true},
      {"locked opponent", false, false, true, false},
      {"locked, Shift", false, true, true, false},
      {"developer, no Shift", true, false, true, false},
      {"developer with Shift", true, true, true, true},
  };
  MenuDialogsRig r("mp_ok");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The first case starts a match and requests the game screen. The refused cases after it
    // expect "MenuScreen", so the request must not carry over.
    r.Reset();
    r.Game->AddPlayer(c.Developer ? "Halvorquin" : "Ann");
    r.Game->SetCurrentPlayer(r.Game->GetPlayer(0));
    TMultiplayerDialog& d = r.Multiplayer();
    int32_t oks = 0;
    d.DialogShow(true, [&](TGWidget&) { ++oks; }, {});
    // The first opponent is always free; the second waits for the story.
    if (c.Locked) {
      ASSERT_TRUE(r.Click(d, "Player2Up"));
    }
    EXPECT_EQ(d.GetChild("OpponentLocked").Visible(), c.Locked);
    EXPECT_EQ(d.GetChild("LockedMsg").Visible(), c.Locked);
    // One step from the standard mode gives mode 1, the value expected in FGameMode, and brings in
    // the bonus slots that must reach the game unchanged.
    ASSERT_TRUE(r.Click(d, "ModeNext"));
    r.HoldShift(c.Shift);
    ASSERT_TRUE(r.Click(d, "Ok"));
    EXPECT_EQ(d.Visible(), !c.Starts);
    EXPECT_EQ(oks, c.Starts ? 1 : 0);
    if (!c.Starts) {
      EXPECT_EQ(r.Game->NextScreen(), "MenuScreen");
      continue;
    }
    EXPECT_EQ(r.Game->FGameMode, 1);
    EXPECT_EQ(r.Game->FPlayer1, r.Game->GetPlayer(0));
    EXPECT_EQ(r.Game->FPlayer2, d.Player2);
    EXPECT_EQ(r.Game->BonusSlots, d.BonusSlots);
    EXPECT_EQ(r.Game->NextResourceSet(), "Level01");
    EXPECT_EQ(r.Game->NextScreen(), "GameScreen");
  }
}

TEST(MultiplayerDialog, LocationsWrapAndLockOnTheFirstPlayersStory) {
  MenuDialogsRig r("mp_locations");
  r.AddProfiles(2);
  TMultiplayerDialog& d = r.Multiplayer();
  d.DialogShow(false, {}, {});
  const IGXMLCollectionPtr levels = d.Levels->GetCollection("Level");
  const int32_t n = levels->Count();
  ASSERT_TRUE(r.Click(d, "LocationPrev"));
  EXPECT_EQ(d.LocationIndex, n - 1);
  ASSERT_TRUE(r.Click(d, "LocationNext"));
  EXPECT_EQ(d.LocationIndex, 0);
  // The step to the next location sits in the loop header, so after n rounds the dialog has
  // wrapped back to location 0, where the second loop needs it.
  for (int32_t i = 0; i < n; ++i, r.Click(d, "LocationNext")) {
    const IGXMLNodePtr level = levels->Item(i);
    EXPECT_EQ(Caption(d, "LocationName"), level->GetString("Name"));
    EXPECT_EQ(dynamic_cast<TGWidImage&>(d.GetChild("LocationImg")).SeqId, level->GetString("Thumb"));
    // A level without NeedCompleteStage reads as -1 and is open. No stage is completed yet, so a
    // need of 0 or more locks it.
    EXPECT_EQ(d.GetChild("LocationLocked").Visible(), level->GetIntDef("NeedCompleteStage", -1) >= 0) << i;
  }
  // Stage 0 done opens what needs it.
  d.Player1->StageCompleted[0] = true;
  // With stage 0 completed, a level that needs 0 is open while one that needs 1 stays locked, so
  // the bound moves from 0 to 1.
  for (int32_t i = 0; i < n; ++i, r.Click(d, "LocationNext")) {
    EXPECT_EQ(d.GetChild("LocationLocked").Visible(),
              levels->Item(i)->GetIntDef("NeedCompleteStage", -1) >= 1)
        << i;
  }
}

}  // namespace

// The dialogs as the shipped menu opens them.
namespace {

struct FromTheMenu : ::testing::Test {
  static testsupport::MenuRig& Rig() { return testsupport::SharedMenuRig(); }
  void SetUp() override {
    // The flag is kept outside the rig and would outlive its reset, so it is cleared on its own.
    UMenuScreen::ResetMenuShownOnce();
    Rig().Reset();
  }
  TMenuScreen& Menu() const { return Rig().Menu(); }
  // ASSERT_TRUE returns from this helper alone: a hidden widget is reported and not clicked, but
  // the calling test runs on.
  void Press(const TGWidget& W) const {
    ASSERT_TRUE(W.Visible()) << W.Name;
    Rig().Click(W);
  }
  TGWidget& Bowl(const std::string& Name) const { return Menu().GetChild("BowlMenu").GetChild(Name); }
  TGWidget& Main(const std::string& Name) const { return Menu().GetChild("MainMenu").GetChild(Name); }
};

TEST_F(FromTheMenu, PlayWithoutProfilesMakesOneThenTwoPlayersEnterTheLevelOnceTheMenuHasFaded) {
  Rig().Frames(1.2);
  Press(Main("PlayButton"));
  auto& customize = dynamic_cast<TCustomizeDialog&>(Menu().GetChild("CustomizeDialog"));
  ASSERT_TRUE(customize.Visible());
  EXPECT_EQ(customize.EditedPlayer, nullptr);
  dynamic_cast<TGWidEditBox&>(customize.GetChild("NameEditBox")).Content->SetText("Ann");
  Press(customize.GetChild("Ok"));
  ASSERT_NE(Rig().Game.GetCurrentPlayer(), nullptr);
  EXPECT_EQ(Rig().Game.GetCurrentPlayer()->Name, "Ann");
  // The bowling menu needs time to come in before its buttons can be pressed.
  Rig().Frames(1.2);
  Press(Bowl("MultiplayerButton"));
  auto& d = dynamic_cast<TMultiplayerDialog&>(Menu().GetChild("MultiplayerDialog"));
  ASSERT_TRUE(d.Visible());
  EXPECT_EQ(Caption(d, "Title"), UMultiplayerDialog::kTwoPlayersTitle);
  // One profile: the second is offered first.
  auto& ask = dynamic_cast<TModalDialog&>(Menu().GetChild("PlayerTwoAccountDialog"));
  ASSERT_TRUE(ask.Visible());
  Press(ask.GetChild("Cancel"));
  Press(d.GetChild("Ok"));
  EXPECT_FALSE(d.Visible());
  EXPECT_EQ(Rig().Game.FPlayer2, &Rig().Game.GetGuestPlayer());
  // Ok closes the dialog and sets the players at once, but the level is requested only when the
  // menu has faded out, within the 0.3 seconds run next.
  EXPECT_NE(Rig().Game.NextScreen(), UGameData::kGameScreen) << "not before the fade";
  Rig().Frames(0.3, false);
  EXPECT_EQ(Rig().Game.NextResourceSet(), "Level01");
  EXPECT_EQ(Rig().Game.NextScreen(), UGameData::kGameScreen);
}

TEST_F(FromTheMenu, PlayerButtonOpensTheProfileList) {
  Rig().AddCurrent("Ann");
  Rig().Game.AddPlayer("Bob");
  Rig().Frames(1.2);
  Press(Main("PlayerButton"));
  auto& players = dynamic_cast<TPlayersDialog&>(Menu().GetChild("PlayersDialog"));
  ASSERT_TRUE(players.Visible());
  EXPECT_EQ(players.SelectedPlayer, Rig().Game.GetCurrentPlayer());
  // Rows count from 0, so Slot1 is the second profile, Bob, who was added without being made
  // current.
  Press(players.GetChild("Slot1"));
  Press(players.GetChild("Ok"));
  EXPECT_EQ(Rig().Game.GetCurrentPlayer()->Name, "Bob");
}

}  // namespace
