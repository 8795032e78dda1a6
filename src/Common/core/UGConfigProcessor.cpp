/*
 * Builds one XML document out of a configuration source that may pull in other files through
 * "[%...%]" directives. The source is expanded recursively into a single text, the text is stored
 * compressed and scrambled in a cache beside the source, and then it is parsed; when the source is
 * absent, the cache is decoded and parsed instead. During expansion the include chain, the current
 * folder and the folder listings are shared by the nested calls. Each piece of text is recorded
 * with its file and line, so that a parse error at an offset can be reported at the place a person
 * has to edit.
 */
#include "UGConfigProcessor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <pugixml.hpp>

#include "FileIO.h"

namespace {

const char* const kWhere = "Config preprocessing";

// Bytes up to 32 count as blank, so tabs and line breaks go too. The cast to uint8_t keeps bytes
// from 128 up, negative where char is signed, from being cut off as blanks.
std::string Trim(std::string_view S) {
  size_t b = 0, e = S.size();
  while (b < e && static_cast<uint8_t>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<uint8_t>(S[e - 1]) <= ' ') --e;
  return std::string(S.substr(b, e - b));
}

// Changes ASCII letters only; bytes of multi-byte characters pass unchanged, and the length stays
// the same, which SameText relies on.
std::string Upper(std::string_view S) {
  std::string out(S);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() && Upper(A) == Upper(B);
}

std::string Quoted(const std::string& S) {
  return "\"" + S + "\"";
}

// Words separated by characters up to 32; a part in double quotes is one
// word, and a quote right after an unquoted word starts a new, quoted one.
std::vector<std::string> SplitWords(std::string_view S) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < S.size()) {
    if (static_cast<uint8_t>(S[i]) <= ' ') {
      ++i;
    } else if (S[i] == '"') {
      const size_t close = S.find('"', i + 1);
      // A quote that is never closed takes the rest of the text as its word.
      const size_t end = close == std::string_view::npos ? S.size() : close;
      words.emplace_back(S.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? S.size() : close + 1;
    } else {
      const size_t start = i;
      while (i < S.size() && static_cast<uint8_t>(S[i]) > ' ' && S[i] != '"') ++i;
      words.emplace_back(S.substr(start, i - start));
    }
  }
  return words;
}

// Where the markup that is open at Offset of Text begins: the "<" of a
// tag, comment, CDATA section, processing instruction or declaration not
// yet closed there; Offset itself when none is open.
size_t OpenMarkupStart(std::string_view Text, size_t Offset) {
  enum class Open { None, Tag, Comment, CData, Instruction, Declaration };
  Open open = Open::None;
  size_t start = Offset;
  char quote = 0;
  int32_t brackets = 0;
  const auto at = [&](size_t I, std::string_view S) { return Text.substr(I, S.size()) == S; };
  // Scans from the beginning, because whether a "<" or ">" counts as markup depends on what was
  // opened before it.
  for (size_t i = 0; i < Offset && i < Text.size(); ++i) {
    const char c = Text[i];
    switch (open) {
      case Open::None:
        if (c != '<') break;
        start = i;
        quote = 0;
        brackets = 0;
        // The longer openings are tested first: "<!--" and "<![CDATA[" also begin with "<!" and
        // would otherwise be taken for declarations.
        open = at(i, "<!--")        ? Open::Comment
               : at(i, "<![CDATA[") ? Open::CData
               : at(i, "<?")        ? Open::Instruction
               : at(i, "<!")        ? Open::Declaration
                                    : Open::Tag;
        break;
      case Open::Tag:
        // A ">" inside a quoted attribute value does not end the tag, and a quote ends only at the
        // same kind of quote.
        if (quote)
          quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
          quote = c;
        else if (c == '>')
          open = Open::None;
        break;
      case Open::Comment:
        // Past the opening "<!--" itself.
        if (i >= start + 4 && at(i, "-->")) open = Open::None, i += 2;
        break;
      case Open::CData:
        // Together with the loop's own step, i += 2 passes the three characters of the closing
        // mark.
        if (at(i, "]]>")) open = Open::None, i += 2;
        break;
      case Open::Instruction:
        // The distance from start keeps the "?" of the opening from serving as the closing one as
        // well, as in "<?>".
        if (i >= start + 2 && at(i, "?>")) open = Open::None, ++i;
        break;
      case Open::Declaration:
        // A DOCTYPE may hold further declarations in square brackets, each with its own ">"; only
        // a ">" outside the brackets ends it.
        if (c == '[') ++brackets;
        if (c == ']') --brackets;
        if (c == '>' && brackets <= 0) open = Open::None;
        break;
    }
  }
  return open == Open::None ? Offset : start;
}

// "<file>, line <n>" of a parse error at Offset. The parser notices a tag,
// comment or section left open only where the text after it begins, which
// may be the next included file: then the bad text stands where the markup
// was opened.
std::string ErrorPlace(const TGConfigText& Text, size_t Offset) {
  const size_t start = OpenMarkupStart(Text.Text, Offset);
  const TGConfigOrigin* opened = Text.OriginAt(start);
  const TGConfigOrigin* noticed = Text.OriginAt(Offset);
  return Text.Locate(opened && noticed && opened->File != noticed->File ? start : Offset);
}

}  // namespace

// ---------------------------------------------------------------- key parser

void TGConfigKeyParser::Parse(std::string_view Text) {
  FKeys.clear();
  // Start of the directive being read, or npos between directives. A second "[%" before the
  // closing mark is plain key text, and a "[%" that is never closed yields no key, so it stays in
  // the output as it is.
  size_t open = std::string_view::npos;
  for (size_t i = 0; i + 1 < Text.size(); ++i) {
    if (open == std::string_view::npos) {
      if (Text[i] == '[' && Text[i + 1] == '%') open = i;
    } else if (i > open && Text[i] == '%' && Text[i + 1] == ']') {
      TGConfigKey key;
      // Position counts from 1 and Length covers both marks. In "ab[%X%]" open is 2 and i is 5,
      // which gives Position 3, Length 5 and the text "X".
      key.Position = static_cast<int32_t>(open + 1);
      key.Length = static_cast<int32_t>(i - open + 2);
      // "[%]" closes on its own "%": the text between is empty.
      key.Text = i >= open + 2 ? Trim(Text.substr(open + 2, i - open - 2)) : std::string();
      FKeys.push_back(std::move(key));
      open = std::string_view::npos;
      // Steps over the "]" of the closing mark.
      ++i;
    }
  }
}

// ---------------------------------------------------------------- expanded text

const TGConfigOrigin* TGConfigText::OriginAt(size_t Offset) const {
  if (Origins.empty()) return nullptr;
  // Origins are appended as the text grows, so they are sorted by offset. upper_bound finds the
  // first piece beginning after the offset, and the one before it holds the offset: with pieces at
  // 0, 40 and 90, offset 40 finds 90 and steps back to 40.
  auto at = std::upper_bound(Origins.begin(), Origins.end(), std::min(Offset, Text.size()),
                             [](size_t O, const TGConfigOrigin& P) { return O < P.Offset; });
  if (at != Origins.begin()) --at;
  return &*at;
}

std::string TGConfigText::Locate(size_t Offset) const {
  const TGConfigOrigin* at = OriginAt(Offset);
  if (!at) return std::string();
  Offset = std::min(Offset, Text.size());
  const auto from = Text.begin() + static_cast<std::ptrdiff_t>(at->Offset);
  const int64_t line = at->Line + std::count(from, Text.begin() + static_cast<std::ptrdiff_t>(Offset), '\n');
  return *at->File + ", line " + UGUtils::IntToStr(line);
}

// ---------------------------------------------------------------- preprocessor

void TGConfigPreprocessor::Run(const std::string& Source, const std::string& Dest, bool Compress,
                               bool Scramble) {
  std::string text = Expand(Source).Text;
  // Compression has to come before scrambling, since DecodeCache undoes them in the reverse order.
  // With both flags set the file has the same form as EncodeCache's result.
  if (Compress) text = UGUtils::ZCompress(text);
  if (Scramble) UGUtils::Scramble(text);
  fileio::AtomicWriteFile(fileio::AbsolutePath(Dest, std::string()), text);
}

TGConfigText TGConfigPreprocessor::Expand(const std::string& Source) {
  FIncludeChain.clear();
  FCurrentDir.clear();
  // Listings live for one run: a folder included several times is read from disk once, and the
  // next run sees its current contents.
  FListings.clear();
  TGConfigText out;
  ProcessInto(Source, 0, out);
  FListings.clear();
  return out;
}

// Unlike Expand, keeps the current folder and include chain, so a relative name resolves against
// that folder. The origins are dropped with the local result.
std::string TGConfigPreprocessor::ProcessFile(const std::string& FileName) {
  FListings.clear();
  TGConfigText out;
  ProcessInto(FileName, 0, out);
  FListings.clear();
  return std::move(out.Text);
}

void TGConfigPreprocessor::ProcessInto(const std::string& FileName, int32_t IncludedAt, TGConfigText& Out) {
  const std::string path = fileio::AbsolutePath(FileName, FCurrentDir);
  if (!fileio::FileExists(path)) UGUtils::RaiseError(kWhere, " File not found: " + Quoted(path));
  // The chain holds only the files now being expanded, so including a file twice side by side is
  // allowed, while reaching it again from within itself is refused. If A includes B and B includes
  // A, the chain is A, B when A comes up again.
  for (const std::string& entry : FIncludeChain)
    if (SameText(entry, path)) {
      const std::string& top = FIncludeChain.back();
      UGUtils::RaiseError(kWhere, " Circular reference. File " + Quoted(top) + " references file " +
                                      Quoted(entry) + ", which includes " + Quoted(top));
    }
  if (FIncludeChain.size() >= kMaxIncludeDepth)
    UGUtils::RaiseError(kWhere, " Includes nested deeper than " +
                                    UGUtils::IntToStr(int64_t(kMaxIncludeDepth)) + " files. File " +
                                    Quoted(FIncludeChain.back()) + ", line " + UGUtils::IntToStr(IncludedAt) +
                                    ", includes " + Quoted(path));

  FIncludeChain.push_back(path);
  const std::string text = fileio::ReadExistingFile(path);
  const std::string savedDir = FCurrentDir;
  FCurrentDir = fileio::FolderOf(path);
  // Restores the chain and folder on return and also when a nested include throws. It refers to
  // savedDir, which must therefore be declared before it.
  struct Leave {
    TGConfigPreprocessor& self;
    const std::string& dir;
    ~Leave() {
      self.FIncludeChain.pop_back();
      self.FCurrentDir = dir;
    }
  } leave{*this, savedDir};

  // The origins share this one string, which keeps the file name alive after this call returns.
  const auto file = std::make_shared<const std::string>(path);
  int32_t line = 1;
  size_t counted = 0;  // text[0, counted) has line - 1 line breaks
  // Appends text[From, To) and records that it came from this file.
  const auto copy = [&](size_t From, size_t To) {
    // Counts only the breaks since the last call, so a file is scanned once however many
    // directives it has. From must therefore never move backwards.
    line += static_cast<int32_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                                            text.begin() + static_cast<std::ptrdiff_t>(From), '\n'));
    counted = From;
    if (To > From) {
      // Checked before appending, so that includes that multiply the text are stopped before
      // memory is taken for it.
      if (Out.Text.size() + (To - From) > kMaxExpandedSize)
        UGUtils::RaiseError(kWhere, " The expanded text grows beyond " +
                                        UGUtils::IntToStr(int64_t(kMaxExpandedSize >> 20)) + " MB in file " +
                                        Quoted(path));
      Out.Origins.push_back({Out.Text.size(), file, line});
      Out.Text.append(text, From, To - From);
    }
  };

  TGConfigKeyParser parser;
  parser.Parse(text);
  size_t done = 0;
  for (const TGConfigKey& key : parser.Keys()) {
    const size_t start = static_cast<size_t>(key.Position - 1);
    copy(done, start);
    // The first copy leaves line at the start of the piece before the directive. For a directive
    // after two line breaks at the top of the file, line is still 1 there and becomes 3 here.
    copy(start, start);  // brings the line count up to the directive
    // The comparison ignores case and looks at the first seven characters, as the mask follows in
    // the same key. A key that is neither of the two directives is removed and puts nothing in its
    // place.
    if (SameText(std::string_view(key.Text).substr(0, 7), "INCLUDE")) {
      ExpandInclude(key.Text, line, Out);
    } else if (SameText(key.Text, "CURRENTDIR")) {
      // The inserted folder gets an origin of its own, so errors in it point to the directive's
      // line; the text after it gets a new one from the next copy.
      Out.Origins.push_back({Out.Text.size(), file, line});
      Out.Text += FCurrentDir;
    }
    done = start + static_cast<size_t>(key.Length);
  }
  copy(done, text.size());
}

void TGConfigPreprocessor::ExpandInclude(const std::string& KeyText, int32_t Line, TGConfigText& Out) {
  const std::vector<std::string> words = SplitWords(KeyText);
  // Without a mask the directive expands to nothing.
  if (words.size() < 2) return;
  const bool recursive = words.size() == 3 && SameText(words[2], "R");
  const std::string mask = fileio::AbsolutePath(Trim(words[1]), FCurrentDir);
  // A plain file name is handled as a mask too, so a name that matches no listed file includes
  // nothing and raises no error here.
  IncludeFolder(fileio::FolderOf(mask), mask.substr(mask.find_last_of('/') + 1), recursive, Line, Out);
}

// IncludeFolder walks the returned reference while nested includes add more folders, so FListings
// must be a container that keeps its elements in place when it grows.
const std::vector<fileio::FolderEntry>& TGConfigPreprocessor::Listing(const std::string& Folder) {
  auto at = FListings.find(Folder);
  if (at == FListings.end()) at = FListings.emplace(Folder, fileio::ListEntries(Folder)).first;
  return at->second;
}

void TGConfigPreprocessor::IncludeFolder(const std::string& Folder, const std::string& NameMask,
                                         bool Recursive, int32_t Line, TGConfigText& Out) {
  // Files of the folder come first, then its subfolders, each handled the same way; names starting
  // with a dot are skipped in both passes. The order within a folder is that of the listing.
  const std::vector<fileio::FolderEntry>& entries = Listing(Folder);
  const std::string prefix = Folder == "/" ? Folder : Folder + "/";
  for (const fileio::FolderEntry& e : entries)
    if (e.IsFile && e.Name[0] != '.' && fileio::MaskMatches(NameMask, e.Name))
      ProcessInto(prefix + e.Name, Line, Out);
  if (!Recursive) return;
  for (const fileio::FolderEntry& e : entries)
    if (e.IsFolder && e.Name[0] != '.') IncludeFolder(prefix + e.Name, NameMask, true, Line, Out);
}

// ---------------------------------------------------------------- processor

TGConfigProcessor::TGConfigProcessor(const std::string& FileName) {
  std::string name = FileName;
  std::replace(name.begin(), name.end(), '\\', '/');
  const std::string cache = name + ".cr";
  // The cache is read only when the source is missing. A source that exists is expanded anew and
  // its cache rewritten, without comparing the two.
  if (!fileio::FileExists(name)) {
    std::optional<std::string> cached = fileio::ReadWholeFile(cache);
    // Neither there: the file to restore is the source, not its cache.
    if (!cached)
      throw fileio::FileError("Cannot open file \"" + fileio::AbsolutePath(name, std::string()) + "\". " +
                              std::strerror(ENOENT) + " (nor is its cache \"" +
                              fileio::AbsolutePath(cache, std::string()) + "\" there)");
    FDocument = UGConfigProcessor::DecodeCache(*cached, cache);
    return;
  }
  FText = TGConfigPreprocessor().Expand(name);
  // Only file errors from writing the cache are absorbed; errors from expanding or parsing still
  // reach the caller.
  try {
    fileio::AtomicWriteFile(fileio::AbsolutePath(cache, std::string()),
                            UGConfigProcessor::EncodeCache(FText.Text));
  } catch (const fileio::FileError& e) {
    // A system-wide install cannot take the cache beside its source; the
    // text in memory serves this start just as well.
    UGUtils::Log("TGConfigProcessor: cache " + cache + " not written (" + e.what() + "), read from memory");
  }
  FDocument = UGConfigProcessor::ParseText(FText, name);
}

TGConfigProcessor::~TGConfigProcessor() = default;

// Hands over ownership, so a second call returns null.
std::unique_ptr<pugi::xml_document> TGConfigProcessor::TakeDocument() {
  return std::move(FDocument);
}

std::string UGConfigProcessor::EncodeCache(std::string_view Text) {
  std::string bytes = UGUtils::ZCompress(Text);
  UGUtils::Scramble(bytes);
  return bytes;
}

std::unique_ptr<pugi::xml_document> UGConfigProcessor::DecodeCache(std::string_view CacheBytes,
                                                                   const std::string& FileName) {
  std::string bytes(CacheBytes);
  // Scrambling a second time restores the bytes, so the same call serves both directions.
  UGUtils::Scramble(bytes);
  UGUtils::TZBytes text = [&] {
    try {
      return UGUtils::ZInflate(bytes);
    } catch (const EZDecompressionError& e) {
      // The lambda returns nothing on this path, so RaiseError must throw.
      UGUtils::RaiseError("TGConfigProcessor.Create",
                          "Cache \"" + FileName + "\" is spoilt (" + e.what() + ")");
    }
  }();
  auto doc = std::make_unique<pugi::xml_document>();
  // Parsed where it was inflated: the document takes the buffer (malloc's,
  // as the parser frees it) instead of copying two megabytes.
  const size_t size = text.Size;
  // The document owns the buffer from here on, even when parsing fails, hence release().
  const pugi::xml_parse_result res = doc->load_buffer_inplace_own(text.Data.release(), size);
  if (!res)
    UGUtils::RaiseError("TGConfigProcessor.Create",
                        FileName + ": " + res.description() + " at offset " + UGUtils::IntToStr(res.offset));
  return doc;
}

std::unique_ptr<pugi::xml_document> UGConfigProcessor::ParseText(const TGConfigText& Text,
                                                                 const std::string& FileName) {
  auto doc = std::make_unique<pugi::xml_document>();
  // load_buffer parses a copy, which leaves Text intact for turning offsets into file and line
  // afterwards.
  const pugi::xml_parse_result res = doc->load_buffer(Text.Text.data(), Text.Text.size());
  if (!res) {
    // Empty when the text has no recorded origins; the message then falls back to the file name
    // and byte offset.
    const std::string where = ErrorPlace(Text, static_cast<size_t>(res.offset));
    UGUtils::RaiseError("TGConfigProcessor.Create", where.empty()
                                                        ? FileName + ": " + res.description() +
                                                              " at offset " + UGUtils::IntToStr(res.offset)
                                                        : where + ": " + res.description());
  }
  return doc;
}

IGXMLNodePtr UGConfigProcessor::ReadConfig(const std::string& FileName) {
  // The node builder names the file in its own errors (nesting too deep,
  // a number out of range).
  TGConfigProcessor processor(FileName);
  // The lambda refers to the local processor, so it may be called only while RootNode runs. Taking
  // the document out leaves the expanded text in the processor, which Locate still needs.
  return UGXML::RootNode(processor.TakeDocument(), FileName,
                         [&processor](size_t Offset) { return processor.Locate(Offset); });
}
