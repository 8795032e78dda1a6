#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>

#include "CoreErrors.h"
#include "FileIO.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UGConfigProcessor.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ErrorOf;
using testsupport::InFolder;
using testsupport::WriteFile;

}  // namespace

TEST(UGConfigProcessor, KeyParser) {
  struct Row {
    const char* text;
    std::vector<TGConfigKey> keys;
  };
  const Row rows[] = {
      {"plain", {}},
      {"[%]", {{1, 3, ""}}},
      {"a[%  x y %]b", {{2, 10, "x y"}}},
      {"[%a[%b%]", {{1, 8, "a[%b"}}},
      {"%][%x%][%", {{3, 5, "x"}}},
      {"[% never closed", {}},
      {"[%%][%%]", {{1, 4, ""}, {5, 4, ""}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    TGConfigKeyParser p;
    p.Parse(r.text);
    ASSERT_EQ(p.Keys().size(), r.keys.size());
    for (size_t i = 0; i < r.keys.size(); ++i) {
      EXPECT_EQ(p.Keys()[i].Position, r.keys[i].Position);
      EXPECT_EQ(p.Keys()[i].Length, r.keys[i].Length);
      EXPECT_EQ(p.Keys()[i].Text, r.keys[i].Text);
    }
  }
}

TEST(UGConfigProcessor, ExpandsAFixtureTree) {
  const fs::path root = testsupport::MakeTempDir("cfg");
  WriteFile(
      root / "Top.xml",
      "<R>[%INCLUDE parts\\*.XML r%]|[% include \"sub dir/q.xml\" %]|[%CURRENTDIR%]|[%unknown x%][%%][%]"
      "[%INCLUDE%][%INCLUDE nothing/*.xml%][%INCLUDE twice.xml%][%INCLUDE twice.xml%]|"
      "[%INCLUDE\"twice.xml\"%][%INCLUDE parts/*.xml R more%][%include parts/*.xml x%]|[% open</R>");
  WriteFile(root / "parts" / "b.xml", "<B/>");
  WriteFile(root / "parts" / "a.Xml", "<A/>");
  WriteFile(root / "parts" / "c.txt", "<no/>");
  WriteFile(root / "parts" / ".hidden.xml", "<no/>");
  WriteFile(root / "parts" / "z" / "d.xml", "<D>[%CURRENTDIR%]</D>");
  WriteFile(root / "parts" / "y" / "e.xml", "<E>[%INCLUDE ../../twice.xml%]</E>");
  WriteFile(root / "parts" / ".git" / "f.xml", "<no/>");
  WriteFile(root / "sub dir" / "q.xml", "<Q/>");
  WriteFile(root / "twice.xml", "<T/>");
  const std::string r = root.string();
  InFolder in(root);
  TGConfigPreprocessor pre;
  EXPECT_EQ(pre.ProcessFile("Top.xml"), "<R><A/><B/><E><T/></E><D>" + r + "/parts/z</D>|<Q/>|" + r +
                                            "|<T/><T/>|<T/><A/><B/><A/><B/>|[% open</R>");
  EXPECT_EQ(pre.ProcessFile("twice.xml"), "<T/>");  // the chain is empty again afterwards
}

TEST(UGConfigProcessor, ErrorTexts) {
  const fs::path root = testsupport::MakeTempDir("cfgerr");
  const std::string r = root.string();
  WriteFile(root / "a.xml", "[%INCLUDE sub/b.xml%]");
  WriteFile(root / "sub" / "b.xml", "[%INCLUDE ../a.xml%]");
  WriteFile(root / "self.xml", "x[%INCLUDE SELF.xml%]");
  WriteFile(root / "bad.xml", "[%INCLUDE missing.xml%][%INCLUDE none/*.xml%]");
  TGConfigPreprocessor pre;
  EXPECT_EQ(ErrorOf([&] { pre.ProcessFile(r + "/a.xml"); }),
            "Config preprocessing:  Circular reference. File \"" + r + "/sub/b.xml\" references file \"" + r +
                "/a.xml\", which includes \"" + r + "/sub/b.xml\"");
  // The include chain compares without regard to case; a mask finds
  // "self.xml" under the name "SELF.xml".
  EXPECT_EQ(ErrorOf([&] { pre.ProcessFile(r + "/self.xml"); }),
            "Config preprocessing:  Circular reference. File \"" + r + "/self.xml\" references file \"" + r +
                "/self.xml\", which includes \"" + r + "/self.xml\"");
  EXPECT_EQ(ErrorOf([&] { pre.Run(r + "/nope.xml", r + "/nope.xml.cr", true, true); }),
            "Config preprocessing:  File not found: \"" + r + "/nope.xml\"");
  // An INCLUDE without a mask only takes matching files: a missing plain
  // name matches nothing and is no error.
  EXPECT_EQ(pre.ProcessFile(r + "/bad.xml"), "");
}

TEST(UGConfigProcessor, CacheIsRebuiltAndReadBack) {
  const fs::path root = testsupport::MakeTempDir("cfgcache");
  WriteFile(root / "GameConfig.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GameConfig Speed=\"1,5\">[%INCLUDE "
            "game/*.xml%]</GameConfig>");
  WriteFile(root / "game" / "level.xml", "<Level Name=\"Первый\"/>");
  InFolder in(root);
  IGXMLNodePtr cfg = UGConfigProcessor::ReadConfig("GameConfig.xml");
  EXPECT_DOUBLE_EQ(cfg->GetFloat("Speed"), 1.5);
  ASSERT_EQ(cfg->GetCollection("Level")->Count(), 1);

  // The cache is the scrambled zlib form of the expanded text.
  const std::string cache = fileio::ReadExistingFile("GameConfig.xml.cr");
  std::string plain = cache;
  UGUtils::Scramble(plain);
  const std::string text = UGUtils::ZDecompress(plain);
  EXPECT_NE(text.find("<Level Name=\"Первый\"/>"), std::string::npos);
  EXPECT_EQ(UGConfigProcessor::EncodeCache(text), cache);

  // Rewritten at every start while the source exists, even when nothing
  // changed: a spoilt cache is replaced by the same bytes as before.
  WriteFile(root / "GameConfig.xml.cr", "spoilt");
  EXPECT_EQ(UGConfigProcessor::ReadConfig("GameConfig.xml")->GetCollection("Level")->Count(), 1);
  EXPECT_EQ(fileio::ReadExistingFile("GameConfig.xml.cr"), cache);
  // A new fragment comes in at once ...
  WriteFile(root / "game" / "level2.xml", "<Level/>");
  EXPECT_EQ(UGConfigProcessor::ReadConfig("GameConfig.xml")->GetCollection("Level")->Count(), 2);
  // ... and read from the cache alone once the XML is gone.
  fs::remove_all(root / "game");
  fs::remove(root / "GameConfig.xml");
  cfg = UGConfigProcessor::ReadConfig("GameConfig.xml");
  EXPECT_EQ(cfg->GetCollection("Level")->Count(), 2);
  EXPECT_EQ(cfg->GetCollection("Level")->Item(0)->GetString("Name"), textcodec::Utf8ToCp1251("Первый"));

  // Neither file: the file error, naming the source to put back; a broken
  // cache or XML: their errors.
  try {
    UGConfigProcessor::ReadConfig("CoreConfig.xml");
    ADD_FAILURE() << "no error";
  } catch (const fileio::FileError& e) {
    const std::string r = root.string();
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + r +
                                         "/CoreConfig.xml\". No such file or directory (nor is its cache \"" +
                                         r + "/CoreConfig.xml.cr\" there)");
  }
  WriteFile(root / "Broken.xml", "<A><B></A>");
  EXPECT_THROW(UGConfigProcessor::ReadConfig("Broken.xml"), TMyException);
}

TEST(UGConfigProcessor, ErrorsNameTheFileAndLine) {
  const fs::path root = testsupport::MakeTempDir("cfgwhere");
  const std::string r = root.string();
  WriteFile(root / "Top.xml", "<R>\n[%INCLUDE parts/*.xml%]\n<Tail/>\n</R>");
  WriteFile(root / "parts" / "a.xml", "<A>\n  [%CURRENTDIR%] [%INCLUDE deep/n.xml%]\n</A>\n");
  WriteFile(root / "parts" / "deep" / "n.xml", "<N>\n\n<Bad attr=1/>\n</N>\n");
  WriteFile(root / "Late.xml", "<R>\n[%INCLUDE late/*.xml%]\n\n<Open></R>");
  WriteFile(root / "late" / "ok.xml", "<Ok>\n\n</Ok>");
  WriteFile(root / "Lone.xml", "<R>\n<Open>\n</R>\n");
  // Markup left open at the end of an included file, which the parser
  // notices only in the next one.
  WriteFile(root / "Open.xml", "<R>\n[%INCLUDE core/*.xml%]\n</R>");
  WriteFile(root / "core" / "Fonts.xml", "<Font/>\n<Broken");
  WriteFile(root / "core" / "Models.xml", "<Model/>\n");
  WriteFile(root / "Note.xml", "<R>[%INCLUDE notes/*.xml%]</R>");
  WriteFile(root / "notes" / "a.xml", "<A/>\n\n<!-- never closed <B/>");
  WriteFile(root / "notes" / "b.xml", "<B/>");
  WriteFile(root / "Quote.xml", "<R>[%INCLUDE quote/*.xml%]</R>");
  WriteFile(root / "quote" / "a.xml", "<A/>\n<Broken A=\"1\n");
  WriteFile(root / "quote" / "b.xml", "<Model A=\"1\"/>");
  WriteFile(root / "Long.xml", "<R>\n<Tag A=\"1\"\n  B=bad/>\n</R>");
  InFolder in(root);
  const std::string cut = UGConfigProcessor::EncodeCache("<R/>");
  WriteFile(root / "Cut.xml.cr", cut.substr(0, cut.size() / 2));
  WriteFile(root / "Text.xml.cr", UGConfigProcessor::EncodeCache("<R>\n<Open></R>"));
  struct Row {
    const char* file;
    std::string error;
  };
  const Row rows[] = {
      // In a nested include: that file and its own line, past a CURRENTDIR
      // and an include in the text before it.
      {"Top.xml", r + "/parts/deep/n.xml, line 3: "},
      // In the including file after an include ended.
      {"Late.xml", r + "/Late.xml, line 4: "},
      {"Lone.xml", r + "/Lone.xml, line 3: "},
      // Where the markup left open stands, not the next file.
      {"Open.xml", r + "/core/Fonts.xml, line 2: "},
      {"Note.xml", r + "/notes/a.xml, line 3: "},
      {"Quote.xml", r + "/quote/a.xml, line 2: "},
      // Within one file the parser's own place, a tag's later line too.
      {"Long.xml", r + "/Long.xml, line 3: "},
      // From a shipped cache alone: the cache is named.
      {"Cut.xml", "Cache \"Cut.xml.cr\" is spoilt"},
      {"Text.xml", "Text.xml.cr: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string error = ErrorOf([&] { UGConfigProcessor::ReadConfig(row.file); });
    EXPECT_EQ(error.rfind("TGConfigProcessor.Create: " + row.error, 0), 0u) << error;
  }
}

TEST(UGConfigProcessor, DeepIncludeChainsEndWithAnError) {
  // 5,000 files in one folder, each including the next: refused at the
  // depth limit with the files named, the folder listed once.
  const fs::path root = testsupport::MakeTempDir("cfgdeep");
  const int n = 5000;
  for (int i = 0; i < n; ++i) {
    // Numbers named first: a literal added in front of a temporary string
    // trips GCC 12's false -Wrestrict at -O3.
    const std::string self = std::to_string(i), next = std::to_string(i + 1);
    WriteFile(root / ("f" + self + ".xml"), "<A>[%INCLUDE f" + next + ".xml%]</A>");
  }
  const std::string r = root.string();
  const size_t limit = TGConfigPreprocessor::kMaxIncludeDepth;
  EXPECT_EQ(ErrorOf([&] { TGConfigPreprocessor().Expand(r + "/f0.xml"); }),
            "Config preprocessing:  Includes nested deeper than " + std::to_string(limit) +
                " files. File \"" + r + "/f" + std::to_string(limit - 1) + ".xml\", line 1, includes \"" + r +
                "/f" + std::to_string(limit) + ".xml\"");
  // A chain just inside the limit expands.
  WriteFile(root / ("f" + std::to_string(limit - 1) + ".xml"), "<A/>");
  const std::string text = TGConfigPreprocessor().Expand(r + "/f0.xml").Text;
  EXPECT_EQ(text.size(), limit * 3 + (limit - 1) * 4 + 1);
}

TEST(UGConfigProcessor, ElementsNestedTooDeepAreNamedWhereTheyStand) {
  const fs::path root = testsupport::MakeTempDir("cfgdeepxml");
  std::string deep = "<E>\n\n";
  for (int32_t i = 0; i < UGXML::kMaxElementDepth; ++i) deep += "<E>";
  for (int32_t i = 0; i <= UGXML::kMaxElementDepth; ++i) deep += "</E>";
  WriteFile(root / "Top.xml", "<R>\n[%INCLUDE parts/*.xml%]\n</R>");
  WriteFile(root / "parts" / "deep.xml", deep);
  InFolder in(root);
  EXPECT_EQ(ErrorOf([] { UGConfigProcessor::ReadConfig("Top.xml"); }),
            "UGXML.RootNode: " + root.string() + "/parts/deep.xml, line 3: Elements nested deeper than " +
                std::to_string(UGXML::kMaxElementDepth) + " levels");
}

TEST(UGConfigProcessor, ShippedDataReadsThroughIncludes) {
  // The data folder the build lays out beside the game.
  const fs::path copy = testsupport::MakeTempDir("shipped");
  testsupport::CopyShippedData(copy);
  InFolder in(copy);
  const IGXMLNodePtr core = UGConfigProcessor::ReadConfig("CoreConfig.xml");
  const IGXMLNodePtr game = UGConfigProcessor::ReadConfig("GameConfig.xml");
  EXPECT_EQ(core->GetInt("MaxFPS"), 60);
  EXPECT_TRUE(fs::exists(copy / "CoreConfig.xml.cr"));
  EXPECT_TRUE(fs::exists(copy / "GameConfig.xml.cr"));
  // Both files pull their content in from their fragment folders.
  const std::string coreText = fileio::ReadExistingFile((copy / "CoreConfig.xml").string());
  const std::string gameText = fileio::ReadExistingFile((copy / "GameConfig.xml").string());
  EXPECT_NE(coreText.find("[%INCLUDE"), std::string::npos);
  EXPECT_NE(gameText.find("[%INCLUDE"), std::string::npos);
  EXPECT_GT(core->GetCollection("ResourceSet")->Count(), 0);
  EXPECT_GT(game->GetCollection("GameData")->Count(), 0);
  EXPECT_GT(core->GetCollection("Resource")->Count(), 0);  // the generated image font
}
