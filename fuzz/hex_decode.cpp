// HexToStr on arbitrary text: bytes or its one error; what decodes encodes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "UGUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  try {
    const std::string bytes = UGUtils::HexToStr(text);
    if (UGUtils::StrToHex(bytes) != text) std::abort();
  } catch (const TMyException&) {
  }
  return 0;
}
