// The game's root on the recording device over a small fixture
// configuration written into a folder of the caller's: silent sound, its own
// settings folder. Header-only and free of GoogleTest, so benchmarks and
// fuzzers can use it too.
#pragma once
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DeviceRigs.h"
#include "UGameData.h"

namespace testsupport {

// Root attributes of the fixture game configuration.
inline const std::string kFixtureGameAttrs =
    "MaxPlayers=\"2\" DefGFXQualityLevel=\"1\" InitialFullScreen=\"0\" InitialMusicVolume=\"70\" "
    "InitialSoundVolume=\"60\" InitialMuteSounds=\"0\" InitialShowTips=\"1\" DeveloperProfile=\"Halvorquin\"";

// Its lists: three avatars, five balls, three trophies, two opponents and
// three story stages (the second with a middle comic).
inline const std::string kFixtureGameBody = R"(
<ComputerOpponents>
  <Player Name="Easy" Avatar="1" Ball="2" Skill="0"/>
  <Player Name="Hard" Avatar="2" Ball="3" Skill="2" NeedCompleteStage="1"/>
</ComputerOpponents>
<Avatars><Avatar SeqId="a/one"/><Avatar SeqId="a/two"/><Avatar SeqId="a/three"/></Avatars>
<BallTextures>
  <BallTexture SeqId="b/0"/><BallTexture SeqId="b/1"/><BallTexture SeqId="b/2"/>
  <BallTexture SeqId="b/3"/><BallTexture SeqId="b/4"/>
</BallTextures>
<Trophies><Trophy Name="King"/><Trophy Name="Rookie"/><Trophy Name="Dust"/></Trophies>
<Story>
  <Stage Intro="S1Intro" Ending="S1Ending" OpponentProfile="0" Skill="1" Location="4"/>
  <Stage Intro="S2Intro" Middle="S2Middle" Ending="S2Ending" OpponentProfile="1" Skill="2" Location="2"/>
  <Stage Intro="S3Intro" Ending="S3Ending" OpponentProfile="1" Skill="0" Location="7"/>
</Story>
)";

// Every required key of the match's tuning values, with the lane running
// along +Y from (0, 0, 5).
inline const std::string kFixtureGameDataAttrs =
    "ThrowPosition=\"0 0 5\" ThrowYaw=\"270\" QuibbsYaw=\"0\" BallRadius=\"5\" BallMass=\"10\" "
    "LargeBallMass=\"40\" FirstQuibbDist=\"820\" QuibbsHeight=\"0\" QuibbsDist=\"20\" QuibbsScale=\"0,1\" "
    "QuibbsMass=\"3\" QuibbsFlagsDist=\"25\" SmallQuibbsMass=\"1,5\" LargeQuibbsScale=\"0,16\" "
    "SmallQuibbsScale=\"0,06\" QuibbFallTime=\"2\" ThrowForceMin=\"250\" ThrowForceMax=\"600\" "
    "ControlForce=\"3000\" LargeBallControlForce=\"6000\" RagdollPunchForce=\"40\" "
    "ShieldsRagdollPunchForce=\"400\" StrikeSloMoTimeScale=\"0,25\" StrikeSloMoInTime=\"0,2\" "
    "StrikeSloMoOutTime=\"0,3\" SpareSloMoTimeScale1=\"0,5\" SpareSloMoCamShakePosition=\"2\" "
    "SpareSloMoCamShakeAngles=\"1\" SpareSloMoQuibbFallTime=\"1\" ObstaclesOffset=\"20\" "
    "ObstaclesScale=\"1\" ObstaclesMass=\"400\" MagnetForce=\"20000\" OilForce=\"5000\" "
    "RocketTurnSpeed=\"30\"";

// The least the match object is made from: the tuning values, a small bonus
// table, one held sequence, the sixteen overlay animotions (empty) and the
// computer's bonus script.
inline std::string FixtureMatchBlock(const std::string& GameDataAttrs = kFixtureGameDataAttrs) {
  std::string s = "<GameData " + GameDataAttrs + "/>";
  s += "<Bonuses><Bonus Name=\"Large ball\" Tex=\"largeball\" Type=\"good\" Chance=\"1\"/>"
       "<Bonus Name=\"Small ball\" Tex=\"smallball\" Type=\"bad\" Chance=\"1\"/></Bonuses>";
  s += "<AnimationSequences Fps=\"25\"><Sequence Name=\"Idle\" Start=\"0\"/></AnimationSequences>";
  for (const char* name : {"Aurora1", "Aurora2", "Spare", "Strike", "DoubleStrike", "TripleStrike",
                           "MenuMask", "next_player", "dirty_trick", "YouLose", "YouWin", "LevelComplete",
                           "LevelFailed", "Draw", "FourStrike", "FiveStrike"})
    s += std::string("<Widget Name=\"") + name + "\"/>";
  s += "<AIChoosesGoodBonus><If><Choose Bonus=\"None\" Chance=\"1\"/></If></AIChoosesGoodBonus>";
  s += "<Megatron><Good><Comb Chance=\"1\"/></Good><Bad><Comb Chance=\"1\"/></Bad></Megatron>";
  return s;
}

inline std::string FixtureGameConfig(const std::string& Attrs = kFixtureGameAttrs,
                                     const std::string& Body = kFixtureGameBody + FixtureMatchBlock()) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GameConfig " + Attrs + ">" + Body + "</GameConfig>\n";
}

// The fixture engine configuration: silent sound, the settings under Key,
// one resource set "MenuScreen" unless Body gives others.
inline std::string FixtureCoreConfig(const std::string& Key, const std::string& Attrs = "",
                                     const std::string& Body = "<ResourceSet Name=\"MenuScreen\"/>") {
  return "<CoreConfig SoundsEnabled=\"0\" Version=\"1.0\" RegistryKey=\"" + Key + "\" " + Attrs + ">" + Body +
         "</CoreConfig>";
}

struct GameDataRig {
  std::filesystem::path Dir;
  std::string Key;  // the settings folder's "RegistryKey"
  std::shared_ptr<rdev::RecordingApi> Api =
      std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical());

  // Writes both configurations into Dir; the settings live in the per-user
  // folder under "Settings-" + Dir's name.
  // CoreConfig, when given, is the engine configuration's text with "%KEY%"
  // standing for the settings folder's key.
  explicit GameDataRig(const std::filesystem::path& Dir, const std::string& GameConfig = FixtureGameConfig(),
                       std::string CoreConfig = {})
      : Dir(Dir), Key("Settings-" + Dir.filename().string()) {
    std::filesystem::create_directories(Dir);
    std::ofstream(Dir / "GameConfig.xml", std::ios::binary) << GameConfig;
    if (CoreConfig.empty()) CoreConfig = FixtureCoreConfig("%KEY%");
    if (const size_t at = CoreConfig.find("%KEY%"); at != std::string::npos) CoreConfig.replace(at, 5, Key);
    std::ofstream(Dir / "CoreConfig.xml", std::ios::binary) << CoreConfig;
  }

  // ProgressWindow: the loading window the start-up shows (none when empty).
  std::unique_ptr<TGameData> Start(const TGProgressWindowFactory& ProgressWindow = {}) const {
    return TGameData::Create((Dir / "GameConfig.xml").string(), nullptr, (Dir / "CoreConfig.xml").string(),
                             RecordingFactory(Api), ProgressWindow);
  }
  // The same start-up on the GL back end over Window.
  std::unique_ptr<TGameData> StartOn(SDL_Window* Window) const {
    return TGameData::Create((Dir / "GameConfig.xml").string(), Window, (Dir / "CoreConfig.xml").string());
  }
  // The device the start-up made.
  rdev::RecordingDevice& Rec() const { return *Api->LastDevice; }
  // The settings folder and one stored key's file.
  std::filesystem::path SettingsDir() const { return std::filesystem::path(UGUtils::GameDataPath()) / Key; }
  std::filesystem::path SettingFile(const std::string& K) const { return SettingsDir() / K; }
};

}  // namespace testsupport
