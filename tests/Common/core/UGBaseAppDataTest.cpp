/*
 * Builds the application root from small XML configurations and from the shipped data, then checks
 * its settings store, art cache check, timers and services. The fixture replaces the platform
 * clock with a counter it owns, so timer steps come out as exact numbers. Create gets a factory
 * for a recording device, which lets the tests count draw calls. The root can store settings and
 * check the cache as soon as it is constructed, while the device, resource manager, timers and
 * sound engine need Create, so the settings and cache tests skip that call.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Clock.h"
#include "CoreErrors.h"
#include "DeviceRigs.h"
#include "FileIO.h"
#include "GameResourceStandIns.h"
#include "RenderDeviceRecording.h"
#include "TestSupport.h"
#include "UGBaseAppData.h"
#include "UGConfigProcessor.h"
#include "UGFont.h"
#include "UGModel.h"
#include "UGSeqPool.h"
#include "UGUtils.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ErrorOf;
using testsupport::InFolder;
using testsupport::WriteFile;

// Attrs is pasted unescaped into the start tag, so it has to be valid XML already. The
// construction test relies on the 640 by 480 size and the MenuScreen set given here.
std::string ConfigWith(const std::string& Attrs) {
  return "<CoreConfig ScreenWidth=\"640\" ScreenHeight=\"480\" " + Attrs +
         "><ResourceSet Name=\"MenuScreen\"/></CoreConfig>";
}

TGDeviceApiFactory RecordingFactory() {
  return testsupport::RecordingFactory(std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical()));
}

class BaseAppDataTest : public ::testing::Test {
 protected:
  // The lambda reads FNow through this on each call, so a test moves time just by adding to FNow.
  void SetUp() override {
    FOldClock = platform::SetClock([this] { return FNow; });
  }
  // The installed clock points into the fixture, so the old one has to be back before the fixture
  // is destroyed.
  void TearDown() override { platform::SetClock(FOldClock); }

  // Create runs here too, so a missing required attribute such as SoundsEnabled raises out of
  // Make.
  std::unique_ptr<TGBaseAppData> Make(const std::string& Attrs) {
    auto app = std::make_unique<TGBaseAppData>(UGXML::LoadXML(ConfigWith(Attrs)));
    app->Create(nullptr, true, {}, false, RecordingFactory());
    return app;
  }

  // Counts milliseconds: adding 10 gives a timer of speed 1 a Delta of 0.01 seconds.
  uint32_t FNow = 100000;
  platform::ClockFunction FOldClock;
};

TEST_F(BaseAppDataTest, SettingsRoundTripBinaryBytesAndFoldedKeys) {
  TGBaseAppData app(UGXML::LoadXML(ConfigWith("RegistryKey=\"Round/Trip\"")));
  // The length 9 is passed because the leading zero byte would otherwise end the string at once.
  // The literal is split since "e" is a hex digit and would be read as part of \x1A.
  const std::string bytes(
      "\0\x01\xFF\r\n\x1A"
      "end",
      9);
  // Colons and both kinds of slash are dropped from the key, so "Data:1/x\y" and "Data1xy" name
  // the same setting.
  app.WriteSetting("Data:1/x\\y", bytes);
  EXPECT_EQ(app.ReadSetting("Data1xy"), bytes);
  EXPECT_EQ(app.ReadSetting("Data:1xy"), bytes);
  // A slash inside RegistryKey makes nested folders, and the file must hold the raw bytes, without
  // line end conversion.
  std::ifstream f(UGUtils::GameDataPath() + "Round/Trip/Data1xy", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), bytes);
  // The new value is shorter than the old one, so this also shows that no tail of the nine bytes
  // stays behind.
  app.WriteSetting("Data1xy", "ab");
  EXPECT_EQ(app.ReadSetting("Data:1/x\\y"), "ab");
  EXPECT_EQ(app.ReadSetting("Missing"), "");
}

TEST_F(BaseAppDataTest, RegistryKeyMustStayInsideThePerUserFolder) {
  // Refused are rooted paths, an empty key and ".." as a whole path part, with either slash.
  // "a/.." is refused as well, because it leads back to the data folder itself instead of a folder
  // inside it.
  for (const std::string key : {"/etc", "..", "a/../b", "..\\up", "\\root", "a/..", ""}) {
    TGBaseAppData app(UGXML::LoadXML(ConfigWith("RegistryKey=\"" + key + "\"")));
    EXPECT_EQ(ErrorOf([&] { app.WriteSetting("K", "v"); }),
              "TGBaseAppData.SettingsFolder: RegistryKey \"" + key +
                  "\" must name a folder inside the per-user data folder")
        << key;
    EXPECT_THROW(app.ReadSetting("K"), TMyException) << key;
  }
  // Two dots are harmless as part of a longer name, so "..x" and "a..b" pass.
  for (const std::string key : {"a/b", "..x", "a..b", "Vostrel\\Keys"}) {
    TGBaseAppData app(UGXML::LoadXML(ConfigWith("RegistryKey=\"" + key + "\"")));
    app.WriteSetting("K", key);
    EXPECT_EQ(app.ReadSetting("K"), key);
  }
  // RegistryKey is looked up when a setting is used, so construction without it succeeds and the
  // first ReadSetting raises.
  TGBaseAppData none(UGXML::LoadXML(ConfigWith("")));
  EXPECT_EQ(ErrorOf([&] { none.ReadSetting("K"); }), "Attribute \"RegistryKey\" not found failed");
}

TEST_F(BaseAppDataTest, CacheEmptiedWhenTheArtFolderChanged) {
  const fs::path work = testsupport::MakeTempDir("gfxstamp");
  WriteFile(work / "gfx" / "ui" / "button.png", "png");
  InFolder in(work);
  TGBaseAppData app(UGXML::LoadXML(ConfigWith("RegistryKey=\"Stamp\"")));
  const fs::path cached = fs::path(UGUtils::CacheDir()) / "menu.bun";
  // Puts a fresh file into the cache folder before each check, and returns true if the check
  // removed it.
  auto check = [&] {
    WriteFile(cached, "bundle");
    app.CheckGfxCache();
    return !fs::exists(cached);
  };
  EXPECT_TRUE(check());   // first run: no stored stamp
  EXPECT_FALSE(check());  // nothing changed
  EXPECT_FALSE(check());
  WriteFile(work / "gfx" / "ui" / "button.png", "a larger png");
  EXPECT_TRUE(check());
  WriteFile(work / "gfx" / "new.png", "new");
  EXPECT_TRUE(check());
  WriteFile(work / "gfx" / "made.gfx", "generated archive");  // not part of the stamp
  EXPECT_FALSE(check());
  // A deleted file counts as a change as well, not just new or rewritten ones.
  fs::remove(work / "gfx" / "new.png");
  EXPECT_TRUE(check());
  // The stamp is kept as an ordinary setting, written as decimal text under "folder:gfx".
  EXPECT_EQ(app.ReadSetting("folder:gfx"), UGUtils::IntToStr(UGUtils::FolderStamp("gfx")));
}

// Each row makes storing the new stamp fail in its own way. The first two inject an error code,
// the third puts a folder where the stamp file belongs and so needs no injected error.
TEST_F(BaseAppDataTest, AStampThatCannotBeStoredIsLoggedAndTheStartGoesOn) {
  const fs::path work = testsupport::MakeTempDir("gfxstampfault");
  WriteFile(work / "gfx" / "button.png", "png");
  InFolder in(work);
  std::vector<std::string> log;
  UGUtils::SetLogSink([&](const std::string& Line) { log.push_back(Line); });
  struct Row {
    const char* Name;
    int Error;           // of every write of the stamp; 0: none
    bool StampIsFolder;  // something in the stamp's place
  };
  const Row rows[] = {{"read-only", EROFS, false}, {"full disk", ENOSPC, false}, {"a folder", 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    log.clear();
    TGBaseAppData app(UGXML::LoadXML(
        ConfigWith("RegistryKey=\"Stamp " + std::string(row.Name) + "\" SoundsEnabled=\"0\"")));
    const std::string stamp = app.SettingPath("folder:gfx");
    if (row.StampIsFolder)
      fs::create_directories(stamp);
    else
      app.WriteSetting("folder:gfx", "1");  // from art that has changed since
    const fs::path cached = fs::path(UGUtils::CacheDir()) / "menu.bun";
    WriteFile(cached, "bundle");
    // Set after the stale "1" is written, which would otherwise fail too. It matches the stamp's
    // path alone, so other writes made by Create still work.
    fileio::SetWriteFault([&](const std::string& Path) { return Path == stamp ? row.Error : 0; });
    EXPECT_NO_THROW(app.Create(nullptr, true, {}, false, RecordingFactory()));
    fileio::SetWriteFault(nullptr);
    EXPECT_FALSE(fs::exists(cached));
    bool named = false;
    for (const std::string& line : log) named = named || line.find(stamp) != std::string::npos;
    EXPECT_TRUE(named);
    // The stale stamp is gone, so the next start rebuilds the caches again;
    // what stood in its place is left.
    EXPECT_EQ(fs::exists(stamp), row.StampIsFolder);
    EXPECT_TRUE(app.FolderChanged("gfx"));
  }
  // The sink refers to the local log, so it must be removed before the test returns.
  UGUtils::SetLogSink(nullptr);
}

TEST_F(BaseAppDataTest, ConstructionBuildsTheServicesFromTheConfiguration) {
  // SoundsEnabled is required, while Speed and ViewportScale may be left out and then count as 1.
  EXPECT_EQ(ErrorOf([&] { Make("RegistryKey=\"C\""); }), "Attribute \"SoundsEnabled\" not found failed");

  // Numbers use a decimal comma: "2,5" is read as 2.5. Speed reaches the game and interface
  // timers, but real time stays at 1.
  auto app = Make("RegistryKey=\"C\" SoundsEnabled=\"0\" Speed=\"2,5\" ViewportScale=\"2,0\"");
  EXPECT_EQ(app->Device->Width, 640);
  EXPECT_EQ(app->Device->Height, 480);
  EXPECT_EQ(app->Device->ViewportScale, 2.0);
  EXPECT_EQ(app->GameTimer->Speed, 2.5);
  EXPECT_EQ(app->InterfaceTimer->Speed, 2.5);
  EXPECT_EQ(app->RealTimer->Speed, 1.0);
  EXPECT_NE(dynamic_cast<TGSilentBassEngine*>(app->Sound.get()), nullptr);
  EXPECT_EQ(app->Resources->Context().Device, app->Device.get());
  EXPECT_EQ(app->Resources->Context().Config, app->Config);
  app->Resources->SetResourceSet("MenuScreen");

  auto defaults = Make("RegistryKey=\"C\" SoundsEnabled=\"1\"");
  EXPECT_EQ(defaults->GameTimer->Speed, 1.0);
  EXPECT_EQ(defaults->Device->ViewportScale, 1.0);
  EXPECT_NE(defaults->Sound, nullptr);
}

// The cache check runs through the virtual slot, after the device and before
// the resource manager.
TEST_F(BaseAppDataTest, CacheCheckReachesTheDerivedRoot) {
  struct TRoot : TGBaseAppData {
    using TGBaseAppData::TGBaseAppData;
    // Replaces the cache check and records how far Create has got: the device exists, the resource
    // manager and the game timer do not yet.
    void CheckGfxCache() override { Seen = Device && !Resources && !GameTimer; }
    bool Seen = false;
  };
  TRoot app(UGXML::LoadXML(ConfigWith("RegistryKey=\"C\" SoundsEnabled=\"0\"")));
  app.Create(nullptr, true, {}, false, RecordingFactory());
  EXPECT_TRUE(app.Seen);
}

TEST_F(BaseAppDataTest, TimersAndTheFullScreenSwitch) {
  auto app = Make("RegistryKey=\"C\" SoundsEnabled=\"0\" Speed=\"2,0\"");
  FNow += 10;
  app->UpdateTimers(true);
  EXPECT_DOUBLE_EQ(app->GameTimer->Delta, 0.02);
  EXPECT_DOUBLE_EQ(app->InterfaceTimer->Delta, 0.02);
  EXPECT_DOUBLE_EQ(app->RealTimer->Delta, 0.01);
  FNow += 10;
  app->UpdateTimers(false);  // inactive: only real time goes on
  EXPECT_EQ(app->GameTimer->Delta, 0.0);
  EXPECT_EQ(app->InterfaceTimer->Delta, 0.0);
  EXPECT_DOUBLE_EQ(app->RealTimer->Delta, 0.01);

  // The clock stands at 100060 when the switch ends, and the timers have to restart from there.
  // The next 5 ms then give 0.005 s of real time and 0.01 s at speed 2. Counted from the last
  // update at 100020 it would be 45 ms, a visible jump in the game.
  FNow += 40;  // the switch takes 40 ms
  app->ToggleFullscreen();
  EXPECT_TRUE(app->Device->FullScreen);
  FNow += 5;
  app->UpdateTimers(true);  // the next step counts from the end of the switch
  EXPECT_DOUBLE_EQ(app->GameTimer->Delta, 0.01);
  EXPECT_DOUBLE_EQ(app->RealTimer->Delta, 0.005);
  app->ToggleFullscreen();
  EXPECT_FALSE(app->Device->FullScreen);
}

TEST_F(BaseAppDataTest, ShippedConfigurationBuildsTheRoot) {
  // Works on a copy because ReadConfig writes its cache file beside the source.
  const fs::path copy = testsupport::CopyOfShippedData("shippedroot");
  InFolder in(copy);
  const IGXMLNodePtr core = UGConfigProcessor::ReadConfig("CoreConfig.xml");
  EXPECT_EQ(core->GetCollection("ResourceSet")->Item(0)->GetString("Name"), "MenuScreen");
  // The engine's root over the game's configuration: the game's own types
  // (which this layer cannot link) stand in by name.
  struct TShippedRoot : TGBaseAppData {
    using TGBaseAppData::TGBaseAppData;
    void RegisterResourceClasses() override { testsupport::RegisterGameResourceStandIns(); }
  };
  TShippedRoot app(core);
  // The test keeps its own pointer to the api so that it can reach the device Create makes through
  // LastDevice.
  auto api = std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical());
  app.Create(nullptr, true, {}, false, testsupport::RecordingFactory(api));
  EXPECT_EQ(app.Device->Width, 800);
  EXPECT_EQ(app.Device->Height, 600);
  app.Resources->SetResourceSet("MenuScreen");
  EXPECT_EQ(app.Resources->GetResourceSet(), "MenuScreen");
  app.WriteSetting("DefaultScores", "1");
  EXPECT_EQ(app.ReadSetting("DefaultScores"), "1");

  // The shipped art: the loading movie, both fonts and the textured model.
  EXPECT_EQ(app.GetSequence("ui/loading_movie").FrameCount(), 4);
  EXPECT_EQ(app.GetSequence("fonts/12px").FrameCount(), 1);
  TGFont& small = app.GetFont("12px");
  EXPECT_EQ(small.TypeName(), "ImageFont");
  EXPECT_EQ(small.Height(), 13);
  EXPECT_EQ(app.GetFont("System").TypeName(), "SysFont");
  TGModel& model = app.Resources->GetModel("TestChar");
  const IGTexturePtr skin = UGModel::FindSeqTexture(app.Resources.get(), "models/testchar_skin.png");
  EXPECT_NE(skin, nullptr);
  // The test character poses and draws, skinned, with its skin texture.
  rdev::RecordingDevice& rec = *api->LastDevice;
  // Compared before and after, so draw calls made earlier, while loading, cannot satisfy the
  // check.
  const uint32_t drawsBefore = rec.Count(rdev::Call::DrawIndexedPrimitive);
  ASSERT_TRUE(app.Device->BeginFrame());
  // The pose is set before drawing, and the draw has to lie between BeginFrame and EndFrame.
  model.GetAnimationSet(0).SetTime(0.5f);
  model.DrawWithMatrix(d3dx::MatrixIdentity());
  app.Device->EndFrame();
  EXPECT_GT(rec.Count(rdev::Call::DrawIndexedPrimitive), drawsBefore);
  EXPECT_EQ(ErrorOf([&] { app.GetSequence("ui/none"); }),
            "TGResManager.GetSeq: Sequence \"ui/none\" not found");
  EXPECT_EQ(ErrorOf([&] { app.GetFont("Nope"); }), "TGResManager.GetItem: Font \"Nope\" not found");
  for (const char* pool : {"Interface", "ModelTextures"})
    EXPECT_TRUE(fs::exists(app.Resources->GetSeqPool(pool).GetBundleFileName())) << pool;
}

}  // namespace
