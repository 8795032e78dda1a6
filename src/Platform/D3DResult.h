// Result codes of our Direct3D-8-like device layer. 0 is success; the
// failures keep Direct3D 8's numbering, so that codes in logs read as they
// would there.
#pragma once
#include <cstdint>

namespace d3dres {

constexpr int32_t Make(uint32_t code) {
  return static_cast<int32_t>(0x88760000u | code);
}

constexpr int32_t kOk = 0;
constexpr int32_t kOutOfVideoMemory = Make(380);
constexpr int32_t kWrongTextureFormat = Make(2072);
constexpr int32_t kUnsupportedColorOperation = Make(2073);
constexpr int32_t kUnsupportedColorArg = Make(2074);
constexpr int32_t kUnsupportedAlphaOperation = Make(2075);
constexpr int32_t kUnsupportedAlphaArg = Make(2076);
constexpr int32_t kTooManyOperations = Make(2077);
constexpr int32_t kConflictingTextureFilter = Make(2078);
constexpr int32_t kUnsupportedFactorValue = Make(2079);
constexpr int32_t kConflictingRenderState = Make(2081);
constexpr int32_t kUnsupportedTextureFilter = Make(2082);
constexpr int32_t kConflictingTexturePalette = Make(2086);
constexpr int32_t kDriverInternalError = Make(2087);
constexpr int32_t kNotFound = Make(2150);
constexpr int32_t kMoreData = Make(2151);
constexpr int32_t kDeviceLost = Make(2152);
constexpr int32_t kDeviceNotReset = Make(2153);
constexpr int32_t kNotAvailable = Make(2154);
constexpr int32_t kInvalidDevice = Make(2155);
constexpr int32_t kInvalidCall = Make(2156);
constexpr int32_t kDriverInvalidCall = Make(2157);

}  // namespace d3dres
