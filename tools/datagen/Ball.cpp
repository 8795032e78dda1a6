// The balls and what they wear: the plain ball "items_ball_blue" (radius
// 100, shrunk to the ball's size when drawn), the rubber ball, the sand ball
// in five chunks, the rocket (nose +X), the dice (a cube of side 80) and the
// two boxing gloves (knuckles +X); the player's six ball textures, the glass,
// the dice pips, the gloves' spring coil and the rocket's flare frames; and
// the sounds of a sand ball breaking and of a ball landing.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "ArtImage.h"
#include "Generators.h"
#include "MeshShapes.h"
#include "SoundFiles.h"
#include "XModelWriter.h"

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// An ellipsoid on the one material "Skin".
void AddSkinEllipsoid(XMeshDef& Mesh, const XVec3& Centre, const XVec3& Radii, int Slices = 16,
                      int Stacks = 10) {
  AddEllipsoid(Mesh, Centre, Radii, Slices, Stacks);
  Mesh.Materials = {"Skin"};
  Mesh.FaceMaterials = {0};
}

XMaterialDef Skin(const std::string& Texture, double Power = 20) {
  return {"Skin", {1, 1, 1, 1}, Power, {0.5, 0.5, 0.5}, {0, 0, 0}, Texture};
}

void WriteModel(const std::filesystem::path& File, const std::string& Texture,
                std::vector<XFrameDef> Frames) {
  XModelDef model;
  model.Comment = "Zorvex 7 ball item, written by zv_datagen.";
  model.Materials = {Skin(Texture)};
  model.Frames = std::move(Frames);
  WriteXModel(model, File);
}

XFrameDef OneMesh(const std::string& Frame, const std::string& MeshName, const XVec3& Radii,
                  const XVec3& Centre = {0, 0, 0}) {
  XMeshDef m;
  m.Name = MeshName;
  AddSkinEllipsoid(m, Centre, Radii);
  return {Frame, XIdentity(), {m}, {}};
}

// A cube of side Side, each face covering the whole texture.
XFrameDef Cube(double Side) {
  XMeshDef m;
  m.Name = "mesh_Box01";
  const double h = Side / 2;
  const XVec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    const XVec3 n = normals[f];
    // Two axes across the face.
    const XVec3 u = std::fabs(n[2]) > 0.5 ? XVec3{1, 0, 0} : XVec3{0, 0, 1};
    const XVec3 v{n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    const int base = int(m.Positions.size());
    const double cs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : cs) {
      m.Positions.push_back({(n[0] + u[0] * c[0] + v[0] * c[1]) * h, (n[1] + u[1] * c[0] + v[1] * c[1]) * h,
                             (n[2] + u[2] * c[0] + v[2] * c[1]) * h});
      m.Normals.push_back(n);
      m.TexCoords.push_back({(c[0] + 1) / 2, (c[1] + 1) / 2});
    }
    m.Faces.push_back({base, base + 1, base + 2});
    m.Faces.push_back({base, base + 2, base + 3});
    m.FaceNormals.push_back({base, base + 1, base + 2});
    m.FaceNormals.push_back({base, base + 2, base + 3});
  }
  m.Materials = {"Skin"};
  m.FaceMaterials = {0};
  return {"Box01", XIdentity(), {m}, {}};
}

void WriteModels(const std::filesystem::path& Dir) {
  const auto items = Dir / "models/items";
  WriteModel(items / "items_ball_blue.x", "ball_blue.png", {OneMesh("BallFrame", "Ball", {100, 100, 100})});
  WriteModel(items / "items_ball_rubber.x", "ball_rubber.png",
             {OneMesh("RubberFrame", "Rubber", {5.4, 5.4, 5.4})});
  // The sand ball's chunks, each round its frame's origin and sized like its
  // piece's box (sizes and offsets in tenths of a radius-5 ball).
  struct Chunk {
    XVec3 Size, Offset;
  };
  const Chunk chunks[5] = {{{0.5, 0.6, 0.7}, {1.0, -0.07, 0.1}},
                           {{0.6, 0.6, 0.75}, {-0.8, -0.3, 0.1}},
                           {{0.4, 0.7, 1.0}, {1.3, 0.2, 0}},
                           {{0.9, 0.6, 0.8}, {0, 0, -0.1}},
                           {{0.6, 0.4, 1.0}, {-0.1, 0.25, -1.15}}};
  std::vector<XFrameDef> sand;
  for (int i = 0; i < 5; ++i) {
    const Chunk& c = chunks[i];
    XMeshDef m;
    m.Name = "SandMesh0" + std::to_string(i + 1);
    AddSkinEllipsoid(m, {0, 0, 0}, {c.Size[0] * 5, c.Size[1] * 5, c.Size[2] * 5}, 10, 6);
    sand.push_back({"Object0" + std::to_string(i + 1),
                    XTranslation({c.Offset[0] * 2.5, c.Offset[1] * 2.5, c.Offset[2] * 2.5}),
                    {m},
                    {}});
  }
  WriteModel(items / "items_ball_sand.x", "ball_sand.png", sand);
  // The rocket: its tail near x -6, its nose at +6.
  WriteModel(items / "items_rocket.x", "rocket.png", {OneMesh("RocketFrame", "Rocket", {6, 2.2, 2.2})});
  WriteModel(items / "dice.x", "dice1.png", {Cube(80)});
  // The gloves: a fist of radius about 4.3, the knuckles bulging to +X.
  WriteModel(items / "items_perchatka_right.x", "glove.png",
             {OneMesh("GloveR", "GloveRMesh", {4.6, 4.0, 4.3}, {0.3, 0.3, 0})});
  WriteModel(items / "items_perchatka_left.x", "glove.png",
             {OneMesh("GloveL", "GloveLMesh", {4.6, 4.0, 4.3}, {0.3, -0.3, 0})});
}

void WriteTextures(const std::filesystem::path& Dir) {
  const auto items = Dir / "gfx/models/items";
  // The players' balls: a base colour with two stripes of a second one.
  for (int b = 0; b < kBallThumbCount; ++b) {
    RgbImage img(128, 64, kBallColours[b][0]);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 128; ++x)
        if ((y / 6) % 4 == 1 && y > 12 && y < 52) img.Set(x, y, kBallColours[b][1]);
    WritePng(items / ("ball_textures/ball" + std::to_string(b + 1) + ".png"), img);
  }
  // The glass: pale blue with a bright highlight, mostly clear.
  RgbImage glass(64, 64, 0xA0D0FF), glassAlpha(64, 64, 0x505050);
  FillCircle(glass, 20, 20, 8, 0xFFFFFF);
  FillCircle(glassAlpha, 20, 20, 8, 0xE0E0E0);
  WritePng(items / "glass.png", glass);
  WritePng(items / "glass_a.png", glassAlpha);
  const struct {
    const char* File;
    uint32_t Base, Spot;
  } plain[] = {{"ball_blue.png", 0x2050D0, 0x80B0FF},
               {"ball_rubber.png", 0xE03060, 0xFF90B0},
               {"ball_sand.png", 0xC0A050, 0x907030},
               {"rocket.png", 0xD0D0D8, 0xD02020},
               {"glove.png", 0xC01818, 0xF06060}};
  for (const auto& p : plain) {
    RgbImage img(64, 64, p.Base);
    for (int y = 0; y < 64; y += 16)
      for (int x = 0; x < 64; x += 16) FillCircle(img, x + 8, y + 8, 3, p.Spot);
    WritePng(items / p.File, img);
  }
  // The dice: white faces with black pips, the second set inverted.
  for (int d = 0; d < 2; ++d) {
    const uint32_t face = d == 0 ? 0xF8F8F8 : 0x181818, pip = d == 0 ? 0x101010 : 0xF8F8F8;
    RgbImage img(64, 64, face);
    for (const auto& c :
         {std::pair{16, 16}, std::pair{48, 48}, std::pair{32, 32}, std::pair{16, 48}, std::pair{48, 16}})
      FillCircle(img, c.first, c.second, 6, pip);
    WritePng(items / ("dice" + std::to_string(d + 1) + ".png"), img);
  }
  // The spring: a coil strip, one turn across u so it repeats.
  RgbImage spring(32, 16, 0x303030);
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 16; ++y) {
      const double s = std::sin((x / 32.0 + y / 16.0) * 2 * kPi);
      spring.Set(x, y, MixColour(0x404048, 0xE0E0F0, uint32_t(std::clamp(s, 0.0, 1.0) * 255)));
    }
  WritePng(Dir / "gfx/textures/spring.png", spring);
  // The rocket's flare: a hot disc flickering in size over nine frames.
  for (int f = 2; f <= 10; ++f) {
    RgbImage img(64, 64, 0), alpha(64, 64, 0);
    const double r = 14 + 3 * std::sin(f * 1.3) + f;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const double d = std::hypot(x + 0.5 - 32, y + 0.5 - 32) / r;
        const double a = std::clamp(1 - d, 0.0, 1.0);
        img.Set(x, y, MixColour(0xFF6010, 0xFFF8E0, uint32_t(a * 255)));
        alpha.Set(x, y, uint32_t(std::lround(a * a * 255)) * 0x010101u);
      }
    WritePng(Dir / ("gfx/effects/rocket_flare/flare" + std::to_string(f) + ".png"), img);
    WritePng(Dir / ("gfx/effects/rocket_flare/flare" + std::to_string(f) + "_a.png"), alpha);
  }
}

void WriteSounds(const std::filesystem::path& Dir) {
  const auto tone = [&](const std::string& file, const audio::ToneSpec& spec) {
    WriteToneFile(Dir / file, audio::ToneFormat::Wav, spec);
  };
  tone(kSandBallBreakFile, {.Seconds = 0.4, .Frequency = 140, .Amplitude = 0.5f, .Decay = 8});
  tone(kBallFallFile, {.Seconds = 0.2, .Frequency = 80, .Amplitude = 0.6f, .Decay = 20});
}

}  // namespace

void GenerateBall(const std::filesystem::path& dataDir) {
  WriteModels(dataDir);
  WriteTextures(dataDir);
  WriteSounds(dataDir);
}

}  // namespace datagen
