// The players and customise dialogs over the shipped data and layout: the
// rows' paging, choosing and deleting profiles, the names a profile may
// take, a new profile made current, and the balls a profile has earned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuDialogsRig.h"
#include "TestSupport.h"

using menudialogs::MenuDialogsRig;

namespace {

// Drives the players and customise dialogs by clicks and typed names, then compares the list rows,
// the dialogs' fields and the profiles held by the game. The rows are read as plain captions with
// the selected one in square brackets, so one comparison covers paging and choice together. Tests
// that run a table of cases reset their rig between them, because added profiles would otherwise
// pile up. The two dialogs meet where a new or renamed profile, confirmed in the customise dialog,
// has to show in the list behind it.
std::vector<std::string> Rows(const TPlayersDialog& D) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < UPlayersDialog::kRowCount; ++i) {
    const auto& row = dynamic_cast<const TPlayersDialogSlot&>(D.GetChild("Slot" + std::to_string(i)));
    out.push_back(row.Selected ? "[" + row.Caption + "]" : row.Caption);
  }
  return out;
}

TEST(PlayersDialog, RowsPageOverTheProfiles) {
  const struct {
    int32_t Profiles;
    // The furthest the list may scroll: the profiles beyond the six rows, and never below 0. Eight
    // profiles give 2, four give 0.
    int32_t MaxTop;
  } cases[] = {{4, 0}, {6, 0}, {7, 1}, {8, 2}};
  MenuDialogsRig r("players_paging");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Profiles);
    r.Reset();
    r.AddProfiles(c.Profiles);
    TPlayersDialog& d = r.Players();
    d.DialogShow({}, {});
    ASSERT_TRUE(d.Visible());
    std::vector<std::string> first;
    for (int32_t i = 0; i < UPlayersDialog::kRowCount; ++i)
      first.push_back(i >= c.Profiles ? "" : i == 0 ? "[P1]" : testsupport::Numbered("P", i + 1));
    EXPECT_EQ(Rows(d), first);
    // Three clicks are more than any case can scroll, so the stop at the end is tried as well.
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(r.Click(d, "Down"));
    EXPECT_EQ(d.TopIndex, c.MaxTop);
    EXPECT_EQ(Rows(d)[0], c.MaxTop == 0 ? "[P1]" : "P" + std::to_string(c.MaxTop + 1));
    // The last row holds the last profile once the list is scrolled to its end: with 8 profiles
    // the top is 2 and row 5 shows P8.
    EXPECT_EQ(Rows(d)[5], c.Profiles >= 6 ? "P" + std::to_string(c.MaxTop + 6) : "");
    // A click chooses the profile of the row it hits; an empty row nothing.
    ASSERT_TRUE(r.Click(d, "Slot3"));
    EXPECT_EQ(d.SelectedPlayer, r.Game->GetPlayer(c.MaxTop + 3));
    ASSERT_TRUE(r.Click(d, "Slot5"));
    // With four profiles row 5 is empty and the choice stays on index 3 from the click before.
    // With eight it becomes 2 + 5 = 7.
    EXPECT_EQ(d.SelectedPlayer, r.Game->GetPlayer(c.Profiles > 5 ? c.MaxTop + 5 : c.MaxTop + 3));
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(r.Click(d, "Up"));
    EXPECT_EQ(d.TopIndex, 0);
  }
}

TEST(PlayersDialog, OkChoosesTheCurrentProfileAndCancelKeepsIt) {
  MenuDialogsRig r("players_ok");
  r.AddProfiles(3);
  TGameData& game = *r.Game;
  TPlayersDialog& d = r.Players();
  d.DialogShow({}, {});
  ASSERT_TRUE(r.Click(d, "Slot2"));
  ASSERT_TRUE(r.Click(d, "Cancel"));
  EXPECT_EQ(game.GetCurrentPlayer(), game.GetPlayer(0));
  // Set while another profile is current, so it takes effect only when Ok makes this one current.
  game.GetPlayer(2)->FullScreen = true;
  d.DialogShow({}, {});
  EXPECT_EQ(Rows(d)[0], "[P1]") << "the current profile chosen afresh";
  ASSERT_TRUE(r.Click(d, "Slot2"));
  ASSERT_TRUE(r.Click(d, "Ok"));
  EXPECT_FALSE(d.Visible());
  EXPECT_EQ(game.GetCurrentPlayer(), game.GetPlayer(2));
  EXPECT_TRUE(game.GetFullScreen());
  EXPECT_TRUE(game.Device->FullScreen) << "the profile's full screen applied";
}

// Opening selects the current profile, so Delete aims at P1 without a row being clicked. Once it
// is gone no neighbour takes its place: the current and the selected player are both null, and
// Delete, Rename and Ok have to cope with that.
TEST(PlayersDialog, DeletingTheCurrentProfileLeavesNoneChosen) {
  MenuDialogsRig r("players_delete");
  r.AddProfiles(3);
  TGameData& game = *r.Game;
  TPlayersDialog& d = r.Players();
  d.DialogShow({}, {});
  ASSERT_TRUE(r.Click(d, "Delete"));
  TModalDialog& confirm = r.Dialog("ConfirmDialog");
  ASSERT_TRUE(confirm.Visible());
  // Cancel deletes nothing.
  ASSERT_TRUE(r.Click(confirm, "Cancel"));
  EXPECT_EQ(game.PlayerCount(), 3);
  ASSERT_TRUE(r.Click(d, "Delete"));
  ASSERT_TRUE(r.Click(confirm, "Ok"));
  EXPECT_EQ(game.PlayerCount(), 2);
  EXPECT_EQ(game.GetCurrentPlayer(), nullptr);
  EXPECT_EQ(d.SelectedPlayer, nullptr);
  // No brackets in any row: the remaining profiles move up but none is selected.
  EXPECT_EQ(Rows(d), (std::vector<std::string>{"P2", "P3", "", "", "", ""}));
  // Nothing to act on until a row is chosen.
  ASSERT_TRUE(r.Click(d, "Delete"));
  EXPECT_FALSE(confirm.Visible());
  ASSERT_TRUE(r.Click(d, "Rename"));
  EXPECT_FALSE(r.Customize().Visible());
  ASSERT_TRUE(r.Click(d, "Ok"));
  EXPECT_TRUE(d.Visible());
  ASSERT_TRUE(r.Click(d, "Slot1"));
  ASSERT_TRUE(r.Click(d, "Ok"));
  EXPECT_EQ(game.GetCurrentPlayer(), game.FindPlayer("P3"));
}

TEST(PlayersDialog, NewProfileBecomesCurrentAndChosenUntilTheListIsFull) {
  MenuDialogsRig r("players_new");
  TGameData& game = *r.Game;
  // Leaves room for exactly one more, so a single new profile takes the list from open to full.
  r.AddProfiles(game.MaxPlayers() - 1);
  TPlayersDialog& d = r.Players();
  d.DialogShow({}, {});
  ASSERT_TRUE(r.Click(d, "NewPlayer"));
  TCustomizeDialog& c = r.Customize();
  ASSERT_TRUE(c.Visible());
  // A null EditedPlayer means that Ok will add a profile instead of changing one.
  EXPECT_EQ(c.EditedPlayer, nullptr);
  r.TypeName("Zed");
  ASSERT_TRUE(r.Click(c, "Ok"));
  TPlayer* zed = game.FindPlayer("Zed");
  ASSERT_NE(zed, nullptr);
  EXPECT_EQ(game.GetCurrentPlayer(), zed);
  EXPECT_EQ(d.SelectedPlayer, zed);
  EXPECT_TRUE(d.Visible());
  // The list is full now.
  ASSERT_TRUE(r.Click(d, "NewPlayer"));
  EXPECT_FALSE(c.Visible());
  // A rename shows at once in the rows.
  ASSERT_TRUE(r.Click(d, "Rename"));
  ASSERT_TRUE(c.Visible());
  EXPECT_EQ(dynamic_cast<TGWidEditBox&>(c.GetChild("NameEditBox")).Content->Text, "Zed");
  r.TypeName("Zoe");
  ASSERT_TRUE(r.Click(c, "Ok"));
  // Read through the pointer found before the rename: the profile is changed in place, not
  // replaced.
  EXPECT_EQ(zed->Name, "Zoe");
  // Scrolls until the last six profiles are in view. The newest profile is at the end, so it lands
  // in row 5. The count of ten keeps the loop finite should the arrow stop working.
  for (int32_t i = 0; i < 10 && d.TopIndex < game.PlayerCount() - 6; ++i) r.Click(d, "Down");
  EXPECT_EQ(Rows(d)[5], "[Zoe]");
}

// Each name is typed into a list that holds Ann and Cy. A refused name must leave the dialog open,
// the callback uncalled and both profiles as they were; an accepted one closes it and calls back
// once.
TEST(CustomizeDialog, NamesAreTrimmedAndReservedOrTakenOnesRefused) {
  // Mixed case on purpose: the reserved name has to be recognised whatever its case, for Cyrillic
  // letters in 1251 too.
  const std::string cyrGuest = textcodec::Utf8ToCp1251("гОСТЬ");
  const struct {
    const char* Name;
    bool Rename;  // of "Ann"; else a new profile
    std::string Typed;
    const char* Outcome;  // the profile made or renamed, or the dialog that opened, or "stays"
  } cases[] = {
      {"trimmed", false, "  Bob  ", "Bob"},
      {"empty", false, "", "stays"},
      {"blanks only", false, "   ", "stays"},
      {"guest", false, "GuEsT", "ReservedNameDialog"},
      {"the guest's name", false, cyrGuest, "ReservedNameDialog"},
      {"another's", false, "Ann", "AlreadyExistsDialog"},
      {"one's own", true, "Ann", "Ann"},
      {"another's, renaming", true, "Cy", "AlreadyExistsDialog"},
      {"renamed", true, " Di ", "Di"},
      {"renamed to guest", true, "guest", "ReservedNameDialog"},
  };
  MenuDialogsRig r("customize_names");
  TGameData& game = *r.Game;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    r.Reset();
    TPlayer* ann = game.AddPlayer("Ann");
    game.AddPlayer("Cy");
    TCustomizeDialog& d = r.Customize();
    int32_t oks = 0;
    d.ShowForPlayer(c.Rename ? ann : nullptr, [&](TGWidget&) { ++oks; }, {});
    r.TypeName(c.Typed);
    ASSERT_TRUE(r.Click(d, "Ok"));
    const std::string outcome = c.Outcome;
    if (outcome == "stays" || outcome.ends_with("Dialog")) {
      EXPECT_TRUE(d.Visible());
      EXPECT_EQ(oks, 0);
      EXPECT_EQ(game.PlayerCount(), 2);
      EXPECT_EQ(ann->Name, "Ann");
      // Both boxes are checked in every refused case, so an empty name, whose outcome is "stays",
      // must open neither.
      for (const char* box : {"ReservedNameDialog", "AlreadyExistsDialog"})
        EXPECT_EQ(r.Dialog(box).Visible(), outcome == box) << box;
      continue;
    }
    EXPECT_FALSE(d.Visible());
    EXPECT_EQ(oks, 1);
    if (c.Rename) {
      EXPECT_EQ(ann->Name, outcome);
      EXPECT_EQ(game.PlayerCount(), 2);
    } else {
      ASSERT_EQ(game.PlayerCount(), 3);
      EXPECT_EQ(game.GetPlayer(2)->Name, outcome);
      // The new profile is third, after Ann and Cy, and becomes current although no profile was
      // current before.
      EXPECT_EQ(game.GetCurrentPlayer(), game.GetPlayer(2));
    }
  }
}

// A ball opens when the profile's challenge is greater than the ball's OnStage. At challenge 3 the
// ball with 1 is open and the one with 3 is still locked; at challenge 8 the last, with 8, stays
// locked. The two balls with -1 are open even to a new profile at 0.
TEST(CustomizeDialog, BallsLockUntilTheirChallengeIsPassed) {
  // The shipped balls' OnStage: -1, -1, 1, 3, 5, 8.
  const struct {
    const char* Name;
    bool NewProfile;
    int32_t Challenge;
    bool AllChallenges;
    std::vector<bool> Locked;
  } cases[] = {
      {"new profile", true, 0, false, {false, false, true, true, true, true}},
      {"challenge 3", false, 3, false, {false, false, false, true, true, true}},
      {"challenge 8", false, 8, false, {false, false, false, false, false, true}},
      {"all challenges", false, 9, true, {false, false, false, false, false, false}},
  };
  MenuDialogsRig r("customize_balls");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    r.Reset();
    TPlayer* p = r.Game->AddPlayer("Ann");
    p->Challenge = c.Challenge;
    p->AllChallenges = c.AllChallenges;
    TCustomizeDialog& d = r.Customize();
    d.ShowForPlayer(c.NewProfile ? nullptr : p, {}, {});
    std::vector<bool> locked;
    for (size_t i = 0; i < c.Locked.size(); ++i) {
      EXPECT_EQ(d.BallIndex, int32_t(i));
      // The hint on how to earn a ball and the lock go together, shown or hidden.
      EXPECT_EQ(d.GetChild("Earn").Visible(), d.GetChild("BallLocked").Visible());
      EXPECT_EQ(dynamic_cast<TGWidImage&>(d.GetChild("BallTexture")).SeqId,
                "ui/ballthumbs/ball" + std::to_string(i + 1));
      locked.push_back(d.GetChild("BallLocked").Visible());
      ASSERT_TRUE(r.Click(d, "BallDown"));
    }
    // The loop clicks once more than there are steps to take, so the index must have stayed on the
    // last ball.
    EXPECT_EQ(d.BallIndex, int32_t(c.Locked.size()) - 1) << "the arrows stop at the ends";
    EXPECT_EQ(locked, c.Locked);
  }
  // A locked ball refuses Ok but to the developer holding Shift.
  for (const bool shift : {false, true}) {
    r.Reset();
    TPlayer* dev = r.Game->AddPlayer("Halvorquin");
    r.Game->SetCurrentPlayer(dev);
    TCustomizeDialog& d = r.Customize();
    d.ShowForPlayer(dev, {}, {});
    // A fresh profile starts at ball 0, so five steps reach index 5, the last and locked one.
    for (int32_t i = 0; i < 5; ++i) ASSERT_TRUE(r.Click(d, "BallDown"));
    ASSERT_TRUE(d.GetChild("BallLocked").Visible());
    r.HoldShift(shift);
    ASSERT_TRUE(r.Click(d, "Ok"));
    EXPECT_EQ(d.Visible(), !shift);
    // The choice is written to the profile only when Ok goes through; a refusal leaves ball 0.
    EXPECT_EQ(dev->Ball, shift ? 5 : 0);
  }
}

// Blanks and control characters go at both ends; 1251 letters above the
// blank stay, the last of the alphabet ("я", 0xFF) included.
TEST(CustomizeDialog, NamesLoseOnlyBlanksAndControlCharactersAtTheEnds) {
  // In a signed char 0xFF is -1, which is less than the blank's 32. A signed comparison would cut
  // this letter off as a control character.
  const std::string ya = textcodec::Utf8ToCp1251("Ия");
  const struct {
    std::string In, Out;
  } cases[] = {{"\tBob\r\n", "Bob"}, {" Bo b ", "Bo b"}, {ya + " ", ya}, {"\x01\x1F", ""}, {"", ""}};
  // The blank inside "Bo b" stays, as trimming works from the ends, and a name made only of
  // control characters comes out empty.
  for (const auto& c : cases) EXPECT_EQ(UCustomizeDialog::TrimName(c.In), c.Out) << c.In;
}

TEST(CustomizeDialog, AvatarArrowsStopAtTheEndsAndOkKeepsTheChoice) {
  MenuDialogsRig r("customize_avatar");
  TCustomizeDialog& d = r.Customize();
  // Opened as a plain dialog: a new profile.
  static_cast<TModalDialog&>(d).DialogShow({}, {});
  EXPECT_EQ(d.EditedPlayer, nullptr);
  ASSERT_TRUE(r.Click(d, "AvatarUp"));
  EXPECT_EQ(d.AvatarIndex, 0);
  const int32_t n = r.Game->FGameConfig->GetCollection("Avatars")->Item(0)->GetCollection("Avatar")->Count();
  // From 0 to the last avatar takes n - 1 steps; the three extra clicks must change nothing.
  for (int32_t i = 0; i < n + 2; ++i) ASSERT_TRUE(r.Click(d, "AvatarDown"));
  EXPECT_EQ(d.AvatarIndex, n - 1);
  EXPECT_EQ(dynamic_cast<TGWidImage&>(d.GetChild("Avatar")).SeqId, "avatars/avatar" + std::to_string(n));
  // Ball 1 is open to a new profile, so the lock does not get in the way of Ok.
  ASSERT_TRUE(r.Click(d, "BallDown"));
  r.TypeName("Eve");
  ASSERT_TRUE(r.Click(d, "Ok"));
  const TPlayer* eve = r.Game->FindPlayer("Eve");
  ASSERT_NE(eve, nullptr);
  EXPECT_EQ(eve->Avatar, n - 1);
  EXPECT_EQ(eve->Ball, 1);
  // Picture names count from 1 while the index counts from 0, so index n - 1 gives avatar n.
  EXPECT_EQ(eve->GetAvatarSeqId(), "avatars/avatar" + std::to_string(n));
}

}  // namespace
