// The splash screen's pictures in the "Interface" pool: its black backdrop
// and the three logo cards shown one after the other (the game's title, the
// quibb emblem, the studio), and the studio's jingle "Pladrix".
#include <algorithm>
#include <cmath>

#include "ArtImage.h"
#include "Generators.h"
#include "SoundFiles.h"

namespace datagen {

namespace {

// A card with a soft frame, lighter towards its middle.
RgbImage Card(uint32_t Inner, uint32_t Outer) {
  RgbImage img(kSplashLogoWidth, kSplashLogoHeight);
  for (int32_t y = 0; y < img.height; ++y)
    for (int32_t x = 0; x < img.width; ++x) {
      const double dx = (x - img.width / 2.0) / (img.width / 2.0),
                   dy = (y - img.height / 2.0) / (img.height / 2.0);
      const double d = std::min(1.0, std::sqrt(dx * dx + dy * dy) / 1.3);
      uint32_t c = MixColour(Inner, Outer, uint32_t(d * 255));
      if (x < 3 || y < 3 || x >= img.width - 3 || y >= img.height - 3) c = 0xE0C060;
      img.Set(x, y, c);
    }
  return img;
}

void Caption(RgbImage& Img, const char* Text, double Points, int32_t Y, uint32_t Colour) {
  const sysfont::SystemFont font("Tahoma", Points, sysfont::kStyleBold);
  int32_t w = 0;
  for (const char* c = Text; *c; ++c) w += font.Glyph(static_cast<uint8_t>(*c)).advance;
  DrawText(Img, font, Text, (Img.width - w) / 2, Y, Colour);
}

}  // namespace

void GenerateSplashArt(const std::filesystem::path& dataDir) {
  WritePng(dataDir / kSplashBackdropFile, RgbImage(800, 600, 0x000000));

  RgbImage title = Card(0x2A2070, 0x0C0820);
  Caption(title, "ZORVEX 7", 40, 70, 0xFFE080);
  WritePng(dataDir / kSplashLogoFiles[0], title);

  // The quibb: a round green body with two eyes.
  RgbImage quibb = Card(0x103818, 0x04100A);
  FillCircle(quibb, 200, 100, 60, 0x50C050);
  FillCircle(quibb, 178, 84, 14, 0xFFFFFF);
  FillCircle(quibb, 222, 84, 14, 0xFFFFFF);
  FillCircle(quibb, 180, 86, 6, 0x101010);
  FillCircle(quibb, 224, 86, 6, 0x101010);
  WritePng(dataDir / kSplashLogoFiles[1], quibb);

  RgbImage studio = Card(0x402010, 0x100804);
  Caption(studio, "PLADRIX", 36, 74, 0xFFFFFF);
  WritePng(dataDir / kSplashLogoFiles[2], studio);

  WriteToneFile(dataDir / kJingleFile, audio::ToneFormat::Wav,
                {.Seconds = 1.2, .Frequency = 523, .Amplitude = 0.4f, .Decay = 2.5, .Sweep = 260});
}

}  // namespace datagen
