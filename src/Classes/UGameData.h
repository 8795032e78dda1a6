// The game's application root and its player profiles.
//
// TGameData owns everything long-lived of the game: over the widget root it
// keeps "GameConfig.xml", the stored profiles with the current one, the guest
// and the computer opponents, the user's settings (full screen, sound,
// volumes, tips), the graphics quality, the score table's option, the match's
// players and mode, and the requests for the next resource set and screen.
//
// Profiles and settings are read once at start and written once at
// shut-down into the settings store (keys "Data", "DefaultScores",
// "GFXQualityLevel"). A damaged "Data" never stops the game and never loses
// it: the original is kept as "Data.bad" (later ones as "Data.bad.1",
// "Data.bad.2", ..., never over an earlier one), the records that read
// whole are loaded, one warning box says so, and "Data" is only ever
// replaced once the original is safe. A "Data" that cannot be read at all
// (a folder in its place) is left alone: the game starts without profiles
// and saves none over it. A failed save leaves the old files whole.
//
// The start-up runs behind a loading window (IGProgressWindow), one step
// per stage, and ends with the first screen requested: every later screen
// change is a pair of requests (resource set, screen) that UpdateScreen
// carries out inside the next frame's scene.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TextCodec.h"
#include "TrophyNames.h"
#include "UGAppData.h"
#include "UProgressWindow.h"
#include "UUtils.h"
#include "ValueStream.h"

class TGameContext;
class TGameData;
class TGWidLabel;

namespace UGameData {

// The caption of the game's own message boxes.
inline const std::string kProductTitle = "Zorvex 7";
// The guest's name and avatar; the guest is never stored.
inline const std::string kGuestName = textcodec::Utf8ToCp1251("Гость");
inline const std::string kGuestAvatar = "avatars/guest";
inline constexpr int32_t kGuestBall = 4;
// The settings-store keys of the game.
inline const std::string kDataKey = "Data";
inline const std::string kDataBackupKey = "Data.bad";
// The largest "Data" the game reads. Real profiles take a few kilobytes
// each, saved matches included; a file past this is damage, refused
// before it is read, and a list that would grow past it is not saved.
inline constexpr uint64_t kMaxDataBytes = uint64_t{16} << 20;
inline const std::string kDefaultScoresKey = "DefaultScores";
inline const std::string kQualityKey = "GFXQualityLevel";
// The trophies the match awards, by the names it looks them up with; the
// configuration's "Trophies" must hold every one.
inline constexpr const auto& kTrophyNames = trophies::kNames;
// The challenges of the single-player game.
inline constexpr int32_t kChallengeCount = 10;
// The names the start-up and the screen switch look up.
inline const std::string kMenuScreen = "MenuScreen";
inline const std::string kSplashScreen = "SplashScreen";
inline const std::string kComixScreen = "ComixScreen";
inline const std::string kGameScreen = "GameScreen";
inline const std::string kLoadingMovie = "ui/loading_movie";
inline const std::string kStatsFont = "12px";
inline const std::string kPlayerLabel = "PlayerLabel";
// The menu's options dialog and its full-screen box, kept in step with Alt+Enter.
inline const std::string kOptionsDialog = "OptionsDialog";
inline const std::string kFullScreenBox = "FullScreen";
inline constexpr int32_t kPlayerLabelCount = 6;
// The texture caches whose presence tells which depths can be switched to.
inline const std::string kCache16Bit = "_GameScreenCommon.16.bun";
inline const std::string kCache32Bit = "_GameScreenCommon.32.bun";
// The menu's greetings: a profile made in this run, and one from before.
inline const std::string kGreetingNew = textcodec::Utf8ToCp1251("Привет,  ");
inline const std::string kGreetingBack = textcodec::Utf8ToCp1251("С возвращением,  ");

// True for the names a new or renamed profile may not take: "guest" and the
// guest's own name, in any letter case (Cyrillic folded too, Ё included).
bool IsReservedPlayerName(std::string_view Name);

// The start-up's cache check, then the menu's resources: with loading given
// up every resource set of Config is activated once, so that only what the
// caches lack is built (and saved), each set a step of Info when given;
// then "MenuScreen" is loaded.
void CheckResourceCache(TGResManager& Resources, const IGXMLNode& Config, IGProgressWindow* Info);

// The game's own resource types ("CustomMesh"), registered once after the
// engine's: what the game's root registers, and what any other root run
// over the shipped configuration needs, since every type it names must be
// known before a set is activated.
void RegisterResourceClasses();

// The game's root behind a widget's AppData, or nullptr for a widget built
// under another root (the engine's own screens and rigs).
TGameData* FindGame(TGAppData* AppData);
// The same for code that works only inside the game: another root raises,
// naming Where (the caller).
TGameData& GameOf(TGAppData* AppData, const std::string& Where);

}  // namespace UGameData

// A stored player profile: the user's settings, statistics, trophies,
// challenge progress and story progress.
class TPlayer {
 public:
  // The initial values; the settings are the game's current ones.
  explicit TPlayer(TGameData* GameData);

  bool IsComputer() const { return Skill >= 0; }
  // The story's skill override for a computer opponent, else Skill.
  int32_t EffectiveSkill() const;
  std::string GetSkillName() const;
  std::string GetAvatarSeqId() const;
  std::string GetBallTextureSeqId() const;
  // Bit N mod 32 of Trophies.
  bool HasTrophyId(int32_t N) const;
  void SetTrophyId(int32_t N, bool On);
  bool HasTrophy(const std::string& TrophyName) const;
  void SetTrophy(const std::string& TrophyName, bool On);
  // The profile's settings into the game's setters.
  void ApplySettings();
  // The game's current settings into the profile; the profile is then no
  // longer new.
  void StoreSettings();
  // One stored record. Reading clamps what indexes the configured lists or
  // must stay in range (avatar, ball, stage, challenge, cups, volumes);
  // a record cut short raises valuestream::StreamReadError.
  void ReadFromStream(valuestream::ValueReader& Reader);
  void WriteToStream(valuestream::ValueWriter& Writer) const;
  // The per-frame hook of the current profile.
  void Update() {}
  // The fewest bytes one stored record takes.
  static size_t MinRecordBytes();

  TGameData* GameData;
  std::string Name;
  int32_t Total = 0;
  int32_t Best = 0;
  bool FullScreen = false;
  bool MuteSounds = false;
  int32_t MusicVolume = 100;
  int32_t SoundVolume = 100;
  bool ShowTips = true;
  int32_t Avatar = 0;
  int32_t Ball = 0;
  int32_t Skill = -1;
  uint32_t Trophies = 0;
  std::array<int32_t, UGameData::kChallengeCount> Attempts{};
  int32_t Challenge = 0;
  bool AllChallenges = false;
  int32_t Strikes = 0;
  int32_t JawsCount = 0;
  int32_t BoxCount = 0;
  bool IsNew = true;
  int32_t Stage = 0;
  int32_t StageGames = 0;
  int32_t Cups1 = 0;
  int32_t Cups2 = 0;
  int32_t LastStoryResult = 0;
  std::string SavedMatch;
  bool ShowIntro = true;
  bool StageDone = false;
  std::array<bool, 4> StageCompleted{};
  int32_t NeedCompleteStage = -1;

 private:
  void ClampStoredValues();
};

// What the reading of a stored "Data" value gave.
struct TProfileLoadRec {
  std::vector<std::unique_ptr<TPlayer>> Players;  // at most MaxPlayers, IsNew cleared
  TPlayer* Current = nullptr;                     // one of Players, or none
  bool Damaged = false;                           // the value did not read whole
  std::string Problem;                            // why, when damaged
};

class TGameData : public TGAppData {
 public:
  // The start-up: both configurations, the stored quality level, the
  // engine's services (on ApiFactory's device back end; empty: GL on
  // Window), the guest and computer profiles, the match object, the stored
  // settings and profiles, the texture-cache check, the first screen's
  // requests and the settings applied, each stage a step of the loading
  // window that ProgressWindow makes (empty: none). The window is gone on
  // return, also when a stage raises.
  static std::unique_ptr<TGameData> Create(const std::string& GameConfigName, SDL_Window* Window,
                                           const std::string& CoreConfigName,
                                           const TGDeviceApiFactory& ApiFactory = {},
                                           const TGProgressWindowFactory& ProgressWindow = {});
  // After a complete start-up, SaveOnShutdown unless it already ran; never
  // throws.
  ~TGameData() override;

  // --- profiles
  void LoadPlayerLists();
  int32_t PlayerCount() const { return static_cast<int32_t>(FPlayers.size()); }
  // Nothing for an index out of range.
  TPlayer* GetPlayer(int32_t I) const;
  TPlayer* FindPlayer(const std::string& Name) const;
  // A new profile (settings copied, new), or nothing when the name is taken
  // or the list is full. It does not become current.
  TPlayer* AddPlayer(const std::string& Name);
  // The caller makes nothing current first when P is current.
  void DeletePlayer(TPlayer* P);
  TPlayer* GetCurrentPlayer() const { return FCurrentPlayer; }
  // The old profile keeps the current settings, the new one's are applied.
  void SetCurrentPlayer(TPlayer* P);
  int32_t MaxPlayers() const { return FMaxPlayers; }
  TPlayer& GetGuestPlayer() const { return *FGuestPlayer; }
  // An index out of range raises std::out_of_range.
  TPlayer& GetComputerPlayer(int32_t I) const;
  int32_t ComputerPlayerCount() const { return static_cast<int32_t>(FComputerPlayers.size()); }
  // The trophy's index in the configuration; an unknown name raises.
  int32_t TrophyId(const std::string& Name) const;
  // The Item children of the first List element of the game configuration
  // (none without one).
  IGXMLCollectionPtr GameList(const std::string& List, const std::string& Item) const;
  int32_t GameListCount(const std::string& List, const std::string& Item) const;
  // The developer mode: the current profile is the configured developer
  // profile ("DeveloperProfile", compared exactly; empty: none).
  bool IsDebugPlayer() const;

  // --- stored settings
  int32_t LoadGFXQualityLevel() const;
  // The Initial settings, the score option and the profiles; a damaged
  // "Data" is recovered (see the unit's header).
  void LoadSettings();
  // Writes "DefaultScores", "GFXQualityLevel" and, unless the damaged
  // original could not be kept, "Data" (refused, the old file kept, when
  // the list would outgrow kMaxDataBytes). Each key is written aside and
  // renamed; a failure raises after trying every key.
  void SaveSettings();
  // The stored "Data" text's profiles; no file access.
  TProfileLoadRec ReadProfiles(std::string_view StoredText);
  // The profile stream of the current list.
  std::string WriteProfiles() const;
  // Shut-down: the current profile keeps the settings and everything is
  // saved. A failure shows one box and returns false (exit code 1).
  bool SaveOnShutdown();
  // Whether a damaged original could not be kept, so "Data" stays untouched.
  bool KeepsStoredData() const { return FKeepStoredData; }

  // --- story progress of the current profile (asserts there is one)
  void NewStory();
  bool StoryInProgress() const;
  void StartStoryStage();

  // --- settings of the current user
  bool GetFullScreen() const { return FFullScreen; }
  void SetFullScreen(bool B) { FFullScreen = B; }
  bool GetMuteSounds() const { return FMuteSounds; }
  void SetMuteSounds(bool B);
  int32_t GetMusicVolume() const { return FMusicVolume; }
  void SetMusicVolume(int32_t V);
  int32_t GetSoundVolume() const { return FSoundVolume; }
  void SetSoundVolume(int32_t V);
  bool GetShowTips() const { return FShowTips; }
  void SetShowTips(bool B) { FShowTips = B; }
  int32_t GetGFXQualityLevel() const { return FGFXQualityLevel; }
  // Clamped to 0..2, then applied.
  void SetGFXQualityLevel(int32_t Q);
  // The texture depth (0: 16-bit, else 32-bit, each only when its cache
  // exists) and multisampling (level 2 only; without it the level is 1).
  void ApplyQuality();
  bool Has16Bit() const { return FHas16Bit; }
  bool Has32Bit() const { return FHas32Bit; }
  // The device follows the full-screen setting.
  void ApplyFullScreen() override;
  // "CustomMesh" after the engine's resource types.
  void RegisterResourceClasses() override;
  // The device's switch; the setting follows the device.
  void ToggleFullscreen() override;

  // --- per frame
  // Inside the scene after the widgets: the statistics, then the pending
  // resource-set change and screen switch, then the menu's greetings.
  void UpdateScreen();
  // The developer's overlay while FShowStats is set.
  void DrawStats();
  // The loading picture shown at once, for the comics' long load.
  void ShowLoadingMovie();
  // The Name of the root widget; empty without one.
  std::string GetScreenName() const;
  // The index of the configured Level whose "Id" is the current level.
  int32_t SceneIdForCurLevel() const;

  // --- pausing: sounds stop with the first Pause and go on with the last Resume
  void Pause();
  void Resume();
  int32_t PauseCount() const { return FPauseCount; }
  // The tick of the interval timer of Period (see TITimers::Tick).
  bool IntervalElapsed(float Period) { return FIntervalTimers.Tick(Period); }
  TITimers& IntervalTimers() { return FIntervalTimers; }
  TGameContext& GameContext() const { return *FGameContext; }

  // --- screen and level requests, carried out by the next frame
  void SetNextResourceSet(const std::string& Name) { FNextResourceSet = Name; }
  void SetNextScreen(const std::string& Name) { FNextScreen = Name; }
  const std::string& NextResourceSet() const { return FNextResourceSet; }
  const std::string& NextScreen() const { return FNextScreen; }
  void RequestScreenReload() { FReloadScreen = true; }
  bool ReloadRequested() const { return FReloadScreen; }
  // The level's set ("Level" + two digits of Id + 1) and "GameScreen";
  // -1: the menu. Nothing when Id is the level already requested.
  void SetLevel(int32_t Id);
  int32_t LevelId() const { return FLevelId; }
  bool IsSinglePlayerGame() const { return FPlayer2 == nullptr; }

  IGXMLNodePtr FGameConfig;
  // The score table's option to show its built-in rows.
  bool FDefaultScores = true;
  // The match: 0 standard, 1 bonus set, 2 professional, 3 story.
  uint8_t FGameMode = 0;
  TPlayer* FPlayer1 = nullptr;
  TPlayer* FPlayer2 = nullptr;
  std::array<int32_t, 20> BonusSlots{};
  bool FShowStats = false;
  bool FStoryBriefing = true;
  int32_t FSkillOverride = -1;
  bool FComicPreview = false;

 private:
  TGameData(const IGXMLNodePtr& CoreConfig, const IGXMLNodePtr& GameConfig);
  // A copy of the stored "Data" under a name no earlier copy has taken
  // (without Readable, a "Data" that cannot be read, it is only left
  // alone), then one warning box with what was recovered.
  void KeepDamagedData(const std::string& Problem, bool Readable);
  // The rest of the start-up once the object exists: the device and the
  // art, the player lists, the game context, the settings and the art cache.
  void StartUp(SDL_Window* Window, const TGDeviceApiFactory& ApiFactory, IGProgressWindow& Info);
  // Builds the requested screen and brings it to the front.
  void BuildScreen();
  void UpdateGreetings();
  // The greeting set on the menu's labels by name, which are then kept for
  // the frames that follow on the same tree.
  void GreetAndFindLabels();
  void ForgetGreetingLabels();
  friend class TPlayer;

  std::vector<std::unique_ptr<TPlayer>> FPlayers;
  int32_t FMaxPlayers = 0;
  TPlayer* FCurrentPlayer = nullptr;
  bool FFullScreen = false;
  bool FMuteSounds = false;
  int32_t FMusicVolume = 100;
  int32_t FSoundVolume = 100;
  bool FShowTips = true;
  std::string FNextResourceSet;
  std::string FNextScreen;
  int32_t FLevelId = -1;
  std::unique_ptr<TPlayer> FGuestPlayer;
  std::vector<std::unique_ptr<TPlayer>> FComputerPlayers;
  bool FReloadScreen = false;
  int32_t FGFXQualityLevel = 0;
  bool FHas16Bit = true;
  bool FHas32Bit = true;
  int32_t FPauseCount = 0;
  TITimers FIntervalTimers;
  std::unique_ptr<TGameContext> FGameContext;
  std::string FGreeting;
  // The six greeting labels of the menu tree FGreetingTree, found at the
  // widget manager's root generation FGreetingGeneration. Labels live as
  // long as their tree and a tree goes only through the manager's SetRoot,
  // so they are used only while both still match; null: not looked up.
  std::array<TGWidLabel*, UGameData::kPlayerLabelCount> FGreetingLabels{};
  const TGWidget* FGreetingTree = nullptr;
  uint32_t FGreetingGeneration = 0;
  std::string FDeveloperProfile;
  // Set once the start-up has run to its end: only then does shut-down save.
  bool FStarted = false;
  bool FShutdownDone = false;
  bool FShutdownSaved = false;
  bool FKeepStoredData = false;
};
