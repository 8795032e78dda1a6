// The trophy shelf and the best nine over the shipped data on the recording
// device: pictures by ownership, the developer's toggle, the poem's scroll
// with its music, the tip's flip; the scores table's order and limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreErrors.h"
#include "MenuPagesRig.h"
#include "TestSupport.h"
#include "UScreenFades.h"

namespace {

using testsupport::MenuPagesRig;

// The developer's profile (named in the shipped configuration) or another.
TPlayer& Profile(TGameData& G, const std::string& Name) {
  // An existing profile is reused, so calling this twice with one name adds no second player.
  // Either way the profile becomes the current one, which a screen that is already open may not
  // show until it is refreshed.
  TPlayer* p = G.FindPlayer(Name);
  if (!p) p = G.AddPlayer(Name);
  G.SetCurrentPlayer(p);
  return *p;
}
const char* const kDeveloper = "Halvorquin";

TEST(TropheysScreen, ShowsTheOwnedTrophiesAndTheDeveloperTogglesThemWithShift) {
  MenuPagesRig r("tropheys");
  TPlayer& p = Profile(*r.Game, "Ordinary");
  // The trophies are given before the screen opens, so its first showing must already reflect
  // them. Rookie is left out as the unowned case for the clicks below.
  p.SetTrophy("King", true);
  p.SetTrophy("Dust", true);
  auto& s = r.Open<TTropheysScreen>("TropheysScreen");
  EXPECT_TRUE(s.GetChild("King").Visible());
  EXPECT_TRUE(s.GetChild("Dust").Visible());
  EXPECT_FALSE(s.GetChild("Rookie").Visible());
  // The trap over the picture takes the click; the picture takes no mouse.
  TGWidget* trap = nullptr;
  // Trap and picture share the name Rookie, so the name alone can't pick out the trap; the cast to
  // the trap's type does.
  for (int32_t i = 0; i < s.ChildCount(); ++i)
    if (s.Child(i).Name == "Rookie" && dynamic_cast<TMouseTrap*>(&s.Child(i))) trap = &s.Child(i);
  ASSERT_NE(trap, nullptr);
  EXPECT_EQ(trap->X, s.GetChild("Rookie").X);
  EXPECT_EQ(trap->Width(), s.GetChild("Rookie").Width());

  // A click handler gets only the widget, so the held key is set on the widget manager, where it
  // stays until changed.
  r.Game->WidgetManager->Shift = platform::TShiftState{platform::ssShift};
  trap->OnClick(*trap);  // not the developer: nothing
  EXPECT_FALSE(p.HasTrophy("Rookie"));
  TPlayer& dev = Profile(*r.Game, kDeveloper);
  // The current player changed while the screen was already in front, so the pictures are
  // refreshed by hand for the new profile.
  s.UpdateTrophies();
  r.Game->WidgetManager->Shift = {};
  trap->OnClick(*trap);  // the developer without Shift: nothing
  EXPECT_FALSE(dev.HasTrophy("Rookie"));
  r.Game->WidgetManager->Shift = platform::TShiftState{platform::ssShift};
  trap->OnClick(*trap);
  EXPECT_TRUE(dev.HasTrophy("Rookie"));
  EXPECT_TRUE(s.GetChild("Rookie").Visible());
  // The same click with Shift still held takes the trophy back, and the picture follows without
  // another call to UpdateTrophies.
  trap->OnClick(*trap);
  EXPECT_FALSE(dev.HasTrophy("Rookie"));
  EXPECT_FALSE(s.GetChild("Rookie").Visible());
}

TEST(TropheysScreen, WithoutAProfileItRaises) {
  MenuPagesRig r("tropheys_none");
  r.Game->SetCurrentPlayer(nullptr);
  // The error comes out of Open itself, since the rig brings the screen to the front there.
  EXPECT_EQ(testsupport::ErrorOf([&] { r.Open<TTropheysScreen>("TropheysScreen"); }),
            "TTropheysScreen.AfterScreenToFront: no current player");
}

TEST(TropheysScreen, ThePoemPlaysOnceClosesItselfAndBackRollsItUpFirst) {
  MenuPagesRig r("poem");
  Profile(*r.Game, "Ordinary");
  auto& s = r.Open<TTropheysScreen>("TropheysScreen");
  // Six frames of 0.05 s make 0.3 s, enough for the fade in to end before anything is clicked.
  r.Frames(6);
  TGWidget& scroll = s.GetChild("Scroll");
  TGWidget& button = s.GetChild("ScrollBtn");
  // Calls as the sound log writes them: arguments parted by semicolons, a half written 0,5.
  const std::string poemMusic = "PlayMusic(Poem;0;0,5;0;0)", menuMusic = "PlayMusic(Loop;1;1;0;-1)";
  button.OnClick(button);
  button.OnClick(button);  // already open: nothing
  EXPECT_TRUE(scroll.Visible());
  EXPECT_EQ(r.Count(poemMusic), 1);
  EXPECT_FALSE(s.Poem().Animotion->GetPaused());
  r.Frames(50);  // 2.5 s of the 3 s reading
  EXPECT_TRUE(scroll.Visible());
  // 62 frames in all, 3.1 s, just past the reading's end.
  r.Frames(12);
  EXPECT_FALSE(scroll.Visible()) << "rolled up at the end of the reading";
  // Counts run from the rig's start, so one call here also shows that opening the screen did not
  // log this one.
  EXPECT_EQ(r.Count(menuMusic), 1);
  EXPECT_TRUE(s.Poem().Animotion->GetPaused());

  button.OnClick(button);
  EXPECT_EQ(r.Count(poemMusic), 2);
  s.KeyPress(UScreenFades::kEsc, r.Input);  // Back with the scroll open
  EXPECT_FALSE(scroll.Visible());
  EXPECT_EQ(r.Count(menuMusic), 2);
  // No second key press is needed: the one Esc both rolled the scroll up and started the fade that
  // asks for the menu.
  r.Frames(6);
  EXPECT_TRUE(r.MenuAsked());
}

TEST(TropheysScreen, BackAndEscBothRollThePoemUpBeforeLeaving) {
  for (const bool byEsc : {false, true}) {
    SCOPED_TRACE(byEsc ? "Esc" : "Back");
    // A new rig for each way out, so the music count below starts from nothing both times.
    MenuPagesRig r(byEsc ? "poem_esc" : "poem_back");
    Profile(*r.Game, "Ordinary");
    auto& s = r.Open<TTropheysScreen>("TropheysScreen");
    r.Frames(6);
    TGWidget& button = s.GetChild("ScrollBtn");
    button.OnClick(button);
    ASSERT_TRUE(s.GetChild("Scroll").Visible());
    if (byEsc) {
      s.KeyPress(UScreenFades::kEsc, r.Input);
    } else {
      TGWidget& back = s.GetChild(UScreenFades::kBack);
      back.OnClick(back);
    }
    EXPECT_FALSE(s.GetChild("Scroll").Visible());
    EXPECT_TRUE(s.Poem().Animotion->GetPaused());
    EXPECT_EQ(r.Count("PlayMusic(Loop;1;1;0;-1)"), 1) << "the menu music is back";
    r.Frames(6);
    EXPECT_TRUE(r.MenuAsked());
  }
}

TEST(TropheysScreen, TheTipOpensLeftOfTheMouseAndMirrorsNearTheLeftEdge) {
  MenuPagesRig r("tip");
  Profile(*r.Game, "Ordinary");
  auto& s = r.Open<TTropheysScreen>("TropheysScreen");
  TTip& tip = s.Tip();
  // With room on the left the tip's right edge meets the mouse at 600, and its top lies 10 below
  // it: 100 gives 110.
  s.ShowTipAt(TTropheysScreen::kPoemTip, 600, 100);
  EXPECT_TRUE(tip.Visible());
  EXPECT_FALSE(tip.FlipX);
  EXPECT_DOUBLE_EQ(tip.X, 600 - tip.Width());
  EXPECT_DOUBLE_EQ(tip.Y, 110);
  // At 10 there is no room on the left, so the tip flips and starts 20 right of the mouse: 10
  // gives 30.
  s.ShowTipAt(TTropheysScreen::kPoemTip, 10, 100);
  EXPECT_TRUE(tip.FlipX);
  EXPECT_DOUBLE_EQ(tip.X, 30);
  // A move over the screen itself, not over one of its widgets, puts the tip away.
  s.MouseMove(r.Input);
  EXPECT_FALSE(tip.Visible());
  // Over the scroll's button: the poem's name, one byte a letter as the
  // fonts draw it.
  TGWidget& button = s.GetChild("ScrollBtn");
  button.OnMouseMove(button, r.Input);
  EXPECT_TRUE(tip.Visible());
  ASSERT_NE(tip.Label, nullptr);
  EXPECT_EQ(tip.Label->Caption, textcodec::Utf8ToCp1251("Квиббийская поэма"));
  // Sixteen Cyrillic letters and a space: 17 bytes in CP1251, where UTF-8 would take 33.
  EXPECT_EQ(tip.Label->Caption.size(), 17u);
}

// ------------------------------------------------------------ scores

std::vector<std::string> Names(const TScoresScreen& S) {
  // The filled rows as name:total, top row first. A row with a total of 0 counts as empty and is
  // left out.
  std::vector<std::string> out;
  for (const TScoreRec& r : S.Rows)
    if (r.Total != 0) out.push_back(r.Name + ":" + r.TotalText);
  return out;
}

TEST(ScoresScreen, TheTableKeepsTheNineHighestAndTheEarlierOfEqualTotals) {
  // The table is filled directly through AddScore, so no game data or rig is needed.
  TScoresScreen s(nullptr);
  s.AddScore("zero", 0, 0, 0, 0);
  EXPECT_TRUE(Names(s).empty());
  // Eleven totals in mixed order for nine rows: 10 and 20 must fall out wherever they arrived.
  for (int32_t t : {50, 70, 10, 90, 30, 110, 20, 80, 60, 100, 40})
    s.AddScore(testsupport::Numbered("p", t), t, 1, 0, 2);
  EXPECT_EQ(Names(s), (std::vector<std::string>{"p110:110", "p100:100", "p90:90", "p80:80", "p70:70",
                                                "p60:60", "p50:50", "p40:40", "p30:30"}));
  s.AddScore("late70", 70, 1, 0, 2);  // below the earlier 70
  // By now late70 has pushed p30 out and the ninth row holds 40, so 30 finds no place.
  s.AddScore("late30", 30, 1, 0, 2);  // the ninth is at least as high: dropped
  EXPECT_EQ(Names(s), (std::vector<std::string>{"p110:110", "p100:100", "p90:90", "p80:80", "p70:70",
                                                "late70:70", "p60:60", "p50:50", "p40:40"}));
  // Row 5 is late70, inserted in the middle: its other texts must have come along with its name
  // and total.
  EXPECT_EQ(s.Rows[5].BestText, "1");
  EXPECT_EQ(s.Rows[5].StrikesText, "2");
}

TEST(ScoresScreen, DefaultPlayersComeFirstOnEqualTotalsAndGoWithTheOption) {
  MenuPagesRig r("scores");
  const IGXMLCollectionPtr fakes = r.Game->GameList("DefaultScores", "FakePlayer");
  ASSERT_EQ(fakes->Count(), 9);
  // The first default player is taken as the highest; giving Ann and Bob the same total forces the
  // tie at the top of the table.
  const int32_t top = fakes->Item(0)->GetInt("Total");
  const std::string topName = fakes->Item(0)->GetString("Name");
  for (const char* n : {"Ann", "Bob"}) {
    TPlayer& p = *r.Game->AddPlayer(n);
    p.Total = top;
    p.Trophies = 5;
  }
  // A profile without points must not show up in either table below.
  r.Game->AddPlayer("Nobody")->Total = 0;
  // Set before Open, because the table is filled as the screen comes to the front.
  r.Game->FDefaultScores = true;
  auto& s = r.Open<TScoresScreen>("ScoresScreen");
  ASSERT_GE(Names(s).size(), 3u);
  EXPECT_EQ(s.Rows[0].Name, topName);
  EXPECT_EQ(s.Rows[1].Name, "Ann");
  EXPECT_EQ(s.Rows[2].Name, "Bob");
  EXPECT_EQ(s.Rows[1].Trophies, 5u);
  r.Game->FDefaultScores = false;
  // Bringing the screen to the front again must rebuild the table from empty: exactly two rows
  // remain, with no default player left over and neither profile listed twice.
  s.AfterScreenToFront();
  EXPECT_EQ(Names(s), (std::vector<std::string>{"Ann:" + std::to_string(top), "Bob:" + std::to_string(top)}));
}

}  // namespace
