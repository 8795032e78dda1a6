#include "UGameData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>

#include "FileIO.h"
#include "MessageBox.h"
#include "TextCodec.h"
#include "UCursor.h"
#include "UCustomMesh.h"
#include "UGConfigProcessor.h"
#include "UGFont.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGUtils.h"
#include "UGWidCheckBox.h"
#include "UGWidLabel.h"
#include "UGWidScreen.h"
#include "UGameContext.h"
#include "UStretchButton.h"

namespace {

using valuestream::ValueReader;
using valuestream::ValueWriter;

// The fields of one stored record, in their stored order. Reading, writing
// and the record's smallest size all walk this one list.
template <class P, class V>
void VisitStoredFields(P& Player, V& Visit) {
  Visit(Player.Name);
  Visit(Player.Stage);
  Visit(Player.StageGames);
  Visit(Player.Cups1);
  Visit(Player.Cups2);
  Visit(Player.SavedMatch);
  Visit(Player.ShowIntro);
  Visit(Player.StageDone);
  for (auto& done : Player.StageCompleted) Visit(done);
  Visit(Player.Total);
  Visit(Player.Best);
  Visit(Player.ShowTips);
  Visit(Player.FullScreen);
  Visit(Player.MusicVolume);
  Visit(Player.SoundVolume);
  Visit(Player.MuteSounds);
  Visit(Player.Avatar);
  Visit(Player.Ball);
  Visit(Player.Challenge);
  Visit(Player.AllChallenges);
  for (auto& attempts : Player.Attempts) Visit(attempts);
  Visit(Player.Trophies);
  Visit(Player.Strikes);
  Visit(Player.JawsCount);
  Visit(Player.BoxCount);
}

struct FieldReader {
  ValueReader& R;
  void operator()(std::string& S) { S = R.ReadString(); }
  void operator()(int32_t& I) { I = R.ReadInteger(); }
  void operator()(uint32_t& U) { U = static_cast<uint32_t>(R.ReadInteger()); }
  void operator()(bool& B) { B = R.ReadBoolean(); }
};

struct FieldWriter {
  ValueWriter& W;
  void operator()(const std::string& S) { W.WriteString(S); }
  void operator()(int32_t I) { W.WriteInteger(I); }
  void operator()(uint32_t U) { W.WriteInteger(static_cast<int32_t>(U)); }
  void operator()(bool B) { W.WriteBoolean(B); }
};

// The smallest encodings: an empty short string, a one-byte integer, a
// Boolean tag.
struct FieldSizer {
  size_t Bytes = 0;
  void operator()(const std::string&) { Bytes += 2; }
  void operator()(int32_t) { Bytes += 2; }
  void operator()(uint32_t) { Bytes += 2; }
  void operator()(bool) { Bytes += 1; }
};

int32_t ClampInt(int32_t V, int32_t Lo, int32_t Hi) {
  return std::max(Lo, std::min(V, Hi));
}

// An index into a list of Count entries; 0 when the list is empty.
int32_t ClampIndex(int32_t V, int32_t Count) {
  return ClampInt(V, 0, std::max(Count, 1) - 1);
}

bool IsHexDigit(char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F');
}

// A whole decimal number that fits an Integer, with an optional sign.
bool TryWholeNumber(std::string_view S, int32_t& Value) {
  const bool signed_ = !S.empty() && (S[0] == '-' || S[0] == '+');
  const bool negative = signed_ && S[0] == '-';
  size_t i = signed_ ? 1 : 0;
  if (i == S.size()) return false;
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < '0' || S[i] > '9') return false;
    v = v * 10 + (S[i] - '0');
    if (v > int64_t{1} << 31) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

// Lower case of the 1251 letters: Latin, the Russian alphabet with Ё and the
// other Cyrillic capitals of the code page.
char FoldCase1251(char C) {
  const auto u = static_cast<uint8_t>(C);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (u >= 0xC0 && u <= 0xDF) return static_cast<char>(u + 32);
  switch (u) {
    case 0x80:
      return static_cast<char>(0x90);  // Ђ
    case 0x81:
      return static_cast<char>(0x83);  // Ѓ
    case 0x8A:
      return static_cast<char>(0x9A);  // Љ
    case 0x8C:
      return static_cast<char>(0x9C);  // Њ
    case 0x8D:
      return static_cast<char>(0x9D);  // Ќ
    case 0x8E:
      return static_cast<char>(0x9E);  // Ћ
    case 0x8F:
      return static_cast<char>(0x9F);  // Џ
    case 0xA1:
      return static_cast<char>(0xA2);  // Ў
    case 0xA3:
      return static_cast<char>(0xBC);  // Ј
    case 0xA5:
      return static_cast<char>(0xB4);  // Ґ
    case 0xA8:
      return static_cast<char>(0xB8);  // Ё
    case 0xAA:
      return static_cast<char>(0xBA);  // Є
    case 0xAF:
      return static_cast<char>(0xBF);  // Ї
    case 0xB2:
      return static_cast<char>(0xB3);  // І
    case 0xBD:
      return static_cast<char>(0xBE);  // Ѕ
    default:
      return C;
  }
}

std::string FoldCase1251(std::string_view S) {
  std::string out(S);
  for (char& c : out) c = FoldCase1251(c);
  return out;
}

const std::string& Cp1251(const char* Utf8Text, std::string& Cache) {
  if (Cache.empty()) Cache = textcodec::Utf8ToCp1251(Utf8Text);
  return Cache;
}

}  // namespace

namespace UGameData {

bool IsReservedPlayerName(std::string_view Name) {
  static const std::string guest = FoldCase1251(kGuestName);
  const std::string folded = FoldCase1251(Name);
  return folded == "guest" || folded == guest;
}

void CheckResourceCache(TGResManager& Resources, const IGXMLNode& Config, IGProgressWindow* Info) {
  UGUtils::Log("=== cache check");
  const auto start = std::chrono::steady_clock::now();
  Resources.SetAbort(true);
  const IGXMLCollectionPtr sets = Config.GetCollection("ResourceSet");
  for (int32_t i = 0; i < sets->Count(); ++i) {
    if (Info) Info->Progress("Checking cache...");
    const std::string name = sets->Item(i)->GetString("Name");
    UGUtils::Log("  " + name);
    Resources.SetResourceSet(name);
  }
  Resources.SetAbort(false);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  UGUtils::Log("=== end cache check (took " + UGUtils::IntToStr(static_cast<int32_t>(ms.count())) + " ms)");
  // A pass that ended on the menu's set has it active but gave up its
  // loading, so naming it again would change nothing: it is loaded now.
  if (Resources.GetResourceSet() == kMenuScreen)
    Resources.Activate();
  else
    Resources.SetResourceSet(kMenuScreen);
}

}  // namespace UGameData

// ------------------------------------------------------------------ TPlayer

TPlayer::TPlayer(TGameData* GameData) : GameData(GameData) {
  if (!GameData) return;
  FullScreen = GameData->FFullScreen;
  MuteSounds = GameData->FMuteSounds;
  MusicVolume = GameData->FMusicVolume;
  SoundVolume = GameData->FSoundVolume;
  ShowTips = GameData->FShowTips;
}

int32_t TPlayer::EffectiveSkill() const {
  if (IsComputer() && GameData && GameData->FSkillOverride >= 0) return GameData->FSkillOverride;
  return Skill;
}

std::string TPlayer::GetSkillName() const {
  static std::string easy, medium, hard;
  switch (EffectiveSkill()) {
    case 0:
      return Cp1251("Легк", easy);
    case 1:
      return Cp1251("Средн ", medium);  // the trailing blank belongs to the word
    case 2:
      return Cp1251("Слож", hard);
    default:
      return std::string();
  }
}

std::string TPlayer::GetAvatarSeqId() const {
  if (Name == UGameData::kGuestName) return UGameData::kGuestAvatar;
  return GameData->GameList("Avatars", "Avatar")->Item(Avatar)->GetString("SeqId");
}

std::string TPlayer::GetBallTextureSeqId() const {
  return GameData->GameList("BallTextures", "BallTexture")->Item(Ball)->GetString("SeqId");
}

bool TPlayer::HasTrophyId(int32_t N) const {
  return (Trophies & (1u << (N & 31))) != 0;
}

void TPlayer::SetTrophyId(int32_t N, bool On) {
  const uint32_t bit = 1u << (N & 31);
  Trophies = On ? Trophies | bit : Trophies & ~bit;
}

bool TPlayer::HasTrophy(const std::string& TrophyName) const {
  return HasTrophyId(GameData->TrophyId(TrophyName));
}

void TPlayer::SetTrophy(const std::string& TrophyName, bool On) {
  SetTrophyId(GameData->TrophyId(TrophyName), On);
}

void TPlayer::ApplySettings() {
  GameData->SetFullScreen(FullScreen);
  GameData->SetMuteSounds(MuteSounds);
  GameData->SetMusicVolume(MusicVolume);
  GameData->SetSoundVolume(SoundVolume);
  GameData->SetShowTips(ShowTips);
}

void TPlayer::StoreSettings() {
  FullScreen = GameData->GetFullScreen();
  MuteSounds = GameData->GetMuteSounds();
  MusicVolume = GameData->GetMusicVolume();
  SoundVolume = GameData->GetSoundVolume();
  ShowTips = GameData->GetShowTips();
  IsNew = false;
}

void TPlayer::ReadFromStream(ValueReader& Reader) {
  FieldReader visit{Reader};
  VisitStoredFields(*this, visit);
  ClampStoredValues();
}

void TPlayer::WriteToStream(ValueWriter& Writer) const {
  FieldWriter visit{Writer};
  VisitStoredFields(*this, visit);
}

size_t TPlayer::MinRecordBytes() {
  static const size_t bytes = [] {
    FieldSizer visit;
    const TPlayer sample(nullptr);
    VisitStoredFields(sample, visit);
    return visit.Bytes;
  }();
  return bytes;
}

// A file from an older configuration, or a damaged one, must not index past
// the lists of this one: a look-up would end the program, and the match
// asserts the cup counts.
void TPlayer::ClampStoredValues() {
  if (GameData) {
    Avatar = ClampIndex(Avatar, GameData->GameListCount("Avatars", "Avatar"));
    Ball = ClampIndex(Ball, GameData->GameListCount("BallTextures", "BallTexture"));
    Stage = ClampIndex(Stage, GameData->GameListCount("Story", "Stage"));
  }
  Challenge = ClampInt(Challenge, 0, UGameData::kChallengeCount - 1);
  Cups1 = ClampInt(Cups1, 0, 2);
  Cups2 = ClampInt(Cups2, 0, 2);
  MusicVolume = ClampInt(MusicVolume, 0, 100);
  SoundVolume = ClampInt(SoundVolume, 0, 100);
}

// ---------------------------------------------------------------- TGameData

TGameData::TGameData(const IGXMLNodePtr& CoreConfig, const IGXMLNodePtr& GameConfig)
    : TGAppData(CoreConfig), FGameConfig(GameConfig) {
  FDeveloperProfile = FGameConfig->GetStringDef("DeveloperProfile", "");
}

namespace {

// Stands in for the loading window when there is none.
class TNoProgressWindow : public IGProgressWindow {
 public:
  void Progress(const std::string&, int32_t) override {}
};

}  // namespace

std::unique_ptr<TGameData> TGameData::Create(const std::string& GameConfigName, SDL_Window* Window,
                                             const std::string& CoreConfigName,
                                             const TGDeviceApiFactory& ApiFactory,
                                             const TGProgressWindowFactory& ProgressWindow) {
  // The window lives for the start-up only and goes on every path: an
  // error's box must not show behind it.
  std::unique_ptr<IGProgressWindow> info = ProgressWindow ? ProgressWindow() : nullptr;
  if (!info) info = std::make_unique<TNoProgressWindow>();
  info->Progress("Loading game config...");
  const IGXMLNodePtr game = UGConfigProcessor::ReadConfig(GameConfigName);
  info->Progress("Loading game config...");
  const IGXMLNodePtr core = UGConfigProcessor::ReadConfig(CoreConfigName);
  std::unique_ptr<TGameData> data(new TGameData(core, game));
  data->StartUp(Window, ApiFactory, *info);
  return data;
}

void TGameData::StartUp(SDL_Window* Window, const TGDeviceApiFactory& ApiFactory, IGProgressWindow& Info) {
  FSkillOverride = -1;
  FShowStats = false;
  FStoryBriefing = true;
  FReloadScreen = false;
  FGFXQualityLevel = LoadGFXQualityLevel();
  Info.Progress("Initializing...");
  // The styles, read next, use the game's own visual.
  UStretchButton::RegisterVisual();
  TGAppData::Create(Window, true, {}, FGFXQualityLevel == 2, ApiFactory);
  // The depth switch needs the cache of the other depth; the one running
  // now is there or gets built.
  FHas16Bit = true;
  FHas32Bit = true;
  ApplyQuality();
  const std::filesystem::path cache = UGUtils::CacheDir();
  if (Resources->Is32Bit())
    FHas16Bit = std::filesystem::exists(cache / UGameData::kCache16Bit);
  else
    FHas32Bit = std::filesystem::exists(cache / UGameData::kCache32Bit);
  LoadPlayerLists();
  Info.Progress("Creating game context...");
  FGameContext = std::make_unique<TGameContext>(this);
  FLevelId = -1;
  FMaxPlayers = FGameConfig->GetInt("MaxPlayers");
  FPlayers.clear();
  FCurrentPlayer = nullptr;
  Info.Progress("Loading parameters...");
  LoadSettings();
  UGameData::CheckResourceCache(*Resources, *Config, &Info);
  Info.Progress("Finishing...", 100);
  FLevelId = -1;
  SetNextResourceSet(UGameData::kMenuScreen);
  SetNextScreen(UGameData::kSplashScreen);
  // The sound engine hears the settings in every case.
  if (FCurrentPlayer) {
    FCurrentPlayer->ApplySettings();
  } else {
    SetFullScreen(FFullScreen);
    SetMuteSounds(FMuteSounds);
    SetMusicVolume(FMusicVolume);
    SetSoundVolume(FSoundVolume);
    SetShowTips(FShowTips);
  }
  ApplyFullScreen();
  FStarted = true;
}

TGameData::~TGameData() {
  // A start-up that failed half-way saves nothing: it would replace the
  // stored profiles with what little it had read.
  if (FStarted && !FShutdownDone) {
    try {
      SaveOnShutdown();
    } catch (...) {
      // The box is all a destructor can do; it must not throw.
    }
  }
  FPlayers.clear();
  FCurrentPlayer = nullptr;
  FPlayer1 = FPlayer2 = nullptr;
  FGameContext.reset();
  FGuestPlayer.reset();
  FComputerPlayers.clear();
}

IGXMLCollectionPtr TGameData::GameList(const std::string& List, const std::string& Item) const {
  const IGXMLCollectionPtr lists = FGameConfig->GetCollection(List);
  return lists->Count() > 0 ? lists->Item(0)->GetCollection(Item) : UGXML::EmptyCollection();
}

int32_t TGameData::GameListCount(const std::string& List, const std::string& Item) const {
  return GameList(List, Item)->Count();
}

// ---------------------------------------------------------------- profiles

void TGameData::LoadPlayerLists() {
  FGuestPlayer = std::make_unique<TPlayer>(this);
  FGuestPlayer->Name = UGameData::kGuestName;
  FGuestPlayer->Ball = UGameData::kGuestBall;
  FComputerPlayers.clear();
  const IGXMLCollectionPtr opponents = GameList("ComputerOpponents", "Player");
  for (int32_t i = 0; i < opponents->Count(); ++i) {
    const IGXMLNodePtr node = opponents->Item(i);
    auto p = std::make_unique<TPlayer>(this);
    p->Name = node->GetString("Name");
    p->Avatar = node->GetInt("Avatar");
    p->Ball = node->GetInt("Ball");
    p->Skill = node->GetInt("Skill");
    p->NeedCompleteStage = node->GetIntDef("NeedCompleteStage", -1);
    FComputerPlayers.push_back(std::move(p));
  }
}

TPlayer* TGameData::GetPlayer(int32_t I) const {
  return I >= 0 && I < PlayerCount() ? FPlayers[static_cast<size_t>(I)].get() : nullptr;
}

TPlayer* TGameData::FindPlayer(const std::string& Name) const {
  for (const auto& p : FPlayers)
    if (p->Name == Name) return p.get();
  return nullptr;
}

TPlayer* TGameData::AddPlayer(const std::string& Name) {
  if (FindPlayer(Name) || PlayerCount() >= FMaxPlayers) return nullptr;
  FPlayers.push_back(std::make_unique<TPlayer>(this));
  FPlayers.back()->Name = Name;
  return FPlayers.back().get();
}

void TGameData::DeletePlayer(TPlayer* P) {
  if (!P) UGUtils::RaiseError("TGameData.DeletePlayer", "Player = nil");
  const auto it = std::find_if(FPlayers.begin(), FPlayers.end(), [P](const auto& p) { return p.get() == P; });
  if (it == FPlayers.end()) UGUtils::RaiseError("TGameData.DeletePlayer", "player not in list");
  // Nothing may keep pointing at a freed profile.
  if (FCurrentPlayer == P) FCurrentPlayer = nullptr;
  if (FPlayer1 == P) FPlayer1 = nullptr;
  if (FPlayer2 == P) FPlayer2 = nullptr;
  FPlayers.erase(it);
}

void TGameData::SetCurrentPlayer(TPlayer* P) {
  if (P == FCurrentPlayer) return;
  if (FCurrentPlayer) FCurrentPlayer->StoreSettings();
  FCurrentPlayer = P;
  if (FCurrentPlayer) FCurrentPlayer->ApplySettings();
}

TPlayer& TGameData::GetComputerPlayer(int32_t I) const {
  if (I < 0 || I >= ComputerPlayerCount())
    throw std::out_of_range("TGameData.GetComputerPlayer: index " + UGUtils::IntToStr(I) + " out of range");
  return *FComputerPlayers[static_cast<size_t>(I)];
}

int32_t TGameData::TrophyId(const std::string& Name) const {
  const IGXMLCollectionPtr trophies = GameList("Trophies", "Trophy");
  for (int32_t i = 0; i < trophies->Count(); ++i)
    if (trophies->Item(i)->GetString("Name") == Name) return i;
  UGUtils::RaiseError("TGameData.TrophyId", "Bad trophy name: " + Name);
}

bool TGameData::IsDebugPlayer() const {
  return FCurrentPlayer && !FDeveloperProfile.empty() && FCurrentPlayer->Name == FDeveloperProfile;
}

// ----------------------------------------------------------- stored settings

int32_t TGameData::LoadGFXQualityLevel() const {
  int32_t level = 0;
  if (!TryWholeNumber(ReadSetting(UGameData::kQualityKey), level))
    level = FGameConfig->GetInt("DefGFXQualityLevel");
  return ClampInt(level, 0, 2);
}

void TGameData::LoadSettings() {
  FFullScreen = FGameConfig->GetBool("InitialFullScreen");
  FMusicVolume = FGameConfig->GetIntDef("InitialMusicVolume", 100);
  FSoundVolume = FGameConfig->GetIntDef("InitialSoundVolume", 100);
  FMuteSounds = FGameConfig->GetBoolDef("InitialMuteSounds", false);
  FShowTips = FGameConfig->GetBoolDef("InitialShowTips", true);
  FDefaultScores = ReadSetting(UGameData::kDefaultScoresKey) != "False";
  // A save killed half-way leaves its temporaries beside the keys it writes.
  for (const std::string* key :
       {&UGameData::kDefaultScoresKey, &UGameData::kQualityKey, &UGameData::kDataKey})
    RemoveSettingLeftovers(*key);

  FCurrentPlayer = nullptr;
  FPlayers.clear();
  std::string stored;
  try {
    fileio::FileReader file;
    if (!file.Open(SettingPath(UGameData::kDataKey))) return;
    if (file.Size() > UGameData::kMaxDataBytes) {
      KeepDamagedData("the file holds " + std::to_string(file.Size()) + " bytes, more than the " +
                          std::to_string(UGameData::kMaxDataBytes) + " profiles may take",
                      true);
      return;
    }
    stored.resize(file.Size());
    if (!file.Read(stored.data(), stored.size()))
      throw fileio::FileError("Cannot read file \"" + SettingPath(UGameData::kDataKey) + "\" whole");
  } catch (const fileio::FileError& e) {
    // A folder, or anything else that cannot be read, in the file's place:
    // nothing to recover and nothing the game may replace.
    KeepDamagedData(e.what(), false);
    return;
  }
  if (stored.empty()) return;
  TProfileLoadRec loaded = ReadProfiles(stored);
  FPlayers = std::move(loaded.Players);
  FCurrentPlayer = loaded.Current;
  if (loaded.Damaged) KeepDamagedData(loaded.Problem, true);
}

TProfileLoadRec TGameData::ReadProfiles(std::string_view StoredText) {
  TProfileLoadRec out;
  std::string bytes;
  try {
    bytes = UGUtils::HexToStr(StoredText);
  } catch (const TMyException& e) {
    // The hexadecimal text as far as it is whole.
    out.Damaged = true;
    out.Problem = e.what();
    size_t valid = 0;
    while (valid < StoredText.size() && IsHexDigit(StoredText[valid])) ++valid;
    bytes = UGUtils::HexToStr(StoredText.substr(0, valid & ~size_t{1}));
  }

  ValueReader reader(bytes);
  int32_t current = -1;
  try {
    current = reader.ReadInteger();
    int32_t count = std::max(reader.ReadInteger(), 0);
    // Every record takes bytes, so a count past what is left is damage, and
    // the records there are can still be read.
    const size_t most = reader.Remaining() / TPlayer::MinRecordBytes();
    if (static_cast<size_t>(count) > most) {
      out.Damaged = true;
      out.Problem = "the profile count exceeds the data";
      count = static_cast<int32_t>(most);
    }
    for (int32_t i = 0; i < count; ++i) {
      auto p = std::make_unique<TPlayer>(this);
      p->ReadFromStream(reader);
      p->IsNew = false;
      // Records beyond the list's size are read and dropped.
      if (i < FMaxPlayers) out.Players.push_back(std::move(p));
    }
    if (!reader.AtEnd() && !out.Damaged) {
      out.Damaged = true;
      out.Problem = "unexpected bytes after the last profile";
    }
  } catch (const valuestream::StreamReadError& e) {
    if (!out.Damaged) out.Problem = e.what();
    out.Damaged = true;
  }
  if (current >= 0 && current < static_cast<int32_t>(out.Players.size()))
    out.Current = out.Players[static_cast<size_t>(current)].get();
  return out;
}

namespace {

// Copies of damaged originals a settings folder takes; past them the next
// one is refused (and the original stays where it is).
constexpr int32_t kMaxDamagedCopies = 1000;

// Copies the stored "Data" to the first of "Data.bad", "Data.bad.1",
// "Data.bad.2", ... that nothing has taken, and returns that file. An older
// copy is never replaced: it may hold profiles that later damage cut off.
std::string CopyDamagedData(const TGameData& Game) {
  const std::string data = Game.SettingPath(UGameData::kDataKey);
  for (int32_t n = 0; n < kMaxDamagedCopies; ++n) {
    const std::string key =
        n == 0 ? UGameData::kDataBackupKey : UGameData::kDataBackupKey + "." + UGUtils::IntToStr(n);
    const std::string copy = Game.SettingPath(key);
    // A name taken since the look is no failure: the copy goes on to the next.
    if (!fileio::PathExists(copy) && fileio::CopyToNewFile(data, copy)) return copy;
  }
  UGUtils::RaiseError("TGameData.KeepDamagedData",
                      "the names " + UGameData::kDataBackupKey + " to " + UGameData::kDataBackupKey + "." +
                          UGUtils::IntToStr(kMaxDamagedCopies - 1) + " are all taken");
}

}  // namespace

void TGameData::KeepDamagedData(const std::string& Problem, bool Readable) {
  const std::string data = SettingPath(UGameData::kDataKey);
  std::string text = "The player profiles are damaged (" + Problem + "); " +
                     UGUtils::IntToStr(PlayerCount()) + " profile(s) were recovered. ";
  if (!Readable) {
    FKeepStoredData = true;
    text += data + " is left as it is and the profiles will not be saved.";
  } else {
    try {
      text += "The original file is kept as " + CopyDamagedData(*this) + ".";
    } catch (const std::exception& e) {
      // Without a copy the original must stay where it is, untouched.
      FKeepStoredData = true;
      text += "The original file could not be copied (" + std::string(e.what()) + "), so " + data +
              " is left as it is and the profiles will not be saved.";
    }
  }
  UGUtils::Log(text);
  platform::ShowMessageBox(text, UGameData::kProductTitle, platform::MessageIcon::Warning);
}

std::string TGameData::WriteProfiles() const {
  ValueWriter writer;
  int32_t current = -1;
  for (size_t i = 0; i < FPlayers.size(); ++i)
    if (FPlayers[i].get() == FCurrentPlayer) current = static_cast<int32_t>(i);
  writer.WriteInteger(current);
  writer.WriteInteger(PlayerCount());
  for (const auto& p : FPlayers) p->WriteToStream(writer);
  return writer.Take();
}

void TGameData::SaveSettings() {
  // Every key is tried; the first failure is raised afterwards.
  std::exception_ptr failure;
  const auto attempt = [&](const auto& Step) {
    try {
      Step();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  attempt([&] { WriteSetting(UGameData::kDefaultScoresKey, FDefaultScores ? "True" : "False"); });
  attempt([&] { WriteSetting(UGameData::kQualityKey, UGUtils::IntToStr(FGFXQualityLevel)); });
  if (!FKeepStoredData)
    attempt([&] {
      const std::string hex = UGUtils::StrToHex(WriteProfiles());
      // The next start would refuse a larger file as damaged: the last list
      // that reads back is worth more than one that would not.
      if (hex.size() > UGameData::kMaxDataBytes)
        UGUtils::RaiseError("TGameData.SaveSettings",
                            "the profiles take " + std::to_string(hex.size()) + " bytes, more than the " +
                                std::to_string(UGameData::kMaxDataBytes) + " the game reads back");
      WriteSetting(UGameData::kDataKey, hex);
    });
  if (failure) std::rethrow_exception(failure);
}

bool TGameData::SaveOnShutdown() {
  if (FShutdownDone) return FShutdownSaved;
  FShutdownDone = true;
  if (FCurrentPlayer) FCurrentPlayer->StoreSettings();
  try {
    SaveSettings();
    FShutdownSaved = true;
  } catch (const std::exception& e) {
    const std::string text = "The settings and player profiles could not be saved: " + std::string(e.what());
    UGUtils::Log(text);
    platform::ShowMessageBox(text, UGameData::kProductTitle, platform::MessageIcon::Error);
  }
  return FShutdownSaved;
}

// ------------------------------------------------------------------- story

void TGameData::NewStory() {
  ZV_ASSERT(FCurrentPlayer);
  TPlayer& p = *FCurrentPlayer;
  p.Stage = 0;
  p.StageGames = 0;
  p.Cups1 = 0;
  p.Cups2 = 0;
  p.SavedMatch.clear();
  p.ShowIntro = true;
  p.StageDone = false;
}

bool TGameData::StoryInProgress() const {
  ZV_ASSERT(FCurrentPlayer);
  const TPlayer& p = *FCurrentPlayer;
  return !(p.ShowIntro && !p.StageDone && p.StageGames == 0);
}

void TGameData::StartStoryStage() {
  ZV_ASSERT(FCurrentPlayer);
  TPlayer& p = *FCurrentPlayer;
  const IGXMLNodePtr stage = GameList("Story", "Stage")->Item(p.Stage);
  if (p.ShowIntro) {
    const std::string comic = p.StageDone        ? stage->GetString("Ending")
                              : p.StageGames > 0 ? stage->GetStringDef("Middle", "")
                                                 : stage->GetString("Intro");
    FComicPreview = false;
    SetNextResourceSet("ComixScreen");
    SetNextScreen(comic);
    return;
  }
  if (p.StageGames == 0) {
    p.Cups1 = 0;
    p.Cups2 = 0;
  }
  FGameMode = 3;
  FPlayer1 = &p;
  FPlayer2 = &GetComputerPlayer(stage->GetInt("OpponentProfile"));
  FSkillOverride = stage->GetInt("Skill");
  // The stage's level is entered even when it is the one played last.
  FLevelId = -1;
  SetLevel(stage->GetInt("Location"));
  RequestScreenReload();
}

// ---------------------------------------------------------------- settings

void TGameData::SetMuteSounds(bool B) {
  if (Sound) Sound->SetMuted(B);
  FMuteSounds = B;
}

void TGameData::SetMusicVolume(int32_t V) {
  if (Sound) Sound->SetMusicVolume(V);
  FMusicVolume = V;
}

void TGameData::SetSoundVolume(int32_t V) {
  if (Sound) Sound->SetSoundVolume(V);
  FSoundVolume = V;
}

void TGameData::SetGFXQualityLevel(int32_t Q) {
  if (Q == FGFXQualityLevel) return;
  FGFXQualityLevel = ClampInt(Q, 0, 2);
  ApplyQuality();
}

void TGameData::ApplyQuality() {
  // Without the cache of the wanted depth the depth stays as it is.
  if (FGFXQualityLevel > 0) {
    if (FHas32Bit) Resources->Set32Bit(true);
  } else if (FHas16Bit) {
    Resources->Set32Bit(false);
  }
  if (FGFXQualityLevel == 2) {
    Device->SetMultisampling(true);
    if (!Device->MultisamplingOn()) FGFXQualityLevel = 1;
  } else {
    Device->SetMultisampling(false);
  }
}

void UGameData::RegisterResourceClasses() {
  UCustomMesh::RegisterClasses();
}

TGameData* UGameData::FindGame(TGAppData* AppData) {
  return dynamic_cast<TGameData*>(AppData);
}

TGameData& UGameData::GameOf(TGAppData* AppData, const std::string& Where) {
  TGameData* game = FindGame(AppData);
  if (!game) UGUtils::RaiseError(Where, "runs only under the game's own root");
  return *game;
}

void TGameData::RegisterResourceClasses() {
  UGameData::RegisterResourceClasses();
}

void TGameData::ApplyFullScreen() {
  if (Device && Device->FullScreen != FFullScreen) Device->SetFullScreen(FFullScreen);
}

void TGameData::ToggleFullscreen() {
  TGAppData::ToggleFullscreen();
  FFullScreen = Device->FullScreen;
  // The menu's options dialog shows the new mode; its box is set directly,
  // since its click handler would switch the mode a second time.
  if (!RootWidget || RootWidget->Name != UGameData::kMenuScreen) return;
  const TGWidget& dialog = RootWidget->GetChild(UGameData::kMenuScreen).GetChild(UGameData::kOptionsDialog);
  auto* box = dynamic_cast<TGWidCheckBox*>(&dialog.GetChild(UGameData::kFullScreenBox));
  if (!box)
    UGUtils::RaiseError("TGameData.ToggleFullScreen",
                        "\"" + UGameData::kFullScreenBox + "\" is no check box");
  box->Checked = FFullScreen;
}

// ---------------------------------------------------------------- pausing

void TGameData::Pause() {
  ++FPauseCount;
  if (Sound) Sound->Pause(true);
}

void TGameData::Resume() {
  if (--FPauseCount > 0) return;
  FPauseCount = 0;
  if (Sound) Sound->Pause(false);
}

// ------------------------------------------------------------ each frame

void TGameData::UpdateScreen() {
  DrawStats();
  if (Resources->GetResourceSet() != FNextResourceSet) {
    // Widgets outlive a set change, but nothing found before it is trusted after.
    ForgetGreetingLabels();
    if (FNextResourceSet == UGameData::kComixScreen) ShowLoadingMovie();
    Resources->SetResourceSet(FNextResourceSet);
  }
  if (!RootWidget || RootWidget->Name != FNextScreen || FReloadScreen) BuildScreen();
  if (RootWidget->Name == UGameData::kMenuScreen) UpdateGreetings();
}

void TGameData::BuildScreen() {
  // The old tree is freed below, and with it every label found in it.
  ForgetGreetingLabels();
  const IGWidgetParamsPtr params = TGXMLWidgetParams::CreateNamed(*Config, FNextScreen);
  SetRootWidget(TGWidget::CreateAbstract(this, *StyleManager, *params));
  auto* screen = dynamic_cast<TGWidScreen*>(&RootWidget->GetChild(FNextScreen));
  if (!screen) UGUtils::RaiseError("TGameData.UpdateScreen", "\"" + FNextScreen + "\" is no screen");
  // The splash shows the logos alone.
  if (FNextScreen != UGameData::kSplashScreen) screen->Cursor = std::make_shared<TCursor>(*this);
  screen->Hide();
  screen->SetWidth(Config->GetIntDef("ScreenWidth", 800));
  screen->SetHeight(Config->GetIntDef("ScreenHeight", 600));
  screen->ScreenToFront();
  FReloadScreen = false;
}

void TGameData::UpdateGreetings() {
  // Every menu frame: the text is composed in a kept buffer and the labels
  // are looked up once per tree, so a frame allocates nothing and searches
  // no names.
  FGreeting.clear();
  if (FCurrentPlayer) {
    FGreeting += FCurrentPlayer->IsNew ? UGameData::kGreetingNew : UGameData::kGreetingBack;
    FGreeting += FCurrentPlayer->Name;
    FGreeting += '!';
  }
  if (FGreetingTree != RootWidget || FGreetingGeneration != WidgetManager->RootGeneration()) {
    GreetAndFindLabels();
    return;
  }
  for (TGWidLabel* label : FGreetingLabels) label->SetCaption(FGreeting);
}

void TGameData::GreetAndFindLabels() {
  static const std::array<std::string, UGameData::kPlayerLabelCount> names = [] {
    std::array<std::string, UGameData::kPlayerLabelCount> n;
    for (int32_t i = 0; i < UGameData::kPlayerLabelCount; ++i)
      n[size_t(i)] = UGameData::kPlayerLabel + UGUtils::IntToStr(i + 1);
    return n;
  }();
  ForgetGreetingLabels();
  // Kept only once all six are found: a missing one raises every frame,
  // after the labels before it have their text.
  std::array<TGWidLabel*, UGameData::kPlayerLabelCount> found{};
  const TGWidget& menu = RootWidget->GetChild(UGameData::kMenuScreen);
  for (size_t i = 0; i < names.size(); ++i) {
    found[i] = dynamic_cast<TGWidLabel*>(&menu.GetChild(names[i]));
    if (!found[i]) UGUtils::RaiseError("TGameData.UpdateScreen", "\"" + names[i] + "\" is no label");
    found[i]->SetCaption(FGreeting);
  }
  FGreetingLabels = found;
  FGreetingTree = RootWidget;
  FGreetingGeneration = WidgetManager->RootGeneration();
}

void TGameData::ForgetGreetingLabels() {
  FGreetingLabels.fill(nullptr);
  FGreetingTree = nullptr;
}

void TGameData::DrawStats() {
  if (!FShowStats) return;
  TGFont& font = GetFont(UGameData::kStatsFont);
  const TGGraphicsDevice& d = *Device;
  font.DrawText("FPS: " + UGUtils::IntToStr(d.FPS) + " Total Poly:" + UGUtils::IntToStr(d.TotalPolys) +
                    " Model Poly:" + UGUtils::IntToStr(d.ModelPolys) +
                    " DP/DIP calls:" + UGUtils::IntToStr(d.DrawCalls),
                0xFFFFFFFF, 0, 0);
  font.DrawText("Version: " + Config->GetString("Version"), 0xFFFFFFFF, 0, 14);
}

void TGameData::ShowLoadingMovie() {
  TGSprite& picture = GetSequence(UGameData::kLoadingMovie).GetFrame(0);
  const double x = (Device->Width - picture.GetWidth()) / 2;
  const double y = (Device->Height - picture.GetHeight()) / 2;
  picture.DrawAt(static_cast<float>(x), static_cast<float>(y), 0xFFFFFFFF, bmDefault);
  // Shown at once: the set's loading keeps the frame from ending for a while.
  Device->Present();
}

std::string TGameData::GetScreenName() const {
  return RootWidget ? RootWidget->Name : std::string();
}

int32_t TGameData::SceneIdForCurLevel() const {
  const IGXMLCollectionPtr levels = FGameConfig->GetCollection("Levels");
  if (levels->Count() > 0) {
    const IGXMLCollectionPtr list = levels->Item(0)->GetCollection("Level");
    for (int32_t i = 0; i < list->Count(); ++i)
      if (list->Item(i)->GetInt("Id") == FLevelId) return i;
  }
  UGUtils::RaiseError("TGameData.SceneIdForCurLevel", "no sceneId match for " + UGUtils::IntToStr(FLevelId));
}

void TGameData::SetLevel(int32_t Id) {
  if (Id == FLevelId) return;
  if (Id == -1) {
    SetNextResourceSet("MenuScreen");
    SetNextScreen("MenuScreen");
  } else {
    SetNextResourceSet("Level" + UGUtils::TwoDigits(Id + 1));
    SetNextScreen("GameScreen");
  }
  FLevelId = Id;
}
