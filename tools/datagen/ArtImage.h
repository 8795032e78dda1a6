// Small raster helpers for the generated art: a 24-bit image, anti-aliased
// shapes, text coverage from the system-font layer, and PNG output.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "SystemFont.h"

namespace datagen {

// A 24-bit image, rows top down; colours are 0xRRGGBB.
struct RgbImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3

  RgbImage(int32_t w, int32_t h, uint32_t fill = 0);
  uint32_t Get(int32_t x, int32_t y) const;
  void Set(int32_t x, int32_t y, uint32_t colour);
  // Mixes Colour over the pixel by Coverage (0..255); outside pixels are skipped.
  void Blend(int32_t x, int32_t y, uint32_t colour, uint32_t coverage);
};

// Linear mix of two colours, T in 0..255 from A to B.
uint32_t MixColour(uint32_t a, uint32_t b, uint32_t t);

// A disc with 4x4 supersampled edges.
void FillCircle(RgbImage& img, double cx, double cy, double radius, uint32_t colour);

// Text in Colour with its top-left corner at (X, Y) (1251 text).
void DrawText(RgbImage& img, const sysfont::SystemFont& font, std::string_view text, int32_t x, int32_t y,
              uint32_t colour);

// Writes the image as an 8-bit RGB PNG, creating the folder; throws
// std::runtime_error when the file cannot be written.
void WritePng(const std::filesystem::path& file, const RgbImage& img);

// Writes bytes as a file, creating the folder; throws on failure.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace datagen
