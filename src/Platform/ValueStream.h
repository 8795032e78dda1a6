// The binary value stream: the tagged, little-endian value encoding that
// every stream form of the game uses (texture packs, sprites, bundles, model
// dumps, lane objects, the profile stream, the saved story match). A stream
// is just a sequence of values, with no header, count or end marker.
//
//   integer  tag 2 + 1 byte, tag 3 + 2 bytes or tag 4 + 4 bytes, the smallest that holds it
//   Boolean  tag 9 (true) or tag 8 (false)
//   string   7-bit ASCII: tag 6 + 1 length byte (up to 255 bytes) or tag 12 + 4-byte length;
//            any other text: tag 20 + 4-byte length + UTF-8; read also: tag 18 + 4-byte count
//            + UTF-16 characters. Text is held in the program's Windows-1251 form.
//   single   tag 15 + 4-byte IEEE value
//   extended tag 5 + 10-byte x87 extended value (held as double in the program)
//   raw      the bytes alone
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace valuestream {

enum Tag : uint8_t {
  kInt8 = 2,
  kInt16 = 3,
  kInt32 = 4,
  kExtended = 5,
  kString = 6,
  kFalse = 8,
  kTrue = 9,
  kLString = 12,
  kSingle = 15,
  kWString = 18,
  kUtf8String = 20,
};

// A stream that does not hold what the reader expects: a wrong tag, a value
// cut short, or a length or count larger than the bytes left.
class StreamReadError : public std::runtime_error {
 public:
  explicit StreamReadError(const std::string& msg) : std::runtime_error(msg) {}
};

// The 10-byte x87 extended form of a double (exact: every double fits) and
// back (rounded to nearest; out of range gives infinity or zero).
void DoubleToExtended(double Value, uint8_t Out[10]);
double ExtendedToDouble(const uint8_t In[10]);

// Appends values to a byte buffer it owns.
class ValueWriter {
 public:
  void WriteInteger(int32_t Value);
  void WriteBoolean(bool Value);
  void WriteString(std::string_view Text);
  void WriteChar(char C) { WriteString(std::string_view(&C, 1)); }
  void WriteSingle(float Value);
  void WriteFloat(double Value);  // the extended form
  void WriteRaw(const void* Data, size_t Size);
  void WriteRaw(std::string_view Bytes) { WriteRaw(Bytes.data(), Bytes.size()); }

  const std::string& Data() const { return FData; }
  size_t Size() const { return FData.size(); }
  // Hands the bytes over and leaves the writer empty.
  std::string Take();

 private:
  void PutTag(Tag T) { FData.push_back(static_cast<char>(T)); }
  void PutLE(uint64_t V, int Bytes);
  std::string FData;
};

// Reads values from bytes it does not own (they must outlive the reader).
// Every read checks the bytes left before it takes or allocates anything.
class ValueReader {
 public:
  explicit ValueReader(std::string_view Bytes) : FData(Bytes) {}

  // Any of the three integer tags.
  int32_t ReadInteger();
  // Tag 9 is true; any other single tag reads false, as the stream classes do.
  bool ReadBoolean();
  // Tags 6, 12, 20 and 18, in the program's single-byte text.
  std::string ReadString();
  // A string of exactly one character.
  char ReadChar();
  // Tag 15, or an integer.
  float ReadSingle();
  // Tag 5, or an integer.
  double ReadFloat();
  void ReadRaw(void* Out, size_t Size);
  std::string ReadRaw(size_t Size);
  // An integer used as the number of items that follow, each taking at least
  // MinItemBytes bytes: negative or more than the bytes left allow is an error.
  int32_t ReadCount(size_t MinItemBytes);
  // The tag of the next value without taking it; an error at the end.
  uint8_t PeekTag() const;

  size_t Position() const { return FPos; }
  size_t Remaining() const { return FData.size() - FPos; }
  bool AtEnd() const { return FPos == FData.size(); }

 private:
  [[noreturn]] void Fail(const std::string& What) const;
  void Need(size_t Bytes) const;
  uint8_t TakeByte();
  uint64_t TakeLE(int Bytes);
  int32_t IntegerAfterTag(uint8_t T);
  std::string_view FData;
  size_t FPos = 0;
};

}  // namespace valuestream
