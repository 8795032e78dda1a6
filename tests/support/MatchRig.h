// The match's test rig: the shipped game data (a private copy of the
// build's data as the current folder) on the recording device with the
// recording sound engine, or on GL over a window of the caller's; a small
// root layout "GameScreen" -> "GameScreen" holding the shipped score panels
// and every other child the match looks up (real classes where the match
// needs their type); scripted draws of the random generator; the frame's
// clock steps set by the test; the program's and ODE's random generators
// seeded after start-up; and level loading from a fixture element or a
// shipped one. Header-only and free of GoogleTest, so the benchmarks use it
// too; only programs that hold the physics library may make one.
#pragma once
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceRigs.h"
#include "FakeArt.h"
#include "FileIO.h"
#include "RecordingSound.h"
#include "TestSupport.h"
#include "UEffects.h"
#include "UGConfigProcessor.h"
#include "UGRandomScript.h"
#include "UGTimer.h"
#include "UGWidAnimotion.h"
#include "UGWidButton.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGWidget.h"
#include "UGWidgetStyleManager.h"
#include "UGXML.h"
#include "UGameContext.h"
#include "UGameData.h"
#include "UGameMenus.h"
#include "UMegatron.h"
#include "UModalDialog.h"
#include "UParticleWidget.h"
#include "UTrophyThumbDraw.h"

namespace testsupport {

// The widgets the match finds by name under the game screen: the shipped
// score panels' and slot machine's fragments (both panels, the skip hint,
// the particles, the machine and its reels) included as the game screen
// includes them, beside hand-made stand-ins for the rest of the screen.
inline std::string MatchScreenLayout() {
  std::string photos;
  for (const char* p : {"1", "2"})
    for (const char* s : {"Show", "Lose", "Win"})
      photos += std::string("<Widget Name=\"DicePhoto") + p + s + "\" Type=\"Animotion\" Visible=\"0\"/>";
  for (const char* n : {"1", "2", "3", "4"})
    photos += std::string("<Widget Name=\"Photo") + n + "\" Type=\"Animotion\" Visible=\"0\"/>";
  return "<Layout><Widget Name=\"GameScreen\" Type=\"Widget\" Width=\"800\" Height=\"600\">"
         "<Widget Name=\"GameScreen\" Type=\"Widget\" Width=\"800\" Height=\"600\">" +
         photos +
         "[%INCLUDE layouts/ScorePanels.xml%]"
         "<Widget Name=\"StoryDialog\" Type=\"ModalDialog\" Visible=\"0\">"
         "<Widget Name=\"Ok\" Type=\"Button\"/><Widget Name=\"Cancel\" Type=\"Button\"/></Widget>"
         "<Widget Name=\"TrophyDialog\" Type=\"ModalDialog\" Visible=\"0\" Width=\"400\" Height=\"300\">"
         "<Widget Name=\"TrophyName\" Type=\"Label\"/><Widget Name=\"TrophyDesc\" Type=\"Label\"/>"
         "<Widget Name=\"TrophyImage\" Type=\"Image\"/>"
         "<Widget Name=\"AniEffect\" Type=\"Animotion\">[%INCLUDE layouts/TrophyGlow.xml%]</Widget>"
         "<Widget Name=\"Ok\" Type=\"Button\"/><Widget Name=\"Cancel\" Type=\"Button\"/></Widget>"
         "<Widget Name=\"NewBallDialog\" Type=\"ModalDialog\" Visible=\"0\">"
         "<Widget Name=\"BallTexture\" Type=\"Image\"/><Widget Name=\"Ok\" Type=\"Button\"/></Widget>"
         "<Widget Name=\"SingleplayerContinueDialog\" Type=\"ModalDialog\" Visible=\"0\">"
         "<Widget Name=\"Ok\" Type=\"Button\"/><Widget Name=\"Cancel\" Type=\"Button\"/></Widget>"
         "<Widget Name=\"GameOverMPDialog\" Type=\"ModalDialog\" Visible=\"0\">"
         "<Widget Name=\"Ok\" Type=\"Button\"/></Widget>"
         "<Widget Name=\"Arrow\" Type=\"Animotion\" Visible=\"0\"/>"
         "<Widget Name=\"Warning\" Type=\"Widget\"/>"
         "<Widget Name=\"SequenceViewer\" Type=\"Widget\" Visible=\"0\"/>"
         "<Widget Name=\"ThrowForce\" Type=\"VerticalBar\" Empty=\"ui/gamescreen/cloud\" "
         "Full=\"ui/gamescreen/cloud\" Visible=\"0\"/>"
         "<Widget Name=\"SideArrows\" Type=\"Widget\" Visible=\"0\"/>"
         "<Widget Name=\"ThrowDiceMsg\" Type=\"Widget\" Visible=\"0\"/>" +
         fileio::ReadExistingFile("layouts/BonusPanel.xml") +
         fileio::ReadExistingFile("layouts/Megatron.xml") + "</Widget></Widget></Layout>";
}

// The widget classes of the layout that the engine does not register itself.
inline void RegisterMatchWidgetClasses() {
  auto& classes = UGWidget::WidgetClasses();
  for (const TGWidgetClass* c :
       {&TGWidget::Class, &TGWidImage::Class, &TGWidButton::Class, &TGWidLabel::Class, &TModalDialog::Class,
        &TRollOutPanel::Class, &VertBar::Class, &TFlyingBonusIcons::Class, &TSoftTurningImage::Class,
        &TTrophyThumbDraw::Class, &TGWidAnimotion::Class, &TMegatron::Class, &TRoll::Class,
        &TGameWidParticles::Class})
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) TGWidget::RegisterWidgetClass(*c);
  // The slot machine arrives along its "AniPath" show effect.
  UEffects::InstallEffectHook();
}

// The match's screen read from the current (data) folder as the game reads
// a layout, its include expanded.
inline IGXMLNodePtr ReadMatchScreenLayout() {
  const std::string file = (std::filesystem::current_path() / "MatchScreen.xml").string();
  WriteFile(file, MatchScreenLayout());
  return UGConfigProcessor::ReadConfig(file);
}

// A fixture level with the lane measures of the shipped ones, Extra inside
// its element (obstacles, decorations, colliders) and Attrs replacing
// nothing but adding to its attributes. CamPath and ShotSpots come unless
// left out.
inline std::string FixtureLevel(const std::string& Extra = "", const std::string& Attrs = "",
                                bool CamPath = true, bool ShotSpots = true) {
  std::string s =
      "<Level Id=\"0\" TrackTexture=\"textures/lane\" MaxVisibleDistance=\"3000\" TrWidth=\"70\" "
      "TrFwdDist=\"880\" TrBackDist=\"60\" TrBackSpaceDepth=\"80\" TrBackSpaceFloor=\"-80\" "
      "TrRunnersWidth=\"10\" TrFloorHeight=\"0\" TrCeilingHeight=\"300\" TrNonShrinkedSpace=\"100\" " +
      Attrs + ">";
  if (CamPath)
    s += "<CamPath TotalTime=\"3\" LookTarget=\"0 850 0\"><Key Time=\"0\" Pos=\"0 -40 40\"/>"
         "<Key Time=\"1\" Pos=\"30 300 30\"/><Key Time=\"2\" Pos=\"0 700 40\"/><Key Time=\"3\" Pos=\"0 900 "
         "60\"/>"
         "</CamPath>";
  if (ShotSpots) s += "<ShotSpots><Spot Pos=\"0 700 30\"/><Spot Pos=\"40 900 20\"/></ShotSpots>";
  return s + Extra + "</Level>";
}

// The score sheets' fonts "frame", "frame_total" and "total" as recording
// fake fonts (10 units a character, 20 high), written over whatever the
// copied data folder (the current folder) holds under those names, so a
// test reads back exactly what the sheet drew and where.
inline void RecordingScoreFonts() {
  RegisterFakeArt();
  for (const char* id : {"frame", "frame_total", "total"})
    WriteFile(std::filesystem::path("Generated") / (std::string(id) + ".xml"), FakeFontXml(id));
}

// Image fonts for the score sheets where the copied data folder has none:
// the shipped "12px" face under each missing name, so drawing on GL meets
// real glyphs.
inline void ImageScoreFonts() {
  namespace fs = std::filesystem;
  const std::string face = fileio::ReadExistingFile("Generated/12px.xml");
  for (const std::string id : {"frame", "frame_total", "total"}) {
    const fs::path file = fs::path("Generated") / (id + ".xml");
    if (fs::exists(file)) continue;
    std::string element = face;
    const std::string from = "Id=\"12px\"";
    element.replace(element.find(from), from.size(), "Id=\"" + id + "\"");
    WriteFile(file, element);
  }
}

// The players' ball textures in a pool of their own, read on request only,
// where the copied data folder's configuration has no such pool.
inline void BallTexturePool() {
  namespace fs = std::filesystem;
  if (fileio::ReadExistingFile("core/Art.xml").find("Id=\"BallTextures\"") != std::string::npos) return;
  WriteFile(fs::path("Generated") / "BallTexturesPool.xml",
            "<Resource Id=\"BallTextures\" Type=\"SeqPool\" PixelFormat=\"A8R8G8B8\" Dynamic=\"1\">"
            "<SeqDir Root=\"gfx\" Path=\"models/items/ball_textures\" DontPack=\"1\"/></Resource>");
}

// Scripted draws of UGUtils::Random for as long as the object lives (see
// UGRandomScript.h); the generator takes over once they run out.
struct ScriptedDraws {
  explicit ScriptedDraws(const std::vector<double>& Values) { UGUtils::ScriptRandom(Values); }
  ~ScriptedDraws() { UGUtils::ScriptRandom({}); }
  ScriptedDraws(const ScriptedDraws&) = delete;
  ScriptedDraws& operator=(const ScriptedDraws&) = delete;
  size_t Left() const { return UGUtils::ScriptedDrawsLeft(); }
  // The draw that makes UGUtils::RandomInt(N) give K.
  static double Int(int32_t K, int32_t N) { return (K + 0.5) / N; }
};

struct MatchRig {
  InFolder In;
  std::shared_ptr<rdev::RecordingApi> Api =
      std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical());
  std::shared_ptr<RecordingSoundEngine> Sound = std::make_shared<RecordingSoundEngine>();
  std::unique_ptr<TGameData> Game;
  // The last level element loaded (kept alive with its document).
  IGXMLNodePtr Level;

  // Window null: the recording device. Prepare runs in the copied data
  // folder before the game data starts (to add fixture resources).
  explicit MatchRig(const std::string& Tag, SDL_Window* Window = nullptr, uint32_t Seed = 7,
                    const std::function<void()>& Prepare = {})
      : In(CopyOfShippedData(Tag)) {
    if (Prepare) Prepare();
    Start(Window);
    UGUtils::RandSeed(Seed);
    dRandSetSeed(Seed);
  }
  MatchRig(const MatchRig&) = delete;
  MatchRig& operator=(const MatchRig&) = delete;

  // The game data started again on the same folder, as the next run of the
  // game finds it (the old one shuts down first, saving as it does).
  void Restart(SDL_Window* Window = nullptr) {
    Game.reset();
    Start(Window);
  }

  // The game data on the current folder with the match's screen.
  void Start(SDL_Window* Window) {
    Game = Window ? TGameData::Create("GameConfig.xml", Window, "CoreConfig.xml")
                  : TGameData::Create("GameConfig.xml", nullptr, "CoreConfig.xml", RecordingFactory(Api));
    Game->Sound = Sound;
    Game->Resources->SetResourceSet("MenuScreen");
    RegisterMatchWidgetClasses();
    const IGXMLNodePtr layout = ReadMatchScreenLayout();
    Game->SetRootWidget(TGWidget::CreateAbstract(Game.get(), *Game->StyleManager,
                                                 *TGXMLWidgetParams::CreateNamed(*layout, "GameScreen")));
  }

  TGameContext& Match() const { return Game->GameContext(); }
  // The recording device (not on GL).
  rdev::RecordingDevice& Rec() const { return *Api->LastDevice; }
  TGWidget& Screen() const { return Game->RootWidget->GetChild("GameScreen"); }
  // The clock steps the next frame sees.
  void Delta(double GameDt, double InterfaceDt) const {
    Game->GameTimer->Delta = GameDt;
    Game->InterfaceTimer->Delta = InterfaceDt;
  }
  // One frame of the running game: the clock steps set, the match's Update
  // with TimeScale, then the physics steps it made due. The steps run.
  int32_t Frame(double GameDt, double InterfaceDt = 0, float TimeScale = 1) const {
    Delta(GameDt, InterfaceDt);
    const int32_t steps = Match().Update(TimeScale);
    for (int32_t i = 0; i < steps; ++i) Match().PhysicsStep();
    return steps;
  }
  // Frames of 0.01 s at full speed for Seconds of game time.
  void Run(double Seconds) const {
    for (int32_t i = 0, n = int32_t(std::lround(Seconds * 100)); i < n; ++i) Frame(0.01, 0.01);
  }
  // Loads a level element given as text.
  void LoadLevel(const std::string& Xml) {
    Level = UGXML::LoadXML(Xml);
    Match().LoadLevelData(*Level);
  }
  // The shipped root Level number Index, handed to the match as the game
  // screen hands it.
  void LoadShippedLevel(int32_t Index) {
    Level = Game->FGameConfig->GetCollection("Level")->Item(Index);
    Match().EnterLevel(Index);
    Match().LoadLevelData(*Level);
  }
  // A one-player or two-player match of the guest (and the first computer
  // opponent) in Mode.
  void Players(int32_t Count, uint8_t Mode = 0) const {
    Game->FPlayer1 = &Game->GetGuestPlayer();
    Game->FPlayer2 = Count > 1 ? &Game->GetComputerPlayer(0) : nullptr;
    Game->FGameMode = Mode;
  }
};

}  // namespace testsupport
