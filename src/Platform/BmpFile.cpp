/*
 * Serialises ARGB pixels into the bytes of a complete BMP file: the sizes are checked first, then
 * headers and pixels are appended in file order through Put.
 */
#include "BmpFile.h"

#include <stdexcept>

namespace bmpfile {

namespace {

// Least significant byte first on any host, so Put(out, 40, 4) appends 28 00 00 00 in hex.
void Put(std::vector<uint8_t>& Out, uint32_t V, int Bytes) {
  for (int i = 0; i < Bytes; ++i) Out.push_back(uint8_t(V >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> EncodeBmp32(int32_t Width, int32_t Height, const std::vector<uint32_t>& Argb) {
  if (Width < 0 || Height < 0 || Argb.size() != size_t(Width) * size_t(Height))
    throw std::invalid_argument("EncodeBmp32: pixel count does not match the size");
  constexpr uint32_t kHeaders = 14 + 40;
  const uint64_t imageBytes = uint64_t(Width) * uint64_t(Height) * 4;
  // The file size field below has 32 bits and counts headers plus pixels.
  if (imageBytes > 0xFFFFFFFFu - kHeaders) throw std::invalid_argument("EncodeBmp32: image too large");
  std::vector<uint8_t> out;
  out.reserve(kHeaders + size_t(imageBytes));
  // File header.
  out.push_back('B');
  out.push_back('M');
  Put(out, kHeaders + uint32_t(imageBytes), 4);
  Put(out, 0, 4);  // reserved
  Put(out, kHeaders, 4);
  // Info header.
  Put(out, 40, 4);
  Put(out, uint32_t(Width), 4);
  Put(out, uint32_t(Height), 4);  // positive: bottom-up
  Put(out, 1, 2);                 // planes
  Put(out, 32, 2);                // bits per pixel
  Put(out, 0, 4);                 // no compression
  Put(out, uint32_t(imageBytes), 4);
  Put(out, 2835, 4);  // 72 dpi
  Put(out, 2835, 4);
  Put(out, 0, 4);  // colours used
  Put(out, 0, 4);  // important colours
  // Rows need no padding, as four-byte pixels keep them multiples of four; each value lands as B,
  // G, R, A.
  for (int32_t y = Height - 1; y >= 0; --y)
    for (int32_t x = 0; x < Width; ++x) Put(out, Argb[size_t(y) * size_t(Width) + size_t(x)], 4);
  return out;
}

}  // namespace bmpfile
