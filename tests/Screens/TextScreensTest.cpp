// The menu's text pages over the shipped data on the recording device: the
// disclaimer's scrolling by buttons and wheel, short and long texts, the
// fades that lead back to the menu, and the privacy page's direct way back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "MenuPagesRig.h"
#include "UScreenFades.h"

namespace {

// The shipped data, its disclaimer replaced by Text when one is given.
struct TextScreens : testsupport::MenuPagesRig {
  explicit TextScreens(const std::string& Tag, const std::string& Text = "")
      : MenuPagesRig(Tag, [&] {
          if (!Text.empty())
            testsupport::WriteFile(std::filesystem::path("game") / "TextBlocks.xml",
                                   "<TextBlock Name=\"Disclaimer\">" + Text + "</TextBlock>");
        }) {}
};

TEST(DisclaimerScreen, TheShippedTextScrollsByButtonsAndWheelWithinItsLines) {
  TextScreens r("disclaimer");
  auto& s = r.Open<TDisclaimerScreen>("DisclaimerScreen");
  TWidScrollLabel& panel = s.TextPanel();
  const int32_t max = panel.GetMaxTopLine();
  ASSERT_GT(max, 0) << "the shipped text is longer than the panel";
  EXPECT_EQ(max, int32_t(panel.Lines.size()) - TWidScrollLabel::kLines);
  TGWidget& up = s.GetChild("ScrollUp");
  TGWidget& down = s.GetChild("ScrollDown");
  EXPECT_TRUE(up.Visible() && down.Visible());
  up.OnClick(up);
  EXPECT_EQ(panel.GetTopLine(), 0);
  for (int32_t i = 0; i < max + 3; ++i) down.OnClick(down);
  EXPECT_EQ(panel.GetTopLine(), max);
  up.OnClick(up);
  EXPECT_EQ(panel.GetTopLine(), max - 1);
  s.MouseWheelUp(r.Input);
  EXPECT_EQ(panel.GetTopLine(), std::max(0, max - 3));
  panel.SetTopLine(0);
  s.MouseWheelDown(r.Input);
  EXPECT_EQ(panel.GetTopLine(), std::min(2, max));
}

TEST(DisclaimerScreen, ATextThatFitsHidesTheArrowsAndIgnoresTheWheel) {
  // A word fills a good part of a line; 16 short lines fit exactly.
  TextScreens r("disclaimer_short", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\np");
  auto& s = r.Open<TDisclaimerScreen>("DisclaimerScreen");
  ASSERT_EQ(s.TextPanel().Lines.size(), 16u);
  EXPECT_FALSE(s.GetChild("ScrollUp").Visible());
  EXPECT_FALSE(s.GetChild("ScrollDown").Visible());
  s.MouseWheelDown(r.Input);
  EXPECT_EQ(s.TextPanel().GetTopLine(), 0);
}

TEST(DisclaimerScreen, TwentyLinesStopAtFour) {
  TextScreens r("disclaimer_20", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20");
  auto& s = r.Open<TDisclaimerScreen>("DisclaimerScreen");
  TGWidget& down = s.GetChild("ScrollDown");
  ASSERT_TRUE(down.Visible());
  for (int32_t i = 0; i < 6; ++i) s.MouseWheelDown(r.Input);
  EXPECT_EQ(s.TextPanel().GetTopLine(), 4);
}

TEST(TextScreens, BackAndEscFadeOutThenTheMenuComes) {
  struct Case {
    const char* Screen;
    bool ByEsc;
  };
  // Every page that fades, the help and the scores too.
  for (const Case c : {Case{"DisclaimerScreen", false}, Case{"DisclaimerScreen", true},
                       Case{"CreditsScreen", false}, Case{"CreditsScreen", true}, Case{"HelpScreen", false},
                       Case{"HelpScreen", true}, Case{"ScoresScreen", false}, Case{"ScoresScreen", true}}) {
    SCOPED_TRACE(std::string(c.Screen) + (c.ByEsc ? " Esc" : " Back"));
    TextScreens r(std::string("fade_") + c.Screen);
    auto& s = r.Open<TGWidScreen>(c.Screen);
    r.Frames(6);  // the fade in has run its 0.2 s
    if (c.ByEsc)
      s.KeyPress(UScreenFades::kEsc, r.Input);
    else
      s.GetChild(UScreenFades::kBack).OnClick(s.GetChild(UScreenFades::kBack));
    r.Frames(3);  // 0.15 s: still fading to black
    EXPECT_FALSE(r.MenuAsked());
    r.Frames(3);
    EXPECT_TRUE(r.MenuAsked());
  }
}

TEST(TextScreens, OtherKeysStayAndTheFadeInDoesNotLeave) {
  TextScreens r("credits_keys");
  auto& s = r.Open<TCreditsScreen>("CreditsScreen");
  s.KeyPress('a', r.Input);
  r.Frames(10);
  EXPECT_FALSE(r.MenuAsked());
}

TEST(PrivacyScreen, BackLeavesAtOnceAndEscDoesNothing) {
  TextScreens r("privacy");
  auto& s = r.Open<TPrivacyScreen>("PrivacyScreen");
  s.KeyDown(27, r.Input);
  s.KeyPress(UScreenFades::kEsc, r.Input);
  EXPECT_FALSE(r.MenuAsked());
  s.GetChild(UScreenFades::kBack).OnClick(s.GetChild(UScreenFades::kBack));
  EXPECT_TRUE(r.MenuAsked());
}

}  // namespace
