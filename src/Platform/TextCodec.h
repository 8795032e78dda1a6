// The one pair of conversions between the program's single-byte text
// (Windows-1251) and UTF-8 at the edges (XML files, typed text, fonts,
// the value stream).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace textcodec {

// UTF-8 to Windows-1251; characters with no 1251 form and malformed
// sequences are dropped.
std::string Utf8ToCp1251(std::string_view utf8);

// Windows-1251 to UTF-8.
std::string Cp1251ToUtf8(std::string_view cp1251);

// The Unicode code point of one 1251 byte.
char32_t Cp1251ToCodePoint(uint8_t c);

// The 1251 byte of a code point, or -1 when it has none.
int CodePointToCp1251(char32_t cp);

// True when every byte is 7-bit ASCII.
bool IsAscii(std::string_view s);

}  // namespace textcodec
