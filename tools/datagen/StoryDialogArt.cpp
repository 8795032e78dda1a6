// The story briefing's and the two-player result's pictures in the
// "Interface" pool (gfx/ui, so every level's set holds them): the story cup
// (42 x 40, drawn at full alpha when won and faint when not), the glow the
// cup animation swells behind a cup just won, the winner's turning rays
// and the twinkling star of the result dialog, each with an "_a" partner.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "ArtImage.h"
#include "Generators.h"

namespace datagen {

namespace {

struct Picture {
  RgbImage Colour, Alpha;
  Picture(int32_t W, int32_t H) : Colour(W, H, 0), Alpha(W, H, 0) {}
  void Put(int32_t X, int32_t Y, uint32_t C, uint32_t A) {
    Colour.Set(X, Y, C);
    Alpha.Set(X, Y, A * 0x010101u);
  }
  void Write(const std::filesystem::path& DataDir, const std::string& File) const {
    WritePng(DataDir / ("gfx/ui/" + File + ".png"), Colour);
    WritePng(DataDir / ("gfx/ui/" + File + "_a.png"), Alpha);
  }
};

// A gold cup: a bowl on a stem and a foot, two handles, lit from the left.
void Cup(const std::filesystem::path& DataDir) {
  Picture p(kStoryCupWidth, kStoryCupHeight);
  const double cx = kStoryCupWidth / 2.0;
  for (int y = 0; y < kStoryCupHeight; ++y)
    for (int x = 0; x < kStoryCupWidth; ++x) {
      uint32_t n = 0;
      for (int s = 0; s < 16; ++s) {
        const double px = x + (s % 4 + 0.5) / 4, py = y + (s / 4 + 0.5) / 4, d = std::fabs(px - cx);
        const bool bowl = py >= 3 && py < 22 && d < 13 - (py - 3) * (py - 3) / 60.0;
        const double hx = d - 13, hy = py - 10;
        const bool handle = hx > -1 && std::fabs(std::hypot(hx, hy) - 5) < 1.6 && px != cx;
        const bool stem = py >= 22 && py < 32 && d < 2.5;
        const bool foot = py >= 32 && py < 38 && d < 10 - (38 - py) * 0.6;
        if (bowl || handle || stem || foot) ++n;
      }
      if (!n) continue;
      const double light = std::clamp(0.55 + (cx - x) / 30.0, 0.35, 1.0);
      const uint32_t c = light > 0.9 ? 0xFFF4B0 : MixColour(0x5A3A00, 0xE8B020, uint32_t(light * 255));
      p.Put(x, y, c, n * 255 / 16);
    }
  p.Write(DataDir, "story_cup");
}

// A soft round glow, brightest in the middle.
void Glow(const std::filesystem::path& DataDir) {
  constexpr int kSize = 96;
  Picture p(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double r = std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0) / (kSize / 2.0);
      const double a = std::clamp(1 - r, 0.0, 1.0);
      p.Put(x, y, 0xFFF0A0, uint32_t(a * a * 255));
    }
  p.Write(DataDir, "story_cupglow");
}

// Twelve rays fading towards their ends, for the winner's side.
void Rays(const std::filesystem::path& DataDir) {
  constexpr int kSize = 256;
  Picture p(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double dx = x + 0.5 - kSize / 2.0, dy = y + 0.5 - kSize / 2.0;
      const double r = std::hypot(dx, dy) / (kSize / 2.0);
      const double a = std::atan2(dy, dx) * 6 / std::numbers::pi;
      const double ray = std::max(0.0, std::cos((a - std::floor(a) - 0.5) * std::numbers::pi) - 0.4) / 0.6;
      const double alpha = std::clamp(ray * (1 - r) * 1.4, 0.0, 1.0);
      p.Put(x, y, 0xFFE060, uint32_t(alpha * 200));
    }
  p.Write(DataDir, "result_rays");
}

// A four-pointed star.
void Star(const std::filesystem::path& DataDir) {
  constexpr int kSize = 32;
  Picture p(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double dx = std::fabs(x + 0.5 - kSize / 2.0), dy = std::fabs(y + 0.5 - kSize / 2.0);
      const double a = std::clamp(1 - (std::sqrt(dx) + std::sqrt(dy)) / std::sqrt(kSize / 2.0), 0.0, 1.0);
      p.Put(x, y, 0xFFFFE0, uint32_t(std::min(1.0, a * 2.5) * 255));
    }
  p.Write(DataDir, "result_star");
}

}  // namespace

void GenerateStoryDialogArt(const std::filesystem::path& dataDir) {
  Cup(dataDir);
  Glow(dataDir);
  Rays(dataDir);
  Star(dataDir);
}

}  // namespace datagen
