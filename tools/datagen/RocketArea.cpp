// The rocket throw's aiming overlay: the sector "textures/rocket_area", a
// page-filling 256 x 256 image whose triangle has its apex at the bottom
// centre and its far edge along the top (the overlay maps the texture whole
// onto the sector), and the pointer strip "textures/rocket_pointer", 16 x
// 256, pointing up. Both carry "_a" alpha partners; outside the triangle the
// colour is kept and only the alpha is 0, so filtering draws no dark seams.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ArtImage.h"
#include "Generators.h"

namespace datagen {

namespace {

uint32_t Grey(double A) {
  return uint32_t(std::lround(std::clamp(A, 0.0, 1.0) * 255)) * 0x010101u;
}

void WriteSector(const std::filesystem::path& Dir) {
  constexpr int n = kRocketAreaSize;
  constexpr uint32_t fill = 0xFFB830, rim = 0xFFF4B0;
  RgbImage img(n, n, fill), alpha(n, n, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double along = 1 - py / n;                       // 0 at the apex, 1 at the far edge
      const double half = along * n / 2;                     // the triangle's half width on this row
      const double inside = half - std::fabs(px - n / 2.0);  // pixels from the slanted edge
      if (inside <= -1) continue;
      const double edge = std::clamp(inside + 0.5, 0.0, 1.0);  // anti-aliased side
      // A bright rim three pixels wide along the sides and the far edge.
      const double rimDist = std::min(inside, py);
      const double rimT = std::clamp(1 - rimDist / 3, 0.0, 1.0);
      // Range marks across the sector at every eighth of its length.
      const double mark = std::fabs(std::fmod(along * 8 + 0.5, 1.0) - 0.5) * n / 8;
      const double markT = along > 0.05 ? std::clamp(1 - mark, 0.0, 1.0) : 0.0;
      const double a = std::max({0.28 + 0.2 * along, 0.9 * rimT, 0.55 * markT}) * edge;
      img.Set(x, y, MixColour(fill, rim, uint32_t(std::lround(std::max(rimT, markT) * 255))));
      alpha.Set(x, y, Grey(a));
    }
  WritePng(Dir / "gfx/textures/rocket_area.png", img);
  WritePng(Dir / "gfx/textures/rocket_area_a.png", alpha);
}

void WritePointer(const std::filesystem::path& Dir) {
  constexpr int w = kRocketPointerWidth, h = kRocketPointerHeight;
  RgbImage img(w, h, 0xFF3818), alpha(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double across = std::fabs(x + 0.5 - w / 2.0) / (w / 2.0);  // 0 at the middle, 1 at the sides
      const double along = 1 - (y + 0.5) / h;                          // 0 at the thrower, 1 far away
      const double core = std::clamp(1 - across * 2.5, 0.0, 1.0);
      img.Set(x, y, MixColour(0xFF3818, 0xFFFFE0, uint32_t(std::lround(core * 255))));
      alpha.Set(x, y, Grey((1 - across * across) * (0.6 + 0.4 * along)));
    }
  WritePng(Dir / "gfx/textures/rocket_pointer.png", img);
  WritePng(Dir / "gfx/textures/rocket_pointer_a.png", alpha);
}

}  // namespace

void GenerateRocketArea(const std::filesystem::path& dataDir) {
  WriteSector(dataDir);
  WritePointer(dataDir);
}

}  // namespace datagen
