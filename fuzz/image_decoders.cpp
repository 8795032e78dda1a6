// The image decoders through the image layer: any bytes either decode into a
// sound bitmap or raise ImageError.
#include <cstddef>
#include <cstdint>

#include "ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  // The first byte picks the decoder, so that each sees every mutation.
  const uint8_t Kind = Data[0] % 3;
  ++Data;
  --Size;
  try {
    size_t Used = 0;
    if (Kind == 0) {
      const imagefile::PngImage Img = imagefile::DecodePng(Data, Size, &Used);
      if (Img.Colour.Pixels.size() != size_t(Img.Colour.Width) * size_t(Img.Colour.Height) * 3)
        __builtin_trap();
      if (Img.HasAlpha && Img.Alpha.size() * 3 != Img.Colour.Pixels.size()) __builtin_trap();
    } else if (Kind == 1) {
      const imagefile::Bitmap B = imagefile::DecodeJpeg(Data, Size, &Used);
      if (B.Pixels.size() != size_t(B.Width) * size_t(B.Height) * 3) __builtin_trap();
    } else {
      const auto Frames = imagefile::DecodeGif(Data, Size, &Used);
      if (Frames.empty()) __builtin_trap();
    }
    if (Used > Size) __builtin_trap();
  } catch (const imagefile::ImageError&) {
  }
  return 0;
}
