// The lane objects of the bad bonuses: the obstacle "obstacle1" (a low
// striped wall on two feet, 0.4 x 17.6 x 5.2, drawn at 2.5 times its scale)
// and the magnet "items_magnet" (a red horseshoe with steel tips, about 6
// long, drawn at 2), with their textures in gfx/models/items; the lane
// decals, whose pixel size is their world size once drawn: the speed
// strip's chevrons "effects/speed0".."speed4" (104 x 312, one loop over
// the five), the oil puddle "effects/Mobil-1" (100 x 100), the sandpaper
// grit "textures/najdak" (128 x 256) and the electric field's wavy ring
// "effects/sine" (96 x 96); and their five sounds.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "ArtImage.h"
#include "Generators.h"
#include "SoundFiles.h"
#include "XModelWriter.h"

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A repeatable value in [0, 1) for (X, Y, Seed).
double Grain(int32_t X, int32_t Y, int32_t Seed) {
  uint32_t h = uint32_t(X) * 2654435761u ^ uint32_t(Y) * 40503u ^ uint32_t(Seed) * 2246822519u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return double(h & 0xFFFFFF) / double(0x1000000);
}

// Smooth noise over a wrapped lattice of Cell pixels.
double Smooth(int32_t X, int32_t Y, int32_t Cell, int32_t Seed) {
  const int32_t ix = X / Cell, iy = Y / Cell;
  const double tx = double(X % Cell) / Cell, ty = double(Y % Cell) / Cell;
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double a = Grain(ix, iy, Seed), b = Grain(ix + 1, iy, Seed), c = Grain(ix, iy + 1, Seed),
               d = Grain(ix + 1, iy + 1, Seed);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

uint32_t Grey(double A) {
  return uint32_t(std::lround(std::clamp(A, 0.0, 1.0) * 255)) * 0x010101u;
}

// --- models

// A box of Size centred on Centre with flat-shaded faces, every face over
// the texture rectangle (U0, V0)-(U1, V1).
void AddBox(XMeshDef& M, const XVec3& Centre, const XVec3& Size, double U0, double V0, double U1, double V1) {
  const XVec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const XVec3& n : normals) {
    const XVec3 u = std::fabs(n[2]) > 0.5 ? XVec3{1, 0, 0} : XVec3{0, 0, 1};
    const XVec3 v{n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    const int base = int(M.Positions.size());
    const double cs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : cs) {
      XVec3 p;
      for (int k = 0; k < 3; ++k)
        p[size_t(k)] = Centre[size_t(k)] +
                       (n[size_t(k)] + u[size_t(k)] * c[0] + v[size_t(k)] * c[1]) * Size[size_t(k)] / 2;
      M.Positions.push_back(p);
      M.Normals.push_back(n);
      M.TexCoords.push_back({U0 + (U1 - U0) * (c[0] + 1) / 2, V0 + (V1 - V0) * (1 - c[1]) / 2});
    }
    M.Faces.push_back({base, base + 1, base + 2});
    M.Faces.push_back({base, base + 2, base + 3});
    M.FaceNormals.push_back({base, base + 1, base + 2});
    M.FaceNormals.push_back({base, base + 2, base + 3});
  }
}

XMaterialDef Paint(const std::string& Texture, double Power) {
  return {"Paint", {1, 1, 1, 1}, Power, {0.4, 0.4, 0.4}, {0, 0, 0}, Texture};
}

void WriteOne(const std::filesystem::path& File, const std::string& Texture, double Power, XMeshDef Mesh,
              const std::string& Frame) {
  Mesh.Materials = {"Paint"};
  Mesh.FaceMaterials = {0};
  XModelDef model;
  model.Comment = "Zorvex 7 lane object, written by zv_datagen.";
  model.Materials = {Paint(Texture, Power)};
  model.Frames = {XMeshFrame(Frame, XIdentity(), Mesh)};
  WriteXModel(model, File);
}

// The wall: the physics boxes divided by 2.5, with two posts from the feet
// up to the wall. The stripes are on the upper half of the texture, the
// feet's grey on the lower.
void WriteObstacle(const std::filesystem::path& Dir) {
  XMeshDef m;
  m.Name = "ObstacleMesh";
  AddBox(m, {-0.6, 0, 1.2}, {0.4, 17.6, 5.2}, 0, 0, 1, 0.5);
  for (const double y : {-7.2, 7.2}) {
    AddBox(m, {0, y, -4}, {10.4, 1.6, 1.2}, 0, 0.5, 1, 1);
    AddBox(m, {-0.6, y, -2.4}, {0.4, 1.0, 2.0}, 0, 0.5, 1, 1);
  }
  WriteOne(Dir / "models/items/obstacle1.x", "obstacle1.png", 10, m, "Obstacle");
  RgbImage img(64, 64, 0x707070);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      if (y < 32) {
        const bool yellow = ((x + y) / 8) % 2 == 0;
        img.Set(x, y, yellow ? 0xF0C020 : 0x202020);
      } else {
        img.Set(x, y, MixColour(0x585858, 0x8A8A8A, uint32_t(Smooth(x, y, 8, 5) * 255)));
      }
    }
  WritePng(Dir / "gfx/models/items/obstacle1.png", img);
}

// The horseshoe: a tube of radius 0.7 along two legs and the half circle
// joining them, lying in the XY plane and open towards +X; the last part of
// each leg maps onto the steel half of the texture.
void WriteMagnet(const std::filesystem::path& Dir) {
  constexpr double kBend = 1.8, kLeg = 3.0, kTube = 0.7;
  constexpr int kSides = 10;
  struct PathPoint {
    double X, Y, Tx, Ty, V;
  };
  std::vector<PathPoint> path;
  for (int i = 0; i <= 4; ++i) path.push_back({kLeg - kLeg * i / 4, -kBend, -1, 0, 0});
  for (int i = 1; i < 12; ++i) {
    const double a = -kPi / 2 - kPi * i / 12;  // round the back, from -y to +y
    path.push_back({kBend * std::cos(a), kBend * std::sin(a), std::sin(a), -std::cos(a), 0});
  }
  for (int i = 0; i <= 4; ++i) path.push_back({kLeg * i / 4, kBend, 1, 0, 0});
  // Steel tips on the outer quarter of each leg.
  path[0].V = path[1].V = 1;
  path[path.size() - 1].V = path[path.size() - 2].V = 1;
  XMeshDef m;
  m.Name = "MagnetMesh";
  for (size_t p = 0; p < path.size(); ++p) {
    const PathPoint& q = path[p];
    // Across the tube: the path's side in the plane and Z.
    const double sx = -q.Ty, sy = q.Tx;
    for (int s = 0; s <= kSides; ++s) {
      const double a = 2 * kPi * s / kSides;
      const XVec3 n{sx * std::cos(a), sy * std::cos(a), std::sin(a)};
      m.Positions.push_back({q.X + n[0] * kTube, q.Y + n[1] * kTube, n[2] * kTube});
      m.Normals.push_back(n);
      m.TexCoords.push_back({double(s) / kSides, q.V > 0 ? 0.875 : 0.375});
    }
  }
  const int ring = kSides + 1;
  for (int p = 0; p + 1 < int(path.size()); ++p)
    for (int s = 0; s < kSides; ++s) {
      const int a = p * ring + s, b = a + 1, c = a + ring, d = c + 1;
      m.Faces.push_back({a, b, c});
      m.Faces.push_back({b, d, c});
      m.FaceNormals.push_back({a, b, c});
      m.FaceNormals.push_back({b, d, c});
    }
  // The open ends closed by flat steel caps.
  for (const bool last : {false, true}) {
    const PathPoint& q = last ? path.back() : path.front();
    const double sx = -q.Ty, sy = q.Tx;
    const XVec3 n{last ? q.Tx : -q.Tx, last ? q.Ty : -q.Ty, 0};
    const int centre = int(m.Positions.size());
    m.Positions.push_back({q.X, q.Y, 0});
    m.Normals.push_back(n);
    m.TexCoords.push_back({0.5, 0.875});
    for (int s = 0; s <= kSides; ++s) {
      const double a = 2 * kPi * s / kSides;
      m.Positions.push_back(
          {q.X + sx * std::cos(a) * kTube, q.Y + sy * std::cos(a) * kTube, std::sin(a) * kTube});
      m.Normals.push_back(n);
      m.TexCoords.push_back({double(s) / kSides, 0.875});
    }
    for (int s = 0; s < kSides; ++s) {
      const std::vector<int> f = last ? std::vector<int>{centre, centre + 1 + s, centre + 2 + s}
                                      : std::vector<int>{centre, centre + 2 + s, centre + 1 + s};
      m.Faces.push_back(f);
      m.FaceNormals.push_back(f);
    }
  }
  WriteOne(Dir / "models/items/items_magnet.x", "magnet.png", 40, m, "Magnet");
  RgbImage img(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const double shine = 0.5 + 0.5 * std::cos(2 * kPi * (x + 0.5) / 64 - 1.2);
      img.Set(x, y,
              y < 48 ? MixColour(0x900E0E, 0xF04040, uint32_t(shine * 255))
                     : MixColour(0x707880, 0xF0F4F8, uint32_t(shine * 255)));
    }
  WritePng(Dir / "gfx/models/items/magnet.png", img);
}

// --- decals

// The chevrons, pointing to the top (forward along the lane), glowing
// orange on a faint yellow band; frame F is moved a fifth of their spacing
// further, so the five frames run in a loop.
void WriteSpeedStrip(const std::filesystem::path& Dir) {
  constexpr int32_t W = 104, H = 312, kSpacing = 52;
  for (int32_t f = 0; f < 5; ++f) {
    RgbImage img(W, H), alpha(W, H);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const double across = std::fabs(x + 0.5 - W / 2.0);
        // Distance behind the nearest chevron's tip, wrapped in its spacing.
        const double phase = std::fmod(y + 0.5 + across * 0.8 + f * kSpacing / 5.0, double(kSpacing));
        const double stroke = std::clamp(1 - std::fabs(phase - 14) / 9, 0.0, 1.0);
        const double edge = std::clamp((W / 2.0 - across) / 6, 0.0, 1.0) *
                            std::clamp(std::min(y + 0.5, H - y - 0.5) / 8, 0.0, 1.0);
        img.Set(x, y, MixColour(0xFFD040, 0xFF6A10, uint32_t(stroke * 255)));
        alpha.Set(x, y, Grey((0.18 + 0.8 * stroke) * edge));
      }
    WritePng(Dir / ("gfx/effects/speed" + std::to_string(f) + ".png"), img);
    WritePng(Dir / ("gfx/effects/speed" + std::to_string(f) + "_a.png"), alpha);
  }
}

// A dark, glossy puddle with a wandering rim and two soft highlights.
void WriteOilPuddle(const std::filesystem::path& Dir) {
  constexpr int32_t N = 100;
  RgbImage img(N, N), alpha(N, N);
  for (int32_t y = 0; y < N; ++y)
    for (int32_t x = 0; x < N; ++x) {
      const double u = (x + 0.5) / N * 2 - 1, v = (y + 0.5) / N * 2 - 1;
      const double a = std::atan2(v, u), r = std::sqrt(u * u + v * v);
      const double rim = 0.82 + 0.08 * std::sin(a * 3 + 0.7) + 0.05 * std::sin(a * 7 + 2.1);
      const double body = std::clamp((rim - r) / 0.05, 0.0, 1.0);
      const double gloss = std::exp(-((u + 0.3) * (u + 0.3) + (v + 0.35) * (v + 0.35)) * 18) +
                           0.5 * std::exp(-((u - 0.25) * (u - 0.25) + (v - 0.2) * (v - 0.2)) * 40);
      const uint32_t base = MixColour(0x0A0806, 0x2A2418, uint32_t(Smooth(x, y, 10, 3) * 255));
      img.Set(x, y, MixColour(base, 0xE0E4F0, uint32_t(std::clamp(gloss, 0.0, 1.0) * 255)));
      alpha.Set(x, y, Grey(body * 0.92));
    }
  WritePng(Dir / "gfx/effects/Mobil-1.png", img);
  WritePng(Dir / "gfx/effects/Mobil-1_a.png", alpha);
}

// Coarse brown grit, lighter and darker grains over a sandy ground.
void WriteGrit(const std::filesystem::path& Dir) {
  RgbImage img(128, 256), alpha(128, 256);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      const double g = Grain(x, y, 11), s = Smooth(x, y, 6, 12);
      uint32_t c = MixColour(0x8A6A3A, 0xC8A870, uint32_t(s * 255));
      if (g < 0.12) c = MixColour(c, 0x3A2A14, 160);
      if (g > 0.9) c = MixColour(c, 0xF0E0B8, 170);
      img.Set(x, y, c);
      const double edge = std::clamp(std::min({x + 0.5, 127.5 - x, y + 0.5, 255.5 - y}) / 4, 0.0, 1.0);
      alpha.Set(x, y, Grey(edge));
    }
  WritePng(Dir / "gfx/textures/najdak.png", img);
  WritePng(Dir / "gfx/textures/najdak_a.png", alpha);
}

// A bright ring whose radius swings six times round, fading outwards.
void WriteSineRing(const std::filesystem::path& Dir) {
  constexpr int32_t N = 96;
  RgbImage img(N, N), alpha(N, N);
  for (int32_t y = 0; y < N; ++y)
    for (int32_t x = 0; x < N; ++x) {
      const double u = (x + 0.5) / N * 2 - 1, v = (y + 0.5) / N * 2 - 1;
      const double a = std::atan2(v, u), r = std::sqrt(u * u + v * v);
      const double d = (r - (0.7 + 0.12 * std::sin(a * 6))) / 0.07;
      const double line = std::exp(-d * d);
      img.Set(x, y, MixColour(0x60B0FF, 0xFFFFFF, uint32_t(line * 255)));
      alpha.Set(x, y, Grey(line));
    }
  WritePng(Dir / "gfx/effects/sine.png", img);
  WritePng(Dir / "gfx/effects/sine_a.png", alpha);
}

void WriteSounds(const std::filesystem::path& Dir) {
  const auto tone = [&](const std::string& file, const audio::ToneSpec& spec) {
    WriteToneFile(Dir / file, audio::ToneFormat::Wav, spec);
  };
  tone(kExtraSpeedSoundFile, {.Seconds = 0.5, .Frequency = 300, .Amplitude = 0.4f, .Decay = 3, .Sweep = 900});
  tone(kOilSoundFile, {.Seconds = 0.4, .Frequency = 120, .Amplitude = 0.4f, .Decay = 6, .Sweep = -120});
  tone(kScratchSoundFile,
       {.Seconds = 0.3, .Frequency = 2400, .Amplitude = 0.3f, .Decay = 10, .Sweep = -2000});
  tone(kElectroSoundFile, {.Seconds = 0.3, .Frequency = 60, .Amplitude = 0.4f, .Decay = 5, .Sweep = 400});
  tone(kMagnetSoundFile, {.Seconds = 0.5, .Frequency = 100, .Amplitude = 0.3f, .Decay = 2});
}

}  // namespace

void GenerateLaneObjects(const std::filesystem::path& dataDir) {
  WriteObstacle(dataDir);
  WriteMagnet(dataDir);
  WriteSpeedStrip(dataDir);
  WriteOilPuddle(dataDir);
  WriteGrit(dataDir);
  WriteSineRing(dataDir);
  WriteSounds(dataDir);
}

}  // namespace datagen
