// The game screen on the shipped layout and data, on the recording device:
// the pause menu driven through the widget manager over a probe state at
// the queue's head, the exit offered by the game's mode, the start of a
// level (its music, the clock, the first state by dice mode), the errors of
// a level without music, a level id past the configured ones and a layout
// lacking a child, and the queue's states freed with the screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "GameScreenRig.h"
#include "KeyMap.h"
#include "UGConfigProcessor.h"
#include "UGTimer.h"
#include "UGXML.h"
#include "UGameScreen.h"
#include "UModalDialog.h"
#include "UParticleClasses.h"
#include "UThrowStates.h"

using testsupport::GameScreenRig;

namespace {

using Log = std::vector<std::string>;

// A head that logs what reaches it and its own end.
struct Probe : TGameState {
  Probe(TGameStateQueue& Q, Log& L, std::string N = "probe") : TGameState(Q), log(L), name(std::move(N)) {}
  ~Probe() override { log.push_back(name + " freed"); }
  void Leave() override { log.push_back(name + " leave"); }
  void KeyDown(uint8_t Key, TGInputState) override { log.push_back("key " + std::to_string(Key)); }
  void MouseDown(uint8_t Button, TGInputState) override { log.push_back("down " + std::to_string(Button)); }
  Log& log;
  std::string name;
};

// Logs the level requested whenever the sounds pause or go on.
struct LevelAtPause : testsupport::RecordingSoundEngine {
  TGameData* Game = nullptr;
  void Pause(bool On) override {
    RecordingSoundEngine::Pause(On);
    Calls.push_back("level " + std::to_string(Game->LevelId()));
  }
};

struct GameScreenTest : ::testing::Test {
  static GameScreenRig& Rig() {
    static GameScreenRig& rig = []() -> GameScreenRig& {
      static GameScreenRig r("gamescreen");
      r.Game->Resources->SetResourceSet("Level01");
      return r;
    }();
    return rig;
  }
  void SetUp() override {
    ToMenu();
    Rig().Players(1);
    Rig().Sound->Calls.clear();
    G().GameTimer->Paused = false;
    while (G().PauseCount() > 0) G().Resume();
  }
  // The screen and its probes go while the log they write to is there.
  void TearDown() override { ToMenu(); }
  TGameData& G() const { return *Rig().Game; }
  TGameContext& M() const { return Rig().Match(); }
  // Back on the placeholder menu with no level requested, the level's
  // resources kept (so that entering the level loads nothing again).
  void ToMenu() const { Rig().ToMenu(true); }

  // The screen built with a running probe at the head, the match out of
  // any cinematic.
  TGameScreen& WithProbe() {
    TGameScreen& s = Rig().Build();
    TGameState::Create<Probe>(s.Queue(), L);
    Rig().Delta(0, 0);
    s.Queue().Update();
    M().SetCinematic(false);
    M().ClockForTest().FMusicFactor = 1;
    return s;
  }
  TGWidget& Menu(const TGameScreen& S) const { return S.GetChild(UGameScreen::kGameMenu); }
  void Esc() const { Rig().Widgets().KeyDown(platform::vk::Escape); }

  Log L;
};

TEST_F(GameScreenTest, EscOpensAndClosesTheMenuAndStillReachesTheMatch) {
  TGameScreen& s = WithProbe();
  Esc();
  EXPECT_EQ(G().PauseCount(), 1);
  EXPECT_TRUE(G().GameTimer->Paused);
  EXPECT_TRUE(Menu(s).Visible());
  Esc();
  EXPECT_EQ(G().PauseCount(), 0);
  EXPECT_FALSE(G().GameTimer->Paused);
  EXPECT_FALSE(Menu(s).Visible());
  EXPECT_EQ(L, (Log{"key 27", "key 27"}));
  EXPECT_EQ(Rig().Sound->Calls, (Log{"Pause(1)", "Pause(0)"}));
}

TEST_F(GameScreenTest, TheMenuButtonPausesAndTheMenuKeepsClicksFromTheMatch) {
  TGameScreen& s = WithProbe();
  Rig().Widgets().MouseMove(400, 300);
  Rig().Widgets().MouseDown(1);
  ASSERT_EQ(L, (Log{"down 1"}));
  L.clear();

  Rig().ClickAt(s.GetChild(UGameScreen::kMenuButton));
  EXPECT_EQ(G().PauseCount(), 1);
  EXPECT_TRUE(G().GameTimer->Paused);
  ASSERT_TRUE(Menu(s).Visible());
  Rig().Widgets().MouseMove(400, 550);
  Rig().Widgets().MouseDown(1);
  Rig().Widgets().MouseUp(1);
  EXPECT_EQ(L, Log{});

  Rig().ClickAt(Menu(s).GetChild(UGameScreen::kResumeButton));
  EXPECT_EQ(G().PauseCount(), 0);
  EXPECT_FALSE(G().GameTimer->Paused);
  EXPECT_FALSE(Menu(s).Visible());
}

TEST_F(GameScreenTest, NoPauseDuringACinematicYetTheKeyReachesTheMatch) {
  const struct {
    const char* What;
    bool Cinematic;
    float MusicFactor;
  } cases[] = {{"replay", true, 1}, {"music fading", false, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TGameScreen& s = WithProbe();
    L.clear();
    M().SetCinematic(c.Cinematic);
    M().ClockForTest().FMusicFactor = c.MusicFactor;
    Esc();
    Rig().ClickAt(s.GetChild(UGameScreen::kMenuButton));
    EXPECT_EQ(G().PauseCount(), 0);
    EXPECT_FALSE(G().GameTimer->Paused);
    EXPECT_FALSE(Menu(s).Visible());
    EXPECT_EQ(L.front(), "key 27");
  }
  M().SetCinematic(false);
  M().ClockForTest().FMusicFactor = 1;
}

TEST_F(GameScreenTest, AResumeOfAClosedMenuLeavesAnotherPauseHeld) {
  TGameScreen& s = WithProbe();
  G().Pause();  // the story's briefing, say
  Esc();
  Esc();
  s.Resume();
  EXPECT_EQ(G().PauseCount(), 1);
  G().Resume();
}

TEST_F(GameScreenTest, ExitResumesTheSoundsBeforeTheMenuIsRequested) {
  auto sound = std::make_shared<LevelAtPause>();
  sound->Game = &G();
  G().Sound = sound;
  G().SetLevel(0);
  TGameScreen& s = WithProbe();
  Esc();
  Rig().ClickAt(Menu(s).GetChild(UGameScreen::kExitButton));
  G().Sound = Rig().Sound;
  Log pauses;
  for (const std::string& call : sound->Calls)
    if (call.rfind("Pause", 0) == 0 || call.rfind("level", 0) == 0) pauses.push_back(call);
  EXPECT_EQ(pauses, (Log{"Pause(1)", "level 0", "Pause(0)", "level 0"}));
  EXPECT_EQ(G().LevelId(), -1);
  EXPECT_EQ(G().NextScreen(), UGameData::kMenuScreen);
  EXPECT_EQ(G().NextResourceSet(), UGameData::kMenuScreen);
  EXPECT_EQ(G().PauseCount(), 0);
  EXPECT_FALSE(G().GameTimer->Paused);
  EXPECT_EQ(L, Log{"key 27"});  // nothing of the match's end
}

TEST_F(GameScreenTest, OnlyTheStoryLeavesThroughItsOwnExit) {
  for (uint8_t mode = 0; mode <= 3; ++mode) {
    SCOPED_TRACE(int(mode));
    G().FGameMode = mode;
    const TGWidget& menu = Menu(Rig().Build());
    EXPECT_EQ(menu.GetChild(UGameScreen::kStoryExitButton).Visible(), mode == 3);
    EXPECT_EQ(menu.GetChild(UGameScreen::kExitButton).Visible(), mode != 3);
  }
  G().FGameMode = 0;
}

TEST_F(GameScreenTest, OptionsOpenOverThePausedMatch) {
  TGameScreen& s = WithProbe();
  Esc();
  Rig().ClickAt(Menu(s).GetChild(UGameScreen::kOptionsButton));
  const TModalDialog& options = s.OptionsDialog();
  EXPECT_TRUE(options.Visible());
  EXPECT_EQ(options.Result, 2);
  EXPECT_FALSE(options.OkCallback);
  EXPECT_EQ(G().PauseCount(), 1);
  // The options lie over the menu: they take the clicks now.
  EXPECT_EQ(G().RootWidget->GetModal(), &options);
}

TEST_F(GameScreenTest, EnteringALevelStartsItsMusicThenTheMatch) {
  const struct {
    int32_t Players;
    uint8_t Mode;
    bool Dice;
  } cases[] = {{1, 0, false}, {2, 0, true}, {2, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Players * 10 + c.Mode);
    Rig().Players(c.Players, c.Mode);
    ToMenu();
    // The story's briefing would hold the clock (the menu asks for it again).
    G().FStoryBriefing = false;
    G().GameTimer->Paused = true;
    Rig().Sound->Calls.clear();
    UParticleClasses::ParticleFrames.fill({0, 0, 0, 0});
    TGameScreen& s = Rig().Enter(0);
    // The particle atlas made again from the level's art.
    EXPECT_GT(UParticleClasses::ParticleFrames[0].U1, 0);
    Log music;
    for (const std::string& call : Rig().Sound->Calls)
      if (call.find("Music") != std::string::npos && call.find("Volume") == std::string::npos)
        music.push_back(call);
    EXPECT_EQ(music, (Log{"RestartMusic", "PlayMusic(HallLoop,1,1,0,-1)", "RestartMusic"}));
    EXPECT_FALSE(G().GameTimer->Paused);
    EXPECT_EQ(M().Turns().IsDiceMode(), c.Dice);
    ASSERT_EQ(s.Queue().Count(), 1u);
    EXPECT_EQ(dynamic_cast<TCreateNewBallState*>(s.Queue().Head()) != nullptr, c.Dice);
    EXPECT_EQ(dynamic_cast<TTeaseState*>(s.Queue().Head()) != nullptr, !c.Dice);
    EXPECT_EQ(s.Queue().Head()->Status(), TGameState::gsNew);
    EXPECT_EQ(&s.Match(), &M());
  }
  G().FStoryBriefing = true;
  Rig().Players(1);
}

TEST_F(GameScreenTest, ALevelWithoutMusicOrPastTheListRaises) {
  const IGXMLNodePtr config = G().FGameConfig;
  std::string text = TGConfigPreprocessor().Expand("GameConfig.xml").Text;
  const std::string track = "Track=\"HallLoop\"";
  ASSERT_NE(text.find(track), std::string::npos);
  text.erase(text.find(track), track.size());
  G().FGameConfig = UGXML::LoadXML(text);
  EXPECT_EQ(testsupport::ErrorOf([&] { Rig().Enter(0); }), "Attribute \"Track\" not found failed");
  G().FGameConfig = config;
  ToMenu();
  // Level 7 is none of the three: its set is the first level's here, so
  // only the screen can fail.
  G().SetLevel(7);
  G().SetNextResourceSet("Level01");
  EXPECT_THROW(G().UpdateScreen(), std::out_of_range);
  ToMenu();
}

// Every queue the screen makes carries the developer keys of the base state
// and of the states they hand over to; the other keys stay the states' own.
TEST_F(GameScreenTest, TheMatchQueueHasEveryStatesDeveloperKeys) {
  const TGameScreen& s = Rig().Build();
  const TDevKeys& keys = s.Queue().DevKeys();
  for (const uint8_t k : {uint8_t(platform::vk::Space), uint8_t('X'), uint8_t('M'), uint8_t('D'),
                          uint8_t('W'), uint8_t('G'), uint8_t('T'), uint8_t(platform::vk::OemPlus)})
    EXPECT_TRUE(keys.IsBound(k)) << int(k);
  for (const uint8_t k : {uint8_t('F'), uint8_t(platform::vk::Back), uint8_t('A')})
    EXPECT_FALSE(keys.IsBound(k)) << int(k);
}

TEST_F(GameScreenTest, ALayoutLackingAChildRaisesNamingIt) {
  const struct {
    const char* Children;
    const char* Error;
  } cases[] = {
      {"", "TGWidget.GetChild: Child \"BtnMenu\" not found in \"GameScreen\""},
      {"<Widget Name=\"BtnMenu\" Type=\"Button\"/>",
       "TGWidget.GetChild: Child \"GameMenuDialog\" not found in \"GameScreen\""},
      {"<Widget Name=\"BtnMenu\" Type=\"Button\"/><Widget Name=\"GameMenuDialog\" Type=\"ModalDialog\">"
       "<Widget Name=\"Resume\" Type=\"Button\"/><Widget Name=\"Options\" Type=\"Button\"/>"
       "<Widget Name=\"Exit1\" Type=\"Button\"/></Widget>",
       "TGWidget.GetChild: Child \"Exit2\" not found in \"GameMenuDialog\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Error);
    const IGXMLNodePtr layout =
        UGXML::LoadXML(std::string("<Layout><Widget Name=\"GameScreen\" Type=\"Widget\">"
                                   "<Widget Name=\"GameScreen\" Type=\"GameScreen\">") +
                       c.Children + "</Widget></Widget></Layout>");
    EXPECT_EQ(testsupport::ErrorOf([&] {
                TGWidget::CreateAbstract(&G(), *G().StyleManager,
                                         *TGXMLWidgetParams::CreateNamed(*layout, "GameScreen"));
              }),
              c.Error);
  }
  // Without the options dialog the menu's button fails when used.
  const IGXMLNodePtr layout = UGXML::LoadXML(
      "<Layout><Widget Name=\"GameScreen\" Type=\"Widget\"><Widget Name=\"GameScreen\" Type=\"GameScreen\">"
      "<Widget Name=\"BtnMenu\" Type=\"Button\"/><Widget Name=\"GameMenuDialog\" Type=\"ModalDialog\">"
      "<Widget Name=\"Resume\" Type=\"Button\"/><Widget Name=\"Options\" Type=\"Button\"/>"
      "<Widget Name=\"Exit1\" Type=\"Button\"/><Widget Name=\"Exit2\" Type=\"Button\"/></Widget>"
      "</Widget></Widget></Layout>");
  G().SetRootWidget(TGWidget::CreateAbstract(&G(), *G().StyleManager,
                                             *TGXMLWidgetParams::CreateNamed(*layout, "GameScreen")));
  EXPECT_EQ(testsupport::ErrorOf([&] { Rig().GameScreen().Options(); }),
            "TGameScreen.OptionsDialog: Child \"OptionsDialog\" not found in \"GameScreen\"");
}

TEST_F(GameScreenTest, TheScreenFreesItsStatesWithoutTheirLeaveAndKeepsTheMatch) {
  TGameScreen& s = Rig().Build();
  TGameState::Create<Probe>(s.Queue(), L, "first");
  TGameState::Create<Probe>(s.Queue(), L, "second");
  Rig().Delta(0, 0);
  s.Queue().Update();
  TGameContext* match = &s.Match();
  ToMenu();
  EXPECT_EQ(L, (Log{"first freed", "second freed"}));
  EXPECT_EQ(&G().GameContext(), match);
}

}  // namespace
