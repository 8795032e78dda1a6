// The art and sounds of a match's end and its photographs: the four photo
// placeholders (each its own 256 x 256 texture, overwritten by the shots)
// and the sounds of a new trophy, a snapshot, a win and a loss.
#include <cmath>
#include <string>

#include "ArtImage.h"
#include "Generators.h"
#include "SoundFiles.h"

namespace datagen {

namespace {

void WritePhotoPlaceholders(const std::filesystem::path& Dir) {
  // Faded card with a darker frame, so an empty frame reads as a photo to come.
  for (int n = 1; n <= kPhotoPlaceholderCount; ++n) {
    RgbImage img(kPhotoPlaceholderSize, kPhotoPlaceholderSize, 0xC8B890);
    for (int y = 0; y < kPhotoPlaceholderSize; ++y)
      for (int x = 0; x < kPhotoPlaceholderSize; ++x) {
        const int edge =
            std::min(std::min(x, y), std::min(kPhotoPlaceholderSize - 1 - x, kPhotoPlaceholderSize - 1 - y));
        if (edge < 8) img.Set(x, y, 0x6A5A40);
      }
    FillCircle(img, kPhotoPlaceholderSize / 2.0, kPhotoPlaceholderSize / 2.0, 20.0 + 6 * n, 0xB0A078);
    WritePng(Dir / PhotoPlaceholderFile(n), img);
  }
}

void WriteResultSounds(const std::filesystem::path& Dir) {
  using audio::ToneFormat;
  const auto match = Dir / "sfx/match";
  auto wav = [&](const std::string& Name, const audio::ToneSpec& Spec) {
    WriteToneFile(match / (Name + ".wav"), ToneFormat::Wav, Spec);
  };
  // A bright chime that rises.
  wav("gettrophy", {.Seconds = 0.9,
                    .Frequency = 660,
                    .Amplitude = 0.6f,
                    .Decay = 3,
                    .Sweep = 440,
                    .Tremolo = 8,
                    .Seed = 41});
  // The shutter: a short click of noise.
  wav("photo",
      {.Seconds = 0.12, .Frequency = 1800, .Amplitude = 0.7f, .Decay = 40, .Noise = 0.8, .Seed = 42});
  // A fanfare climbing, and a tune falling away.
  wav("youwin", {.Seconds = 1.4,
                 .Frequency = 392,
                 .Amplitude = 0.6f,
                 .Decay = 1.2,
                 .Sweep = 300,
                 .Tremolo = 6,
                 .Seed = 43});
  wav("youlose", {.Seconds = 1.4,
                  .Frequency = 330,
                  .Amplitude = 0.55f,
                  .Decay = 1.2,
                  .Sweep = -160,
                  .Tremolo = 3,
                  .Seed = 44});
}

}  // namespace

std::string PhotoPlaceholderFile(int n) {
  return "gfx/textures/photos/photoplaceholder" + std::to_string(n) + ".png";
}

void GenerateMatchResultArt(const std::filesystem::path& dataDir) {
  WritePhotoPlaceholders(dataDir);
  WriteResultSounds(dataDir);
}

}  // namespace datagen
