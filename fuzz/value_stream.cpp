// Reads arbitrary bytes as a value stream, the first byte choosing the
// order of reads: any input must end in values or StreamReadError.
#include <cstddef>
#include <cstdint>

#include "ValueStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const uint8_t plan = Data[0];
  valuestream::ValueReader r(std::string_view(reinterpret_cast<const char*>(Data + 1), Size - 1));
  try {
    for (int step = 0; !r.AtEnd(); ++step) {
      switch ((plan >> (step % 4 * 2)) & 3) {
        case 0:
          r.ReadInteger();
          break;
        case 1:
          r.ReadString();
          break;
        case 2:
          r.ReadFloat();
          r.ReadSingle();
          break;
        default:
          r.ReadRaw(static_cast<size_t>(r.ReadCount(4)) * 4);
          r.ReadBoolean();
          r.ReadChar();
          break;
      }
    }
  } catch (const valuestream::StreamReadError&) {
  }
  return 0;
}
