// The shipped game configuration against what the profiles need of it:
// opponents, avatars, ball textures, trophies and the story.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "DeviceRigs.h"
#include "TestSupport.h"
#include "UGSprite.h"
#include "UGameData.h"

namespace fs = std::filesystem;

namespace {

// Starts the game data on a copy of the shipped configuration, with a recording device, and checks
// that its lists agree with each other. The avatar, ball and stage counts read from the XML become
// the bounds for the later checks, so an index that points past the end of another list is caught.
// Opponents and stages are then walked in parallel order, trophy names are looked up the way the
// match does it, and each portrait is loaded from the menu's resource set.
TEST(ShippedProfileData, ListsAreConsistentAndTheAvatarsLoadWithTheMenu) {
  const fs::path copy = testsupport::MakeTempDir("shippedprofiles");
  testsupport::CopyShippedData(copy);
  // The configuration files are named without a folder below, so the copy has to be the working
  // folder before Create opens them.
  testsupport::InFolder in(copy);
  auto gd = TGameData::Create(
      "GameConfig.xml", nullptr, "CoreConfig.xml",
      testsupport::RecordingFactory(std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical())));
  const IGXMLNode& root = *gd->FGameConfig;
  EXPECT_GE(gd->MaxPlayers(), 6);
  EXPECT_EQ(root.GetInt("DefGFXQualityLevel"), 1);
  EXPECT_FALSE(root.GetBool("InitialFullScreen"));  // the first start is windowed
  EXPECT_EQ(root.GetInt("InitialMusicVolume"), 100);
  EXPECT_EQ(root.GetInt("InitialSoundVolume"), 100);
  EXPECT_FALSE(root.GetBool("InitialMuteSounds"));
  EXPECT_TRUE(root.GetBool("InitialShowTips"));
  EXPECT_EQ(gd->GetGFXQualityLevel(), 1);

  const int32_t avatars = root.GetCollection("Avatars")->Item(0)->GetCollection("Avatar")->Count();
  const int32_t balls = root.GetCollection("BallTextures")->Item(0)->GetCollection("BallTexture")->Count();
  const IGXMLCollectionPtr stages = root.GetCollection("Story")->Item(0)->GetCollection("Stage");
  EXPECT_EQ(avatars, 8);
  EXPECT_GE(balls, 5);  // the guest takes ball 4
  EXPECT_EQ(gd->GetGuestPlayer().Ball, 4);
  ASSERT_EQ(stages->Count(), 4);
  // This has to stop the test, not just report: skills below has four entries and is indexed by
  // opponent, so a fifth opponent would read past its end.
  ASSERT_EQ(gd->ComputerPlayerCount(), 4);

  const int32_t skills[] = {0, 1, 1, 2};
  for (int32_t i = 0; i < gd->ComputerPlayerCount(); ++i) {
    const TPlayer& o = gd->GetComputerPlayer(i);
    SCOPED_TRACE(o.Name);
    EXPECT_FALSE(o.Name.empty());
    EXPECT_GE(o.Avatar, 0);
    EXPECT_LT(o.Avatar, avatars);
    EXPECT_GE(o.Ball, 0);
    EXPECT_LT(o.Ball, balls);
    EXPECT_EQ(o.Skill, skills[i]);
    // The first opponent holds -1, which is no stage's index, and opponent 3 holds 2. As stage i
    // is played against opponent i, each later opponent depends on the stage before its own.
    EXPECT_EQ(o.NeedCompleteStage, i - 1);
  }
  for (int32_t i = 0; i < stages->Count(); ++i) {
    const IGXMLNodePtr s = stages->Item(i);
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(s->GetString("Intro"), "Stage" + n + "Intro");
    EXPECT_EQ(s->GetString("Ending"), "Stage" + n + "Ending");
    EXPECT_EQ(s->GetInt("OpponentProfile"), i);
    EXPECT_GE(s->GetInt("Skill"), 0);
    EXPECT_LE(s->GetInt("Skill"), 2);
    EXPECT_GE(s->GetInt("Location"), 0);
  }

  // Every name the match looks a trophy up by, in at most 32 unique trophies.
  const IGXMLCollectionPtr trophies = root.GetCollection("Trophies")->Item(0)->GetCollection("Trophy");
  EXPECT_LE(trophies->Count(), 32);
  std::set<std::string> unique;
  for (int32_t i = 0; i < trophies->Count(); ++i) unique.insert(trophies->Item(i)->GetString("Name"));
  // The set drops repeated names, so a size below the list's count means that two trophies share a
  // name.
  EXPECT_EQ(static_cast<int32_t>(unique.size()), trophies->Count());
  for (const char* name : UGameData::kTrophyNames) EXPECT_NO_THROW(gd->TrophyId(name)) << name;

  // The portraits are in the menu's set, 64 x 64 each.
  gd->Resources->SetResourceSet("MenuScreen");
  std::set<std::string> seqs;
  for (int32_t i = 0; i < avatars; ++i) {
    TPlayer p(gd.get());
    p.Avatar = i;
    seqs.insert(p.GetAvatarSeqId());
  }
  // Equal sizes prove that no two avatars share a sequence. The guest's portrait joins the set
  // only after this check, because it would upset the count if it were an extra one.
  EXPECT_EQ(static_cast<int32_t>(seqs.size()), avatars);
  seqs.insert(gd->GetGuestPlayer().GetAvatarSeqId());
  for (const std::string& seq : seqs) {
    TGSequence& s = gd->GetSequence(seq);
    EXPECT_EQ(s.GetWidth(), 64) << seq;
    EXPECT_EQ(s.GetHeight(), 64) << seq;
  }

  // The developer profile ships under its old name.
  gd->SetCurrentPlayer(gd->AddPlayer("Halvorquin"));
  EXPECT_TRUE(gd->IsDebugPlayer());
}

}  // namespace
