/*
 * Pixels are stored as packed RGB bytes and passed around as 0xRRGGBB integers. Discs and text
 * both reduce to a per-pixel coverage that Blend clips to the image and mixes into what is already
 * there, so later drawing covers earlier drawing. The finished buffer goes to libpng unchanged,
 * and both writers report failure by throwing.
 */
#include "ArtImage.h"

#include <png.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace datagen {

RgbImage::RgbImage(int32_t w, int32_t h, uint32_t fill)
    : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) Set(x, y, fill);
}

uint32_t RgbImage::Get(int32_t x, int32_t y) const {
  // No bounds check here or in Set, so callers must stay inside the image; at width 64, pixel (2,
  // 1) starts at byte (64 + 2) * 3 = 198.
  const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

void RgbImage::Set(int32_t x, int32_t y, uint32_t colour) {
  uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  p[0] = static_cast<uint8_t>(colour >> 16);
  p[1] = static_cast<uint8_t>(colour >> 8);
  p[2] = static_cast<uint8_t>(colour);
}

void RgbImage::Blend(int32_t x, int32_t y, uint32_t colour, uint32_t coverage) {
  if (x < 0 || y < 0 || x >= width || y >= height || coverage == 0) return;
  // The cap matters because MixColour computes 255 - t unsigned, which would wrap for a larger t.
  Set(x, y, MixColour(Get(x, y), colour, std::min<uint32_t>(coverage, 255)));
}

uint32_t MixColour(uint32_t a, uint32_t b, uint32_t t) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    // Adding 127 rounds to nearest: mixing 0 and 1 at t = 128 gives 255 / 255 = 1, not 0.
    out |= ((ca * (255 - t) + cb * t + 127) / 255) << shift;
  }
  return out;
}

void FillCircle(RgbImage& img, double cx, double cy, double radius, uint32_t colour) {
  // The casts truncate toward zero, so the extra pixel on each side keeps edges at negative or
  // fractional positions inside the box.
  const int32_t x0 = static_cast<int32_t>(cx - radius) - 1, x1 = static_cast<int32_t>(cx + radius) + 1;
  const int32_t y0 = static_cast<int32_t>(cy - radius) - 1, y1 = static_cast<int32_t>(cy + radius) + 1;
  const double r2 = radius * radius;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      uint32_t inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double dx = x + (sx + 0.5) / 4.0 - cx, dy = y + (sy + 0.5) / 4.0 - cy;
          if (dx * dx + dy * dy <= r2) ++inside;
        }
      // All 16 samples give 255, 8 give 127, and 0 makes Blend skip the pixel.
      img.Blend(x, y, colour, inside * 255 / 16);
    }
}

void DrawText(RgbImage& img, const sysfont::SystemFont& font, std::string_view text, int32_t x, int32_t y,
              uint32_t colour) {
  sysfont::CoverageImage cov(img.width, img.height);
  font.Render(text, x, y, cov);
  for (int32_t py = 0; py < img.height; ++py)
    for (int32_t px = 0; px < img.width; ++px) img.Blend(px, py, colour, cov.At(px, py));
}

void WritePng(const std::filesystem::path& file, const RgbImage& img) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(img.width);
  image.height = static_cast<png_uint_32>(img.height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, file.c_str(), 0, img.rgb.data(), img.width * 3, nullptr)) {
    const std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error("Cannot write " + file.string() + ": " + why);
  }
}

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so the check below also catches late write errors.
  out.close();
  if (!out) throw std::runtime_error("Cannot write " + file.string());
}

}  // namespace datagen
