// The .x reader on binary token streams: the first input byte picks 32- or
// 64-bit floats, the rest follows a binary header.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "XMeshFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> file(16 + size - 1);
  std::memcpy(file.data(), (data[0] & 1) ? "xof 0303bin 0064" : "xof 0303bin 0032", 16);
  if (size > 1) std::memcpy(file.data() + 16, data + 1, size - 1);
  xmeshfuzz::ParseAndLoad(file);
  return 0;
}
