/*
 * Writes and reads tagged little-endian values. The writer appends a tag and its payload to its
 * own buffer, choosing the shortest integer form and a string form by content. The reader moves
 * one position through borrowed bytes: each read takes the tag, checks that the payload is there,
 * then takes it, and failures go through Fail, which adds the position. Numbers are built by
 * shifts, so the byte order of the machine does not matter. Doubles travel as 10-byte extended
 * values through the two conversions at the top.
 */
#include "ValueStream.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "TextCodec.h"

namespace valuestream {

// ---------------------------------------------------------------- extended

void DoubleToExtended(double Value, uint8_t Out[10]) {
  // Splits the double into sign, 11-bit exponent and 52-bit fraction. The sign is kept apart to
  // the end, so negative zero keeps it.
  const uint64_t bits = std::bit_cast<uint64_t>(Value);
  const uint16_t sign = static_cast<uint16_t>((bits >> 63) << 15);
  const int exp = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mant = 0;
  int e = 0;
  if (exp == 0x7FF) {  // infinity or NaN (payload kept, quiet bit as is)
    e = 0x7FFF;
    mant = (uint64_t{1} << 63) | (frac << 11);
  } else if (exp == 0 && frac == 0) {
    e = 0;
  } else if (exp == 0) {  // a subnormal double is a normal extended value
    // Shifts the fraction up until its top bit is set, lowering the exponent each time. The
    // smallest subnormal takes 52 shifts, and its exponent goes from 15361 to 15309, which still
    // stands for 2^-1074.
    mant = frac << 11;
    e = 1 - 1023 + 16383;
    while (!(mant >> 63)) {
      mant <<= 1;
      --e;
    }
  } else {
    // Swaps the bias 1023 for 16383. The extended form stores the leading 1 that a double implies,
    // so bit 63 is set and the fraction sits just below it: 1.0 gets exponent 16383 and mantissa
    // 2^63.
    e = exp - 1023 + 16383;
    mant = (uint64_t{1} << 63) | (frac << 11);
  }
  for (int i = 0; i < 8; ++i) Out[i] = static_cast<uint8_t>(mant >> (8 * i));
  const uint16_t se = static_cast<uint16_t>(sign | e);
  Out[8] = static_cast<uint8_t>(se);
  Out[9] = static_cast<uint8_t>(se >> 8);
}

double ExtendedToDouble(const uint8_t In[10]) {
  uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<uint64_t>(In[i]) << (8 * i);
  const uint16_t se = static_cast<uint16_t>(In[8] | (In[9] << 8));
  const bool negative = se & 0x8000;
  const int e = se & 0x7FFF;
  double v;
  if (e == 0x7FFF) {
    // The shift drops the stored leading bit. Nothing left means infinity, anything else NaN,
    // whose payload is not carried over.
    v = (mant << 1) == 0 ? HUGE_VAL : std::nan("");
  } else {
    // mant . 2^(e - bias - 63); denormals use the smallest exponent.
    v = std::ldexp(static_cast<double>(mant), (e == 0 ? 1 : e) - 16383 - 63);
  }
  return negative ? -v : v;
}

// ---------------------------------------------------------------- writer

void ValueWriter::PutLE(uint64_t V, int Bytes) {
  for (int i = 0; i < Bytes; ++i) FData.push_back(static_cast<char>(V >> (8 * i)));
}

// The ranges are signed, so 200 already needs two bytes. The low bytes of the two's complement
// form are stored: -129 becomes tag 3, then 7F FF.
void ValueWriter::WriteInteger(int32_t Value) {
  const uint32_t bits = static_cast<uint32_t>(Value);
  if (Value >= -128 && Value <= 127) {
    PutTag(kInt8);
    PutLE(bits, 1);
  } else if (Value >= -32768 && Value <= 32767) {
    PutTag(kInt16);
    PutLE(bits, 2);
  } else {
    PutTag(kInt32);
    PutLE(bits, 4);
  }
}

void ValueWriter::WriteBoolean(bool Value) {
  PutTag(Value ? kTrue : kFalse);
}

void ValueWriter::WriteString(std::string_view Text) {
  // A single byte from 0x80 up sends the whole text as UTF-8. The length then counts encoded
  // bytes, not characters: two Cyrillic letters are stored with length 4.
  if (textcodec::IsAscii(Text)) {
    if (Text.size() <= 255) {
      PutTag(kString);
      PutLE(Text.size(), 1);
    } else {
      PutTag(kLString);
      PutLE(Text.size(), 4);
    }
    FData.append(Text);
  } else {
    const std::string utf8 = textcodec::Cp1251ToUtf8(Text);
    PutTag(kUtf8String);
    PutLE(utf8.size(), 4);
    FData.append(utf8);
  }
}

void ValueWriter::WriteSingle(float Value) {
  PutTag(kSingle);
  PutLE(std::bit_cast<uint32_t>(Value), 4);
}

void ValueWriter::WriteFloat(double Value) {
  uint8_t ext[10];
  DoubleToExtended(Value, ext);
  PutTag(kExtended);
  WriteRaw(ext, sizeof ext);
}

void ValueWriter::WriteRaw(const void* Data, size_t Size) {
  // With a size of zero nothing is touched, so Data may be null.
  if (Size) FData.append(static_cast<const char*>(Data), Size);
}

std::string ValueWriter::Take() {
  std::string out;
  // A swap with an empty string guarantees that the writer is left empty, which a move would not
  // promise.
  out.swap(FData);
  return out;
}

// ---------------------------------------------------------------- reader

void ValueReader::Fail(const std::string& What) const {
  throw StreamReadError(What + " at stream position " + std::to_string(FPos));
}

void ValueReader::Need(size_t Bytes) const {
  // Compares with what is left instead of adding to the position, so a huge length cannot wrap
  // around and pass.
  if (Bytes > Remaining())
    Fail("Stream read error: " + std::to_string(Bytes) + " bytes needed, " + std::to_string(Remaining()) +
         " left");
}

uint8_t ValueReader::TakeByte() {
  Need(1);
  return static_cast<uint8_t>(FData[FPos++]);
}

uint64_t ValueReader::TakeLE(int Bytes) {
  Need(static_cast<size_t>(Bytes));
  uint64_t v = 0;
  for (int i = 0; i < Bytes; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(FData[FPos++])) << (8 * i);
  return v;
}

uint8_t ValueReader::PeekTag() const {
  Need(1);
  return static_cast<uint8_t>(FData[FPos]);
}

int32_t ValueReader::IntegerAfterTag(uint8_t T) {
  switch (T) {
    case kInt8:
      // The narrowing cast restores the sign: byte FF reads as -1.
      return static_cast<int8_t>(TakeLE(1));
    case kInt16:
      return static_cast<int16_t>(TakeLE(2));
    case kInt32:
      return static_cast<int32_t>(static_cast<uint32_t>(TakeLE(4)));
    default:
      // Expects the tag to have just been taken and steps back onto it, so the reported position
      // is that of the tag.
      --FPos;
      Fail("Invalid property value: tag " + std::to_string(T) + " is no integer");
  }
}

int32_t ValueReader::ReadInteger() {
  return IntegerAfterTag(TakeByte());
}

bool ValueReader::ReadBoolean() {
  return TakeByte() == kTrue;
}

std::string ValueReader::ReadString() {
  const uint8_t t = TakeByte();
  switch (t) {
    case kString: {
      const size_t n = static_cast<size_t>(TakeLE(1));
      return ReadRaw(n);
    }
    case kLString: {
      const size_t n = static_cast<size_t>(TakeLE(4));
      return ReadRaw(n);
    }
    case kUtf8String: {
      const size_t n = static_cast<size_t>(TakeLE(4));
      // Checked first because substr would quietly shorten a length that runs past the end.
      Need(n);
      const std::string_view utf8 = FData.substr(FPos, n);
      FPos += n;
      return textcodec::Utf8ToCp1251(utf8);
    }
    case kWString: {
      const size_t count = static_cast<size_t>(TakeLE(4));
      // Halves the bytes left instead of doubling the count for the test. With 5 bytes left a
      // count of 3 is over 2, and Need reports that 6 are required.
      if (count > Remaining() / 2) Need(count * 2);
      std::string out;
      const size_t end = FPos + count * 2;
      while (FPos < end) {
        char32_t cp = static_cast<char32_t>(TakeLE(2));
        if (cp >= 0xD800 && cp <= 0xDBFF && FPos < end) {
          const char32_t lo = static_cast<char32_t>(TakeLE(2));
          if (lo >= 0xDC00 && lo <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. Such a character has no 1251
            // byte and is dropped below, but both of its units must be consumed together.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else {
            FPos -= 2;  // a lone high surrogate: dropped, the next unit read on its own
            continue;
          }
        }
        const int b = textcodec::CodePointToCp1251(cp);
        if (b >= 0) out.push_back(static_cast<char>(b));
      }
      return out;
    }
    default:
      --FPos;
      Fail("Invalid property value: tag " + std::to_string(t) + " is no string");
  }
}

char ValueReader::ReadChar() {
  // Kept so that a string of the wrong length is reported at its tag. The length is tested after
  // conversion, so a Cyrillic letter stored as two UTF-8 bytes counts as one character.
  const size_t start = FPos;
  const std::string s = ReadString();
  if (s.size() != 1) {
    FPos = start;
    Fail("Invalid property value: a one-character string expected");
  }
  return s[0];
}

float ValueReader::ReadSingle() {
  const uint8_t t = TakeByte();
  if (t == kSingle) return std::bit_cast<float>(static_cast<uint32_t>(TakeLE(4)));
  // Any other tag is handed on as already taken. Integers beyond 2^24 may be rounded to fit a
  // float.
  return static_cast<float>(IntegerAfterTag(t));
}

double ValueReader::ReadFloat() {
  const uint8_t t = TakeByte();
  if (t == kExtended) {
    uint8_t ext[10];
    ReadRaw(ext, sizeof ext);
    return ExtendedToDouble(ext);
  }
  return IntegerAfterTag(t);
}

void ValueReader::ReadRaw(void* Out, size_t Size) {
  // Checked before copying, so a failed read leaves both Out and the position as they were.
  Need(Size);
  if (Size) std::memcpy(Out, FData.data() + FPos, Size);
  FPos += Size;
}

std::string ValueReader::ReadRaw(size_t Size) {
  Need(Size);
  std::string out(FData.substr(FPos, Size));
  FPos += Size;
  return out;
}

int32_t ValueReader::ReadCount(size_t MinItemBytes) {
  const size_t start = FPos;
  const int32_t n = ReadInteger();
  // Counts whole items in the bytes after the count itself: 12 bytes left at 5 each allow 2. A
  // minimum of 0 is treated as 1 to avoid dividing by zero.
  const size_t most = Remaining() / (MinItemBytes ? MinItemBytes : 1);
  // The sign is tested first, since a negative count cast to size_t would turn into a huge number.
  if (n < 0 || static_cast<size_t>(n) > most) {
    FPos = start;
    Fail("Invalid count " + std::to_string(n) + " for the bytes left");
  }
  return n;
}

}  // namespace valuestream
