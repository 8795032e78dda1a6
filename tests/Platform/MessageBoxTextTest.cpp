// The layout of a message box's text in lines: prose broken at spaces, a
// path whole on a line of its own, and broken only when no line holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "MessageBoxText.h"
#include "TextCodec.h"

using namespace platform;

namespace {

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether Out is Text with line breaks put in and nothing else changed: each
// break of Out is a space or a newline of Text, or one put inside a word.
bool OnlyBreaksPutIn(const std::string& Out, const std::string& Text) {
  size_t j = 0;
  for (const char c : Out) {
    if (j < Text.size() && (c == Text[j] || (c == '\n' && Text[j] == ' ')))
      ++j;
    else if (c != '\n')
      return false;
  }
  return j == Text.size();
}

}  // namespace

TEST(MessageBoxText, LinesOfTheTextAtSpacesAndAPathOnALineOfItsOwn) {
  // Lines of at most 20 characters; a word up to 30 long stays whole.
  const struct {
    const char* Why;
    std::string Text, Shown;
  } cases[] = {
      {"nothing", "", ""},
      {"a short text", "Short text.", "Short text."},
      {"a line just full", "twenty characters ok", "twenty characters ok"},
      {"sentences at spaces", "The profiles are damaged and were recovered.",
       "The profiles are\ndamaged and were\nrecovered."},
      {"the text's own newlines", "first\n\nthe second line is long", "first\n\nthe second line is\nlong"},
      {"a path that fits beside the words", "kept as /a/b.bad.", "kept as /a/b.bad."},
      {"a long path on a line of its own", "It is kept as /home/someone/Data.bad. Closing.",
       "It is kept as\n/home/someone/Data.bad.\nClosing."},
      {"a path as long as a line can hold", "kept as /home/someone/.local/Data.bad now",
       "kept as\n/home/someone/.local/Data.bad\nnow"},
      {"a path longer, after its folders", "at /home/alexandra.kowalczyk/.local/share/Data.bad",
       "at\n/home/alexandra.kowalczyk/\n.local/share/Data.bad"},
      {"a word without a '/' where it must", "see 0123456789012345678901234567890123456789 end",
       "see\n012345678901234567890123456789\n0123456789 end"},
      {"a '/' too near the start is passed by", "x /a/0123456789012345678901234567890123456789",
       "x\n/a/012345678901234567890123456\n7890123456789"},
      {"Cyrillic letters one character each",
       textcodec::Utf8ToCp1251("Профили игроков повреждены, их копия сохранена."),
       textcodec::Utf8ToCp1251("Профили игроков\nповреждены, их копия\nсохранена.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    const std::string shown = LayOutBoxText(c.Text, 20, 30);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_TRUE(OnlyBreaksPutIn(shown, c.Text));
  }
}

TEST(MessageBoxText, TheWarningOfADamagedProfileFileUnderALongHome) {
  const std::string path = "/home/alexandra.kowalczyk-smith/.local/share/Vostrel/Zorvex7/Settings/Data.bad";
  const std::string text =
      "The player profiles are damaged (the stored list does not read back: the value stream ends "
      "early); 0 profile(s) were recovered. The original file is kept as " +
      path + ".";
  const std::string shown = LayOutBoxText(text);
  EXPECT_TRUE(OnlyBreaksPutIn(shown, text)) << shown;
  const std::vector<std::string> lines = Lines(shown);
  ASSERT_GE(lines.size(), 3u) << shown;
  // The path whole, alone on the last line; every other line prose of a
  // readable width, well filled.
  EXPECT_EQ(lines.back(), path + ".");
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const size_t next_word = std::min(lines[i + 1].find(' '), lines[i + 1].size());
    EXPECT_LE(lines[i].size(), kBoxLineChars) << lines[i];
    EXPECT_GT(lines[i].size() + 1 + next_word, kBoxLineChars) << lines[i];
  }
}

TEST(MessageBoxText, APathLongerThanAnyLineIsShownWholeOverLinesThatHoldIt) {
  std::string path;
  while (path.size() < 3 * kBoxWordChars) path += "/folder" + std::to_string(path.size());
  const std::string text = "The settings could not be saved to " + path + " for lack of room.";
  const std::string shown = LayOutBoxText(text);
  EXPECT_TRUE(OnlyBreaksPutIn(shown, text)) << shown;
  const std::vector<std::string> lines = Lines(shown);
  // All of the path's characters there, in lines that each end after a
  // folder's name and hold as many whole folders as fit.
  std::string whole;
  size_t first = 0;
  while (first < lines.size() && lines[first][0] != '/') ++first;
  ASSERT_LT(first, lines.size()) << shown;
  for (size_t i = first; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), kBoxWordChars) << lines[i];
    whole += lines[i];
    if (whole.size() >= path.size()) break;
    EXPECT_EQ(lines[i].back(), '/') << lines[i];
    // The next folder, with the '/' that would end the line after it.
    const std::string rest = path.substr(whole.size());
    const size_t next_folder = std::min(rest.find('/'), rest.size() - 1) + 1;
    EXPECT_GT(lines[i].size() + next_folder, kBoxWordChars) << lines[i];
  }
  EXPECT_EQ(whole.substr(0, path.size()), path);
}
