// ZDecompress on arbitrary bytes: the inflated bytes or EZDecompressionError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "UGUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  try {
    const std::string plain = UGUtils::ZDecompress(bytes);
    // Different compressed streams can inflate to the same text, so the round trip compares the
    // inflated text and never the recompressed bytes with the input.
    if (UGUtils::ZDecompress(UGUtils::ZCompress(plain)) != plain) std::abort();
  } catch (const EZDecompressionError&) {
  }
  return 0;
}
