// The text of a message box laid out in lines. SDL's box on X shows each
// line of its text as one row, however long, and centres the box on the
// screen: a text of one long line (a reason and the whole path of a file
// under a real home folder) makes a box wider than the screen, whose start
// and end are off it. The box's font there is fixed-width, 7 pixels a
// character, Cyrillic ones too; a line of kBoxLineChars makes a box about
// 480 pixels wide, and one of kBoxWordChars about 730.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Characters of a line of prose: a readable width.
inline constexpr size_t kBoxLineChars = 64;

// The longest word (a path, mostly) that is kept whole on a line of its own;
// only a longer one is broken, and then preferably after a '/'.
inline constexpr size_t kBoxWordChars = 100;

// Text (the program's single-byte text, one byte a character) with line
// breaks put in: a line holds at most LineChars characters, broken at a
// space, which the break replaces; a word longer than that has a line of its
// own, and one longer than WordChars is broken into lines of at most
// WordChars, after its last '/' that leaves the line at least half full,
// else after the line's last character. Every other character stays as it
// is, the newlines of the text included. 0 < LineChars <= WordChars.
std::string LayOutBoxText(std::string_view Text, size_t LineChars = kBoxLineChars,
                          size_t WordChars = kBoxWordChars);

}  // namespace platform
