// The configuration files' preprocessing and cache: "[% ... %]" directives
// (INCLUDE of file masks, CURRENTDIR) are expanded into one text, which is
// compressed, scrambled and stored beside the source with ".cr" appended.
// The game always reads the ".cr" form, so a release may ship it alone; with
// the XML source present the cache is rebuilt at every start.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UGXML.h"

namespace pugi {
class xml_document;
}

// One directive in a text: Position is the 1-based index of its "[%",
// Length runs to the end of its "%]", Text is what stands between, trimmed.
struct TGConfigKey {
  int32_t Position = 0;
  int32_t Length = 0;
  std::string Text;
};

// Finds the directives of a text, left to right; a "[%" inside an open
// directive and an unclosed "[%" are ordinary text.
class TGConfigKeyParser {
 public:
  void Parse(std::string_view Text);
  const std::vector<TGConfigKey>& Keys() const { return FKeys; }

 private:
  std::vector<TGConfigKey> FKeys;
};

// Expands the directives of a file and of everything it includes.
class TGConfigPreprocessor {
 public:
  // Expands Source, compresses and scrambles the text as asked, and writes
  // it as the whole file Dest. Relative paths resolve against the process's
  // current folder.
  void Run(const std::string& Source, const std::string& Dest, bool Compress, bool Scramble);
  // The file's text with every directive replaced by its expansion. A
  // relative FileName resolves against the folder of the file being
  // processed (the current folder at the top level).
  std::string ProcessFile(const std::string& FileName);

 private:
  std::string Expand(const std::string& KeyText);
  std::string ExpandInclude(const std::string& KeyText);
  void IncludeFolder(const std::string& Folder, const std::string& NameMask, bool Recursive,
                     std::string& Out);

  // Full paths, the file being processed last; compared without regard to case.
  std::vector<std::string> FIncludeChain;
  // The folder of the file being processed ("" before the first file: the
  // process's current folder).
  std::string FCurrentDir;
};

// Reads one configuration file through its cache and holds the parsed document.
class TGConfigProcessor {
 public:
  // Rebuilds FileName + ".cr" when FileName exists, then reads the cache
  // (its absence raises fileio::FileError).
  explicit TGConfigProcessor(const std::string& FileName);
  ~TGConfigProcessor();
  const pugi::xml_document& GetDocument() const { return *FDocument; }
  // Hands the document over to a node tree, which reads from it.
  std::unique_ptr<pugi::xml_document> TakeDocument();

 private:
  std::unique_ptr<pugi::xml_document> FDocument;
};

namespace UGConfigProcessor {

// The ".cr" bytes of an expanded configuration text, and back to the
// document (unscrambled, inflated, parsed). Broken bytes raise
// EZDecompressionError, or TMyException for malformed XML.
std::string EncodeCache(std::string_view Text);
std::unique_ptr<pugi::xml_document> DecodeCache(std::string_view CacheBytes, const std::string& FileName);

// What the start-up calls for "GameConfig.xml" and "CoreConfig.xml": the
// root node of FileName (relative to the current folder) read through the
// preprocessor and its cache.
IGXMLNodePtr ReadConfig(const std::string& FileName);

}  // namespace UGConfigProcessor
