/*
 * Pins down the byte format of a tagged value stream, where a leading tag byte tells the kind and
 * width of most values and raw bytes carry no tag. Tables pair a write call with the exact bytes
 * expected and a read call that must return the value and use up those bytes. Further tests feed
 * hand-made bytes to the reader: forms the writer tests do not produce, and damaged streams that
 * must end in StreamReadError. Strings are Windows-1251 in memory, while non-ASCII text is stored
 * as UTF-8. The conversion between double and the 10-byte extended format is also checked on its
 * own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "TextCodec.h"
#include "ValueStream.h"

using namespace valuestream;

namespace {

// Takes ints so that values such as 0x80 or 0xFF can be listed without narrowing errors. Zero
// bytes are kept, whereas a std::string made from a plain literal would end at the first one.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

}  // namespace

// Every value form: the exact bytes written, and the value read back.
TEST(ValueStream, RoundTripTable) {
  // One value form: write produces exactly bytes, and check reads the value back and compares it.
  struct Row {
    const char* name;
    std::function<void(ValueWriter&)> write;
    std::string bytes;
    std::function<void(ValueReader&)> check;
  };
  // The same text in both encodings: the caller passes and receives the first, the stream holds
  // the second. A Cyrillic letter takes one byte in the first and two in the second, so the stored
  // length counts UTF-8 bytes and not characters.
  const std::string cyr = textcodec::Utf8ToCp1251("Дальше  ");
  const std::string cyrUtf8 = "Дальше  ";
  // One character more than a one-byte length can express, which forces the long string form.
  const std::string long256(256, 'a');
  // Tag 5, followed by the ten bytes of the extended value 1.0.
  std::string ext1(1, '\x05');
  ext1 += Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F});
  // Integers take the narrowest form that fits: tag 2 with one byte, tag 3 with two, tag 4 with
  // four, low byte first. So 127 is 2, 7F while 128 needs 3, 80, 00, and -129 is 0xFF7F, stored as
  // 7F FF. ASCII strings use tag 6 and a one-byte length up to 255, then tag 12 and a four-byte
  // length, where 256 reads 0, 1, 0, 0. Text with other letters gets tag 20, and so does a single
  // Cyrillic character.
  const Row rows[] = {
      {"int 0", [](ValueWriter& w) { w.WriteInteger(0); }, Bytes({2, 0}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadInteger(), 0); }},
      {"int -128", [](ValueWriter& w) { w.WriteInteger(-128); }, Bytes({2, 0x80}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadInteger(), -128); }},
      {"int 127", [](ValueWriter& w) { w.WriteInteger(127); }, Bytes({2, 0x7F}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadInteger(), 127); }},
      {"int 128", [](ValueWriter& w) { w.WriteInteger(128); }, Bytes({3, 0x80, 0}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadInteger(), 128); }},
      {"int -129", [](ValueWriter& w) { w.WriteInteger(-129); }, Bytes({3, 0x7F, 0xFF}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadInteger(), -129); }},
      {"int 32767", [](ValueWriter& w) { w.WriteInteger(32767); }, Bytes({3, 0xFF, 0x7F}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadInteger(), 32767); }},
      {"int -32768", [](ValueWriter& w) { w.WriteInteger(-32768); }, Bytes({3, 0x00, 0x80}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadInteger(), -32768); }},
      {"int 32768", [](ValueWriter& w) { w.WriteInteger(32768); }, Bytes({4, 0, 0x80, 0, 0}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadInteger(), 32768); }},
      {"int -32769", [](ValueWriter& w) { w.WriteInteger(-32769); }, Bytes({4, 0xFF, 0x7F, 0xFF, 0xFF}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadInteger(), -32769); }},
      {"int max", [](ValueWriter& w) { w.WriteInteger(INT32_MAX); }, Bytes({4, 0xFF, 0xFF, 0xFF, 0x7F}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadInteger(), INT32_MAX); }},
      {"int min", [](ValueWriter& w) { w.WriteInteger(INT32_MIN); }, Bytes({4, 0, 0, 0, 0x80}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadInteger(), INT32_MIN); }},
      {"true", [](ValueWriter& w) { w.WriteBoolean(true); }, Bytes({9}),
       [](ValueReader& r) { EXPECT_TRUE(r.ReadBoolean()); }},
      {"false", [](ValueWriter& w) { w.WriteBoolean(false); }, Bytes({8}),
       [](ValueReader& r) { EXPECT_FALSE(r.ReadBoolean()); }},
      {"empty string", [](ValueWriter& w) { w.WriteString(""); }, Bytes({6, 0}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadString(), ""); }},
      {"ascii", [](ValueWriter& w) { w.WriteString("Ab"); }, Bytes({6, 2, 'A', 'b'}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadString(), "Ab"); }},
      {"ascii 255", [](ValueWriter& w) { w.WriteString(std::string(255, 'z')); },
       Bytes({6, 255}) + std::string(255, 'z'),
       [](ValueReader& r) { EXPECT_EQ(r.ReadString(), std::string(255, 'z')); }},
      {"ascii 256", [&](ValueWriter& w) { w.WriteString(long256); }, Bytes({12, 0, 1, 0, 0}) + long256,
       [&](ValueReader& r) { EXPECT_EQ(r.ReadString(), long256); }},
      {"cyrillic", [&](ValueWriter& w) { w.WriteString(cyr); },
       Bytes({20, static_cast<int>(cyrUtf8.size()), 0, 0, 0}) + cyrUtf8,
       [&](ValueReader& r) { EXPECT_EQ(r.ReadString(), cyr); }},
      {"char", [](ValueWriter& w) { w.WriteChar('Q'); }, Bytes({6, 1, 'Q'}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadChar(), 'Q'); }},
      {"cyrillic char", [&](ValueWriter& w) { w.WriteChar(cyr[0]); },
       Bytes({20, 2, 0, 0, 0}) + std::string("Д"), [&](ValueReader& r) { EXPECT_EQ(r.ReadChar(), cyr[0]); }},
      {"single", [](ValueWriter& w) { w.WriteSingle(1.0f); }, Bytes({15, 0, 0, 0x80, 0x3F}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadSingle(), 1.0f); }},
      {"extended 1", [](ValueWriter& w) { w.WriteFloat(1.0); }, ext1,
       [](ValueReader& r) { EXPECT_EQ(r.ReadFloat(), 1.0); }},
      {"raw", [](ValueWriter& w) { w.WriteRaw(std::string_view("\0\xFFx", 3)); }, Bytes({0, 0xFF, 'x'}),
       [](ValueReader& r) { EXPECT_EQ(r.ReadRaw(3), std::string("\0\xFFx", 3)); }},
  };
  // Collects the values of all rows, so that the second pass can show that no read takes too few
  // or too many bytes when others follow.
  ValueWriter all;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ValueWriter w;
    row.write(w);
    EXPECT_EQ(w.Data(), row.bytes);
    ValueReader r(w.Data());
    row.check(r);
    // A read that returns the right value but leaves bytes behind would shift everything after it.
    EXPECT_TRUE(r.AtEnd());
    row.write(all);
  }
  // The same values one after another read back in order.
  const std::string stream = all.Take();
  // Take hands over the bytes and leaves the writer empty.
  EXPECT_EQ(all.Size(), 0u);
  ValueReader r(stream);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.check(r);
  }
  EXPECT_TRUE(r.AtEnd());
}

// Compares the conversion byte for byte where the expected bytes are listed, and in any case
// requires the way back to return the same double.
TEST(ValueStream, ExtendedValues) {
  struct Row {
    double value;
    std::string bytes;  // the 10 bytes, mantissa first, sign and exponent last
  };
  // The smallest double above zero, 2^-1074, is denormal as a double but normal in the extended
  // format: its mantissa becomes 0x80 followed by zeros, and its exponent 16383 - 1074 = 15309, or
  // 0x3BCD.
  const double tiny = std::numeric_limits<double>::denorm_min();
  // The exponent is biased by 16383 and the leading mantissa bit is stored explicitly. For -2.5 =
  // -1.25 * 2^1 the top mantissa byte is 0xA0 and the exponent 0x4000; the sign bit makes it
  // 0xC000, stored as 00 C0.
  const Row rows[] = {
      {0.0, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {1.0, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})},
      {-2.5, Bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0})},
      {1e-300, ""},
      {std::numeric_limits<double>::max(), Bytes({0, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43})},
      {tiny, Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B})},
      {-std::numeric_limits<double>::infinity(), Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    uint8_t ext[10];
    DoubleToExtended(row.value, ext);
    // A row without listed bytes, here 1e-300, is checked by the round trip alone.
    if (!row.bytes.empty()) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(ext), 10), row.bytes);
    }
    // Exact equality is right here, because the 64-bit mantissa holds all 53 bits of a double.
    EXPECT_EQ(ExtendedToDouble(ext), row.value);
  }
  uint8_t ext[10];
  DoubleToExtended(-0.0, ext);
  // Negative zero compares equal to zero and a NaN is unequal even to itself, so both stay out of
  // the table and are tested by their class or sign.
  EXPECT_TRUE(std::signbit(ExtendedToDouble(ext)));
  DoubleToExtended(std::nan(""), ext);
  EXPECT_TRUE(std::isnan(ExtendedToDouble(ext)));
  // Beyond the double range: infinity and zero, never undefined behaviour.
  const std::string huge = Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F});
  // Exponent 0x7FFE means 2^16383, far above the largest double, so the result overflows to
  // infinity.
  EXPECT_EQ(ExtendedToDouble(reinterpret_cast<const uint8_t*>(huge.data())), HUGE_VAL);
  const std::string small = Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00});
  // Exponent 1 means 2^-16382, far below the smallest denormal double, so the result is zero.
  EXPECT_EQ(ExtendedToDouble(reinterpret_cast<const uint8_t*>(small.data())), 0.0);
}

TEST(ValueStream, ReadersAcceptTheOtherForms) {
  // UTF-16 text (tag 18), integers where floats are read, any tag but 9 as false.
  const std::string s =
      Bytes({18, 3, 0, 0, 0, 0x14, 0x04, 'a', 0, 0x3D, 0xD8}) + Bytes({2, 7, 3, 0x10, 0x00, 6, 9, 8, 0});
  // The text length counts 16-bit units, not bytes: 3 units fill 6 bytes. They are 0x0414, the
  // letter a and 0xD83D; the last is half a pair and is dropped.
  ValueReader r(s);
  // "Дa" and a lone surrogate, which has no single-byte form.
  EXPECT_EQ(r.ReadString(), textcodec::Utf8ToCp1251("Дa"));
  // The float readers take integer forms as well: tag 2 with 7 here, then tag 3 with 10 00, which
  // is 16.
  EXPECT_EQ(r.ReadSingle(), 7.0f);
  EXPECT_EQ(r.ReadFloat(), 16.0);
  // A boolean is its tag byte and nothing more. The 6 reads as false without a string length being
  // skipped, so the next two reads see 9 and 8.
  EXPECT_FALSE(r.ReadBoolean());
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_FALSE(r.ReadBoolean());
  // Exactly one byte is left over, which proves that the boolean reads took one byte each.
  EXPECT_EQ(r.Position(), s.size() - 1);
  EXPECT_EQ(r.Remaining(), 1u);
}

// Bad tags, cut-off values and impossible lengths must all surface as the same exception type.
TEST(ValueStream, BadStreamsGiveTheReadError) {
  struct Row {
    const char* name;
    std::string bytes;
    std::function<void(ValueReader&)> read;
  };
  // Lengths and counts are checked against the bytes that remain. In the row with two items of two
  // bytes, 4 bytes are needed but 3 follow the count. The huge lengths, such as 0xFFFFFFFF with
  // one byte behind it, must be refused too, without wrapping round in the arithmetic.
  const Row rows[] = {
      {"empty", "", [](ValueReader& r) { r.ReadInteger(); }},
      {"string tag as integer", Bytes({6, 0}), [](ValueReader& r) { r.ReadInteger(); }},
      {"int64 tag", Bytes({19, 0, 0, 0, 0, 0, 0, 0, 0}), [](ValueReader& r) { r.ReadInteger(); }},
      {"integer tag as string", Bytes({2, 0}), [](ValueReader& r) { r.ReadString(); }},
      {"string tag as float", Bytes({6, 0}), [](ValueReader& r) { r.ReadFloat(); }},
      {"truncated int16", Bytes({3, 1}), [](ValueReader& r) { r.ReadInteger(); }},
      {"truncated int32", Bytes({4, 1, 2, 3}), [](ValueReader& r) { r.ReadInteger(); }},
      {"truncated single", Bytes({15, 0, 0}), [](ValueReader& r) { r.ReadSingle(); }},
      {"truncated extended", Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF}),
       [](ValueReader& r) { r.ReadFloat(); }},
      {"short string past end", Bytes({6, 5, 'a'}), [](ValueReader& r) { r.ReadString(); }},
      {"long string past end", Bytes({12, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}),
       [](ValueReader& r) { r.ReadString(); }},
      {"utf8 past end", Bytes({20, 0, 0, 0, 0x40}), [](ValueReader& r) { r.ReadString(); }},
      {"utf16 past end", Bytes({18, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}), [](ValueReader& r) { r.ReadString(); }},
      {"utf16 odd bytes", Bytes({18, 1, 0, 0, 0, 'a'}), [](ValueReader& r) { r.ReadString(); }},
      {"length cut", Bytes({12, 1, 0}), [](ValueReader& r) { r.ReadString(); }},
      {"two-character char", Bytes({6, 2, 'a', 'b'}), [](ValueReader& r) { r.ReadChar(); }},
      {"raw past end", Bytes({1, 2}), [](ValueReader& r) { r.ReadRaw(3); }},
      {"count past end", Bytes({4, 0, 0, 0, 0x10, 0}), [](ValueReader& r) { r.ReadCount(1); }},
      {"negative count", Bytes({2, 0xFF}), [](ValueReader& r) { r.ReadCount(1); }},
      {"count of items too big", Bytes({2, 2, 0, 0, 0}), [](ValueReader& r) { r.ReadCount(2); }},
      {"peek at end", "", [](ValueReader& r) { r.PeekTag(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ValueReader r(row.bytes);
    EXPECT_THROW(row.read(r), StreamReadError);
  }
  const std::string ok = Bytes({2, 3, 1, 2, 3});
  ValueReader r(ok);
  // Peeking leaves the tag in place, since the count read next needs it.
  EXPECT_EQ(r.PeekTag(), 2);
  // The limit is inclusive: three one-byte items fit exactly into the three bytes that remain.
  EXPECT_EQ(r.ReadCount(1), 3);
}
