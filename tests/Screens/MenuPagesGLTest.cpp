// The menu's side pages end to end on GL, driven by window events through
// the game's own form and checked on the screenshots the game writes: each
// page reached by its menu button and left by "Назад" or Esc, the wheel on
// the about page, the poem opened by a click on the shelf, and the credits
// reached from the menu's options.
#include <gtest/gtest.h>

#include <string>

#include "KeyMap.h"
#include "ScreenRig.h"
#include "TextCodec.h"
#include "UWidScrollLabel.h"

using testsupport::BrightPixels;

namespace {

class MenuPagesGLTest : public testing::Test {
 protected:
  testsupport::ScreenRig Rig{"menupages"};

  // From the splash to the menu at rest, a profile current.
  void ToMenu() {
    ASSERT_TRUE(Rig.Ok()) << Rig.Error;
    int32_t frames = 0;
    ASSERT_TRUE(Rig.RunUntil(
        [&] {
          if (++frames % 10 == 0) Rig.Type(" ");
          return Rig.Screen() == "MenuScreen";
        },
        20));
    Rig.Game().SetCurrentPlayer(Rig.Game().AddPlayer(textcodec::Utf8ToCp1251("Ёжик")));
    AtRest("MenuScreen");
  }
  // The screen Name is up with its show effect over.
  void AtRest(const std::string& Name) {
    ASSERT_TRUE(Rig.RunUntil([&] { return Rig.Screen() == Name && !Rig.Find(Name).CurrentEffect; }, 10))
        << Name;
    Rig.Run(0.5);
  }
  void Event(platform::FormEventKind Kind, int32_t X, int32_t Y) {
    platform::FormEvent e;
    e.Kind = Kind;
    e.X = X;
    e.Y = Y;
    Rig.Form().Dispatch(e);
  }
  // A click on the button at Path, then the page it leads to at rest.
  void Open(const std::string& Path, const std::string& Page) {
    ASSERT_EQ(Rig.Click(Rig.Find(Path)), "") << Path;
    AtRest(Page);
  }
};

TEST_F(MenuPagesGLTest, EachPageComesFromItsButtonAndGoesBack) {
  ToMenu();
  const struct {
    const char* Button;
    const char* Page;
    bool ByEsc;
  } pages[] = {
      {"MenuScreen/MainMenu/HelpButton", "HelpScreen", false},
      {"MenuScreen/MainMenu/ScoresButton", "ScoresScreen", true},
      {"MenuScreen/DisclaimerButton", "DisclaimerScreen", false},
      {"MenuScreen/TropheysButton", "TropheysScreen", true},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.Page);
    Open(p.Button, p.Page);
    const imagefile::Bitmap shot = Rig.Screenshot();
    // The page's title and its "Назад" show in white or gold letters.
    const TGWidget& back = Rig.Find(std::string(p.Page) + "/Back");
    const TGVector2 b = back.GetAbsolutePos();
    EXPECT_GT(
        BrightPixels(shot, int32_t(b.X), int32_t(b.Y), int32_t(back.Width()), int32_t(back.Height()), 200),
        20);
    if (p.ByEsc)
      Rig.Key(platform::vk::Escape);
    else
      ASSERT_EQ(Rig.Click(back), "");
    AtRest("MenuScreen");
  }
}

TEST_F(MenuPagesGLTest, TheAboutPageScrollsByTheWheelAndTheShelfOpensThePoem) {
  ToMenu();
  Open("MenuScreen/DisclaimerButton", "DisclaimerScreen");
  auto& panel = dynamic_cast<TWidScrollLabel&>(Rig.Find("DisclaimerScreen/TextPanel"));
  ASSERT_GT(panel.GetMaxTopLine(), 0);
  Event(platform::FormEventKind::MouseMove, 100, 300);
  Event(platform::FormEventKind::MouseWheelDown, 100, 300);
  Rig.Frame();
  EXPECT_EQ(panel.GetTopLine(), std::min(2, panel.GetMaxTopLine()));
  ASSERT_EQ(Rig.Click(Rig.Find("DisclaimerScreen/ScrollUp")), "");
  Rig.Frame();
  EXPECT_EQ(panel.GetTopLine(), std::min(2, panel.GetMaxTopLine()) - 1);
  Rig.Key(platform::vk::Escape);
  AtRest("MenuScreen");

  Open("MenuScreen/TropheysButton", "TropheysScreen");
  TGWidget& scroll = Rig.Find("TropheysScreen/Scroll");
  ASSERT_EQ(Rig.Click(Rig.Find("TropheysScreen/ScrollBtn")), "");
  Rig.Run(1.5);
  ASSERT_TRUE(scroll.Visible());
  const imagefile::Bitmap shot = Rig.Screenshot();
  // The parchment is warm paper: red above blue.
  const uint32_t paper = shot.Get(int32_t(scroll.X) + 30, int32_t(scroll.Y) + 420);
  EXPECT_GT(int32_t((paper >> 16) & 255), int32_t(paper & 255) + 40);
  ASSERT_TRUE(Rig.RunUntil([&] { return !scroll.Visible(); }, 5)) << "the poem rolls itself up";
}

TEST_F(MenuPagesGLTest, TheMenusOptionsLeadToTheCreditsAndBack) {
  ToMenu();
  ASSERT_EQ(Rig.Click(Rig.Find("MenuScreen/MainMenu/OptionsButton")), "");
  TGWidget& options = Rig.Find("MenuScreen/OptionsDialog");
  ASSERT_TRUE(Rig.RunUntil([&] { return options.Visible() && !options.CurrentEffect; }, 5));
  Rig.Run(0.3);
  ASSERT_EQ(Rig.Click(Rig.Find("MenuScreen/OptionsDialog/Credits")), "");
  AtRest("CreditsScreen");
  const imagefile::Bitmap shot = Rig.Screenshot();
  const TGWidget& line = Rig.Find("CreditsScreen/Line1");
  const TGVector2 l = line.GetAbsolutePos();
  EXPECT_GT(BrightPixels(shot, int32_t(l.X), int32_t(l.Y), int32_t(line.Width()), 16, 200), 20);
  Rig.Key(platform::vk::Escape);
  AtRest("MenuScreen");
}

}  // namespace
