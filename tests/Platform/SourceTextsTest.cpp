// The program's own texts in its sources: the game draws single-byte
// Windows-1251, so a literal written in UTF-8 must pass through the
// conversion before anything shows it. A raw one is drawn as two garbled
// characters per letter.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Literal {
  size_t Line;
  std::string Text;    // as written, quotes included
  std::string Before;  // the code just before it, blanks dropped
};

bool NonAscii(const std::string& S) {
  for (const char c : S)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

bool EndsWith(const std::string& S, const std::string& Tail) {
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// The string and character literals of a C++ source, comments skipped, each
// with the code written before it on the way there.
std::vector<Literal> Literals(const std::string& Src) {
  std::vector<Literal> out;
  std::string code;  // the code read so far, blanks dropped
  size_t line = 1, i = 0;
  const auto advance = [&](size_t To) {
    for (; i < To && i < Src.size(); ++i)
      if (Src[i] == '\n') ++line;
  };
  while (i < Src.size()) {
    const char c = Src[i];
    if (Src.compare(i, 2, "//") == 0) {
      advance(Src.find('\n', i));
    } else if (Src.compare(i, 2, "/*") == 0) {
      const size_t end = Src.find("*/", i + 2);
      advance(end == std::string::npos ? Src.size() : end + 2);
    } else if (c == 'R' && i + 1 < Src.size() && Src[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(Src[i - 1])) || Src[i - 1] == '_'))) {
      const size_t open = Src.find('(', i);
      // Appended, not ")" + a temporary: GCC 12 at -O3 takes that for a
      // possible overlap and warns (-Wrestrict).
      std::string close = ")";
      close.append(Src, i + 2, open - i - 2);
      close += '"';
      const size_t end = Src.find(close, open);
      const size_t stop = end == std::string::npos ? Src.size() : end + close.size();
      out.push_back({line, Src.substr(i, stop - i), code});
      advance(stop);
      code += "\"\"";
    } else if (c == '"' ||
               (c == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(Src[i - 1]))))) {
      size_t j = i + 1;
      while (j < Src.size() && Src[j] != c && Src[j] != '\n') j += Src[j] == '\\' ? 2 : 1;
      out.push_back({line, Src.substr(i, j + 1 - i), code});
      advance(j + 1);
      code += "\"\"";
    } else {
      if (!std::isspace(static_cast<unsigned char>(c))) code += c;
      advance(i + 1);
    }
  }
  return out;
}

// Literals holding UTF-8 that do not go straight into the conversion
// (textcodec::Utf8ToCp1251, or a caching helper named Cp1251).
std::vector<std::string> RawTexts(const std::string& Src, const std::string& Where) {
  std::vector<std::string> out;
  for (const Literal& l : Literals(Src))
    if (NonAscii(l.Text) && !EndsWith(l.Before, "Cp1251("))
      out.push_back(Where + ":" + std::to_string(l.Line) + ": " + l.Text);
  return out;
}

TEST(SourceTexts, TheScanFindsRawTextsAndPassesConvertedOnesAndComments) {
  const struct {
    const char* Src;
    size_t Raw;
  } cases[] = {
      {"const char* t = \"Квиббийская поэма\";", 1},
      {"f(x, 'ё');", 1},
      {"auto s = R\"(Привет)\";", 1},
      {"auto s = textcodec::Utf8ToCp1251(\"Привет\");", 0},
      {"auto s = Utf8ToCp1251 (\n  \"Привет\");", 0},
      {"return Cp1251(\"Легк\", easy);", 0},
      {"// \"Мультиплеер\" in a comment\nint a = 1'000;", 0},
      {"/* \"Старт\"\n */ const char* b = \"Back\";", 0},
      {"f(\"a \\\" b\", \"Гость\");", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(RawTexts(c.Src, "t").size(), c.Raw) << c.Src;
}

TEST(SourceTexts, EveryRussianTextInTheProgramIsConverted) {
  const fs::path root = fs::path(ZV_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(root)) << root;
  std::vector<std::string> raw;
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (std::string& r : RawTexts(text.str(), fs::relative(e.path(), root).string())) raw.push_back(r);
    ++files;
  }
  EXPECT_GT(files, 50u);
  std::string list;
  for (const std::string& r : raw) list += r + "\n";
  EXPECT_TRUE(raw.empty()) << "UTF-8 texts drawn without conversion:\n" << list;
}

}  // namespace
