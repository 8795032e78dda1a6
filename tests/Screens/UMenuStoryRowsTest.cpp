// The menu's options and story rows over the shipped menu on the recording
// device: "Настройки" opens the options dialog, "История" starts a story
// not begun at once and asks about one under way, whose "Продолжить" and
// "Новая история" go on or begin anew, and the developer's keys preview
// the comics.
#include <gtest/gtest.h>

#include <string>

#include "MenuRig.h"
#include "TextCodec.h"
#include "UGWidButton.h"
#include "UOptionsDialog.h"

namespace {

using testsupport::SharedMenuRig;

class MenuStoryRowsTest : public testing::Test {
 protected:
  void SetUp() override { SharedMenuRig().Reset(); }
  testsupport::MenuRig& R() { return SharedMenuRig(); }
  TGWidget& Child(const std::string& Path) {
    TGWidget* w = &R().Menu();
    for (size_t from = 0; from <= Path.size();) {
      const size_t to = std::min(Path.find('/', from), Path.size());
      w = &w->GetChild(Path.substr(from, to - from));
      from = to + 1;
    }
    return *w;
  }
  // The bowling menu of a current profile, its buttons at rest.
  TPlayer& Bowling(const std::string& Name) {
    TPlayer& p = R().AddCurrent(Name);
    R().Frames(1.5);
    R().Click(Child("MainMenu/PlayButton"));
    R().Frames(1.5);
    return p;
  }
};

TEST_F(MenuStoryRowsTest, TheOptionsButtonOpensTheOptionsDialog) {
  R().Frames(1.5);
  TGWidget& button = Child("MainMenu/OptionsButton");
  EXPECT_EQ(dynamic_cast<TGWidButton&>(button).Caption, textcodec::Utf8ToCp1251("Настройки"));
  R().Game.SetMusicVolume(35);
  R().Click(button);
  auto& options = dynamic_cast<TOptionsDialog&>(Child("OptionsDialog"));
  EXPECT_TRUE(options.Visible());
  EXPECT_EQ(dynamic_cast<TGWidScrollBar&>(options.GetChild("MusicVolume")).GetPercent(), 35);
}

TEST_F(MenuStoryRowsTest, TheStoryStartsAtOnceOrAsksWhetherToGoOn) {
  TPlayer& p = Bowling("Teller");
  // Not begun: the first stage's intro comic, requested without a fade.
  R().Click(Child("BowlMenu/StoryButton"));
  EXPECT_EQ(R().Game.NextResourceSet(), "ComixScreen");
  EXPECT_EQ(R().Game.NextScreen(), "Stage1Intro");
  EXPECT_FALSE(R().Game.FComicPreview);

  // Under way: the choice; going on enters the second stage's match.
  R().Game.SetNextResourceSet(UGameData::kMenuScreen);
  R().Game.SetNextScreen(UGameData::kMenuScreen);
  p.Stage = 1;
  p.StageGames = 1;
  p.ShowIntro = false;
  R().Click(Child("BowlMenu/StoryButton"));
  TGWidget& dialog = Child("StoryMenuDialog");
  ASSERT_TRUE(dialog.Visible());
  EXPECT_EQ(R().Game.NextScreen(), "MenuScreen");
  R().Click(dialog.GetChild("Continue"));
  EXPECT_FALSE(dialog.Visible());
  EXPECT_EQ(R().Game.NextResourceSet(), "Level02");
  EXPECT_EQ(R().Game.NextScreen(), "GameScreen");
  EXPECT_EQ(R().Game.FGameMode, 3);

  // A new story from the first stage's intro.
  R().Game.SetLevel(-1);
  R().Click(Child("BowlMenu/StoryButton"));
  ASSERT_TRUE(dialog.Visible());
  R().Click(dialog.GetChild("New"));
  EXPECT_FALSE(dialog.Visible());
  EXPECT_EQ(p.Stage, 0);
  EXPECT_EQ(p.StageGames, 0);
  EXPECT_EQ(R().Game.NextResourceSet(), "ComixScreen");
  EXPECT_EQ(R().Game.NextScreen(), "Stage1Intro");
}

TEST_F(MenuStoryRowsTest, OnlyTheDeveloperPreviewsComicsByKey) {
  R().AddCurrent("Player");
  R().Frames(1.5);
  R().Game.WidgetManager->KeyPress('4');
  EXPECT_EQ(R().Game.NextScreen(), "MenuScreen");
  EXPECT_FALSE(R().Game.FComicPreview);

  R().Reset();
  R().AddCurrent("Halvorquin");
  R().Frames(1.5);
  const char* comics[] = {"Stage1Intro", "Stage1Ending", "Stage2Intro", "Stage2Ending",
                          "Stage3Intro", "Stage3Ending", "Stage4Intro", "Stage4Ending"};
  for (char key = '1'; key <= '8'; ++key) {
    SCOPED_TRACE(key);
    R().Game.WidgetManager->KeyPress(key);
    EXPECT_TRUE(R().Game.FComicPreview);
    EXPECT_EQ(R().Game.NextResourceSet(), "ComixScreen");
    EXPECT_EQ(R().Game.NextScreen(), comics[key - '1']);
  }
  R().Game.FComicPreview = false;
}

}  // namespace
