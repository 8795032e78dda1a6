// Feeds arbitrary bytes to the .x reader as a whole file, then loads every
// mesh it finds: nothing may crash, hang or leak; errors are XFileError or
// MeshError only.
#include <cstddef>
#include <cstdint>
#include <span>

#include "XMeshFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xmeshfuzz::ParseAndLoad(std::span(data, size));
  return 0;
}
