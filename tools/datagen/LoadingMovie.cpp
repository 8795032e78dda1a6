// The loading picture shown while the comics load: "Загрузка" over a dark
// panel with a bowling ball rolling along the bottom, four frames in one
// strip.
#include <cmath>
#include <numbers>

#include "ArtImage.h"
#include "Generators.h"
#include "TextCodec.h"

namespace datagen {

void GenerateLoadingMovie(const std::filesystem::path& dataDir) {
  constexpr int kW = kLoadingMovieWidth, kH = kLoadingMovieHeight;
  const sysfont::SystemFont caption("Verdana", 16, sysfont::kStyleBold);
  const std::string text = textcodec::Utf8ToCp1251("Загрузка");
  const sysfont::TextSize size = caption.TextExtent(text);

  RgbImage strip(kW * kLoadingMovieFrames, kH);
  for (int f = 0; f < kLoadingMovieFrames; ++f) {
    const int left = f * kW;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool border = x < 2 || y < 2 || x >= kW - 2 || y >= kH - 2;
        strip.Set(left + x, y, border ? 0x5A6E9C : MixColour(0x1C2A4A, 0x080C18, y * 255 / (kH - 1)));
      }
    DrawText(strip, caption, text, left + (kW - size.width) / 2, 14, 0xF2F2F2);
    // The ball rolls a quarter of the way per frame, turning as it goes.
    const double radius = 14;
    const double cx = left + 40 + f * (kW - 80) / (kLoadingMovieFrames - 1.0), cy = kH - 24;
    FillCircle(strip, cx, cy, radius, 0x7A2E8C);
    FillCircle(strip, cx - 4, cy - 5, 5, 0x9C52AE);  // highlight
    const double turn = f * std::numbers::pi / 2;
    for (int hole = 0; hole < 3; ++hole) {
      const double a = turn + (hole - 1) * 0.5;
      FillCircle(strip, cx + std::cos(a) * 7, cy + std::sin(a) * 7, 2.2, 0x1A0A20);
    }
  }
  WritePng(dataDir / kLoadingMovieFile, strip);
}

}  // namespace datagen
