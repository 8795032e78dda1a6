// The loading window: its progress steps, the composed picture on the
// window surface, its refusal to close or take input, and its pictures'
// errors, beside the hidden game window. Every case runs in a folder of its own holding small flat-coloured
// pictures and the "fastload" marker, so no step pauses.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "GameWindow.h"
#include "ImageFile.h"
#include "ImageFixtures.h"
#include "LoaderPictures.h"
#include "TestSupport.h"
#include "UInfoForm.h"

namespace fs = std::filesystem;

namespace {

// Drives the real TInfoForm through SDL and checks what a user or the game's main loop would see
// of it. The fixture writes the pictures and the marker before a test body runs, since the form
// reads them from the current folder; a case then creates a form, usually shows it, and calls
// Progress to move it on. Results are read back from the form's counters, from pixels of its
// window surface, or from SDL's event queue. That queue belongs to the whole process, so cases
// that count events flush it first.
constexpr uint32_t kBackground = testsupport::kLoaderBackground, kEmpty = testsupport::kLoaderEmpty,
                   kFull = testsupport::kLoaderFull;

void WritePictures(const fs::path& Dir, int32_t EmptyWidth = 300) {
  testsupport::WriteLoaderPictures(Dir, EmptyWidth);
}

class InfoFormTest : public testing::Test {
 protected:
  InfoFormTest() : Dir(testsupport::MakeTempDir("infoform")), Here(Dir) {
    fs::create_directories(Dir / "loader");
    WritePictures(Dir);
    testsupport::WriteFile(Dir / TInfoForm::kFastLoadFile, "");
  }
  // The queue outlives the case, so whatever is left in it would otherwise be met by the next
  // case.
  ~InfoFormTest() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

  // Members are initialised in the order they are declared: Dir has to stand before Here, which is
  // built from it.
  fs::path Dir;
  testsupport::InFolder Here;
  // The loader opens beside the hidden game window, as at start-up.
  platform::GameWindow Game{"Zorvex 7", 800, 600};
};

TEST_F(InfoFormTest, StepsMoveTheBarBySixteenthsUpToTheEnd) {
  TInfoForm form;
  form.Show();
  EXPECT_EQ(form.Percent(), 0);
  EXPECT_EQ(form.BarFullWidth(), 0);
  EXPECT_FALSE(form.Paused());
  // Five steps before the cache check, then one per resource set: with
  // twelve sets the seventeenth step would pass the end.
  const std::vector<int32_t> want = {6, 12, 19, 25, 31, 38, 44, 50, 56, 62, 69, 75, 81, 88, 94, 100, 100};
  // Both values are recorded after every step and compared afterwards. A step is worth 100 / 16 =
  // 6.25 percent: step 3 stands at 18.75 and gives 19, step 10 at 62.5 gives the even 62, and step
  // 17 would be 106.25 but is held at 100.
  std::vector<int32_t> got, widths;
  for (size_t i = 0; i < want.size(); ++i) {
    // The third call passes 50 and must still land on 19, the value of an ordinary third step.
    form.Progress(i < 5 ? "Loading game config..." : "Checking cache...", i == 2 ? 50 : -1);
    got.push_back(form.Percent());
    widths.push_back(form.BarFullWidth());
  }
  EXPECT_EQ(got, want) << "halves go to even (12.5 gives 12, 37.5 gives 38); other percents are ignored";
  // The bar is 300 pixels wide, so a percent is three pixels. The width follows the rounded
  // percent: step 2 gives 3 * 12 = 36, not the 37 or 38 that 12.5 percent would give.
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(widths[i], 3 * want[i]) << i;
  // The counter goes on counting after the bar has reached its end at step 16.
  EXPECT_EQ(form.Counter(), 17);
  form.Progress("Finishing...", 100);
  EXPECT_EQ(form.Percent(), 100);
  EXPECT_EQ(form.Caption(), "Finishing...");
}

TEST_F(InfoFormTest, FinishingJumpsToTheEnd) {
  TInfoForm form;
  form.Progress("Loading game config...");
  form.Progress("Finishing...", 100);
  // Two ordinary steps would stand at 12 percent, so the 100 passed in decides here, yet the call
  // still counts as a step.
  EXPECT_EQ(form.Percent(), 100);
  EXPECT_EQ(form.BarFullWidth(), 300);
  EXPECT_EQ(form.Counter(), 2);
}

TEST_F(InfoFormTest, WindowIsABorderlessCentredLoaderTitledAsTheGame) {
  TInfoForm form;
  EXPECT_FALSE(form.Window().Visible());
  form.Show();
  SDL_Window* w = form.Window().Handle();
  EXPECT_TRUE(form.Window().Visible());
  EXPECT_STREQ(SDL_GetWindowTitle(w), "Zorvex 7");
  EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS);
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w), &display), 0);
  SDL_GetWindowPosition(w, &x, &y);
  // Bounds are those of the display the window is on, whose origin need not be 0, 0 on a desktop
  // with several displays.
  EXPECT_EQ(x, display.x + (display.w - 800) / 2);
  EXPECT_EQ(y, display.y + (display.h - 600) / 2);
  EXPECT_FALSE(form.FormCloseQuery());
}

// The ink of the step's text on the window: its columns' extent in the band
// below the bar, or {-1, -1} when there is none.
std::pair<int32_t, int32_t> TextColumns(platform::LoaderWindow& W) {
  int32_t left = -1, right = -1;
  // The bar's last row is 381, so the scan starts right below it. Any pixel that differs from the
  // flat background counts as ink, soft glyph edges included.
  for (int32_t y = 382; y < 440; ++y)
    for (int32_t x = 0; x < 800; ++x)
      if (W.SurfacePixel(x, y) != kBackground) {
        // The -1 start value means nothing found yet; later rows can only widen the extent. Both
        // ends are inclusive.
        if (left < 0 || x < left) left = x;
        right = std::max(right, x);
      }
  return {left, right};
}

TEST_F(InfoFormTest, WindowSurfaceShowsTheComposedPicture) {
  TInfoForm form;
  form.Show();
  platform::LoaderWindow& w = form.Window();
  EXPECT_EQ(TextColumns(w).first, -1) << "no text before the first step";
  EXPECT_EQ(w.SurfacePixel(250, 360), kEmpty);

  form.Progress("Loading game config...");  // 6 %: 18 columns
  struct Point {
    int32_t X, Y;
    uint32_t Want;
  };
  // The 300 x 44 bar covers columns 250 to 549 and rows 338 to 381. Eighteen full columns are 250
  // to 267, so 268 is the first empty one; the other points lie just inside or outside the bar's
  // edges.
  for (const Point& p : {Point{0, 0, kBackground},
                         {799, 599, kBackground},
                         {249, 360, kBackground},
                         {250, 360, kFull},
                         {267, 381, kFull},
                         {268, 360, kEmpty},
                         {549, 381, kEmpty},
                         {550, 360, kBackground},
                         {400, 337, kBackground},
                         {400, 338, kBackground},  // clear top row
                         {260, 338, kFull},
                         {400, 339, kEmpty},
                         {400, 382, kBackground}})
    EXPECT_EQ(w.SurfacePixel(p.X, p.Y), p.Want) << p.X << "," << p.Y;
  const auto [left, right] = TextColumns(w);
  ASSERT_GE(left, 0) << "the step's text below the bar";
  // Ink is measured rather than the text's nominal width, and glyphs may have uneven blank
  // margins, hence the few pixels of tolerance.
  EXPECT_NEAR((left + right) / 2.0, 400, 3) << "centred";
  EXPECT_EQ(w.SurfacePixel(400, 300), kBackground);

  form.Progress("Finishing...", 100);
  for (const Point& p :
       {Point{250, 360, kFull}, {549, 381, kFull}, {549, 339, kFull}, {550, 360, kBackground}})
    EXPECT_EQ(w.SurfacePixel(p.X, p.Y), p.Want) << p.X << "," << p.Y;
  const auto [left2, right2] = TextColumns(w);
  // This also shows that the earlier text was wiped: leftovers of the longer one would keep the
  // extent at least as wide.
  EXPECT_LT(right2 - left2, right - left) << "\"Finishing...\" is the shorter text";
}

TEST_F(InfoFormTest, StepsDropInputAndCloseButLeaveQuitQueued) {
  TInfoForm form;
  form.Show();
  // Showing the window may queue events of its own, which would blur the counts below.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  // SDL_PushEvent returns 1 when the event was queued and 0 when a filter dropped it; a dropped
  // event would make the checks below pass for the wrong reason.
  auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  push(key);
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  push(click);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  push(text);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = form.Window().Id();
  push(close);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  SDL_Event other{};  // another window's move is not the loader's business
  other.type = SDL_WINDOWEVENT;
  other.window.event = SDL_WINDOWEVENT_MOVED;
  other.window.windowID = form.Window().Id() + 100;
  push(other);

  form.Progress("Loading game config...");
  std::vector<SDL_Event> left(16);
  // Peeking leaves the queue as it is. A failure returns a negative number, which becomes an empty
  // list and then fails the count of quits.
  const int n = SDL_PeepEvents(left.data(), int(left.size()), SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  left.resize(size_t(std::max(n, 0)));
  int quits = 0, moves = 0;
  for (const SDL_Event& e : left) {
    // This range of SDL event types spans keyboard, text input and mouse events, so it covers the
    // three inputs pushed above.
    EXPECT_FALSE(e.type >= SDL_KEYDOWN && e.type <= SDL_MOUSEWHEEL) << std::hex << e.type;
    EXPECT_FALSE(e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(e.type == SDL_WINDOWEVENT && e.window.windowID == form.Window().Id());
    quits += e.type == SDL_QUIT;
    moves += e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_MOVED;
  }
  EXPECT_EQ(quits, 1) << "the main loop still ends the game once loading is done";
  EXPECT_EQ(moves, 1);
  EXPECT_TRUE(form.Window().Visible()) << "it refuses to close";
}

// Ending the session during loading (SIGTERM) quits the game cleanly once
// the main loop runs.
TEST_F(InfoFormTest, TerminationDuringLoadingWaitsForTheMainLoop) {
  struct sigaction current {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
  // With the default action still in place, raise would kill the whole test program, so the case
  // is skipped.
  if (current.sa_handler == SIG_DFL) GTEST_SKIP() << "SDL installed no signal handlers";
  TInfoForm form;
  form.Show();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  // SDL's handler only notes the signal; the quit event appears when events are next pumped, which
  // a step has to do. The second step checks that the queued quit survives further steps.
  ASSERT_EQ(raise(SIGTERM), 0);
  form.Progress("Loading parameters...");
  form.Progress("Checking cache...");
  // With a null buffer SDL_PeepEvents just counts the matching events.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);
}

TEST_F(InfoFormTest, ClosingTheFormLeavesNoEventsOfItsWindow) {
  uint32_t id = 0;
  {
    TInfoForm form;
    form.Show();
    // The id is kept because the window is gone by the time the queue is read.
    id = form.Window().Id();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    focus.window.windowID = id;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
  }
  SDL_Event e;
  while (SDL_PollEvent(&e))
    EXPECT_FALSE(e.type == SDL_WINDOWEVENT && e.window.windowID == id) << "the game would take it as its own";
}

TEST_F(InfoFormTest, PauseUnlessFastLoadExists) {
  {
    TInfoForm form;
    EXPECT_FALSE(form.Paused());
  }
  // The marker goes away between two forms, so the second one is built without it.
  fs::remove(Dir / TInfoForm::kFastLoadFile);
  TInfoForm form;  // no step is taken: it would pause
  EXPECT_TRUE(form.Paused());
}

// The generated pictures in the build's data folder pass the form's checks
// and fill the bar from the full bar's picture.
TEST_F(InfoFormTest, ShippedPicturesLoad) {
  // fs::copy without options raises on a file that already exists, so the flat pictures have to go
  // first.
  fs::remove_all(Dir / "loader");
  fs::copy(fs::path(ZV_BINARY_DIR) / "data/loader", Dir / "loader");
  const std::vector<uint8_t> bytes = imagefile::ReadFileBytes(TInfoForm::kBarFullFile);
  const imagefile::PngImage full = imagefile::DecodePng(bytes.data(), bytes.size());
  TInfoForm form;
  form.Show();
  form.Progress("Finishing...", 100);
  // The bar's corner is at 250, 338, so window pixel 400, 360 is picture pixel 150, 22.
  EXPECT_EQ(form.Window().SurfacePixel(400, 360), full.Colour.Get(150, 22));
  EXPECT_EQ(form.Window().SurfacePixel(250, 338), full.Colour.Get(0, 0));
}

TEST_F(InfoFormTest, BadPicturesAreErrorsNamingThem) {
  struct Case {
    const char* File;
    std::string Bytes;  // "" removes the file
    std::string Error;
  };
  const auto png = [](int32_t W, int32_t H) {
    const std::vector<uint8_t> b =
        testsupport::WritePngFixture(W, H, testsupport::FlatPixels(W, H, 0xFF808080), false);
    return std::string(b.begin(), b.end());
  };
  const Case cases[] = {
      {TInfoForm::kBackgroundFile, "", "TInfoForm.FormCreate: missing picture loader/background.png"},
      {TInfoForm::kBackgroundFile, png(800, 599),
       "TInfoForm.FormCreate: loader/background.png is 800 x 599, not 800 x 600"},
      {TInfoForm::kBarEmptyFile, "not a picture",
       "TInfoForm.FormCreate: loader/bar_empty.png: PNG: not a PNG file"},
      {TInfoForm::kBarFullFile, png(200, 44),
       "TInfoForm.FormCreate: loader/bar_full.png is 200 x 44, not 300 x 44"},
      {TInfoForm::kBarFullFile, "", "TInfoForm.FormCreate: missing picture loader/bar_full.png"},
  };
  for (const Case& c : cases) {
    // Writing the full set again undoes the previous case's damage, so exactly one picture is bad
    // in each round.
    WritePictures(Dir);
    if (c.Bytes.empty())
      fs::remove(Dir / c.File);
    else
      testsupport::WriteFile(Dir / c.File, c.Bytes);
    // The form is only constructed, not shown: the pictures are checked in its constructor. A
    // picture wrongly accepted would give "(no error)" and fail the comparison.
    EXPECT_EQ(testsupport::ErrorOf([] { TInfoForm form; }), c.Error);
  }
}

}  // namespace
