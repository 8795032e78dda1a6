// The game data's start-up stages behind a recording progress window, its
// failure, and the per-frame switch, pausing, quality and the other
// services of the application root, on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "GameDataRig.h"
#include "RecordingSound.h"
#include "TestSupport.h"
#include "UGResManager.h"
#include "UGWidScreen.h"
#include "UGameContext.h"
#include "UGameData.h"

namespace fs = std::filesystem;
using testsupport::GameDataRig;

namespace {

// Runs the game data's start-up and its per-frame services against fixture configurations in a
// temporary folder, with a recording device in place of a real one. Progress windows write their
// steps into a vector owned by the test, so the order of the stages can be compared after the
// window itself is gone. Most checks follow one pattern: build a rig, start the game data, clear
// the recorder's log, make one call, then compare what was recorded. Settings are checked through
// the files they are stored in, read back whole by this helper.
std::string ReadFile(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every step as "Text" or "Text|Percent" when a percent is given.
class RecordingProgress : public IGProgressWindow {
 public:
  // Only a reference is kept, so the vector must outlive the window. The tests declare it before
  // the start-up and read it after the window has been freed.
  explicit RecordingProgress(std::vector<std::string>& Steps) : FSteps(Steps) {}
  void Progress(const std::string& Text, int32_t Percent) override {
    // A negative percent stands for no percent and leaves the text bare, while a text of
    // "Finishing..." with 100 is stored as "Finishing...|100".
    FSteps.push_back(Percent < 0 ? Text : Text + "|" + std::to_string(Percent));
  }

 private:
  std::vector<std::string>& FSteps;
};

// A recording window that notes in Alive whether it still exists.
class WatchedProgress : public RecordingProgress {
 public:
  // Alive belongs to the test and is set here and cleared by the destructor, so it can still be
  // read when the window no longer exists.
  WatchedProgress(std::vector<std::string>& Steps, bool& Alive) : RecordingProgress(Steps), FAlive(Alive) {
    FAlive = true;
  }
  ~WatchedProgress() override { FAlive = false; }

 private:
  bool& FAlive;
};

// Gives one empty element per name, in the order given. That order matters, since the cache pass
// ends on the last set listed.
std::string ResourceSets(const std::vector<std::string>& Names) {
  std::string out;
  for (const std::string& n : Names) out += "<ResourceSet Name=\"" + n + "\"/>";
  return out;
}

// GoogleTest builds a new fixture object for each test, so MakeTempDir is called again before each
// body runs.
class StartUpTest : public testing::Test {
 protected:
  fs::path Dir = testsupport::MakeTempDir("gamedatastart");
};

// Three resource sets are configured, so "Checking cache..." must appear three times between the
// parameters and the final step. A set added to the configuration needs one more such entry in the
// expected list.
TEST_F(StartUpTest, StagesInOrderWithOneCacheStepPerResourceSet) {
  GameDataRig rig(
      Dir, testsupport::FixtureGameConfig(),
      testsupport::FixtureCoreConfig("%KEY%", "", ResourceSets({"MenuScreen", "Level01", "Help"})));
  std::vector<std::string> steps;
  bool windowAlive = false;
  auto gd = rig.Start([&] { return std::make_unique<WatchedProgress>(steps, windowAlive); });
  EXPECT_FALSE(windowAlive);  // freed before the game window shows
  const std::vector<std::string> expected = {
      "Loading game config...",   "Loading game config...", "Initializing...",
      "Creating game context...", "Loading parameters...",  "Checking cache...",
      "Checking cache...",        "Checking cache...",      "Finishing...|100"};
  EXPECT_EQ(steps, expected);
  // The pass ended on "Help"; the menu's set is the one active after it.
  EXPECT_EQ(gd->Resources->GetResourceSet(), "MenuScreen");
  EXPECT_EQ(gd->NextResourceSet(), "MenuScreen");
  EXPECT_EQ(gd->NextScreen(), "SplashScreen");
  EXPECT_EQ(gd->LevelId(), -1);
  EXPECT_EQ(gd->GameContext().GameData(), gd.get());
  EXPECT_EQ(gd->PauseCount(), 0);
}

// The attributes given here leave out MaxPlayers, so the start-up gets through its first stages
// and throws while creating the game context. The stored quality of 2 differs from the configured
// default of 1, so writing the default over it would show.
TEST_F(StartUpTest, AFailedStageFreesTheWindowAndSavesNothing) {
  GameDataRig rig(Dir, testsupport::FixtureGameConfig("DefGFXQualityLevel=\"1\" InitialFullScreen=\"0\""));
  fs::create_directories(rig.SettingsDir());
  testsupport::WriteFile(rig.SettingFile("GFXQualityLevel"), "2");
  std::vector<std::string> steps;
  bool windowAlive = false;
  std::string error;
  try {
    // If nothing were thrown, error would stay empty and the comparison below would fail, so a
    // start that succeeds is caught as well.
    rig.Start([&] { return std::make_unique<WatchedProgress>(steps, windowAlive); });
  } catch (const TMyException& e) {
    error = e.what();
  }
  EXPECT_EQ(error, "Attribute \"MaxPlayers\" not found failed");
  EXPECT_FALSE(windowAlive);
  EXPECT_EQ(steps.back(), "Creating game context...");
  // The settings stay as they were: nothing was written.
  EXPECT_EQ(ReadFile(rig.SettingFile("GFXQualityLevel")), "2");
  EXPECT_FALSE(fs::exists(rig.SettingFile("Data")));
  EXPECT_FALSE(fs::exists(rig.SettingFile("DefaultScores")));
}

// Each row asks for a level and lists what results from it. The request is clamped to 0..2 first,
// then limited by what the device and the cache offer: 9 becomes 2, and reads back as 1 because
// that row has no multisampling. Level 0 lowers the depth only when the 16-bit cache exists.
TEST_F(StartUpTest, QualityLevels) {
  struct Case {
    const char* CoreAttrs;
    bool Cache16;  // the 16-bit texture cache exists
    int32_t Level;
    int32_t ReadsBack;
    bool Is32Bit;
    bool Multisampling;
  } cases[] = {
      {"", false, 2, 1, true, false},  // no multisampling: level 2 reads back 1
      {"MultiSampling=\"4\"", false, 2, 2, true, true},
      {"MultiSampling=\"4\"", false, 1, 1, true, false},
      {"", false, 0, 0, true, false},  // without the 16-bit cache the depth stays
      {"", true, 0, 0, false, false},
      {"", true, -5, 0, false, false},  // clamped
      {"", true, 9, 1, true, false},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // Each case gets a numbered folder of its own, so the level saved by one case is not the
    // stored level of the next. The increment comes after the trace has taken n, so both carry the
    // same number.
    GameDataRig rig(Dir / std::to_string(n++), testsupport::FixtureGameConfig(),
                    testsupport::FixtureCoreConfig("%KEY%", c.CoreAttrs));
    // A first run records the art's state, so that the caches made after it
    // count as current.
    rig.Start().reset();
    const fs::path cache = UGUtils::CacheDir();
    if (c.Cache16)
      testsupport::WriteFile(cache / UGameData::kCache16Bit, "");
    else
      fs::remove(cache / UGameData::kCache16Bit);
    // The marker file must be added or removed before this second start, whose object is the one
    // asked for Has16Bit.
    auto gd = rig.Start();
    EXPECT_TRUE(gd->Resources->Is32Bit());  // the stored level 1
    EXPECT_EQ(gd->Has16Bit(), c.Cache16);
    gd->SetGFXQualityLevel(c.Level);
    EXPECT_EQ(gd->GetGFXQualityLevel(), c.ReadsBack);
    EXPECT_EQ(gd->Resources->Is32Bit(), c.Is32Bit);
    EXPECT_EQ(gd->Device->MultisamplingOn(), c.Multisampling);
    // What is saved is the level that reads back, not the one requested: the first row asks for 2
    // and must store "1".
    gd->SaveOnShutdown();
    EXPECT_EQ(ReadFile(rig.SettingFile("GFXQualityLevel")), std::to_string(c.ReadsBack));
  }
  // The last case leaves the marker behind, and the cache folder comes from UGUtils rather than
  // from the rig, so it is removed here to keep it from later starts that use the same folder.
  fs::remove(fs::path(UGUtils::CacheDir()) / UGameData::kCache16Bit);
}

// Pauses nest. Each pause repeats Pause(1) to the sound engine, but a resume reaches it only when
// the count ends at zero: going from 2 to 1 makes no call, going from 1 to 0 sends Pause(0).
TEST_F(StartUpTest, PauseCountsAndResumeNeverGoesBelowZero) {
  GameDataRig rig(Dir);
  auto gd = rig.Start();
  auto* sound = new testsupport::RecordingSoundEngine;
  // The game data owns the engine from here on. The raw pointer only serves to read the calls and
  // is valid as long as gd keeps this engine.
  gd->Sound.reset(sound);
  const struct {
    bool Pause;
    int32_t Count;
    const char* Call;
  } steps[] = {
      {false, 0, "Pause(0)"},  // a resume with nothing paused keeps sounds on
      {true, 1, "Pause(1)"},  {true, 2, "Pause(1)"},  {false, 1, nullptr},
      {false, 0, "Pause(0)"}, {false, 0, "Pause(0)"},
  };
  for (const auto& s : steps) {
    // Emptied before each step, so that the comparison sees the calls of that step alone. A null
    // Call in the table stands for no call at all.
    sound->Calls.clear();
    s.Pause ? gd->Pause() : gd->Resume();
    EXPECT_EQ(gd->PauseCount(), s.Count);
    EXPECT_EQ(sound->Calls, s.Call ? std::vector<std::string>{s.Call} : std::vector<std::string>{});
  }
}

// Toggling changes the setting and the device together, whereas SetFullScreen and ApplyFullScreen
// split the same change into two steps.
TEST_F(StartUpTest, FullScreenToggleTakesTheDevicesState) {
  GameDataRig rig(Dir);
  auto gd = rig.Start();
  EXPECT_FALSE(gd->Device->FullScreen);
  gd->ToggleFullscreen();
  EXPECT_TRUE(gd->Device->FullScreen);
  EXPECT_TRUE(gd->GetFullScreen());
  gd->ToggleFullscreen();
  EXPECT_FALSE(gd->GetFullScreen());
  // The setting alone changes nothing until it is applied.
  gd->SetFullScreen(true);
  EXPECT_FALSE(gd->Device->FullScreen);
  gd->ApplyFullScreen();
  EXPECT_TRUE(gd->Device->FullScreen);
}

// The scene id is the level's position in the Levels list, not its own id: level 7 is third and
// gives 2. Before any SetLevel the current level is -1, which matches no entry and raises the
// error.
TEST_F(StartUpTest, SceneIdForCurLevel) {
  GameDataRig rig(Dir, testsupport::FixtureGameConfig(
                           testsupport::kFixtureGameAttrs,
                           testsupport::kFixtureGameBody + testsupport::FixtureMatchBlock() +
                               "<Levels><Level Id=\"3\"/><Level Id=\"0\"/><Level Id=\"7\"/></Levels>"));
  auto gd = rig.Start();
  EXPECT_EQ(testsupport::AnyErrorOf([&] { gd->SceneIdForCurLevel(); }),
            "TGameData.SceneIdForCurLevel: no sceneId match for -1");
  const std::pair<int32_t, int32_t> cases[] = {{3, 0}, {0, 1}, {7, 2}};
  for (const auto& [id, index] : cases) {
    gd->SetLevel(id);
    EXPECT_EQ(gd->SceneIdForCurLevel(), index);
  }
  // An unknown level must fail even after successful lookups, rather than return the index found
  // last.
  gd->SetLevel(5);
  EXPECT_EQ(testsupport::AnyErrorOf([&] { gd->SceneIdForCurLevel(); }),
            "TGameData.SceneIdForCurLevel: no sceneId match for 5");
}

TEST_F(StartUpTest, IntervalTimersRunOnTheGameDataFrames) {
  GameDataRig rig(Dir);
  auto gd = rig.Start();
  // One frame of 0.25 seconds holds two whole intervals of 0.1. Each true answer uses up one
  // interval, which is what ends the loop, and the remaining 0.05 is too short for a third tick.
  gd->IntervalTimers().Update(0.25f);
  int32_t ticks = 0;
  while (gd->IntervalElapsed(0.1f)) ++ticks;
  EXPECT_EQ(ticks, 2);
}

// The menu's set is the cache pass's last one here: the start-up then loads
// what the pass gave up, so the statistics' font is there.
TEST_F(StartUpTest, StatisticsDrawOnlyWhenSwitchedOn) {
  GameDataRig rig(Dir, testsupport::FixtureGameConfig(),
                  testsupport::FixtureCoreConfig("%KEY%", "",
                                                 "<Resource Id=\"12px\" Type=\"SysFont\" Face=\"Tahoma\" "
                                                 "Size=\"8\"/><ResourceSet Name=\"MenuScreen\"><Include "
                                                 "ResType=\"Font\"/></ResourceSet>"));
  auto gd = rig.Start();
  ASSERT_TRUE(gd->Device->BeginFrame());
  // Drops the calls made by the start-up and by BeginFrame, so the counts below belong to
  // DrawStats alone.
  rig.Rec().ClearLog();
  gd->DrawStats();
  EXPECT_EQ(rig.Rec().Count(rdev::Call::DrawPrimitive), 0u);
  gd->FShowStats = true;
  gd->DrawStats();
  EXPECT_GT(rig.Rec().Count(rdev::Call::DrawPrimitive), 0u);
  gd->Device->EndFrame();
}

}  // namespace

namespace {

// A first screen with nothing on it.
const std::string kBareSplash =
    "<WidgetStyle Name=\"Widget\" DefaultWidget=\"Widget\"/><WidgetStyle Name=\"Screen\" "
    "DefaultWidget=\"Screen\"><Visual Name=\"Image\" Type=\"Image\"/></WidgetStyle><Widget "
    "Name=\"SplashScreen\" Type=\"Widget\"><Widget Name=\"SplashScreen\" Type=\"Screen\"/></Widget>";

// The comics' long load shows the loading picture first, presented inside
// the open scene, which stays open for the rest of the frame.
TEST_F(StartUpTest, SwitchingToTheComicsPresentsTheLoadingPictureInsideTheScene) {
  fs::create_directories(Dir / "gfx" / "ui");
  fs::copy_file(fs::path(ZV_BINARY_DIR) / "data" / "gfx" / "ui" / "loading_movie.4.png",
                Dir / "gfx" / "ui" / "loading_movie.4.png");
  const std::string pool =
      "<Resource Id=\"Interface\" Type=\"SeqPool\" PixelFormat=\"A8R8G8B8\"><SeqDir Root=\"gfx\" "
      "Path=\"ui\"/></Resource>";
  const std::string set = "><Include ResType=\"SeqPool\"/></ResourceSet>";
  GameDataRig rig(Dir, testsupport::FixtureGameConfig(),
                  testsupport::FixtureCoreConfig(
                      "%KEY%", "",
                      pool + "<ResourceSet Name=\"MenuScreen\"" + set + "<ResourceSet Name=\"ComixScreen\"" +
                          set + "<ResourceSet Name=\"HelpScreen\"></ResourceSet>" + kBareSplash));
  // The class list is shared by the whole process, and another test may have filled it already, so
  // a class is registered only if it is not there yet.
  for (const TGWidgetClass* c : {&TGWidget::Class, &TGWidScreen::Class})
    if (!std::count(UGWidget::WidgetClasses().begin(), UGWidget::WidgetClasses().end(), c))
      TGWidget::RegisterWidgetClass(*c);
  // The sequence folder is configured as the relative path "gfx", so the folder holding the copied
  // picture has to be current before the start-up.
  testsupport::InFolder here(Dir);
  auto gd = rig.Start();
  // The order of the rows matters. The second ComixScreen row finds that set already active, so
  // there is no load and no picture is due.
  const struct {
    const char* Set;
    bool Picture;
  } cases[] = {{"MenuScreen", false}, {"ComixScreen", true}, {"ComixScreen", false}, {"HelpScreen", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Set);
    gd->SetNextResourceSet(c.Set);
    ASSERT_TRUE(gd->Device->BeginFrame());
    rig.Rec().ClearLog();
    gd->UpdateScreen();
    EXPECT_EQ(gd->Resources->GetResourceSet(), c.Set);
    std::vector<rdev::Call> calls;
    // Scene calls are kept along with draws and presents, so ending or reopening the scene around
    // the picture would add entries and fail the comparison. Other device calls are ignored.
    for (const rdev::RecordedCall& call : rig.Rec().Calls)
      if (call.Kind == rdev::Call::DrawPrimitive || call.Kind == rdev::Call::Present ||
          call.Kind == rdev::Call::EndScene || call.Kind == rdev::Call::BeginScene)
        calls.push_back(call.Kind);
    const std::vector<rdev::Call> expected =
        c.Picture ? std::vector<rdev::Call>{rdev::Call::DrawPrimitive, rdev::Call::Present}
                  : std::vector<rdev::Call>{};
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(rig.Rec().InScene());
    gd->Device->EndFrame();
  }
}

}  // namespace
