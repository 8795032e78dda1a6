// A save killed at any moment leaves "Data" whole: a child process saves two
// lists in turn, and is killed a hundred times at random points.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>

#include "FileIO.h"
#include "GameDataRig.h"
#include "TestSupport.h"
#include "UGUtils.h"
#include "UGameData.h"

namespace {

TEST(ProfileSaveKill, DataAlwaysReadsWholeAsTheOldListOrTheNew) {
  testsupport::GameDataRig rig(testsupport::MakeTempDir("savekill"));
  auto gd = rig.Start();
  TPlayer* a = gd->AddPlayer("Old");
  gd->AddPlayer("Other");
  // The second list carries a long saved match, so that a save takes long
  // enough to be caught half-way.
  const std::string oldList = UGUtils::StrToHex(gd->WriteProfiles());
  a->SavedMatch.assign(300000, 'm');
  const std::string newList = UGUtils::StrToHex(gd->WriteProfiles());
  a->SavedMatch.clear();
  gd->SaveSettings();

  std::mt19937 random(19);
  int sawOld = 0, sawNew = 0;
  for (int round = 0; round < 100; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      for (uint64_t n = 0;; ++n) {
        a->SavedMatch.assign(n % 2 ? 0 : 300000, 'm');
        try {
          gd->SaveSettings();
        } catch (...) {
          _exit(3);
        }
        if (write(ready[1], "s", 1) != 1) _exit(4);  // one byte per finished save
      }
    }
    close(ready[1]);
    // Wait for one to four finished saves, so that the last whole one is the
    // long list or the short one whatever the machine's load, then kill at a
    // random point of the save that follows: counted work, no clock.
    for (int saves = std::uniform_int_distribution<int>(1, 4)(random); saves > 0; --saves) {
      char c = 0;
      ASSERT_EQ(read(ready[0], &c, 1), 1);
    }
    volatile uint64_t spin = 0;
    for (uint64_t i = std::uniform_int_distribution<uint64_t>(0, 2000000)(random); i > 0; --i)
      spin = spin + 1;
    kill(child, SIGKILL);
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself: " << WEXITSTATUS(status);

    const std::string stored = gd->ReadSetting("Data");
    ASSERT_TRUE(stored == oldList || stored == newList)
        << "round " << round << ": " << stored.size() << " bytes";
    (stored == oldList ? sawOld : sawNew)++;
    EXPECT_FALSE(gd->ReadProfiles(stored).Damaged);
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  RecordProperty("old", sawOld);
  RecordProperty("new", sawNew);
}

// What killed saves leave beside the stored keys goes at the next start:
// only "<key>.XXXXXX" temporaries that no save holds. The keys, the backup,
// a save still writing and names that only look alike stay, and the
// profiles load as saved.
TEST(ProfileSaveKill, TheNextStartRemovesTheTemporariesKilledSavesLeft) {
  testsupport::GameDataRig rig(testsupport::MakeTempDir("leftovers"));
  {
    auto gd = rig.Start();
    gd->AddPlayer("Kept");
    gd->SaveSettings();
  }
  const std::string data = fileio::ReadExistingFile(rig.SettingFile("Data").string());
  const char* const leftovers[] = {"Data.a1B2c3", "DefaultScores.QwErTy", "GFXQualityLevel.000000"};
  const char* const kept[] = {"Data.bad",     "Data.a1B2c",      "Data.a1B2c3d", "Data.a1-2c3",
                              "Other.a1B2c3", "Data.bad.a1B2c3", "Held.txt",     "Data.Held00"};
  for (const char* n : leftovers) testsupport::WriteFile(rig.SettingFile(n), "half");
  for (const char* n : kept) testsupport::WriteFile(rig.SettingFile(n), "keep");
  // A save of another game on the same folder, still writing.
  const int held = ::open(rig.SettingFile("Data.Held00").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  auto gd = rig.Start();
  ::close(held);
  ASSERT_EQ(gd->PlayerCount(), 1);
  EXPECT_EQ(gd->GetPlayer(0)->Name, "Kept");
  for (const char* n : leftovers) EXPECT_FALSE(fileio::FileExists(rig.SettingFile(n).string())) << n;
  for (const char* n : kept) EXPECT_TRUE(fileio::FileExists(rig.SettingFile(n).string())) << n;
  EXPECT_EQ(fileio::ReadExistingFile(rig.SettingFile("Data").string()), data);
}

}  // namespace
