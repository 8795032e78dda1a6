// The slot machine of the "Megatron" bonus and the bonus icons it shows.
//
// In the "Interface" pool's folder gfx/ui/gamescreen: the cabinet
// "ui/gamescreen/megatron" (kCabinetWidth x kCabinetHeight, opaque) with its
// title and three windows, the icons passing down their middle between 84
// and 274 below its top; and the lamp "ui/gamescreen/megatron_lamp" (16 x 16
// with an alpha partner). In gfx/ui/gamescreen/bonusicons: one 46 x 46 icon
// per bonus icon name of the bonus table (green tiles for good bonuses, red
// for bad ones, a short caption in white) and the empty reel's "empty".
//
// The sounds (sfx/slot): the reels' whir "megatronstart", and the closing
// sounds "megatron0" (three empty reels, a falling groan), "megatron2" (two
// bonuses, a ding) and "megatron3" (three bonuses, a bright trill).
#include <cmath>
#include <filesystem>
#include <string>

#include "ArtImage.h"
#include "Generators.h"
#include "SoundFiles.h"
#include "SoundSynth.h"

namespace datagen {

namespace {

// A tile with rounded corners, a lighter rim and Caption centred on it.
RgbImage IconTile(uint32_t Base, const std::string& Caption, const sysfont::SystemFont& Font) {
  constexpr int32_t kS = kBonusIconSize;
  RgbImage img(kS, kS, 0x101010);
  for (int32_t y = 0; y < kS; ++y)
    for (int32_t x = 0; x < kS; ++x) {
      // Distance outside the inner square of the rounded tile.
      const double dx = std::fmax(0.0, std::fabs(x + 0.5 - kS / 2.0) - (kS / 2.0 - 8)),
                   dy = std::fmax(0.0, std::fabs(y + 0.5 - kS / 2.0) - (kS / 2.0 - 8));
      const double d = std::hypot(dx, dy);
      if (d > 7.5) continue;
      const uint32_t shade =
          MixColour(MixColour(Base, 0x000000, 90), Base, uint32_t(255 * (1 - y / double(kS))));
      img.Set(x, y, d > 5.5 ? MixColour(Base, 0xFFFFFF, 150) : shade);
    }
  if (!Caption.empty()) {
    const sysfont::TextSize size = Font.TextExtent(Caption);
    DrawText(img, Font, Caption, (kS - size.width) / 2 + 1, (kS - size.height) / 2 + 1, 0x000000);
    DrawText(img, Font, Caption, (kS - size.width) / 2, (kS - size.height) / 2, 0xFFFFFF);
  }
  return img;
}

void FillRect(RgbImage& Img, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint32_t Colour) {
  for (int32_t y = Y0; y < Y1; ++y)
    for (int32_t x = X0; x < X1; ++x) Img.Set(x, y, Colour);
}

void WriteCabinet(const std::filesystem::path& Dir) {
  constexpr int32_t W = kCabinetWidth, H = kCabinetHeight;
  RgbImage img(W, H, 0x2A1850);
  // The body: darker toward the bottom, a gold frame round it.
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const bool frame = x < 6 || y < 6 || x >= W - 6 || y >= H - 6;
      img.Set(x, y, frame ? 0xD8B040 : MixColour(0x4A2C8A, 0x1C1038, uint32_t(255 * y / H)));
    }
  // The title plate.
  FillRect(img, 60, 14, W - 60, 62, 0xB02020);
  FillRect(img, 64, 18, W - 64, 58, 0xD83A2A);
  const sysfont::SystemFont title("Verdana", 20, sysfont::kStyleBold);
  const std::string name = "\xCC\xC5\xC3\xC0\xD2\xD0\xCE\xCD";  // the machine's name, in 1251
  const sysfont::TextSize size = title.TextExtent(name);
  DrawText(img, title, name, (W - size.width) / 2 + 2, 38 - size.height / 2 + 2, 0x400000);
  DrawText(img, title, name, (W - size.width) / 2, 38 - size.height / 2, 0xFFE060);
  // The three windows, their middles under the reels' icon columns, and
  // the pay line across the middle of each.
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t left = kCabinetWindowLeft + i * kCabinetWindowPitch;
    FillRect(img, left - 4, 74, left + kCabinetWindowWidth + 4, 284, 0xD8B040);
    for (int32_t y = 78; y < 280; ++y) {
      // Lighter in the middle, as a drum under glass.
      const double k = std::fabs(y - 179.0) / 101;
      FillRect(img, left, y, left + kCabinetWindowWidth, y + 1,
               MixColour(0xF4F0E4, 0x8C8478, uint32_t(255 * k * k)));
    }
    FillRect(img, left - 4, 179, left, 181, 0xE02020);
    FillRect(img, left + kCabinetWindowWidth, 179, left + kCabinetWindowWidth + 4, 181, 0xE02020);
  }
  const auto folder = Dir / "gfx/ui/gamescreen";
  WritePng(folder / "megatron.png", img);

  RgbImage lamp(16, 16, 0xFFE040), alpha(16, 16, 0);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const double d = std::hypot(x + 0.5 - 8, y + 0.5 - 8);
      lamp.Set(x, y, MixColour(0xFFFFF0, 0xFFB020, uint32_t(std::fmin(255.0, d * 36))));
      alpha.Set(x, y, uint32_t(std::fmax(0.0, std::fmin(1.0, 7.5 - d)) * 255) * 0x010101u);
    }
  WritePng(folder / "megatron_lamp.png", lamp);
  WritePng(folder / "megatron_lamp_a.png", alpha);
}

// The bonus panel's backgrounds, 108 x 340 (at the right it ends at the
// window's edge), dark under the bright icons:
// red for the opponent's bad choice, green for the player's own; and the
// phrase cloud over a score panel, 240 x 72, a white rounded box with a
// dark rim and an alpha partner.
void WritePanelArt(const std::filesystem::path& Dir) {
  const auto folder = Dir / "gfx/ui/gamescreen";
  for (const auto& [name, base] : {std::pair{"red_bg", 0x4A1414u}, std::pair{"green_bg", 0x143A1Cu}}) {
    RgbImage bg(108, 340, base);
    for (int32_t y = 0; y < 340; ++y)
      for (int32_t x = 0; x < 108; ++x) {
        const bool frame = x < 4 || y < 4 || x >= 104 || y >= 336;
        bg.Set(x, y,
               frame ? MixColour(base, 0xFFFFFF, 120) : MixColour(base, 0x000000, uint32_t(80 * y / 340)));
      }
    WritePng(folder / (std::string(name) + ".png"), bg);
  }
  // The cloud is a rounded box more than an oval, so that three lines of
  // a phrase fit inside its opaque part and clear of its rim.
  constexpr int32_t kCloudW = 240, kCloudH = 72;
  RgbImage cloud(kCloudW, kCloudH, 0xFFFFFF), alpha(kCloudW, kCloudH, 0);
  for (int32_t y = 0; y < kCloudH; ++y)
    for (int32_t x = 0; x < kCloudW; ++x) {
      const double dx = (x + 0.5 - kCloudW / 2.0) / (kCloudW / 2.0 - 2),
                   dy = (y + 0.5 - kCloudH / 2.0) / (kCloudH / 2.0 - 2);
      const double d = std::pow(std::pow(std::abs(dx), 4) + std::pow(std::abs(dy), 4), 0.25);
      cloud.Set(x, y, d > 0.95 ? 0x404040 : 0xFFFFFF);
      alpha.Set(x, y, d > 1 ? 0 : 0xFFFFFFu);
    }
  WritePng(folder / "cloud.png", cloud);
  WritePng(folder / "cloud_a.png", alpha);
}

void WriteIcons(const std::filesystem::path& Dir) {
  const sysfont::SystemFont font("Verdana", 11, sysfont::kStyleBold);
  const auto folder = Dir / "gfx/ui/gamescreen/bonusicons";
  for (const BonusIcon& icon : kBonusIcons)
    WritePng(folder / (std::string(icon.Tex) + ".png"),
             IconTile(icon.Good ? 0x2E9A3C : 0xB02828, icon.Caption, font));
  WritePng(folder / "empty.png", IconTile(0x606068, "", font));
}

void WriteSounds(const std::filesystem::path& Dir) {
  using audio::ToneFormat;
  const auto slot = Dir / "sfx/slot";
  WriteToneFile(slot / "megatronstart.wav", ToneFormat::Wav,
                {.Seconds = 1.2,
                 .Frequency = 220,
                 .Amplitude = 0.45f,
                 .Decay = 0.8,
                 .Sweep = 260,
                 .Noise = 0.15,
                 .Tremolo = 12,
                 .Seed = 40});
  WriteToneFile(slot / "megatron0.wav", ToneFormat::Wav,
                {.Seconds = 0.9, .Frequency = 260, .Amplitude = 0.5f, .Decay = 2, .Sweep = -180, .Seed = 41});
  WriteToneFile(slot / "megatron2.wav", ToneFormat::Wav,
                {.Seconds = 0.6, .Frequency = 880, .Amplitude = 0.5f, .Decay = 5, .Seed = 42});
  WriteToneFile(slot / "megatron3.wav", ToneFormat::Wav,
                {.Seconds = 1.2,
                 .Frequency = 1046,
                 .Amplitude = 0.5f,
                 .Decay = 2.2,
                 .Sweep = 200,
                 .Tremolo = 16,
                 .Seed = 43});
}

}  // namespace

void GenerateSlotMachine(const std::filesystem::path& dataDir) {
  WriteCabinet(dataDir);
  WriteIcons(dataDir);
  WritePanelArt(dataDir);
  WriteSounds(dataDir);
}

}  // namespace datagen
