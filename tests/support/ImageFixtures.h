// Image files for tests, written with the image libraries themselves
// (libpng, giflib, libjpeg-turbo), so that decoders are checked against an
// independent encoder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A PNG of W x H pixels from 0xAARRGGBB values (row by row). WithAlpha false
// writes RGB only; Palette true writes an indexed PNG whose tRNS chunk holds
// the alpha of each palette entry (at most 256 distinct colours).
std::vector<uint8_t> WritePngFixture(int32_t W, int32_t H, const std::vector<uint32_t>& Argb, bool WithAlpha,
                                     bool Palette = false);

// One image of a GIF: its place on the screen, its palette indices and the
// transparent index (-1 for none).
struct GifFixtureImage {
  int32_t Left, Top, Width, Height;
  std::vector<uint8_t> Indices;
  int32_t Transparent = -1;
};
// A GIF of the given screen size with one global palette (0xRRGGBB, padded
// to a power of two).
std::vector<uint8_t> WriteGifFixture(int32_t ScreenW, int32_t ScreenH, const std::vector<uint32_t>& Palette,
                                     const std::vector<GifFixtureImage>& Images);

// A baseline JPEG from 0xRRGGBB values.
std::vector<uint8_t> WriteJpegFixture(int32_t W, int32_t H, const std::vector<uint32_t>& Rgb,
                                      int32_t Quality = 95);

void WriteBytes(const std::string& Path, const std::vector<uint8_t>& Bytes);

}  // namespace testsupport
