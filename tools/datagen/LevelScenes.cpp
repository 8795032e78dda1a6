// The three levels' own art, each in the pool folders gfx/levelNN (the lane
// tile "levelNN/lane", 512 x 512 on a page of its own: the gutters in the
// outer 15.5 % of its width, the lane between, repeating along v) and
// gfx/models/levelNN (the model textures), and the models of
// models/levelNN. World units: the lane runs along +Y from the throw near
// the origin, its floor at z 0 and 70 wide, the gutters 10 wide beside it
// (|x| up to 45), the pit from y 880 on, its floor at z -80.
//
// The hall: the room, the kickbacks, the hood over the pin deck, a ceiling
// fan (one turn a second) and the lamps' glow. The sea: the turning sky
// "scene_ship_sky", its horizon glow, the floe under the lane, an iceberg
// standing in the sea, the shark (about 60 long, nose +X, swimming and
// snapping) and "scene_ice_fog", low fog cards round the floe. The keep:
// the sky dome, the courtyard walls, the gate behind the pit (open for
// |x| < 49), the torch posts and their flickering flames.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ArtImage.h"
#include "Generators.h"
#include "XModelWriter.h"

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kLaneTile = kLaneTileSize;
constexpr int kTicks = 4800;  // ticks per second of the model kit

// ------------------------------------------------------------ textures

double Hash(int32_t X, int32_t Y, int32_t Seed) {
  uint32_t h = uint32_t(X) * 374761393u + uint32_t(Y) * 668265263u + uint32_t(Seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xFFFFFF) / double(0x1000000);
}

// Smooth noise on a lattice of Cell pixels that wraps every Period pixels
// (a multiple of Cell), so a tile of that size repeats without a seam.
double Wrapped(int32_t X, int32_t Y, int32_t Cell, int32_t Period, int32_t Seed) {
  const int32_t n = Period / Cell;
  const int32_t ix = X / Cell, iy = Y / Cell;
  const double tx = double(X % Cell) / Cell, ty = double(Y % Cell) / Cell;
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  auto g = [&](int32_t a, int32_t b) { return Hash(a % n, b % n, Seed); };
  const double a = g(ix, iy), b = g(ix + 1, iy), c = g(ix, iy + 1), d = g(ix + 1, iy + 1);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Two octaves of wrapped noise, 0..1.
double Grain(int32_t X, int32_t Y, int32_t Cell, int32_t Period, int32_t Seed) {
  return 0.65 * Wrapped(X, Y, Cell, Period, Seed) +
         0.35 * Wrapped(X, Y, std::max(1, Cell / 4), Period, Seed + 7);
}

uint32_t Shade(uint32_t Colour, double Light) {
  const double l = std::clamp(Light, 0.0, 1.6);
  const auto ch = [&](int s) { return uint32_t(std::lround(std::min(255.0, ((Colour >> s) & 0xFF) * l))); };
  return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

uint32_t Grey(double A) {
  return uint32_t(std::lround(std::clamp(A, 0.0, 1.0) * 255)) * 0x010101u;
}

// A square texture of Size from Colour(x, y); with Alpha, its "_a" partner.
void WriteTexture(const std::filesystem::path& File, int32_t Size,
                  const std::function<uint32_t(int32_t, int32_t)>& Colour,
                  const std::function<double(int32_t, int32_t)>& Alpha = nullptr) {
  RgbImage img(Size, Size), alpha(Size, Size);
  for (int32_t y = 0; y < Size; ++y)
    for (int32_t x = 0; x < Size; ++x) {
      img.Set(x, y, Colour(x, y));
      if (Alpha) alpha.Set(x, y, Grey(Alpha(x, y)));
    }
  WritePng(File, img);
  if (Alpha) {
    std::filesystem::path a = File;
    a.replace_filename(File.stem().string() + "_a.png");
    WritePng(a, alpha);
  }
}

// The lane tile: Gutter(x, y, t) draws the runners (t 0 at their outer
// edge, 1 at the lane), Lane(x, y, s) the lane (s 0..1 across it).
void WriteLaneTile(const std::filesystem::path& File,
                   const std::function<uint32_t(int32_t, int32_t, double)>& Gutter,
                   const std::function<uint32_t(int32_t, int32_t, double)>& Lane) {
  const double edge = 0.155 * kLaneTile;
  WriteTexture(File, kLaneTile, [&](int32_t x, int32_t y) {
    const double u = x + 0.5;
    if (u < edge) return Gutter(x, y, u / edge);
    if (u > kLaneTile - edge) return Gutter(x, y, (kLaneTile - u) / edge);
    return Lane(x, y, (u - edge) / (kLaneTile - 2 * edge));
  });
}

// A gutter's curved channel: darkest at its bottom, in the middle.
double TroughLight(double T) {
  return 0.55 + 0.45 * std::fabs(std::cos(T * kPi));
}

// ------------------------------------------------------------ geometry

XVec3 Sub(const XVec3& A, const XVec3& B) {
  return {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
}
XVec3 Cross(const XVec3& A, const XVec3& B) {
  return {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2], A[0] * B[1] - A[1] * B[0]};
}
XVec3 Unit(const XVec3& V) {
  const double l = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
  return l > 0 ? XVec3{V[0] / l, V[1] / l, V[2] / l} : XVec3{0, 0, 1};
}

void Face(XMeshDef& M, int A, int B, int C, int Material) {
  M.Faces.push_back({A, B, C});
  M.FaceNormals.push_back({A, B, C});
  M.FaceMaterials.push_back(Material);
}

// The quad A B C D, counter-clockwise seen from its front, its corners at
// the texture coordinates (U0, V0), (U1, V0), (U1, V1), (U0, V1).
void Quad(XMeshDef& M, const XVec3& A, const XVec3& B, const XVec3& C, const XVec3& D, double U0, double V0,
          double U1, double V1, int Material) {
  const XVec3 n = Unit(Cross(Sub(B, A), Sub(D, A)));
  const int base = int(M.Positions.size());
  const XVec3 p[4] = {A, B, C, D};
  const XVec2 uv[4] = {{U0, V0}, {U1, V0}, {U1, V1}, {U0, V1}};
  for (int i = 0; i < 4; ++i) {
    M.Positions.push_back(p[i]);
    M.Normals.push_back(n);
    M.TexCoords.push_back(uv[i]);
  }
  Face(M, base, base + 1, base + 2, Material);
  Face(M, base, base + 2, base + 3, Material);
}

// Seen from both sides (cards, glows, fins).
void TwoSided(XMeshDef& M, const XVec3& A, const XVec3& B, const XVec3& C, const XVec3& D, double U0,
              double V0, double U1, double V1, int Material) {
  Quad(M, A, B, C, D, U0, V0, U1, V1, Material);
  Quad(M, D, C, B, A, U0, V1, U1, V0, Material);
}

// A floor or ceiling rectangle at height Z, facing up (or down), its
// texture repeating every Tile units.
void Flat(XMeshDef& M, double X0, double Y0, double X1, double Y1, double Z, double Tile, int Material,
          bool Down = false) {
  const XVec3 a{X0, Y0, Z}, b{X1, Y0, Z}, c{X1, Y1, Z}, d{X0, Y1, Z};
  if (Down)
    Quad(M, a, d, c, b, X0 / Tile, Y0 / Tile, X0 / Tile + (Y1 - Y0) / Tile, Y0 / Tile + (X1 - X0) / Tile,
         Material);
  else
    Quad(M, a, b, c, d, X0 / Tile, Y0 / Tile, X1 / Tile, Y1 / Tile, Material);
}

// A wall between the ground points (X0, Y0) and (X1, Y1), from Z0 up to Z1,
// facing left of the way from the first point to the second.
void Wall(XMeshDef& M, double X0, double Y0, double X1, double Y1, double Z0, double Z1, double Tile,
          int Material) {
  const double len = std::hypot(X1 - X0, Y1 - Y0);
  Quad(M, {X1, Y1, Z0}, {X0, Y0, Z0}, {X0, Y0, Z1}, {X1, Y1, Z1}, 0, Z0 / -Tile, len / Tile, Z1 / -Tile,
       Material);
}

// A block between Lo and Hi, its faces outward, the texture every Tile units.
void Block(XMeshDef& M, const XVec3& Lo, const XVec3& Hi, double Tile, int Material) {
  Flat(M, Lo[0], Lo[1], Hi[0], Hi[1], Hi[2], Tile, Material);
  Flat(M, Lo[0], Lo[1], Hi[0], Hi[1], Lo[2], Tile, Material, true);
  Wall(M, Hi[0], Lo[1], Lo[0], Lo[1], Lo[2], Hi[2], Tile, Material);  // -Y
  Wall(M, Lo[0], Hi[1], Hi[0], Hi[1], Lo[2], Hi[2], Tile, Material);  // +Y
  Wall(M, Lo[0], Lo[1], Lo[0], Hi[1], Lo[2], Hi[2], Tile, Material);  // -X
  Wall(M, Hi[0], Hi[1], Hi[0], Lo[1], Lo[2], Hi[2], Tile, Material);  // +X
}

// An ellipsoid's surface, outward or (Inside) seen from within; its radius
// along each direction scaled by Bumps(i, j) (i around, j from the top;
// equal at i 0 and Slices, so the seam closes).
void Ellipsoid(XMeshDef& M, const XVec3& C, const XVec3& R, int Slices, int Stacks, int Material,
               bool Inside = false, const std::function<double(int, int)>& Bumps = nullptr) {
  const int base = int(M.Positions.size());
  for (int j = 0; j <= Stacks; ++j)
    for (int i = 0; i <= Slices; ++i) {
      const double t = kPi * j / Stacks, p = 2 * kPi * i / Slices;
      const XVec3 n{std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
      const double k = Bumps ? Bumps(i % Slices, j) : 1;
      M.Positions.push_back({C[0] + R[0] * n[0] * k, C[1] + R[1] * n[1] * k, C[2] + R[2] * n[2] * k});
      const XVec3 g = Unit({n[0] / R[0], n[1] / R[1], n[2] / R[2]});
      M.Normals.push_back(Inside ? XVec3{-g[0], -g[1], -g[2]} : g);
      M.TexCoords.push_back({double(i) / Slices, double(j) / Stacks});
    }
  for (int j = 0; j < Stacks; ++j)
    for (int i = 0; i < Slices; ++i) {
      const int a = base + j * (Slices + 1) + i, b = a + 1, c = a + Slices + 1, d = c + 1;
      if (Inside) {
        Face(M, a, b, c, Material);
        Face(M, b, d, c, Material);
      } else {
        Face(M, a, c, b, Material);
        Face(M, b, c, d, Material);
      }
    }
}

XMaterialDef Material(const std::string& Name, const std::string& Texture, double Alpha = 1,
                      double Power = 0) {
  XMaterialDef m;
  m.Name = Name;
  m.Diffuse = {1, 1, 1, Alpha};
  m.Power = Power;
  m.Specular = Power > 0 ? XVec3{0.3, 0.3, 0.3} : XVec3{0, 0, 0};
  m.Texture = Texture;
  return m;
}

XMeshDef Mesh(const std::string& Name, const std::vector<XMaterialDef>& Materials) {
  XMeshDef m;
  m.Name = Name;
  for (const XMaterialDef& mat : Materials) m.Materials.push_back(mat.Name);
  return m;
}

// A one-frame static model.
void WriteStatic(const std::filesystem::path& File, const std::string& What,
                 const std::vector<XMaterialDef>& Materials, const XMeshDef& M) {
  XModelDef model;
  model.Comment = "Zorvex 7 " + What + ", written by zv_datagen.";
  model.Materials = Materials;
  model.Frames = {XMeshFrame(M.Name + "_Frame", XIdentity(), M)};
  WriteXModel(model, File);
}

// The rotation by Deg about the unit Axis as w, x, y, z.
std::array<double, 4> Turn(const XVec3& Axis, double Deg) {
  const double h = Deg * kPi / 360;
  return {std::cos(h), Axis[0] * std::sin(h), Axis[1] * std::sin(h), Axis[2] * std::sin(h)};
}

// Keys of a frame at Pos turning a whole turn about Axis in Seconds, from
// the angle Start.
XAnimationDef Spin(const std::string& Frame, const XVec3& Pos, const XVec3& Axis, double Seconds,
                   double Start = 0) {
  XAnimationDef a{Frame, {}, {}};
  for (int k = 0; k <= 4; ++k) {
    const int tick = int(std::lround(k * Seconds * kTicks / 4));
    a.Rotations.push_back({tick, Turn(Axis, Start + 90.0 * k)});
    a.Positions.push_back({tick, Pos});
  }
  return a;
}

// Keys of a frame at Pos swinging about Axis: Deg(k) at the k-th of Keys + 1
// keys over Seconds.
XAnimationDef Swing(const std::string& Frame, const XVec3& Pos, const XVec3& Axis, double Seconds, int Keys,
                    const std::function<double(int)>& Deg) {
  XAnimationDef a{Frame, {}, {}};
  for (int k = 0; k <= Keys; ++k) {
    const int tick = int(std::lround(k * Seconds * kTicks / Keys));
    a.Rotations.push_back({tick, Turn(Axis, Deg(k))});
    a.Positions.push_back({tick, Pos});
  }
  return a;
}

// ------------------------------------------------------------ the hall

void WriteHall(const std::filesystem::path& Dir) {
  const auto tex = Dir / "gfx/models/level01", mod = Dir / "models/level01";
  // The lane: maple boards across it, their grain along it, a darker edge;
  // the gutters' brushed steel.
  WriteLaneTile(
      Dir / "gfx/level01/lane.png",
      [](int32_t x, int32_t y, double t) {
        return Shade(MixColour(0x8C9098, 0xB8BCC4, uint32_t(Grain(x, y, 32, kLaneTile, 3) * 255)),
                     TroughLight(t));
      },
      [](int32_t x, int32_t y, double s) {
        const int32_t board = int32_t(s * 20);
        // The grain: streaks along the lane, wavering a little.
        const double g = 0.55 * Grain(x, y, 64, kLaneTile, 10 + board) +
                         0.45 * (0.5 + 0.5 * std::sin(x * 1.7 + 4 * Wrapped(x, y, 32, kLaneTile, 12)));
        uint32_t c = MixColour(0xC89458, 0xE8C088, uint32_t((0.4 * Hash(board, 0, 1) + 0.6 * g) * 255));
        if (int32_t(s * 20 * 16) % 16 == 0) c = Shade(c, 0.7);    // the joint between two boards
        if ((y + board * 97) % kLaneTile < 2) c = Shade(c, 0.8);  // the boards' staggered ends
        if (s < 0.02 || s > 0.98) c = Shade(c, 0.75);             // the lane's edge
        return Shade(c, 0.9 + 0.1 * std::sin(s * kPi));
      });
  WriteTexture(tex / "hall_floor.png", 128, [](int32_t x, int32_t y) {
    // The carpet round the lanes: a dark pattern of diamonds.
    const bool diamond = (std::abs((x % 32) - 16) + std::abs((y % 32) - 16)) < 9;
    return Shade(diamond ? 0x6040A0 : 0x302050, 0.85 + 0.3 * Grain(x, y, 16, 128, 4));
  });
  WriteTexture(tex / "hall_wall.png", 128, [](int32_t x, int32_t y) {
    const bool panel = (x % 64) > 3 && (y % 128) > 3;
    return Shade(panel ? 0x905838 : 0x402818, 0.8 + 0.3 * Grain(x, y, 8, 128, 5));
  });
  WriteTexture(tex / "hall_ceiling.png", 64, [](int32_t x, int32_t y) {
    return (x % 32 < 2 || y % 32 < 2) ? 0x505058 : Shade(0xC8C8C0, 0.85 + 0.2 * Grain(x, y, 8, 64, 6));
  });
  WriteTexture(tex / "hall_curtain.png", 128, [](int32_t x, int32_t y) {
    return Shade(0x101018, 0.6 + 0.5 * std::fabs(std::sin(x * kPi / 16)) + 0.1 * Grain(x, y, 16, 128, 7));
  });
  {
    const std::vector<XMaterialDef> mats = {
        Material("Floor", "hall_floor.png"), Material("Wall", "hall_wall.png"),
        Material("Ceiling", "hall_ceiling.png"), Material("Curtain", "hall_curtain.png")};
    XMeshDef m = Mesh("Hall", mats);
    constexpr double X = 240, Y0 = -200, Y1 = 960, Top = 300, Pit = -80;
    // The floor beside the lane and behind the throw, the pit's floor and
    // the step down to it.
    Flat(m, -X, -60, -45, 880, 0, 64, 0);
    Flat(m, 45, -60, X, 880, 0, 64, 0);
    Flat(m, -X, Y0, X, -60, 0, 64, 0);
    Flat(m, -X, 880, X, Y1, Pit, 64, 0);
    Wall(m, -X, 880, X, 880, Pit, 0, 80, 3);
    // Walls facing in, the curtain behind the pit, the ceiling facing down.
    Wall(m, -X, Y1, -X, Y0, Pit, Top, 120, 1);
    Wall(m, X, Y0, X, Y1, Pit, Top, 120, 1);
    Wall(m, -X, Y0, X, Y0, Pit, Top, 120, 1);
    Wall(m, X, Y1, -X, Y1, Pit, Top, 80, 3);
    Flat(m, -X, Y0, X, Y1, Top, 64, 2, true);
    WriteStatic(mod / "hall.x", "bowling hall", mats, m);
  }
  WriteTexture(tex / "kickback.png", 64, [](int32_t x, int32_t y) {
    // The cream stripe runs along the top of the rail above the floor.
    const bool stripe = y > 57 && y < 62;
    return Shade(stripe ? 0xF0E0C0 : 0xA02020, 0.8 + 0.3 * Grain(x, y, 8, 64, 8));
  });
  {
    // The kickbacks: rails beside the pin deck from the pit's floor to a
    // half a quibb's height, low enough that the sweep's view from beside
    // the lane and the photographs from beside the deck see over them.
    const std::vector<XMaterialDef> mats = {Material("Panel", "kickback.png", 1, 20)};
    XMeshDef m = Mesh("Kickbacks", mats);
    Block(m, {-53, 700, -80}, {-45, 960, 10}, 80, 0);
    Block(m, {45, 700, -80}, {53, 960, 10}, 80, 0);
    WriteStatic(mod / "kickbacks.x", "hall's kickbacks", mats, m);
  }
  WriteTexture(tex / "hood.png", 128, [](int32_t x, int32_t y) {
    // Dark blue with a band of lit stars along its front.
    const bool star = y > 48 && y < 80 && Hash(x / 6, y / 6, 9) > 0.85;
    return star ? 0xFFF0A0 : Shade(0x183070, 0.7 + 0.4 * Grain(x, y, 16, 128, 9));
  });
  {
    // The hood over the pin deck, high enough for standing quibbs; the
    // ones thrown up bounce off it.
    const std::vector<XMaterialDef> mats = {Material("Hood", "hood.png", 1, 10)};
    XMeshDef m = Mesh("Hood", mats);
    Block(m, {-60, 790, 75}, {60, 960, 100}, 120, 0);
    Quad(m, {-60, 790, 75}, {60, 790, 75}, {60, 780, 100}, {-60, 780, 100}, 0, 0.6, 1, 0.4, 0);
    WriteStatic(mod / "hood.x", "hall's deck hood", mats, m);
  }
  WriteTexture(tex / "fan.png", 64, [](int32_t x, int32_t y) {
    return Shade(y < 32 ? 0x806040 : 0xC0B090, 0.8 + 0.3 * Grain(x, y, 8, 64, 11));
  });
  {
    // The fan: a rod up to the ceiling and a hub of four blades turning
    // once a second about z.
    const std::vector<XMaterialDef> mats = {Material("Fan", "fan.png", 1, 15)};
    XMeshDef rod = Mesh("Rod", mats), hub = Mesh("Blades", mats);
    Block(rod, {-1, -1, -15}, {1, 1, 20}, 20, 0);
    Block(hub, {-4, -4, -4}, {4, 4, 0}, 8, 0);
    for (int b = 0; b < 4; ++b) {
      const double a = b * kPi / 2, c = std::cos(a), s = std::sin(a);
      const auto at = [&](double r, double w) { return XVec3{c * r - s * w, s * r + c * w, -2}; };
      TwoSided(hub, at(4, -4), at(45, -6), at(45, 6), at(4, 4), 0, 0.5, 1, 1, 0);
    }
    XModelDef model;
    model.Comment = "Zorvex 7 ceiling fan, written by zv_datagen.";
    model.Materials = mats;
    XFrameDef hubFrame{"Hub", XTranslation({0, 0, -15}), {hub}, {}};
    model.Frames = {XFrameDef{"Fan", XIdentity(), {rod}, {hubFrame}}};
    model.AnimationSets = {{"Turn", {Spin("Hub", {0, 0, -15}, {0, 0, 1}, 1.0)}}};
    WriteXModel(model, mod / "fan.x");
  }
  WriteTexture(tex / "lamp_glow.png", 64, [](int32_t x, int32_t y) {
    const double r = std::hypot(x + 0.5 - 32, y + 0.5 - 32) / 32;
    return Shade(0xFFE0A0, std::pow(std::clamp(1 - r, 0.0, 1.0), 1.6));
  });
  {
    // The lamps: glowing cards under the ceiling over the lane, added to
    // what lies behind them (black adds nothing).
    const std::vector<XMaterialDef> mats = {Material("Glow", "lamp_glow.png")};
    XMeshDef m = Mesh("Lamps", mats);
    for (int i = 0; i < 6; ++i) {
      const double y = 60 + 160 * i, r = i == 5 ? 70 : 45;
      TwoSided(m, {-r, y - r, 295}, {r, y - r, 295}, {r, y + r, 295}, {-r, y + r, 295}, 0, 0, 1, 1, 0);
    }
    WriteStatic(mod / "lamps.x", "hall's lamp glow", mats, m);
  }
}

// ------------------------------------------------------------ the sea

// A sky: the zenith Top fading to the horizon Horizon, the lower half Below;
// Stars sprinkled above the horizon.
void WriteSkyTexture(const std::filesystem::path& File, uint32_t Top, uint32_t Horizon, uint32_t Below,
                     bool Stars) {
  constexpr int32_t S = 256;
  WriteTexture(File, S, [&](int32_t x, int32_t y) {
    const double v = (y + 0.5) / S;
    if (v > 0.5) return MixColour(Horizon, Below, uint32_t(std::lround(std::min(1.0, (v - 0.5) * 8) * 255)));
    uint32_t c = MixColour(Top, Horizon, uint32_t(std::lround(std::pow(v * 2, 2.2) * 255)));
    if (Stars && v < 0.4 && Hash(x, y, 31) > 0.994) c = MixColour(c, 0xFFFFFF, 200);
    return c;
  });
}

void WriteSea(const std::filesystem::path& Dir) {
  const auto tex = Dir / "gfx/models/level02", mod = Dir / "models/level02";
  // The lane: polished ice with frozen cracks and frost; the gutters deep
  // blue ice.
  WriteLaneTile(
      Dir / "gfx/level02/lane.png",
      [](int32_t x, int32_t y, double t) {
        return Shade(MixColour(0x204878, 0x4880B0, uint32_t(Grain(x, y, 32, kLaneTile, 21) * 255)),
                     TroughLight(t));
      },
      [](int32_t x, int32_t y, double s) {
        uint32_t c = MixColour(0xB8D8F0, 0xF0F8FF, uint32_t(Grain(x, y, 64, kLaneTile, 22) * 255));
        const double crack = std::fabs(Wrapped(x, y, 128, kLaneTile, 23) - 0.5);
        if (crack < 0.012) c = MixColour(c, 0x6890B8, 150);
        if (s < 0.015 || s > 0.985) c = Shade(c, 0.8);
        return c;
      });
  WriteSkyTexture(tex / "ship_sky.png", 0x081838, 0x6890B8, 0x102030, true);
  {
    const std::vector<XMaterialDef> mats = {Material("Sky", "ship_sky.png")};
    XMeshDef m = Mesh("Sky", mats);
    Ellipsoid(m, {0, 0, 0}, {3500, 3500, 3500}, 24, 12, 0, true);
    WriteStatic(mod / "scene_ship_sky.x", "polar sky", mats, m);
  }
  WriteTexture(tex / "sky_glow.png", 64, [](int32_t x, int32_t y) {
    const double v = (y + 0.5) / 64;  // 0 at the top of the band
    return Shade(MixColour(0x40F0A0, 0x60A0F0, uint32_t(std::lround(Grain(x, 0, 16, 64, 24) * 255))),
                 std::pow(v, 2) * (0.6 + 0.4 * Grain(x, y, 8, 64, 25)));
  });
  {
    // The glow round the horizon: a band of light over the sea.
    const std::vector<XMaterialDef> mats = {Material("Glow", "sky_glow.png")};
    XMeshDef m = Mesh("SkyGlow", mats);
    constexpr int kSegments = 32;
    constexpr double R = 3200;
    for (int i = 0; i < kSegments; ++i) {
      const double a0 = 2 * kPi * i / kSegments, a1 = 2 * kPi * (i + 1) / kSegments;
      const XVec3 b0{R * std::cos(a0), R * std::sin(a0), -249}, b1{R * std::cos(a1), R * std::sin(a1), -249};
      TwoSided(m, b0, b1, {b1[0], b1[1], 650}, {b0[0], b0[1], 650}, i / 4.0, 1, (i + 1) / 4.0, 0, 0);
    }
    WriteStatic(mod / "sky_glow.x", "polar horizon glow", mats, m);
  }
  WriteTexture(tex / "floe.png", 128, [](int32_t x, int32_t y) {
    return MixColour(0xD8E8F4, 0xFFFFFF, uint32_t(Grain(x, y, 32, 128, 26) * 255));
  });
  WriteTexture(tex / "floe_side.png", 128, [](int32_t x, int32_t y) {
    const double v = (y + 0.5) / 128;
    return Shade(MixColour(0x90C0E0, 0x305880, uint32_t(v * 255)), 0.8 + 0.3 * Grain(x, y, 16, 128, 27));
  });
  {
    // The floe: a slab of ice round the lane (which lies in a slot of it),
    // its ragged edge down into the sea. A grid of 15-unit cells, kept
    // where the outline holds them.
    const std::vector<XMaterialDef> mats = {Material("Ice", "floe.png", 1, 30),
                                            Material("Side", "floe_side.png")};
    XMeshDef m = Mesh("Floe", mats);
    constexpr double kCell = 15, X0 = -240, Y0 = -255;
    constexpr int Nx = 32, Ny = 76;
    const auto keep = [&](int i, int j) {
      if (i < 0 || j < 0 || i >= Nx || j >= Ny) return false;
      const double cx = X0 + (i + 0.5) * kCell, cy = Y0 + (j + 0.5) * kCell;
      if (std::fabs(cx) < 45 && cy > -60 && cy < 880) return false;  // the lane's slot
      const double ex = cx / 235, ey = (cy - 315) / 585;
      return ex * ex * ex * ex + ey * ey * ey * ey < 1 - 0.2 * Hash(i / 2, j / 2, 28);
    };
    std::vector<int> top((Nx + 1) * (Ny + 1), -1);
    const auto vertex = [&](int i, int j) {
      int& v = top[j * (Nx + 1) + i];
      if (v < 0) {
        v = int(m.Positions.size());
        m.Positions.push_back({X0 + i * kCell, Y0 + j * kCell, 0});
        m.Normals.push_back({0, 0, 1});
        m.TexCoords.push_back({(X0 + i * kCell) / 60, (Y0 + j * kCell) / 60});
      }
      return v;
    };
    for (int j = 0; j < Ny; ++j)
      for (int i = 0; i < Nx; ++i)
        if (keep(i, j)) {
          const int a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), d = vertex(i, j + 1);
          Face(m, a, b, c, 0);
          Face(m, a, c, d, 0);
        }
    // The edge: a face down into the sea wherever a kept cell meets a gone one.
    for (int j = 0; j < Ny; ++j)
      for (int i = 0; i < Nx; ++i) {
        if (!keep(i, j)) continue;
        const double x0 = X0 + i * kCell, y0 = Y0 + j * kCell, x1 = x0 + kCell, y1 = y0 + kCell;
        const double depth = -265 - 20 * Hash(i, j, 29);
        if (!keep(i, j - 1)) Wall(m, x1, y0, x0, y0, depth, 0, 60, 1);
        if (!keep(i, j + 1)) Wall(m, x0, y1, x1, y1, depth, 0, 60, 1);
        if (!keep(i - 1, j)) Wall(m, x0, y0, x0, y1, depth, 0, 60, 1);
        if (!keep(i + 1, j)) Wall(m, x1, y1, x1, y0, depth, 0, 60, 1);
      }
    WriteStatic(mod / "floe.x", "ice floe", mats, m);
  }
  WriteTexture(tex / "iceberg.png", 128, [](int32_t x, int32_t y) {
    return Shade(MixColour(0xA8D0F0, 0xF8FCFF, uint32_t(Grain(x, y, 16, 128, 30) * 255)),
                 0.8 + 0.25 * (1 - (y + 0.5) / 128));
  });
  {
    // An iceberg standing on the sea: a lumpy peak, its foot under water.
    const std::vector<XMaterialDef> mats = {Material("Ice", "iceberg.png", 1, 20)};
    XMeshDef m = Mesh("Iceberg", mats);
    Ellipsoid(m, {0, 0, 40}, {200, 150, 280}, 16, 10, 0, false,
              [](int i, int j) { return 0.75 + 0.5 * Hash(i, j, 32) * (j > 0 && j < 10 ? 1 : 0); });
    WriteStatic(mod / "iceberg.x", "iceberg", mats, m);
  }
  WriteTexture(tex / "shark.png", 128, [](int32_t x, int32_t y) {
    // v runs from the top of the body down: the grey back, the white belly.
    const double v = (y + 0.5) / 128;
    return Shade(v < 0.55 ? 0x607080 : 0xE8E8E0, 0.8 + 0.3 * Grain(x, y, 16, 128, 33));
  });
  {
    // The shark: 60 long along X, nose +X. Set 0 swims (the body sways, the
    // tail beats) and snaps (the jaw opens and shuts twice a second).
    const std::vector<XMaterialDef> mats = {Material("Skin", "shark.png", 1, 25)};
    XMeshDef body = Mesh("SharkBody", mats), tail = Mesh("SharkTail", mats), jaw = Mesh("SharkJaw", mats);
    Ellipsoid(body, {0, 0, 0}, {30, 8, 9}, 16, 8, 0);
    TwoSided(body, {-4, 0, 7}, {8, 0, 7}, {-6, 0, 20}, {-8, 0, 19}, 0.5, 0.5, 0.6, 0.3, 0);    // dorsal fin
    TwoSided(body, {6, 6, -4}, {12, 6, -4}, {2, 18, -8}, {0, 17, -8}, 0.5, 0.5, 0.6, 0.3, 0);  // right fin
    TwoSided(body, {0, -17, -8}, {2, -18, -8}, {12, -6, -4}, {6, -6, -4}, 0.5, 0.3, 0.6, 0.5, 0);  // left fin
    TwoSided(tail, {0, 0, -2}, {0, 0, 2}, {-12, 0, 14}, {-14, 0, 12}, 0.5, 0.5, 0.6, 0.3, 0);
    TwoSided(tail, {0, 0, 2}, {0, 0, -2}, {-12, 0, -10}, {-13, 0, -8}, 0.5, 0.5, 0.6, 0.3, 0);
    Ellipsoid(jaw, {-9, 0, -2}, {11, 6, 2.5}, 10, 5, 0);
    XModelDef model;
    model.Comment = "Zorvex 7 shark, written by zv_datagen.";
    model.Materials = mats;
    XFrameDef tailFrame{"Tail", XTranslation({-28, 0, 0}), {tail}, {}};
    XFrameDef jawFrame{"Jaw", XTranslation({26, 0, -3}), {jaw}, {}};
    model.Frames = {XFrameDef{"Shark", XIdentity(), {body}, {tailFrame, jawFrame}}};
    const auto wave = [](int k) { return std::sin(kPi * k / 4); };  // one period over 8 keys
    model.AnimationSets = {
        {"SwimSnap",
         {Swing("Shark", {0, 0, 0}, {0, 0, 1}, 1.0, 8, [&](int k) { return 8 * wave(k); }),
          Swing("Tail", {-28, 0, 0}, {0, 0, 1}, 1.0, 8, [&](int k) { return -25 * wave(k); }),
          Swing("Jaw", {26, 0, -3}, {0, 1, 0}, 1.0, 8, [](int k) { return k % 4 == 2 ? 28.0 : 0.0; })}}};
    WriteXModel(model, mod / "shark.x");
  }
  WriteTexture(
      tex / "ice_fog.png", 64, [](int32_t, int32_t) { return 0xE8F0F8u; },
      [](int32_t x, int32_t y) {
        // Soft all round, thickest low down, patchy.
        const double u = (x + 0.5) / 64, v = (y + 0.5) / 64;
        return std::sin(u * kPi) * std::pow(std::sin(v * kPi), 0.7) * (0.6 + 0.4 * Grain(x, y, 16, 64, 34)) *
               (0.5 + 0.5 * v);
      });
  {
    // The fog: cards standing on the sea round the floe, seen from both
    // sides, half transparent.
    const std::vector<XMaterialDef> mats = {Material("Fog", "ice_fog.png", 0.6)};
    XMeshDef m = Mesh("IceFog", mats);
    constexpr int kCards = 28;
    for (int i = 0; i < kCards; ++i) {
      const double a = 2 * kPi * (i + 0.3 * Hash(i, 0, 35)) / kCards;
      const double cx = 280 * std::cos(a), cy = 315 + 680 * std::sin(a);
      // Along the ring's tangent, so the fog hugs the floe.
      const XVec3 t = Unit({-280 * std::sin(a), 680 * std::cos(a), 0});
      const double w = 120 + 60 * Hash(i, 1, 35), h = 45 + 25 * Hash(i, 2, 35);
      TwoSided(m, {cx - t[0] * w, cy - t[1] * w, -252}, {cx + t[0] * w, cy + t[1] * w, -252},
               {cx + t[0] * w, cy + t[1] * w, -252 + h}, {cx - t[0] * w, cy - t[1] * w, -252 + h}, 0, 1, 1, 0,
               0);
    }
    WriteStatic(mod / "scene_ice_fog.x", "ice fog", mats, m);
  }
}

// ------------------------------------------------------------ the keep

void WriteKeep(const std::filesystem::path& Dir) {
  const auto tex = Dir / "gfx/models/level03", mod = Dir / "models/level03";
  // The lane: worn flagstones, the gutters a mossy stone channel.
  WriteLaneTile(
      Dir / "gfx/level03/lane.png",
      [](int32_t x, int32_t y, double t) {
        return Shade(MixColour(0x384030, 0x607050, uint32_t(Grain(x, y, 32, kLaneTile, 41) * 255)),
                     TroughLight(t));
      },
      [](int32_t x, int32_t y, double s) {
        const int32_t row = y / 128, col = int32_t(s * 4 + (row % 2) * 0.5);
        const double g = Grain(x, y, 32, kLaneTile, 42);
        uint32_t c = MixColour(0x807868, 0xB0A890, uint32_t((0.5 * Hash(col, row, 43) + 0.5 * g) * 255));
        const double fs = s * 4 + (row % 2) * 0.5;
        if (y % 128 < 3 || fs - std::floor(fs) < 0.02) c = 0x403830;  // the joints
        return c;
      });
  WriteSkyTexture(tex / "sky.png", 0x201848, 0xE08850, 0x302820, true);
  {
    const std::vector<XMaterialDef> mats = {Material("Sky", "sky.png")};
    XMeshDef m = Mesh("KeepSky", mats);
    Ellipsoid(m, {0, 400, 0}, {2600, 2600, 2600}, 24, 12, 0, true);
    WriteStatic(mod / "sky.x", "keep's sky dome", mats, m);
  }
  WriteTexture(tex / "stone.png", 128, [](int32_t x, int32_t y) {
    const int32_t row = y / 32, col = (x + (row % 2) * 32) / 64;
    const bool joint = y % 32 < 2 || (x + (row % 2) * 32) % 64 < 2;
    return joint ? 0x383028u
                 : Shade(MixColour(0x887E70, 0xB8AE98, uint32_t(Hash(col, row, 44) * 255)),
                         0.8 + 0.3 * Grain(x, y, 16, 128, 45));
  });
  WriteTexture(tex / "yard.png", 128, [](int32_t x, int32_t y) {
    return Shade(MixColour(0x585040, 0x807058, uint32_t(Grain(x, y, 16, 128, 46) * 255)),
                 (x % 64 < 2 || y % 64 < 2) ? 0.6 : 1.0);
  });
  {
    // The courtyard: its ground round the lane and the flagstones before
    // it, the pit's floor and step, walls with battlements, the back wall
    // behind the pit.
    const std::vector<XMaterialDef> mats = {Material("Stone", "stone.png", 1, 5),
                                            Material("Yard", "yard.png")};
    XMeshDef m = Mesh("Walls", mats);
    constexpr double X = 260, Y0 = -300, Y1 = 980, Top = 220, Pit = -80;
    Flat(m, -X, -60, -45, 880, 0, 64, 1);
    Flat(m, 45, -60, X, 880, 0, 64, 1);
    Flat(m, -X, -140, -80, -60, 0, 64, 1);
    Flat(m, 80, -140, X, -60, 0, 64, 1);
    Flat(m, -X, Y0, X, -140, 0, 64, 1);
    Flat(m, -X, 880, X, Y1, Pit, 64, 1);
    Wall(m, -X, 880, X, 880, Pit, 0, 64, 0);
    Wall(m, -X, Y1, -X, Y0, Pit, Top, 128, 0);
    Wall(m, X, Y0, X, Y1, Pit, Top, 128, 0);
    Wall(m, -X, Y0, X, Y0, Pit, Top, 128, 0);
    Wall(m, X, Y1, -X, Y1, Pit, Top, 128, 0);
    for (double y = Y0 + 10; y < Y1; y += 60) {
      Block(m, {-X - 10, y, Top}, {-X, y + 30, Top + 25}, 64, 0);
      Block(m, {X, y, Top}, {X + 10, y + 30, Top + 25}, 64, 0);
    }
    WriteStatic(mod / "walls.x", "keep's courtyard", mats, m);
  }
  WriteTexture(tex / "gate.png", 128, [](int32_t x, int32_t y) {
    const bool joint = y % 24 < 2 || (x + ((y / 24) % 2) * 20) % 40 < 2;
    return joint ? 0x302820u : Shade(0x787060, 0.75 + 0.35 * Grain(x, y, 16, 128, 47));
  });
  {
    // The gate behind the pit: a wall at y 891 (14 thick), its gateway
    // open for |x| < 49; thrown quibbs bounce off it, the rocket flies
    // through. It stands only 100 high, so that it hides the rack from
    // none of the match's cameras.
    const std::vector<XMaterialDef> mats = {Material("Gate", "gate.png", 1, 5)};
    XMeshDef m = Mesh("Gate", mats);
    Block(m, {-260, 891, -80}, {-49, 905, 100}, 96, 0);
    Block(m, {49, 891, -80}, {260, 905, 100}, 96, 0);
    WriteStatic(mod / "gate.x", "keep's gate", mats, m);
  }
  WriteTexture(tex / "torch.png", 64, [](int32_t x, int32_t y) {
    return Shade(y < 16 ? 0x303030 : 0x604028, 0.7 + 0.4 * Grain(x, y, 8, 64, 48));
  });
  WriteTexture(tex / "flame.png", 64, [](int32_t x, int32_t y) {
    // Hot at the bottom middle, licking up; black round it adds nothing.
    const double u = (x + 0.5) / 64 * 2 - 1, v = (y + 0.5) / 64;
    const double width = 0.15 + 0.75 * v;
    const double a = std::clamp(1 - std::fabs(u) / width, 0.0, 1.0) * std::pow(v, 0.8);
    return Shade(MixColour(0xFF4010, 0xFFE080, uint32_t(std::lround(std::clamp(a * 1.4, 0.0, 1.0) * 255))),
                 a);
  });
  // The torches along the lane, the last pair short of the rack: beside
  // the pin deck a post would stand in the sweep's view from the side.
  const double torchY[] = {100, 330, 560, 790};
  {
    const std::vector<XMaterialDef> mats = {Material("Torch", "torch.png", 1, 5)};
    XMeshDef m = Mesh("Torches", mats);
    for (const double x : {-70.0, 70.0})
      for (const double y : torchY) {
        Block(m, {x - 2, y - 2, 0}, {x + 2, y + 2, 45}, 32, 0);
        Block(m, {x - 5, y - 5, 45}, {x + 5, y + 5, 50}, 32, 0);
      }
    WriteStatic(mod / "torches.x", "keep's torches", mats, m);
  }
  {
    // The flames: two crossed cards on each torch, each pair turning from an
    // angle of its own, so the fire flickers.
    const std::vector<XMaterialDef> mats = {Material("Flame", "flame.png")};
    XModelDef model;
    model.Comment = "Zorvex 7 torch flames, written by zv_datagen.";
    model.Materials = mats;
    XFrameDef root{"Flames", XIdentity(), {}, {}};
    XAnimationSetDef flicker{"Flicker", {}};
    int n = 0;
    for (const double x : {-70.0, 70.0})
      for (const double y : torchY) {
        XMeshDef m = Mesh("Flame" + std::to_string(n), mats);
        TwoSided(m, {-6, 0, 0}, {6, 0, 0}, {6, 0, 18}, {-6, 0, 18}, 0, 1, 1, 0, 0);
        TwoSided(m, {0, -6, 0}, {0, 6, 0}, {0, 6, 18}, {0, -6, 18}, 0, 1, 1, 0, 0);
        const std::string name = "Flame" + std::to_string(n);
        root.Children.push_back({name, XTranslation({x, y, 49}), {m}, {}});
        flicker.Animations.push_back(Spin(name, {x, y, 49}, {0, 0, 1}, 0.6, 37.0 * n));
        ++n;
      }
    model.Frames = {root};
    model.AnimationSets = {flicker};
    WriteXModel(model, mod / "flames.x");
  }
}

}  // namespace

void GenerateLevelScenes(const std::filesystem::path& dataDir) {
  WriteHall(dataDir);
  WriteSea(dataDir);
  WriteKeep(dataDir);
}

}  // namespace datagen
