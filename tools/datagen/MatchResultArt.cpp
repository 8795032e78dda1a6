// The art and sounds of a match's end and its photographs: the four photo
// placeholders (each its own 256 x 256 texture, overwritten by the shots),
// a 64 x 64 thumbnail per ball texture for the new-ball dialog, and the
// sounds of a new trophy, a snapshot, a win and a loss.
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

void WriteBallThumbs(const std::filesystem::path& Dir) {
  // The ball textures' colours (base, stripe), as the ball generator paints them.
  const uint32_t balls[kBallThumbCount][2] = {{0x2040C0, 0xF0F0F0}, {0xC02020, 0xF0D040},
                                              {0x20A040, 0x102010}, {0x802090, 0xF0A0F0},
                                              {0x303030, 0xE06010}, {0xF0E0C0, 0x2080C0}};
  constexpr double kC = kBallThumbSize / 2.0, kR = kBallThumbSize / 2.0 - 2;
  for (int b = 0; b < kBallThumbCount; ++b) {
    RgbImage img(kBallThumbSize, kBallThumbSize, 0), alpha(kBallThumbSize, kBallThumbSize, 0);
    FillCircle(img, kC, kC, kR, balls[b][0]);
    FillCircle(alpha, kC, kC, kR, 0xFFFFFF);
    for (int y = 0; y < kBallThumbSize; ++y)
      for (int x = 0; x < kBallThumbSize; ++x) {
        const double dx = x + 0.5 - kC, dy = y + 0.5 - kC;
        if (std::abs(dy) < 6 && dx * dx + dy * dy < (kR - 1) * (kR - 1)) img.Set(x, y, balls[b][1]);
      }
    // A highlight up and to the left.
    FillCircle(img, kC - 10, kC - 12, 5, 0xFFFFFF);
    WritePng(Dir / BallThumbFile(b + 1), img);
    WritePng(Dir / BallThumbAlphaFile(b + 1), alpha);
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
std::string BallThumbFile(int n) {
  return "gfx/ui/ballthumbs/ball" + std::to_string(n) + ".png";
}
std::string BallThumbAlphaFile(int n) {
  return "gfx/ui/ballthumbs/ball" + std::to_string(n) + "_a.png";
}

void GenerateMatchResultArt(const std::filesystem::path& dataDir) {
  WritePhotoPlaceholders(dataDir);
  WriteBallThumbs(dataDir);
  WriteResultSounds(dataDir);
}

}  // namespace datagen
