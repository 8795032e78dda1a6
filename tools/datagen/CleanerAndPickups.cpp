// The corpse cleaner and the bonus pickups.
//
// "corpse_cleaner" (models/corpse_cleaner.x): a yellow sweeper standing on
// its origin, z up, its brush roller at the front (+Y) and 75 wide, so that
// at its full scale of 0.85 it spans the lane; animation set 0 ("Sweep", one
// second) turns the roller. Its texture "models/corpse_cleaner" carries
// hazard stripes.
//
// The pickup (models/bonus/): "bonus_ball_solid" a small opaque core,
// "bonus_medalka" the medal (mesh "Medalka", a coin standing on its edge
// facing +Y) and "bonus_ball_trans" the glass shell (mesh "glass", radius
// 16.7, its material half transparent). All three are centred 13.33 above
// their origin, so that a pickup at its full scale of 0.6 has its middle 8
// above the lane and its shell 10 across. The shells' tints
// "models/bonus/tex_base_red" and "_green", the medal's default face, and
// an icon per bonus in "models/bonus/good/" and "models/bonus/bad/" (the
// bonus's name in lower case without blanks): the name's initials on a
// green or red coin.
//
// The glass burst "textures/glass0001".."glass0008": 64 x 64 shards flying
// apart and fading; the cleaner's engine "Trupovozka", a 4 s one-shot.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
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
constexpr double kBallCentreZ = 13.33;
constexpr double kShellRadius = 16.7;

// ------------------------------------------------------------ the cleaner

// A cylinder along X from -HalfLength to +HalfLength, radius R, centred at
// (0, Y, Z): its side with u along it, and both caps.
void AddRoller(XMeshDef& Mesh, double HalfLength, double R, int Material) {
  constexpr int kSides = 12;
  const int base = int(Mesh.Positions.size());
  for (int i = 0; i <= kSides; ++i) {
    const double a = 2 * kPi * i / kSides;
    const XVec3 n{0, std::cos(a), std::sin(a)};
    for (const double x : {-HalfLength, HalfLength}) {
      Mesh.Positions.push_back({x, R * n[1], R * n[2]});
      Mesh.Normals.push_back(n);
      Mesh.TexCoords.push_back({x > 0 ? 1.0 : 0.0, double(i) / kSides});
    }
  }
  auto face = [&](int a, int b, int c) {
    Mesh.Faces.push_back({a, b, c});
    Mesh.FaceNormals.push_back({a, b, c});
    while (Mesh.FaceMaterials.size() < Mesh.Faces.size()) Mesh.FaceMaterials.push_back(Material);
  };
  for (int i = 0; i < kSides; ++i) {
    const int a = base + 2 * i, b = a + 1, c = a + 2, d = a + 3;
    face(a, c, b);
    face(b, c, d);
  }
  // The caps, each a fan round its own centre.
  for (const double x : {-HalfLength, HalfLength}) {
    const int centre = int(Mesh.Positions.size());
    const XVec3 n{x > 0 ? 1.0 : -1.0, 0, 0};
    Mesh.Positions.push_back({x, 0, 0});
    Mesh.Normals.push_back(n);
    Mesh.TexCoords.push_back({0.5, 0.5});
    for (int i = 0; i <= kSides; ++i) {
      const double a = 2 * kPi * i / kSides;
      Mesh.Positions.push_back({x, R * std::cos(a), R * std::sin(a)});
      Mesh.Normals.push_back(n);
      Mesh.TexCoords.push_back({0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a)});
    }
    for (int i = 0; i < kSides; ++i) {
      const int p = centre + 1 + i, q = p + 1;
      if (x > 0)
        face(centre, p, q);
      else
        face(centre, q, p);
    }
  }
}

std::array<double, 4> TurnAboutX(double Degrees) {
  const double h = Degrees * kPi / 360;
  return {std::cos(h), std::sin(h), 0, 0};
}

void WriteCleaner(const std::filesystem::path& Dir) {
  constexpr double kRollerZ = 7, kRollerY = 0;
  XMeshDef body;
  body.Name = "CleanerBody";
  body.Materials = {"Paint", "Rubber"};
  AddBox(body, {-30, -48, 2}, {30, -8, 28}, 0);     // the hull
  AddBox(body, {-13, -42, 28}, {13, -22, 44}, 0);   // the cab
  AddBox(body, {-37.5, -9, 4}, {37.5, -6, 22}, 0);  // the hood over the roller
  AddBox(body, {-34, -40, 0}, {-26, -16, 8}, 1);    // the tracks
  AddBox(body, {26, -40, 0}, {34, -16, 8}, 1);
  XMeshDef roller;
  roller.Name = "CleanerRoller";
  roller.Materials = {"Rubber"};
  AddRoller(roller, 37.5, 7, 0);

  XModelDef model;
  model.Comment = "Zorvex 7 corpse cleaner, written by zv_datagen.";
  model.Materials = {{"Paint", {1, 1, 1, 1}, 12, {0.4, 0.4, 0.4}, {0, 0, 0}, "corpse_cleaner.png"},
                     {"Rubber", {0.25, 0.25, 0.28, 1}, 4, {0.1, 0.1, 0.1}, {0, 0, 0}, ""}};
  XFrameDef rollerFrame = XMeshFrame("Roller", XTranslation({0, kRollerY, kRollerZ}), roller);
  model.Frames.push_back({"Cleaner", XIdentity(), {body}, {rollerFrame}});
  // One turn of the roller a second, forward over the lane.
  XAnimationSetDef sweep{"Sweep", {}};
  XAnimationDef a{"Roller", {}, {}};
  for (int k = 0; k <= 4; ++k) {
    a.Rotations.push_back({k * 1200, TurnAboutX(-90.0 * k)});
    a.Positions.push_back({k * 1200, {0, kRollerY, kRollerZ}});
  }
  sweep.Animations.push_back(a);
  model.AnimationSets.push_back(sweep);
  WriteXModel(model, Dir / "models/corpse_cleaner.x");

  // Yellow paint with black hazard stripes, darker toward the bottom.
  RgbImage paint(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool stripe = y > 44 && ((x + y) / 8) % 2 == 0;
      const uint32_t base = stripe ? 0x202020 : 0xE8B820;
      paint.Set(x, y, MixColour(base, 0x000000, uint32_t(y * 60 / 63)));
    }
  WritePng(Dir / "gfx/models/corpse_cleaner.png", paint);
}

// ------------------------------------------------------------- the pickup

void WriteBallModel(const std::filesystem::path& File, const std::string& Frame, const std::string& Mesh,
                    const XMaterialDef& Material, double Radius) {
  XMeshDef m;
  m.Name = Mesh;
  m.Materials = {Material.Name};
  AddEllipsoid(m, {0, 0, kBallCentreZ}, {Radius, Radius, Radius}, 20, 12, 0);
  XModelDef model;
  model.Comment = "Zorvex 7 bonus pickup, written by zv_datagen.";
  model.Materials = {Material};
  model.Frames.push_back(XMeshFrame(Frame, XIdentity(), m));
  WriteXModel(model, File);
}

// A coin of radius R and thickness T standing on its edge, its faces toward
// +Y and -Y each showing the whole texture, the rim on material 1.
void WriteMedal(const std::filesystem::path& File, double R, double T) {
  constexpr int kSides = 24;
  XMeshDef m;
  m.Name = "Medalka";
  m.Materials = {"Face", "Rim"};
  auto face = [&](int a, int b, int c, int material) {
    m.Faces.push_back({a, b, c});
    m.FaceNormals.push_back({a, b, c});
    m.FaceMaterials.push_back(material);
  };
  for (const double side : {1.0, -1.0}) {
    const int centre = int(m.Positions.size());
    const double y = side * T / 2;
    m.Positions.push_back({0, y, kBallCentreZ});
    m.Normals.push_back({0, side, 0});
    m.TexCoords.push_back({0.5, 0.5});
    for (int i = 0; i <= kSides; ++i) {
      const double a = 2 * kPi * i / kSides, c = std::cos(a), s = std::sin(a);
      m.Positions.push_back({R * c, y, kBallCentreZ + R * s});
      m.Normals.push_back({0, side, 0});
      // Both faces read the right way round from their own side.
      m.TexCoords.push_back({0.5 - side * 0.5 * c, 0.5 - 0.5 * s});
    }
    for (int i = 0; i < kSides; ++i) {
      const int p = centre + 1 + i, q = p + 1;
      if (side > 0)
        face(centre, q, p, 0);
      else
        face(centre, p, q, 0);
    }
  }
  const int rim = int(m.Positions.size());
  for (int i = 0; i <= kSides; ++i) {
    const double a = 2 * kPi * i / kSides, c = std::cos(a), s = std::sin(a);
    for (const double side : {1.0, -1.0}) {
      m.Positions.push_back({R * c, side * T / 2, kBallCentreZ + R * s});
      m.Normals.push_back({c, 0, s});
      m.TexCoords.push_back({double(i) / kSides, side > 0 ? 0.0 : 1.0});
    }
  }
  for (int i = 0; i < kSides; ++i) {
    const int a = rim + 2 * i, b = a + 1, c = a + 2, d = a + 3;
    face(a, c, b, 1);
    face(b, c, d, 1);
  }
  XModelDef model;
  model.Comment = "Zorvex 7 bonus medal, written by zv_datagen.";
  model.Materials = {{"Face", {1, 1, 1, 1}, 30, {0.8, 0.8, 0.7}, {0.1, 0.1, 0.1}, "medal.png"},
                     {"Rim", {0.85, 0.7, 0.25, 1}, 40, {0.9, 0.8, 0.5}, {0, 0, 0}, ""}};
  model.Frames.push_back(XMeshFrame("MedalFrame", XIdentity(), m));
  WriteXModel(model, File);
}

// A shaded coin face: Base in the middle, lighter toward the top left, a
// gold rim; Text's letters in white across it.
RgbImage Coin(uint32_t Base, const std::string& Text, const sysfont::SystemFont* Font) {
  constexpr int kSize = 64;
  RgbImage img(kSize, kSize, 0xC8A040);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double d = std::hypot(x + 0.5 - 32, y + 0.5 - 32);
      if (d > 27) continue;
      const double light = std::clamp(1 - std::hypot(x - 20.0, y - 20.0) / 48, 0.0, 1.0);
      img.Set(x, y, MixColour(MixColour(Base, 0x000000, 70), Base, uint32_t(light * 255)));
    }
  if (Font) {
    const sysfont::TextSize size = Font->TextExtent(Text);
    DrawText(img, *Font, Text, (kSize - size.width) / 2, (kSize - size.height) / 2, 0xFFFFFF);
  }
  return img;
}

// The name in lower case without blanks, and its initials.
std::string TexName(const std::string& Name) {
  std::string out;
  for (const char c : Name)
    if (c != ' ') out += char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
std::string Initials(const std::string& Name) {
  std::string out;
  for (size_t i = 0; i < Name.size(); ++i)
    if (i == 0 || Name[i - 1] == ' ') out += char(std::toupper(static_cast<unsigned char>(Name[i])));
  return out;
}

void WritePickup(const std::filesystem::path& Dir) {
  const auto bonus = Dir / "models/bonus";
  WriteBallModel(bonus / "bonus_ball_solid.x", "SolidFrame", "Solid",
                 {"Core", {1, 1, 1, 1}, 20, {0.6, 0.6, 0.6}, {0, 0, 0}, "core.png"}, 3.5);
  WriteMedal(bonus / "bonus_medalka.x", 10, 1.6);
  WriteBallModel(bonus / "bonus_ball_trans.x", "GlassFrame", "glass",
                 {"Glass", {1, 1, 1, 0.45}, 60, {1, 1, 1}, {0, 0, 0}, "tex_base_green.png"}, kShellRadius);

  const auto gfx = Dir / "gfx/models/bonus";
  const struct {
    const char* File;
    uint32_t Tint;
  } shells[] = {{"tex_base_red", 0xF04030}, {"tex_base_green", 0x40E060}};
  for (const auto& s : shells) {
    // A tinted glass with a bright highlight, clearer in the middle.
    RgbImage img(64, 32, s.Tint), alpha(64, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        const double rim = std::fabs(y - 15.5) / 16;
        img.Set(x, y,
                MixColour(s.Tint, 0xFFFFFF,
                          uint32_t(std::max(0.0, 1 - std::hypot(x - 20.0, y - 9.0) / 6) * 255)));
        alpha.Set(x, y, uint32_t(120 + 100 * rim) * 0x010101u);
      }
    WritePng(gfx / (std::string(s.File) + ".png"), img);
    WritePng(gfx / (std::string(s.File) + "_a.png"), alpha);
  }
  WritePng(gfx / "core.png", Coin(0xF0E0A0, "", nullptr));
  WritePng(gfx / "medal.png", Coin(0xD0B050, "?", nullptr));

  static const char* const kBonuses[] = {
      "Small ball", "Large ball", "Boxer",  "Small runners", "Large runners", "Extra speed",  "Oil",
      "Scratch",    "Obstacles",  "Jumps",  "Shields",       "Flags",         "Large quibbs", "Small quibbs",
      "Shock",      "Magnet",     "Rocket", "Rubber ball",   "Sand ball",     "Megatron"};
  const sysfont::SystemFont font("Verdana", 17, sysfont::kStyleBold);
  for (const char* name : kBonuses) {
    WritePng(gfx / "good" / (TexName(name) + ".png"), Coin(0x30A040, Initials(name), &font));
    WritePng(gfx / "bad" / (TexName(name) + ".png"), Coin(0xB02828, Initials(name), &font));
  }
}

// Eight frames of glass shards flying out from the middle and fading.
void WriteGlassBurst(const std::filesystem::path& Dir) {
  constexpr int kSize = 64, kShards = 14;
  for (int f = 0; f < 8; ++f) {
    RgbImage img(kSize, kSize, 0xC0E8FF), alpha(kSize, kSize, 0);
    const double t = (f + 0.5) / 8, fade = 1 - t * 0.85;
    for (int s = 0; s < kShards; ++s) {
      const double a = 2 * kPi * (s + 0.37 * (s % 3)) / kShards;
      const double r = 4 + 24 * t * (0.7 + 0.3 * ((s * 7) % 5) / 4.0);
      const double cx = 32 + r * std::cos(a), cy = 32 + r * std::sin(a);
      RgbImage shard(kSize, kSize, 0);
      FillCircle(shard, cx, cy, 2.5 + (s % 2), 0xFFFFFF);
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          const uint32_t c = shard.Get(x, y) & 0xFF;
          if (c == 0) continue;
          const uint32_t v = std::max(alpha.Get(x, y) & 0xFF, uint32_t(c * fade));
          alpha.Set(x, y, v * 0x010101u);
          img.Set(x, y, MixColour(0x80C8FF, 0xFFFFFF, c));
        }
    }
    char name[32];
    std::snprintf(name, sizeof name, "glass%04d", f + 1);
    WritePng(Dir / "gfx/textures" / (std::string(name) + ".png"), img);
    WritePng(Dir / "gfx/textures" / (std::string(name) + "_a.png"), alpha);
  }
}

void WriteCleanerSound(const std::filesystem::path& Dir) {
  // A low engine drone that fades over the sweep.
  WriteToneFile(Dir / kTrupovozkaFile, audio::ToneFormat::Wav,
                {.Seconds = 4.0, .Frequency = 70, .Amplitude = 0.4f, .Decay = 0.4, .Sweep = 6});
}

}  // namespace

void GenerateCleanerAndPickups(const std::filesystem::path& dataDir) {
  WriteCleaner(dataDir);
  WritePickup(dataDir);
  WriteGlassBurst(dataDir);
  WriteCleanerSound(dataDir);
}

}  // namespace datagen
