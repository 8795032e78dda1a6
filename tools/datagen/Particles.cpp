// The particle images of the pool "Particles" (gfx/effects/particles): the
// ball's flames and smoke puffs, the plux splash, a bright streak for the
// sparks, four jagged electric arcs, the magnet's ring, a diamond, a disc,
// two stars and a sandy puff. Each is white or coloured light on an "_a"
// partner of soft alpha that falls to 0 at the edges, at most 64 x 64, so
// all nineteen fit one 512 x 512 page.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "ArtImage.h"
#include "Generators.h"

namespace datagen {

namespace {

// A repeatable value in [0, 1) for (X, Y, Seed).
double Hash(int32_t X, int32_t Y, int32_t Seed) {
  uint32_t h = uint32_t(X) * 374761393u + uint32_t(Y) * 668265263u + uint32_t(Seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return double(h & 0xFFFFFF) / double(0x1000000);
}

// Smooth value noise over cells of Cell pixels.
double Noise(double X, double Y, double Cell, int32_t Seed) {
  const double fx = X / Cell, fy = Y / Cell;
  const int32_t ix = int32_t(std::floor(fx)), iy = int32_t(std::floor(fy));
  const double tx = fx - ix, ty = fy - iy;
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double a = Hash(ix, iy, Seed), b = Hash(ix + 1, iy, Seed), c = Hash(ix, iy + 1, Seed),
               d = Hash(ix + 1, iy + 1, Seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

double Smooth(double Edge0, double Edge1, double X) {
  const double t = std::clamp((X - Edge0) / (Edge1 - Edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

struct Texel {
  uint32_t Colour;
  double Alpha;  // 0..1
};

// One image: Shade gives each pixel from its centre's position in [-1, 1]
// across and down (y down).
using Shader = std::function<Texel(double X, double Y, int32_t PX, int32_t PY)>;

void WriteParticle(const std::filesystem::path& DataDir, const std::string& Name, int32_t W, int32_t H,
                   const Shader& Shade) {
  RgbImage colour(W, H), alpha(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const double u = (x + 0.5) / W * 2 - 1, v = (y + 0.5) / H * 2 - 1;
      const Texel t = Shade(u, v, x, y);
      colour.Set(x, y, t.Colour);
      const uint32_t a = uint32_t(std::lround(std::clamp(t.Alpha, 0.0, 1.0) * 255));
      alpha.Set(x, y, a * 0x010101u);
    }
  const std::string base = "gfx/effects/particles/" + Name;
  WritePng(DataDir / (base + ".png"), colour);
  WritePng(DataDir / (base + "_a.png"), alpha);
}

// A flame: a teardrop, round at the bottom and licking up to a point, white
// yellow at the core through orange to red at the rim.
Texel Flame(double X, double Y, int32_t PX, int32_t PY, int32_t Seed) {
  const double up = (1 - Y) / 2;  // 0 at the bottom, 1 at the top
  const double sway = 0.18 * std::sin(up * 5 + Seed * 1.7) * up;
  const double width = 0.9 * std::sqrt(std::max(0.0, 1 - up)) * Smooth(0.0, 0.25, up + 0.08);
  const double d = width > 0 ? std::fabs(X - sway) / width : 2;
  const double n = Noise(PX, PY + Seed * 13, 6, Seed);
  const double a =
      (1 - Smooth(0.55, 1.0, d + 0.25 * (n - 0.5))) * Smooth(0.0, 0.12, up) * (1 - Smooth(0.8, 1.0, up));
  const double heat = std::clamp(1 - d * 0.9 - up * 0.4, 0.0, 1.0);
  const uint32_t c = heat > 0.5 ? MixColour(0xFF9A20, 0xFFF4C0, uint32_t((heat - 0.5) * 2 * 255))
                                : MixColour(0xC02808, 0xFF9A20, uint32_t(heat * 2 * 255));
  return {c, a};
}

// A soft cloud: a disc whose edge and density wander with the noise.
Texel Puff(double X, double Y, int32_t PX, int32_t PY, int32_t Seed, uint32_t Light, uint32_t Dark,
           double Grain) {
  const double r = std::sqrt(X * X + Y * Y);
  const double n = Noise(PX, PY, 9, Seed) * 0.6 + Noise(PX, PY, 4, Seed + 7) * 0.4;
  const double body = 1 - Smooth(0.35, 0.95, r + 0.35 * (n - 0.5));
  const double grains = Grain > 0 ? (Hash(PX, PY, Seed + 31) < Grain ? 1.0 : 0.75) : 1.0;
  return {MixColour(Dark, Light, uint32_t(std::clamp(n * 1.3, 0.0, 1.0) * 255)),
          body * (0.3 + 0.6 * n) * grains};
}

// A jagged bolt down the middle: a random walk across, bright at the core
// with a blue glow, fading towards both ends.
Texel Bolt(double X, double Y, int32_t PY, int32_t H, int32_t Seed) {
  double path = 0;
  for (int32_t k = 1; k <= 4; ++k) path += (Noise(0, PY, double(H) / (2 << k), Seed + k) - 0.5) * 0.9 / k;
  const double d = std::fabs(X - path);
  const double core = std::exp(-d * d * 400), glow = std::exp(-d * d * 25);
  const double ends = 1 - Smooth(0.75, 1.0, std::fabs(Y));
  return {MixColour(0x5A8CFF, 0xFFFFFF, uint32_t(std::clamp(core, 0.0, 1.0) * 255)),
          std::clamp(core + 0.55 * glow, 0.0, 1.0) * ends};
}

// A star of Points rays round a small round glow.
Texel Star(double X, double Y, int32_t Points, double Sharpness) {
  const double r = std::sqrt(X * X + Y * Y), a = std::atan2(Y, X);
  const double ray = std::pow(std::fabs(std::cos(a * Points / 2)), Sharpness);
  const double shape = std::exp(-r * r * 18) + ray * std::max(0.0, 1 - r) * (1 - Smooth(0.6, 1.0, r));
  return {MixColour(0xFFE890, 0xFFFFFF, uint32_t(std::clamp(1 - r, 0.0, 1.0) * 255)),
          std::clamp(shape, 0.0, 1.0)};
}

}  // namespace

void GenerateParticles(const std::filesystem::path& dataDir) {
  // The ball's flames: four licks and the broad fire.
  for (int32_t i = 0; i < 4; ++i)
    WriteParticle(dataDir, "flame" + std::to_string(i), 32, 64,
                  [i](double X, double Y, int32_t PX, int32_t PY) { return Flame(X, Y, PX, PY, i); });
  WriteParticle(dataDir, "Fire2", 48, 64,
                [](double X, double Y, int32_t PX, int32_t PY) { return Flame(X * 0.8, Y, PX, PY, 9); });
  // Smoke, grey and white.
  WriteParticle(dataDir, "Smoke1", 64, 64, [](double X, double Y, int32_t PX, int32_t PY) {
    return Puff(X, Y, PX, PY, 21, 0xD8D8D8, 0x6A6A6A, 0);
  });
  WriteParticle(dataDir, "Smoke2", 64, 64, [](double X, double Y, int32_t PX, int32_t PY) {
    return Puff(X, Y, PX, PY, 22, 0xF0F0F0, 0x8A8A8A, 0);
  });
  // The plux splash: a pale blue blob with a bright middle.
  WriteParticle(dataDir, "FX_Plux", 64, 64, [](double X, double Y, int32_t PX, int32_t PY) {
    Texel t = Puff(X, Y, PX, PY, 23, 0xFFFFFF, 0x9AC8FF, 0);
    t.Alpha = std::clamp(t.Alpha + std::exp(-(X * X + Y * Y) * 6) * 0.5, 0.0, 1.0);
    return t;
  });
  // The spark: a streak along the image's height, hot in the middle.
  WriteParticle(dataDir, "spark", 16, 64, [](double X, double Y, int32_t, int32_t) {
    const double a = std::exp(-X * X * 9) * (1 - Smooth(0.3, 1.0, std::fabs(Y)));
    return Texel{MixColour(0xFFC040, 0xFFFFFF, uint32_t(std::exp(-X * X * 30) * 255)), a};
  });
  for (int32_t i = 0; i < 4; ++i)
    WriteParticle(dataDir, "electro" + std::to_string(i + 1), 32, 64,
                  [i](double X, double Y, int32_t, int32_t PY) { return Bolt(X, Y, PY, 64, 40 + i * 5); });
  // The magnet's wave: a thin bright ring.
  WriteParticle(dataDir, "MagnetWave", 64, 64, [](double X, double Y, int32_t, int32_t) {
    const double r = std::sqrt(X * X + Y * Y), d = (r - 0.8) / 0.12;
    return Texel{0xA0D0FF, std::exp(-d * d)};
  });
  // A diamond with a bright centre.
  WriteParticle(dataDir, "diam", 32, 32, [](double X, double Y, int32_t, int32_t) {
    const double d = std::fabs(X) + std::fabs(Y);
    return Texel{MixColour(0x80E0FF, 0xFFFFFF, uint32_t(std::clamp(1 - d, 0.0, 1.0) * 255)),
                 1 - Smooth(0.7, 1.0, d)};
  });
  // A soft disc.
  WriteParticle(dataDir, "krug", 32, 32, [](double X, double Y, int32_t, int32_t) {
    return Texel{0xFFFFFF, 1 - Smooth(0.5, 1.0, std::sqrt(X * X + Y * Y))};
  });
  WriteParticle(dataDir, "star", 32, 32,
                [](double X, double Y, int32_t, int32_t) { return Star(X, Y, 4, 24); });
  WriteParticle(dataDir, "star2", 32, 32,
                [](double X, double Y, int32_t, int32_t) { return Star(X, Y, 6, 8); });
  // The broken sand ball's dust: a sandy cloud with grains.
  WriteParticle(dataDir, "CellCrashDust", 64, 64, [](double X, double Y, int32_t PX, int32_t PY) {
    return Puff(X, Y, PX, PY, 24, 0xE8D49A, 0x9A7A3A, 0.35);
  });
}

}  // namespace datagen
