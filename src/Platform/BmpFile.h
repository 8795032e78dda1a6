// Writing 32-bit Windows bitmap files (uncompressed, rows stored bottom-up
// as the format wants), for the debugging dumps of texture pages.
#pragma once
#include <cstdint>
#include <vector>

namespace bmpfile {

// The file bytes of a Width x Height image given as 0xAARRGGBB values, row 0
// (the top row) first, Width values a row.
std::vector<uint8_t> EncodeBmp32(int32_t Width, int32_t Height, const std::vector<uint32_t>& Argb);

}  // namespace bmpfile
