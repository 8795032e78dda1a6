// The comic screen over the game data on the recording device: the story's
// advance from each kind of comic (and the developer's preview), panels
// played one at a time for their lengths, a comic without panels, and the
// advance happening once when "Skip", Esc and the last panel's end meet in
// one frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "StoryScreensRig.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

class ComixTest : public testing::Test {
 public:
  fs::path Dir = testsupport::MakeTempDir("comixscreen");
  storyrig::Rig R{Dir, storyrig::ComicScreen("Comic121", {"1", "2", "1"}) +
                           storyrig::ComicScreen("ComicNone", {}) +
                           storyrig::ComicScreen("ComicLong", {"60"})};
  TComixScreen& Show(const std::string& Name) { return dynamic_cast<TComixScreen&>(R.Show(Name)); }
  // The panel whose animotion is visible ("" for none); more than one fails.
  std::string VisiblePanel(const TComixScreen& C) {
    std::string seen;
    for (int32_t i = 0; i < C.ChildCount(); ++i)
      if (auto* p = dynamic_cast<TGWidAnimotion*>(&C.Child(i)); p && p->Animotion->GetVisible()) {
        EXPECT_EQ(seen, "") << "two panels at once";
        seen = p->Name;
      }
    return seen;
  }
  void Skip(TComixScreen& C) {
    TGWidget& skip = C.GetChild("Skip");
    skip.OnClick(skip);
  }
};

TEST_F(ComixTest, FinishAdvancesTheStoryByTheKindOfComic) {
  struct Case {
    const char* What;
    bool Preview;
    int32_t Stage, StageGames, Cups1, Cups2;
    bool StageDone;
    int32_t LevelBefore;
    // What follows: the requests, and the profile afterwards.
    const char* Set;
    const char* Screen;
    int32_t StageAfter, CupsAfter;
    bool ShowIntroAfter;
  } cases[] = {
      // The developer's preview changes no story.
      {"preview", true, 1, 1, 1, 0, false, -1, "MenuScreen", "MenuScreen", 1, 1, true},
      // An intro leads to the stage's match (stage 0 plays level 4: set "Level05").
      {"intro", false, 0, 0, 0, 0, false, -1, "Level05", "GameScreen", 0, 0, false},
      // A middle comic back to the same stage's match, the cups kept.
      {"middle", false, 1, 1, 1, 0, false, 2, "Level03", "GameScreen", 1, 1, false},
      // An ending to the next stage's intro comic.
      {"ending", false, 0, 2, 2, 0, true, 4, "ComixScreen", "S2Intro", 1, 0, true},
      // The last ending rolls the credits, also when reached from the menu.
      {"last ending", false, 2, 2, 2, 1, true, 7, "CreditsScreen", "CreditsScreen", 0, 0, true},
      {"last ending from the menu", false, 2, 2, 2, 1, true, -1, "CreditsScreen", "CreditsScreen", 0, 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TPlayer& p = R.StoryPlayer();
    R.Game->FGameMode = 0;  // only the match's set-up makes it a story match
    p.Stage = c.Stage;
    p.StageGames = c.StageGames;
    p.Cups1 = c.Cups1;
    p.Cups2 = c.Cups2;
    p.StageDone = c.StageDone;
    p.ShowIntro = true;
    p.SavedMatch = "saved";
    R.Game->SetLevel(c.LevelBefore);
    R.Game->SetNextResourceSet("ComixScreen");
    R.Game->SetNextScreen("Comic121");
    R.Game->FComicPreview = c.Preview;
    TComixScreen& comic = Show("Comic121");
    comic.Finish();
    EXPECT_EQ(R.Game->NextResourceSet(), c.Set);
    EXPECT_EQ(R.Game->NextScreen(), c.Screen);
    EXPECT_EQ(p.Stage, c.StageAfter);
    EXPECT_EQ(p.Cups1, c.CupsAfter);
    EXPECT_EQ(p.ShowIntro, c.ShowIntroAfter);
    EXPECT_FALSE(p.StageDone && !c.Preview);
    EXPECT_EQ(p.SavedMatch.empty(), c.StageDone);
    EXPECT_EQ(R.Game->FGameMode == 3, std::string(c.Screen) == "GameScreen");
    R.Game->SetCurrentPlayer(nullptr);
    R.Game->DeletePlayer(&p);
    R.Game->FComicPreview = false;
    R.Game->SetLevel(-1);
  }
}

TEST_F(ComixTest, WithoutAProfileOnlyThePreviewRuns) {
  R.Game->FComicPreview = true;
  Show("Comic121").Finish();
  EXPECT_EQ(R.Game->NextScreen(), "MenuScreen");
  R.Game->FComicPreview = false;
  EXPECT_TRUE(testsupport::ErrorOf([&] { Show("Comic121").Finish(); }).find("Assertion failure") !=
              std::string::npos);
}

TEST_F(ComixTest, PanelsPlayOneAfterAnotherForTheirLengths) {
  R.Game->FComicPreview = true;
  R.Game->FStoryBriefing = false;
  TComixScreen& comic = Show("Comic121");
  EXPECT_EQ(R.Sound->Music, (std::vector<std::string>{"ComixLoop loop 1 -1"}));
  EXPECT_TRUE(R.Game->FStoryBriefing);
  // Where each panel first shows, in frames of 1/20 s; the comic's end.
  std::vector<std::pair<std::string, int>> starts;
  int finishedAt = -1;
  for (int f = 0; f < 120 && finishedAt < 0; ++f) {
    const std::string shown = VisiblePanel(comic);
    if (starts.empty() || starts.back().first != shown) starts.push_back({shown, f});
    R.Frame(0.05);
    if (comic.Finished) finishedAt = f + 1;
  }
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0].first, "Panel1");
  EXPECT_EQ(starts[1].first, "Panel2");
  EXPECT_EQ(starts[2].first, "Panel3");
  // A panel is done once its time has passed its length: within a frame of it.
  EXPECT_NEAR(starts[1].second, 21, 1);
  EXPECT_NEAR(starts[2].second, 62, 1);
  EXPECT_NEAR(finishedAt, 82, 1);
  EXPECT_EQ(VisiblePanel(comic), "");
  EXPECT_EQ(R.Game->NextScreen(), "MenuScreen");
}

TEST_F(ComixTest, AComicWithoutPanelsFinishesOnItsFirstUpdate) {
  R.Game->FComicPreview = true;
  TComixScreen& comic = Show("ComicNone");
  EXPECT_EQ(comic.Current, nullptr);
  EXPECT_FALSE(comic.Finished);
  R.Frame();
  EXPECT_TRUE(comic.Finished);
  EXPECT_EQ(R.Game->NextScreen(), "MenuScreen");
}

TEST_F(ComixTest, SkipEscAndTheLastPanelsEndInOneFrameAdvanceTheStoryOnce) {
  // An ending comic: advancing twice would skip the next stage's intro and
  // start its match.
  struct Case {
    const char* What;
    const char* Comic;
    void (*Act)(ComixTest&, TComixScreen&);
  } cases[] = {
      {"skip at the last panel's end", "Comic121",
       [](ComixTest& T, TComixScreen& C) {
         for (int f = 0; f < 80; ++f) T.R.Frame(0.05);  // just before the comic ends
         ASSERT_FALSE(C.Finished);
         T.Skip(C);
         T.R.Frame(0.1);
       }},
      {"esc with skip", "ComicLong",
       [](ComixTest& T, TComixScreen& C) {
         T.Skip(C);
         C.KeyPress(27, T.R.Input);
         T.R.Frame();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TPlayer& p = R.StoryPlayer();
    p.Stage = 0;
    p.Cups1 = 2;
    p.StageDone = true;
    p.ShowIntro = true;
    R.Game->SetLevel(4);
    TComixScreen& comic = Show(c.Comic);
    c.Act(*this, comic);
    EXPECT_EQ(p.Stage, 1);
    EXPECT_TRUE(p.ShowIntro);
    EXPECT_EQ(R.Game->NextResourceSet(), "ComixScreen");
    EXPECT_EQ(R.Game->NextScreen(), "S2Intro");
    R.Game->SetCurrentPlayer(nullptr);
    R.Game->DeletePlayer(&p);
    R.Game->SetLevel(-1);
  }
}

}  // namespace
