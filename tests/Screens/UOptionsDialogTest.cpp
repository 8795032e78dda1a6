// The options dialog over the game data on the recording device and sound:
// each setting live and put back by Cancel in its order, Ok after nothing,
// the quality boxes as one choice and the two message boxes, the bars
// filled without their events, and "Credits" only from the menus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "StoryScreensRig.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

using Calls = std::vector<std::string>;

class OptionsTest : public testing::Test {
 protected:
  fs::path Dir = testsupport::MakeTempDir("optionsdialog");
  // The fixture starts at music 70, sound 60, quality 1, windowed.
  std::unique_ptr<storyrig::Rig> Make(const std::string& CoreAttrs = "", const std::string& Extra = "") {
    auto r = std::make_unique<storyrig::Rig>(Dir / std::to_string(N++),
                                             storyrig::OptionsScreen("Options", Extra), CoreAttrs);
    r->Show("Options");
    return r;
  }
  static TOptionsDialog& Dialog(storyrig::Rig& R) { return R.Find<TOptionsDialog>("Options/OptionsDialog"); }
  static TGWidCheckBox& Box(storyrig::Rig& R, const std::string& Name) {
    return R.Find<TGWidCheckBox>("Options/OptionsDialog/" + Name);
  }
  // A click as the player makes it: the box toggles, then its handler.
  static void Click(storyrig::Rig& R, const std::string& Name) { Box(R, Name).Click(R.Input); }
  // A bar moved by the player to Percent.
  static void Drag(storyrig::Rig& R, const std::string& Name, double Percent) {
    auto& bar = R.Find<TGWidScrollBar>("Options/OptionsDialog/" + Name);
    bar.SetPercent(Percent);
    bar.OnChange(bar);
  }
  static std::vector<bool> Checked(storyrig::Rig& R) {
    return {Box(R, "GFXLow").Checked, Box(R, "GFXMed").Checked, Box(R, "GFXHigh").Checked};
  }
  int N = 0;
};

TEST_F(OptionsTest, EachSettingIsLiveAndCancelPutsEverythingBackInOrder) {
  // Cancel's tail of sound calls is the same for every case: music, sound, mute.
  const Calls restore = {"SetMusicVolume(70)", "SetSoundVolume(60)", "SetMuted(0)"};
  struct Case {
    const char* What;
    void (*Act)(storyrig::Rig&);
    Calls Live;  // the sound calls of the change itself
  } cases[] = {
      {"music", [](storyrig::Rig& R) { Drag(R, "MusicVolume", 40); }, {"SetMusicVolume(40)"}},
      {"sound", [](storyrig::Rig& R) { Drag(R, "SoundVolume", 25); }, {"SetSoundVolume(25)"}},
      {"full screen", [](storyrig::Rig& R) { Click(R, "FullScreen"); }, {}},
      {"quality", [](storyrig::Rig& R) { Click(R, "GFXHigh"); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto r = Make("MultiSampling=\"4\"");
    TGameData& g = *r->Game;
    Dialog(*r).DialogShow({}, {});
    r->Sound->Calls.clear();
    c.Act(*r);
    EXPECT_EQ(r->Sound->Calls, c.Live);
    // In effect at once, before Ok or Cancel.
    const bool fullScreen = std::string(c.What) == "full screen";
    EXPECT_EQ(g.GetMusicVolume(), std::string(c.What) == "music" ? 40 : 70);
    EXPECT_EQ(g.GetSoundVolume(), std::string(c.What) == "sound" ? 25 : 60);
    EXPECT_EQ(g.Device->FullScreen, fullScreen);
    EXPECT_EQ(g.GetGFXQualityLevel(), std::string(c.What) == "quality" ? 2 : 1);
    r->Sound->Calls.clear();
    Dialog(*r).DoCancel();
    EXPECT_EQ(r->Sound->Calls, restore);
    EXPECT_EQ(g.GetMusicVolume(), 70);
    EXPECT_EQ(g.GetSoundVolume(), 60);
    EXPECT_FALSE(g.GetFullScreen());
    EXPECT_FALSE(g.Device->FullScreen);
    EXPECT_EQ(g.GetGFXQualityLevel(), 1);
    EXPECT_FALSE(g.Device->MultisamplingOn());
    EXPECT_FALSE(Dialog(*r).Visible());
  }
}

TEST_F(OptionsTest, OpeningFiresNoBarEventAndOkAfterNothingChangesNothing) {
  auto r = Make();
  TGameData& g = *r->Game;
  g.SetMusicVolume(30);
  g.SetSoundVolume(90);
  r->Sound->Calls.clear();
  int calls = 0;
  Dialog(*r).DialogShow([&](TGWidget&) { ++calls; }, {});
  EXPECT_EQ(r->Sound->Calls, Calls{});
  EXPECT_EQ(r->Find<TGWidScrollBar>("Options/OptionsDialog/MusicVolume").GetPercent(), 30);
  EXPECT_EQ(r->Find<TGWidScrollBar>("Options/OptionsDialog/SoundVolume").GetPercent(), 90);
  EXPECT_EQ(Checked(*r), (std::vector<bool>{false, true, false}));
  Dialog(*r).DoOk();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r->Sound->Calls, Calls{});
  EXPECT_EQ(g.GetMusicVolume(), 30);
  EXPECT_EQ(g.GetSoundVolume(), 90);
  EXPECT_EQ(g.GetGFXQualityLevel(), 1);
  EXPECT_FALSE(g.Device->FullScreen);
}

TEST_F(OptionsTest, HighQualityWithoutMultisamplingStaysMediumAndSaysSo) {
  auto r = Make();  // the fixture's device offers no multisampling
  Dialog(*r).DialogShow({}, {});
  Click(*r, "GFXHigh");
  EXPECT_EQ(r->Game->GetGFXQualityLevel(), 1);
  EXPECT_EQ(Checked(*r), (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(r->Find<TModalDialog>("Options/FSAANoSupportDialog").Visible());
  EXPECT_FALSE(r->Find<TModalDialog>("Options/NeedRestartDialog").Visible());
}

TEST_F(OptionsTest, LowQualityWithOnlyTheDeepCacheAsksForARestart) {
  // No 16-bit texture cache: the textures stay 32-bit until the next start.
  fs::remove(fs::path(UGUtils::CacheDir()) / UGameData::kCache16Bit);
  auto r = Make();
  ASSERT_FALSE(r->Game->Has16Bit());
  Dialog(*r).DialogShow({}, {});
  Click(*r, "GFXLow");
  EXPECT_EQ(r->Game->GetGFXQualityLevel(), 0);
  EXPECT_TRUE(r->Game->Resources->Is32Bit());
  EXPECT_EQ(Checked(*r), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(r->Find<TModalDialog>("Options/NeedRestartDialog").Visible());
  EXPECT_FALSE(r->Find<TModalDialog>("Options/FSAANoSupportDialog").Visible());
  // Back to medium: the deep textures are what it wants, nothing to say.
  r->Find<TModalDialog>("Options/NeedRestartDialog").Ok();
  Click(*r, "GFXMed");
  EXPECT_FALSE(r->Find<TModalDialog>("Options/NeedRestartDialog").Visible());
}

TEST_F(OptionsTest, ExactlyOneQualityBoxStaysCheckedWhateverIsClicked) {
  auto r = Make("MultiSampling=\"4\"");
  Dialog(*r).DialogShow({}, {});
  // Clicking the checked box toggles it off first; the dialog checks it again.
  for (const char* name :
       {"GFXMed", "GFXMed", "GFXHigh", "GFXHigh", "GFXLow", "GFXMed", "GFXLow", "GFXHigh"}) {
    SCOPED_TRACE(name);
    Click(*r, name);
    const std::vector<bool> boxes = Checked(*r);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), true), 1);
    EXPECT_TRUE(boxes[size_t(r->Game->GetGFXQualityLevel())]);
    EXPECT_TRUE(Box(*r, name).Checked);
  }
}

TEST_F(OptionsTest, CreditsLeadToTheCreditsScreenOnlyFromTheMenus) {
  auto r = Make("", "<Widget Name=\"Credits\" Type=\"Button\" X=\"140\" Y=\"240\"/>");
  TGameData& g = *r->Game;
  TGWidget& credits = r->Find<TGWidget>("Options/OptionsDialog/Credits");
  Dialog(*r).DialogShow({}, {});
  // In a level the pause menu's copy must not leave it behind its own exit.
  g.SetLevel(1);
  credits.OnClick(credits);
  EXPECT_EQ(g.NextScreen(), "GameScreen");
  EXPECT_EQ(g.NextResourceSet(), "Level02");
  g.SetLevel(-1);
  credits.OnClick(credits);
  EXPECT_EQ(g.NextScreen(), "CreditsScreen");
  EXPECT_EQ(g.NextResourceSet(), "CreditsScreen");
}

}  // namespace
