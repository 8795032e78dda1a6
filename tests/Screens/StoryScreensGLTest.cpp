// The options, the story and the two-player result end to end on GL,
// driven by window events through the game's own form, each checked on a
// screenshot the game wrote: the options from the menu with the music bar
// dragged and put back by Cancel; a story from the menu through its intro
// comic, "Skip", the briefing, a booked stage result in the story dialog
// and its Ok to the ending comic; and a two-player result whose Ok returns
// to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ScreenRig.h"
#include "TextCodec.h"
#include "UGWidScrollBar.h"
#include "UGameContext.h"
#include "UModalDialog.h"

namespace fs = std::filesystem;
using testsupport::BrightPixels;
using testsupport::NearRgb;
using testsupport::PicturePixel;

namespace {

// Pixels of the rectangle within Tolerance of Colour (0xRRGGBB).
int32_t PixelsNear(const imagefile::Bitmap& Img, uint32_t Colour, int32_t L, int32_t T, int32_t W, int32_t H,
                   int32_t Tolerance = 40) {
  int32_t n = 0;
  for (int32_t y = T; y < T + H; ++y)
    for (int32_t x = L; x < L + W; ++x) n += NearRgb(Img.Get(x, y), Colour, Tolerance);
  return n;
}

// Pixels of the rectangle that are plainly yellow (the winner's rays).
int32_t Yellowish(const imagefile::Bitmap& Img, int32_t L, int32_t T, int32_t W, int32_t H) {
  int32_t n = 0;
  for (int32_t y = T; y < T + H; ++y)
    for (int32_t x = L; x < L + W; ++x) {
      const uint32_t c = Img.Get(x, y);
      n += ((c >> 16) & 255) > 150 && ((c >> 8) & 255) > 120 && (c & 255) < 130;
    }
  return n;
}

class StoryScreensGLTest : public testing::Test {
 protected:
  testsupport::ScreenRig Rig{"storyscreens"};
  fs::path Ui() const { return Rig.Dir() / "gfx/ui"; }

  // From the splash to the menu at rest, a profile current.
  void ToMenu(const std::string& Profile) {
    ASSERT_TRUE(Rig.Ok()) << Rig.Error;
    int32_t frames = 0;
    ASSERT_TRUE(Rig.RunUntil(
        [&] {
          if (++frames % 10 == 0) Rig.Type(" ");
          return Rig.Screen() == "MenuScreen";
        },
        20));
    ASSERT_TRUE(Rig.RunUntil([&] { return !Rig.Find("MenuScreen").CurrentEffect; }, 10));
    Rig.Run(1.0);
    Rig.Game().SetCurrentPlayer(Rig.Game().AddPlayer(textcodec::Utf8ToCp1251(Profile)));
  }
  void Mouse(platform::FormEventKind Kind, int32_t X, int32_t Y) {
    platform::FormEvent e;
    e.Kind = Kind;
    e.X = X;
    e.Y = Y;
    Rig.Form().Dispatch(e);
  }
  // The dialog's show effect over, and a moment more.
  void Settle(const TGWidget& Dialog) {
    ASSERT_TRUE(Rig.RunUntil([&] { return Dialog.Visible() && !Dialog.CurrentEffect; }, 5));
    Rig.Run(0.3);
  }
  // The match's two sheets ended on these totals.
  void Totals(int32_t First, int32_t Second) {
    TGameContext& match = Rig.Game().GameContext();
    const int32_t totals[2] = {First, Second};
    for (size_t i = 0; i < 2; ++i) {
      match.Turns().RecordForTest(i).LastScoredFrame = 9;
      match.Turns().RecordForTest(i).Frames[9].Total = totals[i];
      match.Turns().RecordForTest(i).StrikesThisGame = 3 - int32_t(i);
    }
  }
};

TEST_F(StoryScreensGLTest, OptionsFromTheMenuWithTheMusicBarDraggedAndCancelled) {
  ToMenu("Слушатель");
  TGameData& game = Rig.Game();
  ASSERT_EQ(game.GetMusicVolume(), 100);
  ASSERT_EQ(Rig.Click(Rig.Find("MenuScreen/MainMenu/OptionsButton")), "");
  TGWidget& options = Rig.Find("MenuScreen/OptionsDialog");
  Settle(options);
  auto shot = Rig.Screenshot();
  EXPECT_TRUE(NearRgb(shot.Get(200 + 8, 140 + 8), PicturePixel(Ui() / "dialog.png", 8, 8)));
  EXPECT_GT(BrightPixels(shot, 200 + 150, 140 + 20, 100, 16), 10);  // "Настройки"
  EXPECT_GT(BrightPixels(shot, 200 + 10, 140 + 218, 100, 16), 5);   // "Музыка"

  // The slider dragged down the upright bar: the music is quieter at once.
  auto& bar = dynamic_cast<TGWidScrollBar&>(options.GetChild("MusicVolume"));
  const TGVector2 knob = bar.Slider->GetAbsolutePos();
  const int32_t x = int32_t(knob.X + bar.Slider->Width() / 2), y = int32_t(knob.Y + bar.Slider->Height() / 2);
  Mouse(platform::FormEventKind::MouseMove, x, y);
  Mouse(platform::FormEventKind::MouseDown, x, y);
  for (int32_t dy = 10; dy <= 60; dy += 10) {
    Mouse(platform::FormEventKind::MouseMove, x, y + dy);
    Rig.Frame();
  }
  Mouse(platform::FormEventKind::MouseUp, x, y + 60);
  Rig.Frame();
  EXPECT_LT(game.GetMusicVolume(), 80);
  EXPECT_GT(game.GetMusicVolume(), 20);
  EXPECT_EQ(game.GetMusicVolume(), bar.GetPercent());
  // The slider is drawn where it was left, no longer at the top.
  const auto moved = Rig.Screenshot();
  EXPECT_FALSE(NearRgb(moved.Get(x, y + 60), shot.Get(x, y + 60), 8));

  EXPECT_EQ(Rig.Click(options.GetChild("Cancel")), "");
  Rig.Run(0.3);
  EXPECT_FALSE(options.Visible());
  EXPECT_EQ(game.GetMusicVolume(), 100);
}

TEST_F(StoryScreensGLTest, AStoryFromTheMenuThroughItsComicBriefingAndResult) {
  ToMenu("Сказочник");
  TGameData& game = Rig.Game();
  TPlayer& p = *game.GetCurrentPlayer();
  ASSERT_EQ(Rig.Click(Rig.Find("MenuScreen/MainMenu/PlayButton")), "");
  Rig.Run(1.2);
  ASSERT_EQ(Rig.Click(Rig.Find("MenuScreen/BowlMenu/StoryButton")), "");

  // The first stage's intro comic: the hall behind its first panel, "Skip".
  ASSERT_TRUE(Rig.RunUntil([&] { return Rig.Screen() == "Stage1Intro"; }, 10));
  Rig.Run(1.0);
  auto shot = Rig.Screenshot();
  EXPECT_TRUE(NearRgb(shot.Get(20, 300), PicturePixel(Ui() / "comixscreens/bg_hall.png", 10, 150)));
  EXPECT_GT(BrightPixels(shot, 620 + 30, 550 + 10, 100, 20), 10);     // "Пропустить"
  EXPECT_GT(PixelsNear(shot, 0xFFFFF4, 60, 40, 300, 100, 12), 2000);  // the first line's bubble
  ASSERT_EQ(Rig.Click(Rig.Find("Stage1Intro/Skip")), "");

  // The briefing over the stage's match: its frame, "Старт", the location.
  ASSERT_TRUE(Rig.RunUntil([&] { return Rig.Screen() == "GameScreen"; }, 30));
  auto& story = dynamic_cast<TModalDialog&>(Rig.Find("GameScreen/StoryDialog"));
  Settle(story);
  shot = Rig.Screenshot();
  EXPECT_TRUE(NearRgb(shot.Get(100 + 8, 50 + 8), PicturePixel(Ui() / "dialog.png", 8, 8)));
  EXPECT_GT(BrightPixels(shot, 100 + 110 + 40, 50 + 430 + 10, 80, 20), 10);  // "Старт"
  EXPECT_TRUE(game.GameTimer->Paused);
  ASSERT_EQ(Rig.Click(story.GetChild("Ok")), "");
  Rig.Frame();
  EXPECT_FALSE(game.GameTimer->Paused);

  // A second won game books the stage: the story dialog with both cups of
  // the player, the second one filled by the cup animation.
  p.Cups1 = 1;
  p.StageGames = 1;
  Totals(150, 110);
  TGameContext& match = game.GameContext();
  EXPECT_EQ(match.MatchResult(), 1);
  match.ShowGameOverDialog();
  Settle(story);
  Rig.Run(1.0);
  shot = Rig.Screenshot();
  const uint32_t cup = PicturePixel(Ui() / "story_cup.png", 21, 20);
  const auto cupCentre = [&](const char* Name) {
    const TGVector2 at = story.GetChild(Name).GetAbsolutePos();
    return shot.Get(int32_t(at.X) + 21, int32_t(at.Y) + 20);
  };
  EXPECT_TRUE(NearRgb(cupCentre("Pl1Cup1"), cup));                           // won before
  EXPECT_TRUE(NearRgb(cupCentre("Pl1Cup2"), cup));                           // just won
  EXPECT_FALSE(NearRgb(cupCentre("Pl2Cup1"), cup));                          // the opponent's, faint
  EXPECT_GT(BrightPixels(shot, 100 + 110 + 40, 50 + 430 + 10, 80, 20), 10);  // "Дальше  "
  ASSERT_EQ(Rig.Click(story.GetChild("Ok")), "");
  ASSERT_TRUE(Rig.RunUntil([&] { return Rig.Screen() == "Stage1Ending"; }, 30));
  EXPECT_TRUE(p.StageDone);
}

TEST_F(StoryScreensGLTest, ATwoPlayerResultAndItsOkBackToTheMenu) {
  ToMenu("Первый");
  TGameData& game = Rig.Game();
  game.FPlayer1 = game.GetCurrentPlayer();
  game.FPlayer2 = game.AddPlayer(textcodec::Utf8ToCp1251("Второй"));
  game.FGameMode = 0;
  game.SetLevel(1);
  ASSERT_TRUE(Rig.RunUntil([&] { return Rig.Screen() == "GameScreen"; }, 30));
  Rig.Run(0.5);
  Totals(180, 120);
  game.GameContext().ShowGameOverDialog();
  TGWidget& result = Rig.Find("GameScreen/GameOverMPDialog");
  Settle(result);
  Rig.Run(1.0);
  auto shot = Rig.Screenshot();
  // Where the dialog stands on the screen.
  const int32_t x = int32_t(result.GetAbsolutePos().X);
  EXPECT_TRUE(NearRgb(shot.Get(x + 8, 8), PicturePixel(Ui() / "dialog.png", 8, 8)));
  // The scores in their green under each side, the winner's rays on the first.
  EXPECT_GT(PixelsNear(shot, 0x40925B, x + 129 - 40, 394, 80, 24), 20);
  EXPECT_GT(PixelsNear(shot, 0x40925B, x + 557 - 40, 394, 80, 24), 20);
  EXPECT_TRUE(result.GetChild("WinPlayerFXLoop").Visible());
  // Beside the avatars: the rays' yellow left of the first, none by the second.
  EXPECT_GT(Yellowish(shot, x + 20, 230, 70, 64), 300);
  EXPECT_EQ(Yellowish(shot, x + 448, 230, 70, 64), 0);
  EXPECT_GT(BrightPixels(shot, x + 193, 480, 300, 16), 10);  // "Первый крут!"
  ASSERT_EQ(Rig.Click(result.GetChild("Ok")), "");
  ASSERT_TRUE(Rig.RunUntil([&] { return Rig.Screen() == "MenuScreen"; }, 30));
  EXPECT_EQ(game.LevelId(), -1);
}

}  // namespace
