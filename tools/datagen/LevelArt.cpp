// A lightmapped piece of level geometry and the ball trail's textures.
//
// The merged-mesh pair: a floor of 8 x 4 unit-free quads (each 20 x 20)
// with a low wall along its far side, as a diffuse model (frame
// "Diffuse_Frame", mesh "Diffuse", floor and wall materials) and a lightmap
// model of the same triangles (mesh "Lightmap", one material naming the
// lightmap). The lightmap is baked here from the geometry: a point light
// above the floor with distance falloff and the wall's shadow band.
//
// The scenery's snowflake and sea tile.
//
// The trail tiles: u across the trail, v along it (seamless), alpha soft at
// both sides ("_a" partners); the burn tiles are an eight-frame flicker.
#include <algorithm>
#include <cmath>
#include <string>

#include "ArtImage.h"
#include "Generators.h"
#include "XModelWriter.h"

namespace datagen {
namespace {

constexpr int kCols = 8, kRows = 4;
constexpr double kCell = 20, kWallH = 15;
constexpr int kLightmapSize = 64;
constexpr int kTileSize = 64;
constexpr int kSnowSize = 32, kSeaSize = 256;

// The light reaching a floor point (x, y), 0..1.
double FloorLight(double x, double y) {
  const double lx = kCols * kCell * 0.4, ly = kRows * kCell * 0.3, lz = 60;
  const double d2 = (x - lx) * (x - lx) + (y - ly) * (y - ly) + lz * lz;
  double l = std::clamp(0.25 + 0.75 * lz * lz / d2, 0.0, 1.0);
  if (y > kRows * kCell - 12) l *= 0.6;  // the wall's shadow band
  return l;
}

void WriteLevelMeshes(const std::filesystem::path& dataDir) {
  XMeshDef d, l;
  d.Name = "Diffuse";
  l.Name = "Lightmap";
  const double w = kCols * kCell, h = kRows * kCell;
  // Lightmap layout: the floor in the lower 3/4 of the page, the wall above.
  auto add = [&](double x, double y, double z, double u, double v, double lu, double lv) {
    d.Positions.push_back({x, y, z});
    d.TexCoords.push_back({u, v});
    l.Positions.push_back({x, y, z});
    l.TexCoords.push_back({lu, lv});
  };
  for (int r = 0; r <= kRows; ++r)
    for (int c = 0; c <= kCols; ++c)
      add(c * kCell, r * kCell, 0, c, r, (c * kCell / w) * 0.96 + 0.02, 0.98 - (r * kCell / h) * 0.7);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const int a = r * (kCols + 1) + c, b = a + 1, e = a + kCols + 1, f = e + 1;
      for (XMeshDef* m : {&d, &l}) {
        m->Faces.push_back({a, f, b});
        m->Faces.push_back({a, e, f});
      }
    }
  const int wall = static_cast<int>(d.Positions.size());
  for (int k = 0; k <= kCols; ++k) {
    const double lu = (k * kCell / w) * 0.96 + 0.02;
    add(k * kCell, h, 0, k, 0, lu, 0.2);
    add(k * kCell, h, kWallH, k, 1, lu, 0.04);
  }
  for (int k = 0; k < kCols; ++k) {
    const int a = wall + 2 * k, b = a + 2;
    for (XMeshDef* m : {&d, &l}) {
      m->Faces.push_back({a, b, b + 1});
      m->Faces.push_back({a, b + 1, a + 1});
    }
  }
  d.Materials = {"Floor", "Wall"};
  d.FaceMaterials.assign(2 * kCols * kRows, 0);
  d.FaceMaterials.resize(d.FaceMaterials.size() + 2 * kCols, 1);
  l.Materials = {"Light"};
  l.FaceMaterials = {0};

  // A merged mesh is drawn where it was modelled: the keep's flagstones
  // behind the throw, across the lane's axis, the wall on the lane's back
  // end (y -60).
  const XMatrix centred = XTranslation({-kCols * kCell / 2, -60 - kRows * kCell, 0});
  XModelDef dm, lm;
  dm.Materials = {XTexturedMaterial("Floor", "lanedemo_floor.png"),
                  XTexturedMaterial("Wall", "lanedemo_wall.png")};
  dm.Frames = {XMeshFrame("Diffuse_Frame", centred, d)};
  lm.Materials = {XTexturedMaterial("Light", "lanedemo_light.png")};
  lm.Frames = {XMeshFrame("Lightmap_Frame", centred, l)};
  WriteXModel(dm, dataDir / kLevelDiffuseFile);
  WriteXModel(lm, dataDir / kLevelLightmapFile);

  // The lightmap: the floor's light where the floor maps, the wall lit from
  // below, darker towards its top.
  RgbImage lightmap(kLightmapSize, kLightmapSize);
  for (int y = 0; y < kLightmapSize; ++y)
    for (int x = 0; x < kLightmapSize; ++x) {
      const double u = (x + 0.5) / kLightmapSize, v = (y + 0.5) / kLightmapSize;
      const double fx = std::clamp((u - 0.02) / 0.96, 0.0, 1.0) * w;
      double light;
      if (v >= 0.26) {
        light = FloorLight(fx, std::clamp((0.98 - v) / 0.7, 0.0, 1.0) * h);
      } else {
        light = FloorLight(fx, h - 20) * (0.55 + 0.45 * (v / 0.26));
      }
      const auto g = static_cast<uint32_t>(std::lround(std::clamp(light, 0.0, 1.0) * 255));
      lightmap.Set(x, y, (g << 16) | (g << 8) | g);
    }
  WritePng(dataDir / "gfx/models/lanedemo_light.png", lightmap);

  RgbImage floor(64, 64), wallTex(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool board = ((x / 8) + (y / 32)) % 2 == 0;
      floor.Set(x, y, MixColour(board ? 0xC89A60 : 0xB88850, 0x806040, (x % 8 == 0) ? 120 : 0));
      wallTex.Set(x, y, MixColour(0x8090A0, 0x506070, ((x / 16 + y / 8) % 2) ? 90 : 20));
    }
  WritePng(dataDir / "gfx/models/lanedemo_floor.png", floor);
  WritePng(dataDir / "gfx/models/lanedemo_wall.png", wallTex);
}

// The soft side fade of a trail tile at column x: 0 at the edges, 255 in
// the middle half.
uint32_t SideAlpha(int x) {
  const double u = (x + 0.5) / kTileSize;
  const double edge = std::min(u, 1 - u) / 0.25;
  return static_cast<uint32_t>(std::lround(std::clamp(edge, 0.0, 1.0) * 255));
}

void WriteTile(const std::filesystem::path& dataDir, const std::string& name,
               uint32_t (*colour)(int, int, int), int frame) {
  RgbImage img(kTileSize, kTileSize), alpha(kTileSize, kTileSize);
  for (int y = 0; y < kTileSize; ++y)
    for (int x = 0; x < kTileSize; ++x) {
      img.Set(x, y, colour(x, y, frame));
      const uint32_t a = SideAlpha(x);
      alpha.Set(x, y, (a << 16) | (a << 8) | a);
    }
  WritePng(dataDir / ("gfx/textures/" + name + ".png"), img);
  WritePng(dataDir / ("gfx/textures/" + name + "_a.png"), alpha);
}

void WriteTrailTiles(const std::filesystem::path& dataDir) {
  // Oil: a dark sheen with streaks along v that wrap seamlessly.
  WriteTile(
      dataDir, "oil_tile",
      [](int x, int y, int) {
        const double s = std::sin(2 * 3.14159265358979 * (y / double(kTileSize) * 2 + x * 0.07));
        return MixColour(0x201810, 0x605040, static_cast<uint32_t>(std::lround((s + 1) * 60)));
      },
      0);
  // Scorch: glowing embers whose pattern moves with the frame.
  for (int f = 1; f <= kBurnTileFrames; ++f)
    WriteTile(
        dataDir, "burn_tile" + std::string(f < 10 ? "0" : "") + std::to_string(f),
        [](int x, int y, int frame) {
          const double t = frame * 2 * 3.14159265358979 / kBurnTileFrames;
          const double s = std::sin(2 * 3.14159265358979 * y / kTileSize * 3 + t) *
                           std::cos(2 * 3.14159265358979 * x / kTileSize * 2 - t);
          return MixColour(0x301000, 0xFF8020, static_cast<uint32_t>(std::lround((s + 1) * 110)));
        },
        f);
}

// A snowflake: white, its alpha a soft six-armed star that fills the page.
void WriteSnow(const std::filesystem::path& dataDir) {
  RgbImage img(kSnowSize, kSnowSize, 0xFFFFFF), alpha(kSnowSize, kSnowSize);
  for (int y = 0; y < kSnowSize; ++y)
    for (int x = 0; x < kSnowSize; ++x) {
      const double dx = (x + 0.5) / kSnowSize * 2 - 1, dy = (y + 0.5) / kSnowSize * 2 - 1;
      const double r = std::sqrt(dx * dx + dy * dy),
                   arms = std::pow(std::abs(std::cos(3 * std::atan2(dy, dx))), 8);
      const double a = std::clamp(1 - r, 0.0, 1.0) * (0.55 + 0.45 * arms) + (r < 0.35 ? 0.3 : 0);
      const uint32_t v = static_cast<uint32_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255));
      alpha.Set(x, y, (v << 16) | (v << 8) | v);
    }
  WritePng(dataDir / "gfx/textures/snow.png", img);
  WritePng(dataDir / "gfx/textures/snow_a.png", alpha);
}

// The sea around the ice level: dark water with light ripples, every wave a
// whole number of periods across the tile, so it repeats without a seam.
void WriteSeaTile(const std::filesystem::path& dataDir) {
  constexpr double k2Pi = 2 * 3.14159265358979;
  RgbImage img(kSeaSize, kSeaSize);
  for (int y = 0; y < kSeaSize; ++y)
    for (int x = 0; x < kSeaSize; ++x) {
      const double u = double(x) / kSeaSize, v = double(y) / kSeaSize;
      const double w = std::sin(k2Pi * (3 * u + 2 * v)) + 0.6 * std::sin(k2Pi * (5 * u - 4 * v) + 1) +
                       0.4 * std::cos(k2Pi * (7 * v + u));
      img.Set(x, y, MixColour(0x0C2840, 0x5890B0, static_cast<uint32_t>(std::lround((w + 2) / 4 * 255))));
    }
  WritePng(dataDir / "gfx/models/scene_ice/LVLIceSeaTileDiff.png", img);
}

}  // namespace

void GenerateLevelArt(const std::filesystem::path& dataDir) {
  WriteLevelMeshes(dataDir);
  WriteTrailTiles(dataDir);
  WriteSnow(dataDir);
  WriteSeaTile(dataDir);
}

}  // namespace datagen
