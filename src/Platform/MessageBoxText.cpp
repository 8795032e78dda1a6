#include "MessageBoxText.h"

#include <algorithm>

namespace platform {

namespace {

// Where the first line of a word too long for any line ends: after its
// last '/' that keeps the line within WordChars and at least half full, so
// that a path reads folder by folder, else after WordChars characters.
size_t WordBreak(std::string_view Word, size_t WordChars) {
  const size_t slash = Word.rfind('/', WordChars - 1);
  return slash != std::string_view::npos && slash + 1 >= (WordChars + 1) / 2 ? slash + 1 : WordChars;
}

}  // namespace

std::string LayOutBoxText(std::string_view Text, size_t LineChars, size_t WordChars) {
  std::string out;
  size_t line = 0;         // characters on the line being filled
  bool opens_line = true;  // the next word opens a line of the text itself
  for (size_t at = 0;;) {
    const size_t end = std::min(Text.find_first_of(" \n", at), Text.size());
    std::string_view word = Text.substr(at, end - at);
    // The space before the word, or a break in its place when the word
    // does not fit beside what the line holds.
    if (!opens_line) {
      const bool fits = line + 1 + word.size() <= LineChars;
      out += fits ? ' ' : '\n';
      line = fits ? line + 1 : 0;
    }
    for (size_t cut; word.size() > WordChars; word.remove_prefix(cut)) {
      cut = WordBreak(word, WordChars);
      out.append(word.substr(0, cut)) += '\n';
    }
    out += word;
    line += word.size();
    if (end == Text.size()) break;
    opens_line = Text[end] == '\n';
    if (opens_line) {
      out += '\n';
      line = 0;
    }
    at = end + 1;
  }
  return out;
}

}  // namespace platform
