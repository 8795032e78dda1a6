// The configuration files' preprocessing and cache: "[% ... %]" directives
// (INCLUDE of file masks, CURRENTDIR) are expanded into one text, which is
// compressed, scrambled and stored beside the source with ".cr" appended.
// The game always reads the ".cr" form, so a release may ship it alone; with
// the XML source present the cache is rebuilt at every start.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FileIO.h"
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

// Where a piece of an expanded text came from: the text from Offset on, up
// to the next piece, is a copy of File from its line Line (1-based) on.
struct TGConfigOrigin {
  size_t Offset = 0;
  std::shared_ptr<const std::string> File;
  int32_t Line = 1;
};

// An expanded configuration text with the record of its pieces' origins.
struct TGConfigText {
  std::string Text;
  std::vector<TGConfigOrigin> Origins;  // by Offset
  // "<file>, line <n>" of the byte at Offset of Text ("" with no record).
  std::string Locate(size_t Offset) const;
  // The piece the byte at Offset belongs to (null with no record).
  const TGConfigOrigin* OriginAt(size_t Offset) const;
};

// Expands the directives of a file and of everything it includes.
class TGConfigPreprocessor {
 public:
  // Includes nested deeper than this are refused: no real configuration
  // comes near it, and a runaway chain must end with an error, not with the
  // machine stack.
  static constexpr size_t kMaxIncludeDepth = 256;
  // Likewise the expanded text: files that include each other many times
  // over would otherwise grow it without end.
  static constexpr size_t kMaxExpandedSize = size_t(64) << 20;

  // Expands Source, compresses and scrambles the text as asked, and writes
  // it as the whole file Dest (aside, then renamed into place, so that a
  // game reading Dest at the same time sees the old file or the new one).
  // Relative paths resolve against the process's current folder.
  void Run(const std::string& Source, const std::string& Dest, bool Compress, bool Scramble);
  // The file's text with every directive replaced by its expansion. A
  // relative FileName resolves against the folder of the file being
  // processed (the current folder at the top level).
  std::string ProcessFile(const std::string& FileName);
  // Source expanded, with where each piece of the text came from.
  TGConfigText Expand(const std::string& Source);

 private:
  // IncludedAt: the line of the including file's directive (0 at the top).
  void ProcessInto(const std::string& FileName, int32_t IncludedAt, TGConfigText& Out);
  void ExpandInclude(const std::string& KeyText, int32_t Line, TGConfigText& Out);
  void IncludeFolder(const std::string& Folder, const std::string& NameMask, bool Recursive, int32_t Line,
                     TGConfigText& Out);
  const std::vector<fileio::FolderEntry>& Listing(const std::string& Folder);

  // Full paths, the file being processed last; compared without regard to case.
  std::vector<std::string> FIncludeChain;
  // The folder of the file being processed ("" before the first file: the
  // process's current folder).
  std::string FCurrentDir;
  // Each folder is listed once per expansion (a long include chain in one
  // folder would otherwise list it again for every file).
  std::map<std::string, std::vector<fileio::FolderEntry>> FListings;
};

// Reads one configuration file through its cache and holds the parsed document.
class TGConfigProcessor {
 public:
  // With FileName present: expands it, stores the cache FileName + ".cr"
  // (a cache that cannot be written, as in a read-only install, is logged
  // and the game goes on from the text in memory) and parses the text, so
  // an XML error names the file and line it came from. Without it: reads
  // the cache (without it too fileio::FileError names FileName; a spoilt
  // cache is named).
  explicit TGConfigProcessor(const std::string& FileName);
  ~TGConfigProcessor();
  const pugi::xml_document& GetDocument() const { return *FDocument; }
  // Hands the document over to a node tree, which reads from it.
  std::unique_ptr<pugi::xml_document> TakeDocument();
  // "<file>, line <n>" of the byte at Offset of the parsed text ("" when it
  // came from the cache alone).
  std::string Locate(size_t Offset) const { return FText.Locate(Offset); }

 private:
  std::unique_ptr<pugi::xml_document> FDocument;
  TGConfigText FText;
};

namespace UGConfigProcessor {

// The ".cr" bytes of an expanded configuration text, and back to the
// document (unscrambled, inflated, parsed). Broken bytes raise
// EZDecompressionError, or TMyException for malformed XML.
std::string EncodeCache(std::string_view Text);
std::unique_ptr<pugi::xml_document> DecodeCache(std::string_view CacheBytes, const std::string& FileName);
// The document of an expanded text; malformed XML raises TMyException with
// the file and line where the bad text stands (FileName and the offset
// without a record): a tag, comment or section left open at the end of an
// included file is reported there, not where the parser noticed it.
std::unique_ptr<pugi::xml_document> ParseText(const TGConfigText& Text, const std::string& FileName);

// What the start-up calls for "GameConfig.xml" and "CoreConfig.xml": the
// root node of FileName (relative to the current folder) read through the
// preprocessor and its cache.
IGXMLNodePtr ReadConfig(const std::string& FileName);

}  // namespace UGConfigProcessor
