// The match's shared art and sounds, in every level's set: the soft round
// shadow under balls and pickups ("effects/shadow_circle"), the comic hit
// bursts "textures/crunch", "textures/pow" and "textures/ough" (each on a
// page of its own), the combo's fireball flipbook "effects/comboblow" (15
// frames of 128 x 128 with alpha); the levels' music loops and the sounds of
// the ball, the rolls, the boxer, the rubber ball, the waiting quibbs, the
// rocket and the firework.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ArtImage.h"
#include "Generators.h"
#include "SoundFiles.h"
#include "SoundSynth.h"

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t Grey(double A) {
  return uint32_t(std::lround(std::clamp(A, 0.0, 1.0) * 255)) * 0x010101u;
}

// A repeatable value in [0, 1) for (X, Y, Seed).
double Hash(int32_t X, int32_t Y, int32_t Seed) {
  uint32_t h = uint32_t(X) * 374761393u + uint32_t(Y) * 668265263u + uint32_t(Seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xFFFFFF) / double(0x1000000);
}

// The shadow: black, its alpha falling smoothly from the middle to nothing
// at the rim of the page.
void WriteShadow(const std::filesystem::path& Dir) {
  constexpr int32_t S = 64;
  RgbImage img(S, S), alpha(S, S);
  for (int32_t y = 0; y < S; ++y)
    for (int32_t x = 0; x < S; ++x) {
      const double dx = (x + 0.5) / S * 2 - 1, dy = (y + 0.5) / S * 2 - 1;
      const double r = std::sqrt(dx * dx + dy * dy);
      const double a = r >= 1 ? 0 : std::pow(std::cos(r * kPi / 2), 1.5);
      alpha.Set(x, y, Grey(a));
    }
  WritePng(Dir / "gfx/effects/shadow_circle.png", img);
  WritePng(Dir / "gfx/effects/shadow_circle_a.png", alpha);
}

// A starburst of Spikes points round the page's middle, its word across it.
void WriteBurst(const std::filesystem::path& Dir, const std::string& Name, const char* Word, uint32_t Fill,
                int32_t Spikes, int32_t Seed) {
  constexpr int32_t S = 128, kSub = 4;
  std::vector<double> radius(size_t(2 * Spikes));
  for (size_t i = 0; i < radius.size(); ++i)
    radius[i] =
        (i % 2 == 0) ? 0.92 - 0.12 * Hash(int32_t(i), 0, Seed) : 0.58 - 0.08 * Hash(int32_t(i), 1, Seed);
  // The outline's radius at angle A: straight edges between the points.
  auto edge = [&](double A) {
    const double step = kPi / Spikes;
    const double t = std::fmod(A + 2 * kPi, 2 * kPi) / step;
    const size_t i = size_t(t) % radius.size(), j = (i + 1) % radius.size();
    const double f = t - std::floor(t);
    return radius[i] + (radius[j] - radius[i]) * f;
  };
  RgbImage img(S, S), alpha(S, S);
  for (int32_t y = 0; y < S; ++y)
    for (int32_t x = 0; x < S; ++x) {
      int32_t inside = 0, core = 0;
      for (int32_t sy = 0; sy < kSub; ++sy)
        for (int32_t sx = 0; sx < kSub; ++sx) {
          const double dx = (x + (sx + 0.5) / kSub) / S * 2 - 1, dy = (y + (sy + 0.5) / kSub) / S * 2 - 1;
          const double r = std::sqrt(dx * dx + dy * dy), e = edge(std::atan2(dy, dx));
          inside += r < e;
          core += r < e - 0.07;
        }
      const double shade = 0.75 + 0.25 * (1 - (x + y) / double(2 * S));  // lit from the top left
      const uint32_t fill = MixColour(0x000000, Fill, uint32_t(std::lround(shade * 255)));
      img.Set(x, y, core > 0 ? MixColour(0x301008, fill, uint32_t(core * 255 / (kSub * kSub))) : 0x301008);
      alpha.Set(x, y, Grey(double(inside) / (kSub * kSub)));
    }
  const sysfont::SystemFont font("Tahoma", 15, sysfont::kStyleBold);
  const sysfont::TextSize size = font.TextExtent(Word);
  const int32_t x0 = (S - size.width) / 2, y0 = (S - size.height) / 2;
  const int32_t rim[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};  // a dark rim round the word
  for (const auto& d : rim) DrawText(img, font, Word, x0 + d[0], y0 + d[1], 0x301008);
  DrawText(img, font, Word, x0, y0, 0xFFFFF0);
  WritePng(Dir / ("gfx/textures/" + Name + ".png"), img);
  WritePng(Dir / ("gfx/textures/" + Name + "_a.png"), alpha);
}

// The fireball: a ball of fire that swells from a white-hot core, cools to
// orange and red and breaks into smoke as it fades, over 15 frames.
void WriteComboBlow(const std::filesystem::path& Dir) {
  constexpr int32_t S = 128, kFrames = 15;
  RgbImage img(S * kFrames, S), alpha(S * kFrames, S);
  for (int32_t f = 0; f < kFrames; ++f) {
    const double t = double(f) / (kFrames - 1);
    const double size = 0.35 + 0.6 * std::sqrt(t), heat = 1 - t, fade = f < 3 ? 1 : 1 - (t - 0.15) / 0.85;
    for (int32_t y = 0; y < S; ++y)
      for (int32_t x = 0; x < S; ++x) {
        const double dx = (x + 0.5) / S * 2 - 1, dy = (y + 0.5) / S * 2 - 1;
        // Billows: the rim wobbles with the angle, differently each frame.
        const double a = std::atan2(dy, dx);
        const double wobble = 0.08 * std::sin(7 * a + 3 * t) + 0.05 * std::sin(13 * a - 5 * t) +
                              0.06 * (Hash(x / 8, y / 8, f) - 0.5);
        const double r = std::sqrt(dx * dx + dy * dy) / (size * (1 + wobble));
        if (r >= 1) continue;
        const double glow = std::clamp((1 - r) * (0.4 + heat), 0.0, 1.0);
        uint32_t c = MixColour(0x401008, 0xFF6010, uint32_t(std::lround(glow * 255)));
        c = MixColour(c, 0xFFF0A0,
                      uint32_t(std::lround(std::clamp(glow * heat * 1.6 - 0.4, 0.0, 1.0) * 255)));
        c = MixColour(c, 0x383030,
                      uint32_t(std::lround(std::clamp(t * 1.3 - 0.4, 0.0, 1.0) * (1 - glow) * 255)));
        img.Set(f * S + x, y, c);
        alpha.Set(f * S + x, y, Grey(std::clamp((1 - r) * 2.5, 0.0, 1.0) * std::clamp(fade, 0.0, 1.0)));
      }
  }
  WritePng(Dir / "gfx/effects/comboblow.15.png", img);
  WritePng(Dir / "gfx/effects/comboblow_a.15.png", alpha);
}

// The sounds, each a short synthesised tone.
void WriteSounds(const std::filesystem::path& Dir) {
  using audio::ToneFormat;
  const auto match = Dir / "sfx/match";
  auto wav = [&](const std::string& Name, const audio::ToneSpec& Spec) {
    WriteToneFile(match / (Name + ".wav"), ToneFormat::Wav, Spec);
  };
  // A knock: a low thud with a crack of noise.
  wav("ballhit",
      {.Seconds = 0.25, .Frequency = 150, .Amplitude = 0.8f, .Decay = 22, .Sweep = -200, .Noise = 0.45});
  // The rolls: rumbles that pulse faster and sit higher the faster the ball.
  wav("rollslow",
      {.Seconds = 0.6, .Frequency = 48, .Amplitude = 0.35f, .Noise = 0.3, .Tremolo = 6, .Seed = 2});
  wav("rollnormal",
      {.Seconds = 0.6, .Frequency = 62, .Amplitude = 0.4f, .Noise = 0.35, .Tremolo = 10, .Seed = 3});
  wav("rollfast",
      {.Seconds = 0.6, .Frequency = 80, .Amplitude = 0.45f, .Noise = 0.4, .Tremolo = 15, .Seed = 4});
  // The glove's punch: a heavy, short thump.
  wav("boxer", {.Seconds = 0.3,
                .Frequency = 95,
                .Amplitude = 0.9f,
                .Decay = 16,
                .Sweep = -150,
                .Noise = 0.5,
                .Seed = 5});
  // The rubber ball: a bouncy falling boing and a rising squeak.
  wav("rbhit",
      {.Seconds = 0.4, .Frequency = 320, .Amplitude = 0.6f, .Decay = 8, .Sweep = -500, .Tremolo = 18});
  wav("rbbux",
      {.Seconds = 0.3, .Frequency = 520, .Amplitude = 0.5f, .Decay = 5, .Sweep = 1400, .Tremolo = 25});
  // The quibbs' mutters: voices of their own pitch and pace.
  for (int32_t i = 0; i < 7; ++i)
    wav("boring" + std::to_string(i + 1), {.Seconds = 0.7 + 0.1 * (i % 3),
                                           .Frequency = 170.0 + 25 * i,
                                           .Amplitude = 0.45f,
                                           .Decay = 1.2,
                                           .Sweep = (i % 2 ? -40.0 : 30.0),
                                           .Noise = 0.08,
                                           .Tremolo = 4.5 + 0.8 * i,
                                           .Seed = uint32_t(10 + i)});
  // The blast: a deep roar of noise dying away.
  wav("rocketboom", {.Seconds = 1.6,
                     .Frequency = 55,
                     .Amplitude = 0.95f,
                     .Decay = 2.8,
                     .Sweep = -20,
                     .Noise = 0.7,
                     .Seed = 20});
  // The fuse: a hiss that crackles.
  wav("firework", {.Seconds = 1.2,
                   .Frequency = 2400,
                   .Amplitude = 0.4f,
                   .Decay = 0.6,
                   .Sweep = 600,
                   .Noise = 0.85,
                   .Tremolo = 31,
                   .Seed = 21});
  // The bonuses: the lane or the ball shrinking (a falling whistle) and
  // growing (a rising one), the quibbs growing (deep) and shrinking (high),
  // the electric field switching on (a buzz) and a pickup (a bright chime).
  wav("trackshrink",
      {.Seconds = 0.6, .Frequency = 700, .Amplitude = 0.5f, .Decay = 2, .Sweep = -450, .Seed = 22});
  wav("trackexpand",
      {.Seconds = 0.6, .Frequency = 300, .Amplitude = 0.5f, .Decay = 2, .Sweep = 450, .Seed = 23});
  wav("largequibbs", {.Seconds = 0.9,
                      .Frequency = 110,
                      .Amplitude = 0.6f,
                      .Decay = 1.5,
                      .Sweep = 90,
                      .Tremolo = 6,
                      .Seed = 24});
  wav("smallquibbs", {.Seconds = 0.7,
                      .Frequency = 900,
                      .Amplitude = 0.45f,
                      .Decay = 2,
                      .Sweep = 600,
                      .Tremolo = 14,
                      .Seed = 25});
  wav("electrostart", {.Seconds = 1.0,
                       .Frequency = 100,
                       .Amplitude = 0.5f,
                       .Decay = 1.2,
                       .Sweep = 40,
                       .Noise = 0.5,
                       .Tremolo = 50,
                       .Seed = 26});
  wav("bonuspickup",
      {.Seconds = 0.5, .Frequency = 1320, .Amplitude = 0.5f, .Decay = 4, .Sweep = 300, .Seed = 27});
}

// The levels' music: looping modules of their own tune and pace.
void WriteMusic(const std::filesystem::path& Dir) {
  const struct {
    const char* File;
    audio::ModuleSpec Spec;
  } tracks[] = {{"sfx/tracks/hall.mod", {{0, 2, 4, 2, 0, 3, 5, 3}, 16, 5, 132}},
                {"sfx/tracks/sea.mod", {{1, 0, 3, 0, 1, 2, 1, 0}, 32, 7, 100}},
                {"sfx/tracks/keep.mod", {{0, 3, 1, 4, 0, 5, 7, 4}, 16, 6, 118}}};
  for (const auto& t : tracks) {
    const auto file = Dir / t.File;
    std::filesystem::create_directories(file.parent_path());
    if (!audio::WriteModule(file.string(), t.Spec)) throw std::runtime_error("cannot write " + file.string());
  }
}

}  // namespace

void GenerateMatchArt(const std::filesystem::path& dataDir) {
  WriteShadow(dataDir);
  WriteBurst(dataDir, "crunch", "CRUNCH", 0xF0D020, 11, 1);
  WriteBurst(dataDir, "pow", "POW!", 0xF06020, 9, 2);
  WriteBurst(dataDir, "ough", "OUGH", 0x60C0F0, 13, 3);
  WriteComboBlow(dataDir);
  WriteSounds(dataDir);
  WriteMusic(dataDir);
}

}  // namespace datagen
