// The game's form over the game data on the recording device: the loading
// window's bar through the start-up, the developer's F1, the per-frame
// switch after the widgets, and the exit codes of a failed start-up and a
// failed save.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameDataRig.h"
#include "KeyMap.h"
#include "LoaderPictures.h"
#include "ReadOnlyFolder.h"
#include "TestSupport.h"
#include "UGResManager.h"
#include "UGameForm.h"
#include "UInfoForm.h"
#include "UTrackObjects.h"

namespace fs = std::filesystem;
using platform::FormEvent;
using platform::FormEventKind;
using testsupport::GameDataRig;
using testsupport::MessageBoxes;

namespace {

// MenuScreen is the first of the Count sets and the rest are numbered from 1, so 2 gives
// MenuScreen and Set1. A Count below 1 still gives MenuScreen.
std::string ResourceSets(int32_t Count) {
  std::string out = "<ResourceSet Name=\"MenuScreen\"/>";
  for (int32_t i = 1; i < Count; ++i) out += "<ResourceSet Name=\"Set" + std::to_string(i) + "\"/>";
  return out;
}

// The loading window, noting the bar's position after every step.
class NotingInfoForm : public TInfoForm {
 public:
  explicit NotingInfoForm(std::vector<int32_t>& Percents) : FPercents(Percents) {}
  // The base class goes first, since the value noted is the position it worked out for the bar and
  // not the Percent passed in.
  void Progress(const std::string& Text, int32_t Percent) override {
    TInfoForm::Progress(Text, Percent);
    FPercents.push_back(this->Percent());
  }

 private:
  // Belongs to the test and has to outlive the window, which is why the test declares its vector
  // outside the form's block.
  std::vector<int32_t>& FPercents;
};

class GameFormDataTest : public testing::Test {
 protected:
  // The pictures and the fast-load file must be in the folder before a form is created there. The
  // message boxes are shared by all tests, so they are cleared on both sides of each one.
  GameFormDataTest() {
    testsupport::WriteLoaderPictures(Dir);
    testsupport::WriteFile(Dir / TInfoForm::kFastLoadFile, "");
    MessageBoxes().clear();
  }
  ~GameFormDataTest() override {
    MessageBoxes().clear();
    // Events left in SDL's queue would otherwise reach the next test's form.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  void Key(TGameForm& Form, uint16_t K, platform::TShiftState Shift = {}) {
    FormEvent e;
    e.Kind = FormEventKind::KeyDown;
    e.Key = K;
    e.Shift = Shift;
    Form.Dispatch(e);
  }

  fs::path Dir = testsupport::MakeTempDir("gameformdata");
};

// Five steps before the cache check, one per resource set, then the end:
// with twelve sets the bar reaches its end one step early and stays there.
TEST_F(GameFormDataTest, TheLoadingBarThroughTheStartUp) {
  GameDataRig rig(Dir, testsupport::FixtureGameConfig(),
                  testsupport::FixtureCoreConfig("%KEY%", "", ResourceSets(12)));
  testsupport::InFolder here(Dir);
  std::vector<int32_t> percents;
  {
    // The first argument makes the device, the second the loading window. The window is shown
    // before it is handed over, and the form owns it from then on.
    TGameForm form(testsupport::RecordingFactory(rig.Api), [&] {
      auto f = std::make_unique<NotingInfoForm>(percents);
      f->Show();
      return std::unique_ptr<IGProgressWindow>(std::move(f));
    });
    form.Create();
    ASSERT_NE(form.GameData(), nullptr);
  }
  // Five steps, twelve sets and the end make 18 entries. The bar moves 6.25 a step, with halves
  // going to the even number: 12.5 gives 12 and 37.5 gives 38. The 16th step reaches 100 and the
  // last two stay there.
  const std::vector<int32_t> want = {6,  12, 19, 25, 31, 38, 44,  50,  56,
                                     62, 69, 75, 81, 88, 94, 100, 100, 100};
  EXPECT_EQ(percents, want);
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(GameFormDataTest, F1TogglesTheStatisticsForTheDeveloperProfileOnly) {
  GameDataRig rig(Dir);
  testsupport::InFolder here(Dir);
  // A null window is allowed: the start-up then runs without showing its progress.
  TGameForm form(testsupport::RecordingFactory(rig.Api), [] { return nullptr; });
  form.Create();
  TGameData& gd = *form.GameData();
  const struct {
    const char* Player;  // nullptr: none
    // The name has to match exactly. A different capital or a trailing space is enough to leave
    // the key without effect.
    bool Toggles;
  } cases[] = {{nullptr, false}, {"halvorquin", false}, {"Halvorquin ", false}, {"Halvorquin", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Player ? c.Player : "none");
    gd.SetCurrentPlayer(nullptr);
    if (c.Player) {
      TPlayer* p = gd.FindPlayer(c.Player);
      if (!p) {
        // A full player list takes no more names, so the first player makes room. The current
        // player was set to none above, so the one deleted is not in use.
        if (gd.PlayerCount() == gd.MaxPlayers()) gd.DeletePlayer(gd.GetPlayer(0));
        p = gd.AddPlayer(c.Player);
      }
      gd.SetCurrentPlayer(p);
    }
    gd.FShowStats = false;
    Key(form, UGameForm::kStatsKey);
    EXPECT_EQ(gd.FShowStats, c.Toggles);
    // For the developer this second press switches the statistics off again; for the others they
    // simply stay off.
    Key(form, UGameForm::kStatsKey);
    EXPECT_FALSE(gd.FShowStats);
  }
  // Alt+Enter reaches the game data's toggle, whose setting follows the device.
  Key(form, platform::vk::Return, {platform::ssAlt});
  EXPECT_TRUE(gd.GetFullScreen());
  EXPECT_TRUE(gd.Device->FullScreen);
}

TEST_F(GameFormDataTest, TheStartUpRegistersTheLaneObjectsAndTheEndDropsThem) {
  GameDataRig rig(Dir);
  testsupport::InFolder here(Dir);
  // Clears classes an earlier test may have left, so that the six counted below come from this
  // start-up.
  UTrackObjects::FreeClasses();
  {
    TGameForm form(testsupport::RecordingFactory(rig.Api), [] { return nullptr; });
    form.Create();
    EXPECT_EQ(UTrackObjects::Classes().size(), 6u);
    // The curves are loaded by the start-up as well, so asking for one must work by now. Leaving
    // the block destroys the form, which has to empty the class list.
    EXPECT_NO_THROW(UTrackObjects::ShockCurve(5));
  }
  EXPECT_TRUE(UTrackObjects::Classes().empty());
}

TEST_F(GameFormDataTest, TheFrameEndsWithTheRequestedSwitch) {
  GameDataRig rig(Dir, testsupport::FixtureGameConfig(),
                  testsupport::FixtureCoreConfig("%KEY%", "", ResourceSets(2)));
  testsupport::InFolder here(Dir);
  TGameForm form(testsupport::RecordingFactory(rig.Api), [] { return nullptr; });
  form.Create();
  // This only notes the wish. The switch waits for the end of the tick, after the widgets are
  // done, so that no widget loses its resources while it is being updated or drawn.
  form.GameData()->SetNextResourceSet("Set1");
  form.FrameTick();
  EXPECT_EQ(form.GameData()->Resources->GetResourceSet(), "Set1");
  EXPECT_FALSE(rig.Rec().InScene());
}

TEST_F(GameFormDataTest, ExitCodes) {
  // A failed start-up: one box, code 1, the settings as they were.
  {
    // This configuration has no MaxPlayers, so reading it stops the start-up with the message
    // checked below.
    GameDataRig rig(Dir / "broken", testsupport::FixtureGameConfig("DefGFXQualityLevel=\"1\""));
    testsupport::WriteLoaderPictures(rig.Dir);
    testsupport::WriteFile(rig.Dir / TInfoForm::kFastLoadFile, "");
    testsupport::InFolder here(rig.Dir);
    fs::create_directories(rig.SettingsDir());
    // One byte, written beforehand. If the failed run had stored its settings, DefaultScores would
    // exist as well; the size and the missing file together show that nothing was saved.
    testsupport::WriteFile(rig.SettingFile("GFXQualityLevel"), "0");
    bool ran = false;
    EXPECT_EQ(UGameForm::RunGame([&](TGameForm&) { ran = true; }, testsupport::RecordingFactory(rig.Api)), 1);
    EXPECT_FALSE(ran);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].Text, "Attribute \"MaxPlayers\" not found failed");
    EXPECT_EQ(MessageBoxes()[0].Caption, "Zorvex 7");
    EXPECT_EQ(fs::file_size(rig.SettingFile("GFXQualityLevel")), 1u);
    EXPECT_FALSE(fs::exists(rig.SettingFile("DefaultScores")));
  }
  MessageBoxes().clear();
  // A driver without the GL the game needs: the form's one box, code 1, and
  // the start-up goes no further.
  {
    GameDataRig rig(Dir / "nogl");
    testsupport::WriteLoaderPictures(rig.Dir);
    testsupport::WriteFile(rig.Dir / TInfoForm::kFastLoadFile, "");
    testsupport::InFolder here(rig.Dir);
    bool ran = false;
    // An empty pointer together with an error text is how a factory reports that no device could
    // be made.
    const TGDeviceApiFactory noGL = [](const TGDeviceParamsRec&, std::string& Error) {
      Error = "no context";
      return std::shared_ptr<rdev::Api>();
    };
    EXPECT_EQ(UGameForm::RunGame([&](TGameForm&) { ran = true; }, noGL), 1);
    EXPECT_FALSE(ran);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_NE(MessageBoxes()[0].Text.find("minimum system requirements"), std::string::npos);
    EXPECT_EQ(MessageBoxes()[0].Caption, "Zorvex 7");
  }
  MessageBoxes().clear();
  // A run ended by the player saves the three keys: code 0.
  GameDataRig rig(Dir / "fine");
  testsupport::WriteLoaderPictures(rig.Dir);
  testsupport::WriteFile(rig.Dir / TInfoForm::kFastLoadFile, "");
  testsupport::InFolder here(rig.Dir);
  // The callback takes the place of the game's loop. Terminating at once is a normal end, so
  // RunGame goes on to store the settings.
  EXPECT_EQ(UGameForm::RunGame([](TGameForm& F) { F.Terminate(); }, testsupport::RecordingFactory(rig.Api)),
            0);
  EXPECT_TRUE(MessageBoxes().empty());
  for (const char* key : {"Data", "DefaultScores", "GFXQualityLevel"})
    EXPECT_TRUE(fs::exists(rig.SettingFile(key))) << key;
  // A save that fails: its box, code 1.
  std::unique_ptr<testsupport::ReadOnlyFolder> locked;
  // The lock is held outside the callback because the settings are stored after it returns; a
  // local one would be released too early. Data is deleted first because a read-only folder
  // prevents creating a file but need not prevent rewriting an existing one.
  const int32_t code = UGameForm::RunGame(
      [&](TGameForm& F) {
        fs::remove(rig.SettingFile("Data"));
        locked = std::make_unique<testsupport::ReadOnlyFolder>(rig.SettingsDir());
        F.Terminate();
      },
      testsupport::RecordingFactory(rig.Api));
  // Asked before the exit code is checked, since where the folder stays writable the save succeeds
  // and the code would be 0.
  if (!locked->Works()) GTEST_SKIP() << "the folder cannot be made read-only here";
  EXPECT_EQ(code, 1);
  EXPECT_EQ(MessageBoxes().size(), 1u);
}

}  // namespace
