// Player profiles: the stored stream byte for byte, loading with recovery of
// damaged files, saving, profile operations and story progress.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CoreErrors.h"
#include "FileIO.h"
#include "GameDataRig.h"
#include "ReadOnlyFolder.h"
#include "RecordingSound.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UGUtils.h"
#include "UGameData.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ErrorOf;
using testsupport::GameDataRig;
using testsupport::MessageBoxes;

// Builds binary text from byte values written as ints, so 0xFF needs no cast at the call.
// push_back keeps embedded zero bytes, which a string literal passed as a C string would cut
// short.
std::string Bytes(std::initializer_list<int> Values) {
  std::string s;
  for (int v : Values) s.push_back(static_cast<char>(v));
  return s;
}

// The test source holds Cyrillic as UTF-8, while player names live in memory as CP1251. Every
// Cyrillic name has to go through here before it is given to the game or compared with a name from
// it.
std::string Ru(const char* Utf8) {
  return textcodec::Utf8ToCp1251(Utf8);
}

// Reads a file straight from disk, past the game's own ReadSetting, in binary mode so that no line
// ending is changed. A missing file comes back as an empty string, not as an error, so comparing
// two results proves something only when one of them is known to be non-empty.
std::string ReadFile(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "Bob" with a value of every size in it, current index 1 of two.
const std::string kBobRecord =
    Bytes({6, 3}) + "Bob" +
    Bytes({2, 1,    2, 0,   2,    0,    2, 0,  // Stage 1, StageGames, Cups1, Cups2
           6, 0,                               // SavedMatch
           9, 8,    8, 8,   8,    8,           // ShowIntro, StageDone, StageCompleted 0..3
           3, 0xC8, 0, 2,   0xFF,              // Total 200, Best -1
           9, 8,    2, 100, 2,    55,   8,     // ShowTips, FullScreen, volumes, MuteSounds
           2, 2,    2, 3,   2,    4,    8,     // Avatar 2, Ball 3, Challenge 4, AllChallenges
           2, 0,    2, 1,   2,    2,    2, 3, 2, 4, 2, 5, 2, 6, 2, 7, 2, 8, 2, 9,  // Attempts
           4, 2,    0, 0,   0x80,                                                  // Trophies: bits 1 and 31
           3, 0x2C, 1, 4,   0x70, 0x11, 1, 0, 2, 0});  // Strikes 300, JawsCount 70000, BoxCount
// "Пётр" (UTF-8 behind tag 20) with the settings of a new profile.
const std::string kPetrRecord =
    Bytes({20, 8, 0, 0,  0, 0xD0, 0x9F, 0xD1, 0x91, 0xD1, 0x82, 0xD1, 0x80,                       //
           2,  0, 2, 0,  2, 0,    2,    0,    6,    0,    9,    8,    8,    8, 8, 8, 2, 0, 2, 0,  //
           9,  8, 2, 70, 2, 60,   8,    2,    0,    2,    0,    2,    0,    8,                    //
           2,  0, 2, 0,  2, 0,    2,    0,    2,    0,    2,    0,    2,    0, 2, 0, 2, 0, 2, 0,  //
           2,  0, 2, 0,  2, 0,    2,    0});
// The header is two tagged integers, the current index 1 and the count 2, each a tag 2 and one
// byte. It takes 4 bytes and the records follow without a gap; the cutting tests rely on that 4.
const std::string kGoldenStream = Bytes({2, 1, 2, 2}) + kBobRecord + kPetrRecord;

// Each test gets its own fixture object and so its own rig. Calling FRig.Start() again within a
// test opens the same settings folder, which is how a restart is played through. The message boxes
// are one shared list, so they are emptied around each test to let the tests assert exact counts.
class ProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override { MessageBoxes().clear(); }
  // A game object local to the test body is destroyed before this runs, so boxes shown by its
  // shut-down are dropped here too.
  void TearDown() override { MessageBoxes().clear(); }

  // As a fixture member it outlives the game objects that the test bodies start from it.
  GameDataRig FRig{testsupport::MakeTempDir("profiles")};
};

// -------------------------------------------------------------- the stream

TEST_F(ProfilesTest, GoldenBytesAndEveryFieldRoundTripsThroughARestart) {
  {
    // The inner block matters: its end destroys the game, so the second Start() reads what the
    // shut-down save left behind.
    auto gd = FRig.Start();
    TPlayer* bob = gd->AddPlayer("Bob");
    TPlayer* petr = gd->AddPlayer(Ru("Пётр"));
    ASSERT_TRUE(bob && petr);
    bob->Stage = 1;
    bob->Total = 200;
    bob->Best = -1;
    bob->MusicVolume = 100;
    bob->SoundVolume = 55;
    bob->Avatar = 2;
    bob->Ball = 3;
    bob->Challenge = 4;
    // Ten different values, so attempts written in the wrong order would show up in the stream.
    for (int i = 0; i < 10; ++i) bob->Attempts[i] = i;
    bob->SetTrophyId(33, true);  // bit 33 mod 32
    bob->SetTrophyId(31, true);
    bob->Strikes = 300;
    bob->JawsCount = 70000;
    // Makes the stored index 1. With index 0 a reader that ignored the field and picked the first
    // profile could still pass.
    gd->SetCurrentPlayer(petr);
    gd->SaveSettings();
    // The setting is text: two hex digits for each byte, with the low half first. 0x42 'B' is
    // therefore stored as "24" and 0x6F 'o' as "F6".
    const std::string hex = gd->ReadSetting("Data");
    EXPECT_EQ(UGUtils::HexToStr(hex), kGoldenStream);
    EXPECT_EQ(hex.substr(0, 8), "20102020");     // 02 01 02 02, low nibble first
    EXPECT_EQ(hex.substr(8, 10), "603024F626");  // 06 03 "Bob"
  }                                              // shut-down saves the same list again
  auto again = FRig.Start();
  ASSERT_EQ(again->PlayerCount(), 2);
  EXPECT_EQ(again->GetCurrentPlayer(), again->GetPlayer(1));
  EXPECT_EQ(again->GetPlayer(1)->Name, Ru("Пётр"));
  EXPECT_FALSE(again->GetPlayer(0)->IsNew);
  EXPECT_FALSE(again->GetPlayer(1)->IsNew);
  // Bits 1 and 31 give 2 + 0x80000000. Bit 31 is the sign bit of the stored four-byte integer, so
  // this also proves that the mask survives the signed form.
  EXPECT_EQ(again->GetPlayer(0)->Trophies, 0x80000002u);
  EXPECT_EQ(again->GetPlayer(0)->JawsCount, 70000);
  // Encoding the loaded list again covers the stored fields that are not checked one by one above:
  // a value lost in reading would change these bytes.
  EXPECT_EQ(again->WriteProfiles(), kGoldenStream);
  EXPECT_TRUE(MessageBoxes().empty());
}

// ------------------------------------------------------------- loading

struct LoadCase {
  const char* Name;
  std::string Stored;  // the "Data" text; empty: none
  int Players;
  int Current;  // index, -1 none
  bool Damaged;
};

// Turns raw stream bytes into the text form of the "Data" setting. Rows that need broken text
// append to its result or bypass it.
std::string Hex(const std::string& S) {
  return UGUtils::StrToHex(S);
}

// The rows share one game object, so each LoadSettings must also replace the list left by the row
// before; a row expecting 0 players after one with 2 proves that.
TEST_F(ProfilesTest, LoadSettingsTable) {
  auto gd = FRig.Start();
  // Three records over MaxPlayers 2: the third is read and dropped.
  const std::string three = Bytes({2, 2, 2, 3}) + kBobRecord + kPetrRecord + kBobRecord;
  // A count of -1 (2, 0xFF) reads as no records, which is fine by itself, but a record after it is
  // then unread data and so damage. The oversized count is 0x7FFFFFFF: reading stops when the
  // bytes run out, and the one whole record is kept. Junk behind complete records costs no
  // profile, while lower-case hex digits are not accepted at all.
  const std::vector<LoadCase> cases = {
      {"no data", "", 0, -1, false},
      {"golden", Hex(kGoldenStream), 2, 1, false},
      {"three records, current index 2", Hex(three), 2, -1, false},
      {"negative count", Hex(Bytes({2, 0, 2, 0xFF})), 0, -1, false},
      {"negative count before records", Hex(Bytes({2, 0, 2, 0xFF}) + kBobRecord), 0, -1, true},
      {"oversized count", Hex(Bytes({2, 0, 4, 0xFF, 0xFF, 0xFF, 0x7F}) + kBobRecord), 1, 0, true},
      {"odd hex", Hex(kGoldenStream) + "0", 2, 1, true},
      {"junk after the hex", Hex(kGoldenStream) + "ZZ", 2, 1, true},
      {"lower-case hex", "2010202060324f6f62", 0, -1, true},
      {"trailing bytes", Hex(kGoldenStream + Bytes({2, 5})), 2, 1, true},
      {"a string where a number belongs", Hex(Bytes({2, 0, 2, 1, 6, 1, 'X', 6, 0})), 0, -1, true},
      {"only junk", "not hex at all", 0, -1, true},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both files must go first. A left-over "Data" would spoil the row that stores nothing, and a
    // left-over "Data.bad" would push the next copy to a numbered name.
    fs::remove(FRig.SettingFile("Data"));
    fs::remove(FRig.SettingFile("Data.bad"));
    if (!c.Stored.empty()) gd->WriteSetting("Data", c.Stored);
    MessageBoxes().clear();
    gd->LoadSettings();
    EXPECT_EQ(gd->PlayerCount(), c.Players);
    // An index that points past the kept profiles gives no current profile, not the nearest one:
    // index 2 with two profiles kept yields null.
    EXPECT_EQ(gd->GetCurrentPlayer(), c.Current < 0 ? nullptr : gd->GetPlayer(c.Current));
    // A loaded profile is never new, in contrast to one fresh from AddPlayer.
    for (int i = 0; i < gd->PlayerCount(); ++i) EXPECT_FALSE(gd->GetPlayer(i)->IsNew);
    // Reading never writes "Data"; a damaged one is copied aside first.
    EXPECT_EQ(gd->ReadSetting("Data"), c.Stored);
    EXPECT_EQ(fs::exists(FRig.SettingFile("Data.bad")), c.Damaged);
    // An assertion that stops the test, because the checks below index box 0.
    ASSERT_EQ(MessageBoxes().size(), c.Damaged ? 1u : 0u);
    if (c.Damaged) {
      EXPECT_EQ(ReadFile(FRig.SettingFile("Data.bad")), c.Stored);
      EXPECT_EQ(MessageBoxes()[0].Icon, platform::MessageIcon::Warning);
      EXPECT_EQ(MessageBoxes()[0].Caption, "Zorvex 7");
      EXPECT_NE(MessageBoxes()[0].Text.find(UGUtils::IntToStr(c.Players) + " profile(s) were recovered"),
                std::string::npos)
          << MessageBoxes()[0].Text;
      EXPECT_NE(MessageBoxes()[0].Text.find(FRig.SettingFile("Data.bad").string()), std::string::npos);
    }
    // False in each row: either nothing was wrong or the copy exists, so the next save may replace
    // "Data".
    EXPECT_FALSE(gd->KeepsStoredData());
  }
}

// A record counts only when it is complete. The header is 4 bytes and the first record 75, so that
// record ends at byte 79: a cut at character 158 keeps Bob, while one at 157 leaves 78 whole bytes
// and no profile. The loop stops one character short of the full text, so the second record is
// never complete.
TEST_F(ProfilesTest, ACutAtEveryCharacterKeepsTheWholeRecords) {
  auto gd = FRig.Start();
  const std::string hex = Hex(kGoldenStream);
  const size_t bobEnd = 4 + kBobRecord.size();
  // Runs over odd cuts as well, which leave half a byte at the end. The division by two below
  // drops that half.
  for (size_t cut = 1; cut < hex.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string stored = hex.substr(0, cut);
    fs::remove(FRig.SettingFile("Data.bad"));
    gd->WriteSetting("Data", stored);
    MessageBoxes().clear();
    gd->LoadSettings();
    ASSERT_EQ(gd->PlayerCount(), cut / 2 >= bobEnd ? 1 : 0);
    if (gd->PlayerCount()) {
      // Strikes is stored near the end of the record, so its value shows that the record was read
      // through and not just begun.
      EXPECT_EQ(gd->GetPlayer(0)->Strikes, 300);
    }
    EXPECT_EQ(gd->GetCurrentPlayer(), nullptr);  // the current profile was the cut one
    EXPECT_EQ(ReadFile(FRig.SettingFile("Data.bad")), stored);
    EXPECT_EQ(MessageBoxes().size(), 1u);
  }
}

// Copies of damaged data must not overwrite one another. The names are tried in the order
// "Data.bad", "Data.bad.1", "Data.bad.2" and so on, and the first one not taken is used, whether a
// file or a folder holds the others.
TEST_F(ProfilesTest, EveryDamagedOriginalIsKeptUnderANameOfItsOwn) {
  auto gd = FRig.Start();
  // A name that something else has taken is passed over and left alone.
  fs::create_directories(FRig.SettingFile("Data.bad.2"));
  // The second text is 2 * 79 + 6 characters: the header, all of Bob and three bytes of the next
  // record. The folder made above takes number 2, so the third copy lands on number 3.
  const std::vector<std::pair<std::string, const char*>> rounds = {
      {Hex(kGoldenStream) + "Q", "Data.bad"},  // both profiles in it
      {Hex(kGoldenStream).substr(0, 2 * (4 + kBobRecord.size()) + 6), "Data.bad.1"},
      {"not hex at all", "Data.bad.3"},
  };
  for (const auto& [stored, kept] : rounds) {
    SCOPED_TRACE(kept);
    gd->WriteSetting("Data", stored);
    MessageBoxes().clear();
    gd->LoadSettings();
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_NE(MessageBoxes()[0].Text.find("kept as " + FRig.SettingFile(kept).string() + "."),
              std::string::npos)
        << MessageBoxes()[0].Text;
    EXPECT_FALSE(gd->KeepsStoredData());
  }
  // Checked again after all the rounds, since a later copy could have replaced an earlier one
  // without any single round noticing.
  for (const auto& [stored, kept] : rounds) EXPECT_EQ(ReadFile(FRig.SettingFile(kept)), stored) << kept;
  EXPECT_TRUE(fs::is_empty(FRig.SettingFile("Data.bad.2")));
}

// When "Data" cannot be read as a file, the game starts with an empty list and KeepsStoredData
// turns true. From then on saves skip "Data" but still write the other settings.
TEST_F(ProfilesTest, AFolderInPlaceOfTheDataIsLeftAloneAndTheGameStarts) {
  const fs::path data = FRig.SettingFile("Data");
  testsupport::WriteFile(data / "inside.txt", "not the game's");
  MessageBoxes().clear();
  {
    // Declared outside the assertion so that the game lives on to the end of the block, where its
    // shut-down save is part of the test.
    std::unique_ptr<TGameData> gd;
    ASSERT_NO_THROW(gd = FRig.Start());
    EXPECT_EQ(gd->PlayerCount(), 0);
    EXPECT_TRUE(gd->KeepsStoredData());
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].Icon, platform::MessageIcon::Warning);
    EXPECT_NE(MessageBoxes()[0].Text.find(data.string() + " is left as it is"), std::string::npos)
        << MessageBoxes()[0].Text;
    // Gives the shut-down a profile it would otherwise want to store, and the next line a changed
    // setting that it must store.
    gd->AddPlayer("Bob");
    gd->FDefaultScores = false;
  }  // the shut-down saves the other keys only
  EXPECT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(ReadFile(FRig.SettingFile("DefaultScores")), "False");
  EXPECT_EQ(ReadFile(data / "inside.txt"), "not the game's");
  // Counts the folder's entries: only the file put there by the test, so nothing was written into
  // the folder either.
  EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(FRig.SettingFile("Data.bad")));
}

// "Data" for one profile whose saved match makes the text Size bytes long.
std::string DataOfSize(size_t Size) {
  // A player without a game behind it is enough to write a record.
  TPlayer p(nullptr);
  p.Name = "Big";
  // Encodes the player as it stands at the moment of the call, so the same lambda first measures
  // the text and then delivers it.
  const auto hex = [&] {
    valuestream::ValueWriter w;
    w.WriteInteger(0);
    w.WriteInteger(1);
    p.WriteToStream(w);
    return UGUtils::StrToHex(w.Data());
  };
  // A thousand letters no longer fit a one-byte length, so the string is already in its longer
  // form when it is measured. After that each added letter costs exactly two characters; starting
  // from a short string, the length field would change size as well and the sum would miss.
  p.SavedMatch.assign(1000, 'm');
  p.SavedMatch.append((Size - hex().size()) / 2, 'm');
  return hex();
}

TEST_F(ProfilesTest, AHugeDataIsRefusedAsDamagedAndKept) {
  auto gd = FRig.Start();
  // The limit applies to the stored hex text, not to the decoded bytes. A text of exactly this
  // size still loads; the next possible one, a byte or two characters longer, is refused whole
  // with no profile recovered.
  const size_t cap = UGameData::kMaxDataBytes;
  const std::string atCap = DataOfSize(cap), overCap = DataOfSize(cap + 2);
  ASSERT_EQ(atCap.size(), cap);
  ASSERT_EQ(overCap.size(), cap + 2);
  gd->WriteSetting("Data", atCap);
  gd->LoadSettings();
  ASSERT_EQ(gd->PlayerCount(), 1);
  EXPECT_EQ(gd->GetPlayer(0)->Name, "Big");
  EXPECT_TRUE(MessageBoxes().empty());

  gd->WriteSetting("Data", overCap);
  gd->LoadSettings();
  EXPECT_EQ(gd->PlayerCount(), 0);
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_NE(MessageBoxes()[0].Text.find("kept as " + FRig.SettingFile("Data.bad").string()),
            std::string::npos)
      << MessageBoxes()[0].Text;
  // Comparing inside EXPECT_TRUE keeps two very long texts out of the message when the check
  // fails.
  EXPECT_TRUE(ReadFile(FRig.SettingFile("Data.bad")) == overCap);
  EXPECT_TRUE(gd->ReadSetting("Data") == overCap);
  EXPECT_FALSE(gd->KeepsStoredData());

  // A list that would outgrow what the next start reads is not saved: the
  // last one that reads back stays.
  gd->WriteSetting("Data", atCap);
  gd->LoadSettings();
  // The loaded list is exactly at the limit, so two more letters make its text four characters too
  // long.
  gd->GetPlayer(0)->SavedMatch += "mm";
  gd->FDefaultScores = false;
  // rfind with position 0 is a "starts with" test; the rest of the message is left open.
  EXPECT_EQ(ErrorOf([&] { gd->SaveSettings(); }).rfind("TGameData.SaveSettings: the profiles take", 0), 0u);
  EXPECT_TRUE(gd->ReadSetting("Data") == atCap);
  // The refusal concerns the profiles alone: the other setting is stored although SaveSettings
  // ends in an exception.
  EXPECT_EQ(gd->ReadSetting("DefaultScores"), "False");
}

TEST_F(ProfilesTest, RecoveredListIsWhatTheNextSaveWrites) {
  auto gd = FRig.Start();
  // The header, all of Bob and three bytes of the second record, as in the test of the numbered
  // copies.
  const std::string cut = Hex(kGoldenStream).substr(0, 2 * (4 + kBobRecord.size()) + 6);
  gd->WriteSetting("Data", cut);
  gd->LoadSettings();
  ASSERT_EQ(gd->PlayerCount(), 1);
  gd->SaveSettings();
  // The old index 1 named the lost profile, so the save writes index -1 (2, 0xFF) and count 1. The
  // rest of the recovered record must come back byte for byte.
  EXPECT_EQ(UGUtils::HexToStr(gd->ReadSetting("Data")), Bytes({2, 0xFF, 2, 1}) + kBobRecord);
  EXPECT_EQ(ReadFile(FRig.SettingFile("Data.bad")), cut);
}

TEST_F(ProfilesTest, WithoutACopyOfTheDamagedFileNoSaveReplacesIt) {
  auto gd = FRig.Start();
  const std::string damaged = Hex(kGoldenStream) + "Q";
  gd->WriteSetting("Data", damaged);
  // Must come after the damaged text is written, which needs a folder that still accepts files.
  testsupport::ReadOnlyFolder readOnly(FRig.SettingsDir());
  if (!readOnly.Works()) GTEST_SKIP() << "this file system lets every write through";
  MessageBoxes().clear();
  gd->LoadSettings();
  EXPECT_EQ(gd->PlayerCount(), 2);
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_NE(MessageBoxes()[0].Text.find("could not be copied"), std::string::npos);
  EXPECT_FALSE(fs::exists(FRig.SettingFile("Data.bad")));
  // The profiles are usable in memory, but with no copy made the stored file is the only original
  // left, so it is marked to be kept.
  EXPECT_TRUE(gd->KeepsStoredData());
  // Writes are possible again from here. The save below still leaves "Data" alone, which shows
  // that the mark decides and not the state of the folder.
  readOnly.Release();
  gd->FDefaultScores = false;
  gd->SaveSettings();
  EXPECT_EQ(gd->ReadSetting("Data"), damaged);
  EXPECT_EQ(gd->ReadSetting("DefaultScores"), "False");
}

TEST_F(ProfilesTest, DefaultScoresReadsFalseOnlyFromFalse) {
  auto gd = FRig.Start();
  // Only the exact text "False" switches the setting off. Another case, "0", a trailing blank or
  // no file at all leaves it on.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"False", false}, {"True", true}, {"false", true}, {"0", true}, {"", true}, {"False ", true}};
  for (const auto& [stored, expected] : cases) {
    fs::remove(FRig.SettingFile("DefaultScores"));
    if (!stored.empty()) gd->WriteSetting("DefaultScores", stored);
    gd->LoadSettings();
    EXPECT_EQ(gd->FDefaultScores, expected) << "\"" << stored << "\"";
  }
  gd->FDefaultScores = false;
  gd->SaveSettings();
  EXPECT_EQ(gd->ReadSetting("DefaultScores"), "False");
}

// Values out of range are corrected on loading and are not treated as damage, so no box appears.
// An index goes to the nearest valid entry: avatar 7 of three becomes 2, stage 5 of three becomes
// 2 and ball -2 becomes 0.
TEST_F(ProfilesTest, StoredValuesAreClampedToTheConfiguredLists) {
  auto gd = FRig.Start();
  TPlayer wild(nullptr);  // written as it stands, unclamped
  wild.Name = "Wild";
  wild.Avatar = 7;  // three avatars
  wild.Ball = -2;
  wild.Stage = 5;  // three stages
  wild.Challenge = 12;
  wild.Cups1 = 3;
  wild.Cups2 = -1;
  wild.MusicVolume = 150;
  wild.SoundVolume = -4;
  valuestream::ValueWriter w;
  w.WriteInteger(0);
  w.WriteInteger(1);
  wild.WriteToStream(w);
  gd->WriteSetting("Data", Hex(w.Data()));
  gd->LoadSettings();
  ASSERT_EQ(gd->PlayerCount(), 1);
  const TPlayer& p = *gd->GetPlayer(0);
  EXPECT_EQ(p.Avatar, 2);
  EXPECT_EQ(p.GetAvatarSeqId(), "a/three");
  EXPECT_EQ(p.Ball, 0);
  EXPECT_EQ(p.Stage, 2);
  EXPECT_EQ(p.Challenge, 9);
  EXPECT_EQ(p.Cups1, 2);
  EXPECT_EQ(p.Cups2, 0);
  EXPECT_EQ(p.MusicVolume, 100);
  EXPECT_EQ(p.SoundVolume, 0);
  EXPECT_TRUE(MessageBoxes().empty());
}

// The values before any profile exists. They come from the test configuration and from built-in
// defaults, and a new profile starts with the same volumes, as the test of adding players shows.
TEST_F(ProfilesTest, InitialSettingsAndTheStartUpsRequests) {
  auto gd = FRig.Start();
  EXPECT_EQ(gd->PlayerCount(), 0);
  EXPECT_EQ(gd->GetCurrentPlayer(), nullptr);
  EXPECT_FALSE(gd->GetFullScreen());
  EXPECT_EQ(gd->GetMusicVolume(), 70);
  EXPECT_EQ(gd->GetSoundVolume(), 60);
  EXPECT_FALSE(gd->GetMuteSounds());
  EXPECT_TRUE(gd->GetShowTips());
  EXPECT_TRUE(gd->FDefaultScores);
  EXPECT_EQ(gd->MaxPlayers(), 2);
  EXPECT_EQ(gd->GetGFXQualityLevel(), 1);
  EXPECT_EQ(gd->NextResourceSet(), "MenuScreen");
  EXPECT_EQ(gd->NextScreen(), "SplashScreen");
  EXPECT_EQ(gd->LevelId(), -1);
  EXPECT_EQ(gd->FSkillOverride, -1);
  EXPECT_TRUE(gd->FStoryBriefing);
  EXPECT_FALSE(gd->Device->FullScreen);
}

TEST_F(ProfilesTest, QualityLevelFromTheStoreElseTheConfiguration) {
  // Whole numbers are clamped to 0..2, so "7" gives 2 and "-1" gives 0. Text that is not a plain
  // number, has a leading blank or overflows an int is ignored, and the configured level 1 is
  // used.
  const std::vector<std::pair<std::string, int>> cases = {
      {"2", 2}, {"0", 0}, {"7", 2}, {"-1", 0}, {"x", 1}, {"", 1}, {"1,5", 1}, {" 2", 1}, {"99999999999", 1}};
  for (const auto& [stored, expected] : cases) {
    {
      auto gd = FRig.Start();
      // The shut-down of the row before has stored its own level, so the file is removed before
      // the row writes its value or leaves the setting out.
      fs::remove(FRig.SettingFile("GFXQualityLevel"));
      if (!stored.empty()) gd->WriteSetting("GFXQualityLevel", stored);
      EXPECT_EQ(gd->LoadGFXQualityLevel(), expected) << "\"" << stored << "\"";
      gd->SetGFXQualityLevel(expected);
      // Clamped to 2, which without multisampling reads back as 1.
      gd->SetGFXQualityLevel(5);
      EXPECT_EQ(gd->GetGFXQualityLevel(), 1);
      gd->SetGFXQualityLevel(-3);
      EXPECT_EQ(gd->GetGFXQualityLevel(), 0);
    }
    EXPECT_EQ(ReadFile(FRig.SettingFile("GFXQualityLevel")), "0");  // stored at shut-down
  }
  // Without a stored level the configuration must give one.
  GameDataRig bare(testsupport::MakeTempDir("noquality"),
                   testsupport::FixtureGameConfig("MaxPlayers=\"2\" InitialFullScreen=\"0\""));
  EXPECT_EQ(ErrorOf([&] { bare.Start(); }), "Attribute \"DefGFXQualityLevel\" not found failed");
}

// ---------------------------------------------------------------- saving

TEST_F(ProfilesTest, AFailedSaveLeavesTheOldFilesAndShowsOneBox) {
  auto gd = FRig.Start();
  gd->AddPlayer("Bob");
  gd->SaveSettings();
  // The state that must survive: Bob alone. Ann is added afterwards, so a save that got through
  // would change the file.
  const std::string before = gd->ReadSetting("Data");
  gd->AddPlayer("Ann");
  testsupport::ReadOnlyFolder readOnly(FRig.SettingsDir());
  if (!readOnly.Works()) GTEST_SKIP() << "this file system lets every write through";
  MessageBoxes().clear();
  EXPECT_FALSE(gd->SaveOnShutdown());
  // The second call reports the failure again but shows no further box, as the count below
  // confirms.
  EXPECT_FALSE(gd->SaveOnShutdown());  // once only
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(MessageBoxes()[0].Icon, platform::MessageIcon::Error);
  EXPECT_EQ(MessageBoxes()[0].Text.rfind("The settings and player profiles could not be saved: ", 0), 0u);
  gd.reset();  // the destructor neither saves again nor throws
  EXPECT_EQ(MessageBoxes().size(), 1u);
  readOnly.Release();
  EXPECT_EQ(ReadFile(FRig.SettingFile("Data")), before);
  // No file whose name contains "Data." may be left, neither a partly written one nor a copy of
  // damaged data.
  for (const auto& e : fs::directory_iterator(FRig.SettingsDir()))
    EXPECT_EQ(e.path().filename().string().find("Data."), std::string::npos) << e.path();
}

// The art folder's stamp is only a cache: a settings folder that refuses
// writes starts the game with its profiles, and only the save at shut-down
// reports that it failed.
TEST_F(ProfilesTest, ASettingsFolderThatRefusesWritesStillStartsTheGame) {
  {
    auto gd = FRig.Start();
    gd->AddPlayer("Bob");
  }
  const std::string before = ReadFile(FRig.SettingFile("Data"));
  // Two ways to refuse a write: folder permissions and an injected error. The injected one also
  // covers systems where the permissions do not stop the writes and the first round is passed
  // over.
  for (const bool fullDisk : {false, true}) {
    SCOPED_TRACE(fullDisk ? "full disk" : "read-only");
    // Optional, because only the read-only round needs it, and it has to be released by hand
    // before the round ends.
    std::optional<testsupport::ReadOnlyFolder> readOnly;
    if (fullDisk) {
      const std::string dir = FRig.SettingsDir().string();
      // The hook returns an error code for paths inside the settings folder and 0, meaning no
      // fault, for others. It catches the folder name by value, so it does not depend on the local
      // string.
      fileio::SetWriteFault([dir](const std::string& Path) { return Path.rfind(dir, 0) == 0 ? ENOSPC : 0; });
    } else {
      readOnly.emplace(FRig.SettingsDir());
      if (!readOnly->Works()) continue;  // this file system lets every write through
    }
    MessageBoxes().clear();
    std::unique_ptr<TGameData> gd;
    EXPECT_NO_THROW(gd = FRig.Start());
    ASSERT_TRUE(gd);
    ASSERT_EQ(gd->PlayerCount(), 1);
    // Writes refused during start-up stay silent; the player hears of the trouble once, at the
    // save below.
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_FALSE(gd->SaveOnShutdown());
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].Icon, platform::MessageIcon::Error);
    // The game is destroyed while writes are still refused, and only then are the two obstacles
    // removed. The hook is shared by the whole program and would otherwise go on failing writes in
    // later tests.
    gd.reset();
    fileio::SetWriteFault(nullptr);
    readOnly.reset();
    EXPECT_EQ(ReadFile(FRig.SettingFile("Data")), before);
  }
}

// A start-up that throws must not end in the usual shut-down save, or the unfinished game's list
// would replace the stored profiles.
TEST_F(ProfilesTest, AFailedStartUpSavesNothing) {
  {
    auto gd = FRig.Start();
    gd->AddPlayer("Bob");
  }
  const std::string before = ReadFile(FRig.SettingFile("Data"));
  // ReadFile gives an empty string for a missing file, so without this the last comparison could
  // hold with nothing stored at all.
  ASSERT_FALSE(before.empty());
  // A second rig on the same folder, with a configuration that lacks MaxPlayers.
  GameDataRig broken(FRig.Dir,
                     testsupport::FixtureGameConfig("DefGFXQualityLevel=\"1\" InitialFullScreen=\"0\""));
  EXPECT_EQ(ErrorOf([&] { broken.Start(); }), "Attribute \"MaxPlayers\" not found failed");
  EXPECT_EQ(ReadFile(FRig.SettingFile("Data")), before);
}

TEST_F(ProfilesTest, ShutDownStoresTheCurrentProfilesSettings) {
  {
    auto gd = FRig.Start();
    TPlayer* bob = gd->AddPlayer("Bob");
    gd->SetCurrentPlayer(bob);
    // Changes the game's setting, not the profile's field. The shut-down has to carry it over to
    // the current profile for the next start to find it.
    gd->SetMusicVolume(12);
    gd->SetFullScreen(true);
  }
  auto gd = FRig.Start();
  ASSERT_NE(gd->GetCurrentPlayer(), nullptr);
  EXPECT_EQ(gd->GetCurrentPlayer()->MusicVolume, 12);
  EXPECT_EQ(gd->GetMusicVolume(), 12);  // applied at start
  EXPECT_TRUE(gd->GetFullScreen());
  // Start-up applies the profile's choice to the device as well, whereas switching profiles later
  // does not do so by itself.
  EXPECT_TRUE(gd->Device->FullScreen);
}

// ------------------------------------------------------ profile operations

TEST_F(ProfilesTest, AddFindAndDeletePlayers) {
  auto gd = FRig.Start();
  TPlayer* bob = gd->AddPlayer("Bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_TRUE(bob->IsNew);
  EXPECT_EQ(bob->MusicVolume, 70);  // the game's current settings
  EXPECT_EQ(bob->Skill, -1);
  EXPECT_TRUE(bob->ShowIntro);
  EXPECT_EQ(gd->GetCurrentPlayer(), nullptr);  // adding never makes it current
  EXPECT_EQ(gd->AddPlayer("Bob"), nullptr);    // taken, with room left
  EXPECT_EQ(gd->FindPlayer("bob"), nullptr);
  TPlayer* ann = gd->AddPlayer("Ann");
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(gd->AddPlayer("Cid"), nullptr);  // full
  EXPECT_EQ(gd->FindPlayer("Ann"), ann);
  // An index outside the list, on either side, gives null instead of an exception.
  EXPECT_EQ(gd->GetPlayer(2), nullptr);
  EXPECT_EQ(gd->GetPlayer(-1), nullptr);

  EXPECT_EQ(ErrorOf([&] { gd->DeletePlayer(nullptr); }), "TGameData.DeletePlayer: Player = nil");
  EXPECT_EQ(ErrorOf([&] { gd->DeletePlayer(&gd->GetGuestPlayer()); }),
            "TGameData.DeletePlayer: player not in list");
  gd->DeletePlayer(bob);
  EXPECT_EQ(gd->PlayerCount(), 1);
  // Ann moves from index 1 to 0 while her pointer stays valid: deleting a player shifts the
  // positions, not the objects. The pointer to Bob must not be used any more.
  EXPECT_EQ(gd->GetPlayer(0), ann);
  EXPECT_NE(gd->AddPlayer("Bob"), nullptr);
  // Deleting the current profile or a match player leaves nothing pointing at it.
  gd->SetCurrentPlayer(ann);
  gd->FPlayer1 = ann;
  gd->DeletePlayer(ann);
  EXPECT_EQ(gd->GetCurrentPlayer(), nullptr);
  EXPECT_EQ(gd->FPlayer1, nullptr);
  // The one left is the second Bob, added after the first was deleted.
  EXPECT_EQ(gd->PlayerCount(), 1);
}

// The comparison ignores case in Latin and Cyrillic but takes the whole name as it is: longer,
// shorter or blank-padded forms are not reserved.
TEST_F(ProfilesTest, ReservedNames) {
  for (const char* name : {"guest", "GUEST", "Guest", "Гость", "гОСТЬ", "ГОСТЬ", "гость"})
    EXPECT_TRUE(UGameData::IsReservedPlayerName(Ru(name))) << name;
  for (const char* name : {"Гостья", "guests", " guest", "", "Гост", "Halvorquin"})
    EXPECT_FALSE(UGameData::IsReservedPlayerName(Ru(name))) << name;
  // The list itself takes the name, as it always did.
  auto gd = FRig.Start();
  // AddPlayer does not ask IsReservedPlayerName, so code that wants to refuse such a name has to
  // check it beforehand. The profile gets the guest's picture, not that of its avatar number.
  TPlayer* guestNamed = gd->AddPlayer(Ru("Гость"));
  ASSERT_NE(guestNamed, nullptr);
  EXPECT_EQ(guestNamed->GetAvatarSeqId(), "avatars/guest");
}

TEST_F(ProfilesTest, SwitchingProfilesStoresTheOldAndAppliesTheNewSettings) {
  auto gd = FRig.Start();
  auto sound = std::make_shared<testsupport::RecordingSoundEngine>();
  gd->Sound = sound;
  TPlayer* a = gd->AddPlayer("A");
  TPlayer* b = gd->AddPlayer("B");
  // Set on the profile directly, these do not touch the running game until the profile becomes
  // current.
  b->MuteSounds = true;
  b->MusicVolume = 10;
  b->SoundVolume = 20;
  b->ShowTips = false;
  b->FullScreen = true;
  gd->SetCurrentPlayer(a);
  EXPECT_EQ(sound->Calls,
            (std::vector<std::string>{"SetMuted(0)", "SetMusicVolume(70)", "SetSoundVolume(60)"}));
  // Reaches the profile only as a setting of the game; the switch to the other profile has to
  // store 33 in the one being left.
  gd->SetMusicVolume(33);
  sound->Calls.clear();
  gd->SetCurrentPlayer(a);  // already current
  EXPECT_TRUE(sound->Calls.empty());
  gd->SetCurrentPlayer(b);
  EXPECT_EQ(a->MusicVolume, 33);
  EXPECT_FALSE(a->IsNew);
  EXPECT_EQ(sound->Calls,
            (std::vector<std::string>{"SetMuted(1)", "SetMusicVolume(10)", "SetSoundVolume(20)"}));
  EXPECT_TRUE(gd->GetMuteSounds());
  EXPECT_FALSE(gd->GetShowTips());
  EXPECT_TRUE(gd->GetFullScreen());
  EXPECT_FALSE(gd->Device->FullScreen);  // the device follows only when applied
  gd->ApplyFullScreen();
  EXPECT_TRUE(gd->Device->FullScreen);
  sound->Calls.clear();
  gd->SetSoundVolume(5);
  // Leaving a profile without choosing another still stores its settings, but applies none: the
  // only sound call is the one from SetSoundVolume itself.
  gd->SetCurrentPlayer(nullptr);
  EXPECT_EQ(b->SoundVolume, 5);
  EXPECT_EQ(sound->Calls, (std::vector<std::string>{"SetSoundVolume(5)"}));
  EXPECT_EQ(gd->GetCurrentPlayer(), nullptr);
}

// The debug player is the current profile whose name equals the configured one, letter for letter.
// An empty or absent setting matches nobody, not even an empty name.
TEST_F(ProfilesTest, DeveloperProfileIsASettingComparedExactly) {
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"DeveloperProfile=\"Halvorquin\"", "Halvorquin", true},
      {"DeveloperProfile=\"Halvorquin\"", "halvorquin", false},
      {"DeveloperProfile=\"Halvorquin\"", "Halvorquin ", false},
      {"DeveloperProfile=\"Tester\"", "Tester", true},
      {"DeveloperProfile=\"\"", "", false},
      {"", "", false},
      {"", "Halvorquin", false},
  };
  for (const auto& [attr, name, expected] : cases) {
    GameDataRig rig(testsupport::MakeTempDir("dev"),
                    testsupport::FixtureGameConfig(
                        "MaxPlayers=\"2\" DefGFXQualityLevel=\"1\" InitialFullScreen=\"0\" " + attr));
    auto gd = rig.Start();
    // Without a current profile the answer is false, whatever is configured.
    EXPECT_FALSE(gd->IsDebugPlayer());
    gd->SetCurrentPlayer(gd->AddPlayer(name));
    EXPECT_EQ(gd->IsDebugPlayer(), expected) << attr << " / \"" << name << "\"";
  }
}

TEST_F(ProfilesTest, TrophiesSkillsAndTheConfiguredProfiles) {
  auto gd = FRig.Start();
  TPlayer* p = gd->AddPlayer("Bob");
  p->SetTrophyId(33, true);
  EXPECT_EQ(p->Trophies, 2u);  // trophy 33 is bit 1
  EXPECT_TRUE(p->HasTrophyId(1));
  EXPECT_TRUE(p->HasTrophy("Rookie"));
  // "Dust" has id 2 and so adds bit 2: 2 + 4 = 6. Clearing id 1 afterwards leaves 4.
  p->SetTrophy("Dust", true);
  EXPECT_EQ(p->Trophies, 6u);
  p->SetTrophyId(1, false);
  EXPECT_EQ(p->Trophies, 4u);
  EXPECT_FALSE(p->HasTrophy("King"));
  EXPECT_EQ(gd->TrophyId("Dust"), 2);
  EXPECT_EQ(ErrorOf([&] { gd->TrophyId("dust"); }), "TGameData.TrophyId: Bad trophy name: dust");
  EXPECT_EQ(p->GetBallTextureSeqId(), "b/0");
  EXPECT_EQ(p->GetAvatarSeqId(), "a/one");
  EXPECT_FALSE(p->IsComputer());
  EXPECT_EQ(p->GetSkillName(), "");

  const TPlayer& guest = gd->GetGuestPlayer();
  EXPECT_EQ(guest.Name, Ru("Гость"));
  EXPECT_EQ(guest.Ball, 4);
  EXPECT_EQ(guest.GetBallTextureSeqId(), "b/4");
  EXPECT_EQ(guest.GetAvatarSeqId(), "avatars/guest");

  ASSERT_EQ(gd->ComputerPlayerCount(), 2);
  TPlayer& easy = gd->GetComputerPlayer(0);
  TPlayer& hard = gd->GetComputerPlayer(1);
  EXPECT_EQ(easy.Name, "Easy");
  EXPECT_EQ(easy.NeedCompleteStage, -1);
  EXPECT_EQ(hard.NeedCompleteStage, 1);
  EXPECT_EQ(hard.GetAvatarSeqId(), "a/three");
  EXPECT_EQ(hard.GetBallTextureSeqId(), "b/3");
  EXPECT_TRUE(hard.IsComputer());
  // Unlike GetPlayer, which gives null, a bad index here throws.
  EXPECT_THROW(gd->GetComputerPlayer(2), std::out_of_range);
  // Ordered by skill, 0 to 2. The blank at the end of the middle name belongs to it and is checked
  // once more at the end, where an editor that trims it would be noticed.
  const std::string names[] = {Ru("Легк"), Ru("Средн "), Ru("Слож")};
  EXPECT_EQ(easy.GetSkillName(), names[0]);
  EXPECT_EQ(hard.GetSkillName(), names[2]);
  for (int skill = 0; skill < 3; ++skill) {
    // The override replaces the skill of each computer player, whatever its own is, so both report
    // the same name. Human players stay at -1.
    gd->FSkillOverride = skill;
    EXPECT_EQ(easy.EffectiveSkill(), skill);
    EXPECT_EQ(hard.GetSkillName(), names[skill]);
    EXPECT_EQ(p->EffectiveSkill(), -1);  // never for a human
  }
  EXPECT_EQ(names[1].back(), ' ');
}

TEST_F(ProfilesTest, LevelRequests) {
  auto gd = FRig.Start();
  // Level ids count from 0 and resource sets from 1 with two digits, so id 3 asks for "Level04".
  // Id -1 leads back to the menu.
  gd->SetLevel(3);
  EXPECT_EQ(gd->NextResourceSet(), "Level04");
  EXPECT_EQ(gd->NextScreen(), "GameScreen");
  EXPECT_EQ(gd->LevelId(), 3);
  // A marker that SetLevel would overwrite if it did anything, used the same way in the story
  // test.
  gd->SetNextResourceSet("X");
  gd->SetLevel(3);  // the same level: nothing
  EXPECT_EQ(gd->NextResourceSet(), "X");
  gd->SetLevel(-1);
  EXPECT_EQ(gd->NextResourceSet(), "MenuScreen");
  EXPECT_EQ(gd->NextScreen(), "MenuScreen");
  gd->SetLevel(0);
  EXPECT_EQ(gd->NextResourceSet(), "Level01");
  EXPECT_FALSE(gd->ReloadRequested());
  gd->RequestScreenReload();
  EXPECT_TRUE(gd->ReloadRequested());
  EXPECT_TRUE(gd->IsSinglePlayerGame());
}

// ------------------------------------------------------------------ story

struct StoryCase {
  bool ShowIntro, StageDone;
  int StageGames, Stage;
  const char* Comic;  // null: the match
  bool InProgress;
};

// With ShowIntro set a comic comes first: the ending if the stage is done, the middle if games
// have been played, else the intro, numbered by Stage + 1. Without it the match starts. A story
// counts as not begun only in its initial state, stage 0 with the intro still due and no games
// played.
TEST_F(ProfilesTest, StoryTable) {
  auto gd = FRig.Start();
  EXPECT_THROW(gd->StartStoryStage(), TMyException);  // no current profile
  EXPECT_THROW(gd->NewStory(), TMyException);
  EXPECT_THROW(gd->StoryInProgress(), TMyException);
  TPlayer* p = gd->AddPlayer("Bob");
  gd->SetCurrentPlayer(p);
  const std::vector<StoryCase> cases = {
      {true, false, 0, 0, "S1Intro", false}, {true, false, 2, 1, "S2Middle", true},
      {true, true, 0, 0, "S1Ending", true},  {true, true, 3, 2, "S3Ending", true},
      {true, false, 1, 0, "", true},  // no middle comic configured
      {false, false, 0, 1, nullptr, true},   {false, false, 1, 2, nullptr, true},
  };
  for (const StoryCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ShowIntro << c.StageDone << c.StageGames << " stage " << c.Stage);
    p->ShowIntro = c.ShowIntro;
    p->StageDone = c.StageDone;
    p->StageGames = c.StageGames;
    p->Stage = c.Stage;
    p->Cups1 = 1;
    p->Cups2 = 1;
    EXPECT_EQ(gd->StoryInProgress(), c.InProgress);
    // Each of these starts at a value the call must either change or leave alone, so that nothing
    // carried over from the row before can make a check pass.
    gd->FComicPreview = true;
    gd->FGameMode = 0;
    gd->FPlayer2 = nullptr;
    gd->FSkillOverride = -1;
    gd->SetNextResourceSet("X");
    gd->SetNextScreen("X");
    if (c.Comic) {
      gd->StartStoryStage();
      EXPECT_EQ(gd->NextResourceSet(), "ComixScreen");
      EXPECT_EQ(gd->NextScreen(), c.Comic);
      EXPECT_FALSE(gd->FComicPreview);
      EXPECT_EQ(gd->FGameMode, 0);
      continue;
    }
    // The match of the stage, entered even when its level was the last one.
    const int location = c.Stage == 1 ? 2 : 7;
    // Puts the game on the stage's level already. A plain SetLevel for the same id does nothing,
    // so the marker below would stay if StartStoryStage relied on that alone.
    gd->SetLevel(location);
    gd->SetNextResourceSet("X");
    gd->StartStoryStage();
    EXPECT_EQ(gd->FGameMode, 3);
    EXPECT_EQ(gd->FPlayer1, p);
    EXPECT_EQ(gd->FPlayer2, &gd->GetComputerPlayer(1));
    // The opponent is the same for both stages; the override sets how strong it plays, 2 in stage
    // 1 and 0 in stage 2.
    EXPECT_EQ(gd->FSkillOverride, c.Stage == 1 ? 2 : 0);
    EXPECT_EQ(gd->LevelId(), location);
    EXPECT_EQ(gd->NextResourceSet(), "Level" + UGUtils::TwoDigits(location + 1));
    EXPECT_EQ(gd->NextScreen(), "GameScreen");
    EXPECT_TRUE(gd->ReloadRequested());
    EXPECT_FALSE(gd->IsSinglePlayerGame());
    // A stage's first game starts with no cups; a later one keeps them.
    EXPECT_EQ(p->Cups1, c.StageGames == 0 ? 0 : 1);
    EXPECT_EQ(p->Cups2, c.StageGames == 0 ? 0 : 1);
  }
  // The last row left stage 2 with one game played, a cup on each side and the intro off. With a
  // saved match added, NewStory has something to reset in each of these fields.
  p->SavedMatch = "match";
  p->Stage = 2;
  gd->NewStory();
  EXPECT_EQ(p->Stage, 0);
  EXPECT_EQ(p->StageGames, 0);
  EXPECT_EQ(p->Cups1, 0);
  EXPECT_EQ(p->SavedMatch, "");
  EXPECT_TRUE(p->ShowIntro);
  EXPECT_FALSE(p->StageDone);
  EXPECT_FALSE(gd->StoryInProgress());
}

}  // namespace
