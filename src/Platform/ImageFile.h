// Decoding and encoding of the game's 2D art files: PNG (libpng), GIF
// (giflib) and JPEG (libjpeg-turbo), from memory or from files, into 24-bit
// RGB bitmaps with separate 8-bit alpha where the file carries it.
//
// Every decoder checks the image size (at most kMaxImageSide on each side,
// the byte count checked for overflow) before it allocates anything, and a
// corrupt or truncated file raises ImageError; the C libraries' error jumps
// never cross a C++ frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace imagefile {

// A file that cannot be decoded or encoded.
class ImageError : public std::runtime_error {
 public:
  explicit ImageError(const std::string& msg) : std::runtime_error(msg) {}
};

constexpr int32_t kMaxImageSide = 8192;
// The most pixel memory one decode may produce (all frames of a GIF together).
constexpr size_t kMaxDecodedBytes = size_t{kMaxImageSide} * kMaxImageSide * 4;

// The byte count of a Width x Height image of Channels bytes per pixel;
// raises ImageError when a side is outside 1..kMaxImageSide or the count
// exceeds kMaxDecodedBytes.
size_t CheckedImageBytes(int64_t Width, int64_t Height, int32_t Channels);

constexpr uint32_t kMagenta = 0xFF00FF;

// A 24-bit bitmap: rows top to bottom, three bytes R, G, B per pixel, no
// padding.
struct Bitmap {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;

  Bitmap() = default;
  // A black bitmap; the size is checked as CheckedImageBytes does (0 x 0 is
  // allowed and empty).
  Bitmap(int32_t W, int32_t H);

  uint8_t* Row(int32_t Y) { return Pixels.data() + size_t(Y) * size_t(Width) * 3; }
  const uint8_t* Row(int32_t Y) const { return Pixels.data() + size_t(Y) * size_t(Width) * 3; }
  // 0xRRGGBB.
  uint32_t Get(int32_t X, int32_t Y) const;
  void Set(int32_t X, int32_t Y, uint32_t Rgb);
  void Fill(uint32_t Rgb);
  bool operator==(const Bitmap&) const = default;
};

// A decoded PNG: the colour and, when the file has transparency (an alpha
// channel, a palette with transparent entries or a transparent colour),
// one alpha byte per pixel.
struct PngImage {
  Bitmap Colour;
  bool HasAlpha = false;
  std::vector<uint8_t> Alpha;
};

// Each decoder reads one file from Data; when Consumed is given it receives
// the number of bytes the file took (its encoding ends there).
PngImage DecodePng(const uint8_t* Data, size_t Size, size_t* Consumed = nullptr);
Bitmap DecodeJpeg(const uint8_t* Data, size_t Size, size_t* Consumed = nullptr);
// One frame per image of the GIF: frame k is a magenta canvas of the
// screen's size on which images 0 to k are drawn in order; transparent
// pixels are not drawn.
std::vector<Bitmap> DecodeGif(const uint8_t* Data, size_t Size, size_t* Consumed = nullptr);

// Bytes in memory read from a position on (each decode advances it past the
// file it took) or appended to.
struct MemoryStream {
  std::vector<uint8_t> Bytes;
  size_t Position = 0;
  const uint8_t* Current() const { return Bytes.data() + Position; }
  size_t Remaining() const { return Position < Bytes.size() ? Bytes.size() - Position : 0; }
  void Append(const std::vector<uint8_t>& More) { Bytes.insert(Bytes.end(), More.begin(), More.end()); }
};

// JPEG encoding (4:2:0, the library's defaults with the given quality).
std::vector<uint8_t> EncodeJpeg(const Bitmap& Image, int32_t Quality = 75);

// The whole file; raises ImageError when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& Path);
// Creates or replaces the file; raises ImageError on failure.
void WriteFileBytes(const std::string& Path, const std::vector<uint8_t>& Bytes);

}  // namespace imagefile
