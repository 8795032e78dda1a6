// The caches the game writes beside its data and in the per-user folder (the
// configuration's ".cr", the pools' bundles, the developer-mode ".gfx"
// archives and the model dumps) never stop the game when they cannot be
// written, are never seen half-written, and leave no temporary files behind
// a killed write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "DeviceRigs.h"
#include "FileIO.h"
#include "ImageFixtures.h"
#include "TestSupport.h"
#include "UGConfigProcessor.h"
#include "UGCoreClasses.h"
#include "UGModel.h"
#include "UGResManager.h"
#include "UGSeqPool.h"
#include "UGUtils.h"
#include "UGXML.h"

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& S, const std::string& E) {
  return S.size() >= E.size() && S.compare(S.size() - E.size(), E.size(), E) == 0;
}

// Collects the log while it lives; removes any write fault it was given.
struct Listen {
  std::vector<std::string> Lines;
  Listen() {
    UGUtils::SetLogSink([this](const std::string& T) { Lines.push_back(T); });
  }
  ~Listen() {
    UGUtils::SetLogSink(nullptr);
    fileio::SetWriteFault(nullptr);
  }
  bool Mentions(const std::string& What) const {
    for (const std::string& l : Lines)
      if (l.find(What) != std::string::npos) return true;
    return false;
  }
};

// A data folder with a configuration read through its cache, one pool of
// one picture written to its archive (developer mode), and the test
// character, whose dump developer mode writes.
struct DataRig : testsupport::RecordingRig {
  fs::path Dir = testsupport::MakeTempDir("cachewrites");
  testsupport::InFolder In{Dir};
  IGXMLNodePtr Cfg;
  std::unique_ptr<TGResManager> Res;

  DataRig() {
    UGCoreClasses::RegisterClasses();
    Dev->Initialize({});
    testsupport::WriteFile(
        Dir / "CoreConfig.xml",
        "<CoreConfig GenerateGFX=\"1\">[%INCLUDE parts/*.xml%]"
        "<ResourceSet Name=\"S\"><Include ResType=\"SeqPool\"/><Include ResType=\"Model\"/>"
        "</ResourceSet></CoreConfig>");
    testsupport::WriteFile(
        Dir / "parts/res.xml",
        "<Resource Id=\"Art\" Type=\"SeqPool\" PixelFormat=\"A8R8G8B8\" TextureWidth=\"64\" "
        "TextureHeight=\"64\"><SeqDir Root=\"gfx\" Path=\"art\"/></Resource>"
        "<Resource Id=\"Char\" Type=\"Model\" Root=\"data\" Path=\"models/testchar.x\"/>");
    fs::create_directories(Dir / "gfx/art");
    testsupport::WriteBytes(
        (Dir / "gfx/art/dot.png").string(),
        testsupport::WritePngFixture(4, 4, std::vector<uint32_t>(16, 0xFF336699u), false));
    fs::create_directories(Dir / "data/models");
    fs::copy_file(fs::path(ZV_BINARY_DIR) / "data/models/testchar.x", Dir / "data/models/testchar.x");
    UGUtils::DeleteFiles(UGUtils::CacheDir(), "*.*");
  }
  // One start: the configuration, then the resource set.
  void Start() {
    Res.reset();
    Cfg = UGConfigProcessor::ReadConfig("CoreConfig.xml");
    TGResContextRec ctx;
    ctx.Device = Dev.get();
    ctx.Config = Cfg;
    Res = std::make_unique<TGResManager>(ctx);
    Res->Set32Bit(true);
    Res->SetResourceSet("S");
  }
  std::string Bundle() const { return UGUtils::CacheDir() + "_Art.32.bun"; }
};

}  // namespace

TEST(CacheWrites, AWriteThatFailsIsLoggedAndTheGameGoesOn) {
  struct Row {
    const char* target;  // the ending of the file that cannot be written
    int error;
  };
  const Row rows[] = {
      {".cr", EACCES},  {".cr", ENOSPC},   {".cr", ENOTDIR},  {".cr", EROFS},   {".bun", EACCES},
      {".bun", ENOSPC}, {".bun", ENOTDIR}, {".gfx", EACCES},  {".gfx", ENOSPC}, {".gfx", ENOTDIR},
      {".dmp", EACCES}, {".dmp", ENOSPC},  {".dmp", ENOTDIR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.target) + " " + std::strerror(row.error));
    DataRig rig;
    Listen log;
    std::vector<std::string> refused;
    fileio::SetWriteFault([&](const std::string& Path) {
      if (!EndsWith(Path, row.target)) return 0;
      refused.push_back(Path);
      return row.error;
    });
    ASSERT_NO_THROW(rig.Start());
    // Everything is there and usable ...
    EXPECT_EQ(rig.Cfg->GetCollection("Resource")->Count(), 2);
    EXPECT_EQ(rig.Res->GetSeq("art/dot").GetFrame(0).Width, 4);
    EXPECT_GT(rig.Res->GetModel("Char").TotalFaces(), 0u);
    // ... the one file is missing, named in the log with the reason, and
    // the others were written.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_FALSE(fs::exists(refused[0]));
    EXPECT_TRUE(log.Mentions(refused[0])) << refused[0];
    EXPECT_TRUE(log.Mentions(std::strerror(row.error)));
    for (const std::string& other :
         {rig.Dir.string() + "/CoreConfig.xml.cr", rig.Bundle(), rig.Dir.string() + "/gfx/art.gfx",
          rig.Dir.string() + "/data/models-testchar.x.dmp"})
      if (!EndsWith(other, row.target)) {
        EXPECT_TRUE(fs::exists(other)) << other;
      }

    // The next start, able to write, writes what is missing (the archive
    // when the pool is built again).
    fileio::SetWriteFault(nullptr);
    fs::remove(rig.Bundle());
    rig.Start();
    EXPECT_TRUE(fs::exists(refused[0]));
  }
}

TEST(CacheWrites, AReadOnlyInstallStartsFromItsShippedCache) {
  DataRig rig;
  rig.Start();  // the packager's run leaves the ".cr" beside its source
  const std::string cr = fileio::ReadExistingFile("CoreConfig.xml.cr");
  Listen log;
  fileio::SetWriteFault(
      [&](const std::string& Path) { return Path.find(rig.Dir.string()) == 0 ? EROFS : 0; });
  ASSERT_NO_THROW(rig.Start());
  EXPECT_EQ(rig.Res->GetSeq("art/dot").FrameCount(), 1);
  EXPECT_EQ(fileio::ReadExistingFile("CoreConfig.xml.cr"), cr);
  EXPECT_TRUE(log.Mentions("CoreConfig.xml.cr"));
}

TEST(CacheWrites, ACacheFolderThatIsAFileLeavesThePoolInMemory) {
  DataRig rig;
  const std::string cache = UGUtils::CacheDir();
  fs::remove_all(cache);
  testsupport::WriteFile(cache.substr(0, cache.size() - 1), "not a folder");
  Listen log;
  EXPECT_NO_THROW(rig.Start());
  EXPECT_EQ(rig.Res->GetSeq("art/dot").FrameCount(), 1);
  EXPECT_TRUE(log.Mentions(rig.Bundle()));
  fs::remove(cache.substr(0, cache.size() - 1));
  UGUtils::CacheDir();
}

TEST(CacheWrites, TwoGamesRewritingOneCacheNeverReadHalfAFile) {
  // Both copies rewrite the ".cr" at every start; a reader must always see
  // a whole file, the old one or the new one.
  const fs::path dir = testsupport::MakeTempDir("crrace");
  std::string body;
  for (int i = 0; i < 4000; ++i) body += "<Item Id=\"" + std::to_string(i) + "\" Value=\"some text\"/>";
  testsupport::WriteFile(dir / "GameConfig.xml", "<GameConfig>" + body + "</GameConfig>");
  const std::string src = (dir / "GameConfig.xml").string(), cr = src + ".cr";
  TGConfigPreprocessor().Run(src, cr, true, true);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    for (int i = 0; i < 150; ++i) TGConfigPreprocessor().Run(src, cr, true, true);
    _exit(0);
  }
  int reads = 0, bad = 0, status = 0;
  while (waitpid(writer, &status, WNOHANG) == 0) {
    try {
      const auto doc = UGConfigProcessor::DecodeCache(fileio::ReadExistingFile(cr), cr);
      if (!doc->first_child().last_child()) ++bad;
    } catch (const std::exception&) {
      ++bad;
    }
    ++reads;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
}

TEST(CacheWrites, LeftOversOfAKilledWriteGoAtTheNextStart) {
  DataRig rig;
  rig.Start();
  const std::string dump = rig.Dir.string() + "/data/models-testchar.x.dmp";
  const std::string cr = rig.Dir.string() + "/CoreConfig.xml.cr";
  const std::string stale[] = {rig.Bundle() + ".a1B2c3", dump + ".Zz9Yy8", cr + ".q1w2e3",
                               rig.Dir.string() + "/gfx/art.gfx.000000"};
  // Not left-overs: another program's files, other names, and a write that
  // is still going on in another copy of the game (its file is locked).
  const std::string kept[] = {rig.Bundle() + ".bak",
                              dump + ".a1B2c",
                              dump + ".a1B2c3d",
                              dump + ".a1-2c3",
                              rig.Dir.string() + "/data/notes.txt.a1B2c3",
                              UGUtils::CacheDir() + "other.a1B2c3"};
  const std::string held = rig.Bundle() + ".HeLd42";
  for (const std::string& f : stale) testsupport::WriteFile(f, "half");
  for (const std::string& f : kept) testsupport::WriteFile(f, "keep");
  testsupport::WriteFile(held, "being written");
  const int fd = ::open(held.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  rig.Start();
  for (const std::string& f : stale) EXPECT_FALSE(fs::exists(f)) << f;
  for (const std::string& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::exists(held));
  ::close(fd);
}
