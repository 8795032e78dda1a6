#include "UDebugPrimitives.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "UGResManager.h"
#include "UGSprite.h"

namespace UDebugPrimitives {
namespace {

using d3dx::Vector3;

constexpr float kPi = d3dx::kPi;

// A shape under construction. Triangles are counter-clockwise seen from
// outside (their edge cross product along the outward normal), like the
// game's models, which the 3D views draw with clockwise faces culled.
struct MeshBuilder {
  std::vector<TVertexNT> V;
  void Tri(const TVertexNT& A, const TVertexNT& B, const TVertexNT& C) {
    V.push_back(A);
    V.push_back(B);
    V.push_back(C);
  }
};

TVertexNT Vx(const Vector3& P, const Vector3& N, float U, float Vt) {
  return {P.X, P.Y, P.Z, N.X, N.Y, N.Z, U, Vt};
}

std::vector<TVertexNT> BuildBox() {
  MeshBuilder b;
  // Each face: its normal and two edge directions whose cross product is
  // the normal; corners centre +- the edges, uv (0,0) (1,0) (1,-1) (0,-1).
  const std::array<std::array<Vector3, 3>, 6> faces = {{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                                                        {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
                                                        {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
                                                        {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
                                                        {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
                                                        {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}}};
  for (const auto& face : faces) {
    const Vector3 &n = face[0], &e1 = face[1], &e2 = face[2];  // clang 14 lambdas cannot capture bindings
    const auto corner = [&](float s, float t) {
      return Vector3{0.5f * (n.X + s * e1.X + t * e2.X), 0.5f * (n.Y + s * e1.Y + t * e2.Y),
                     0.5f * (n.Z + s * e1.Z + t * e2.Z)};
    };
    const TVertexNT c00 = Vx(corner(-1, -1), n, 0, 0), c10 = Vx(corner(1, -1), n, 1, 0);
    const TVertexNT c11 = Vx(corner(1, 1), n, 1, -1), c01 = Vx(corner(-1, 1), n, 0, -1);
    b.Tri(c00, c10, c11);
    b.Tri(c00, c11, c01);
  }
  return b.V;
}

// The regular icosahedron of radius 1, subdivided Level times, each new
// point pushed out to the sphere.
std::vector<TVertexNT> BuildSphere(int32_t Level) {
  constexpr float X = 0.525731f, Z = 0.850651f;
  static const Vector3 kVerts[12] = {{-X, 0, Z}, {X, 0, Z},  {-X, 0, -Z}, {X, 0, -Z},
                                     {0, Z, X},  {0, Z, -X}, {0, -Z, X},  {0, -Z, -X},
                                     {Z, X, 0},  {-Z, X, 0}, {Z, -X, 0},  {-Z, -X, 0}};
  static const int kFaces[20][3] = {{1, 4, 0},  {4, 9, 0},  {4, 5, 9},  {8, 5, 4},  {1, 8, 4},
                                    {1, 10, 8}, {10, 3, 8}, {8, 3, 5},  {3, 2, 5},  {3, 7, 2},
                                    {3, 10, 7}, {10, 6, 7}, {6, 11, 7}, {6, 0, 11}, {6, 1, 0},
                                    {10, 1, 6}, {11, 0, 9}, {2, 11, 9}, {5, 2, 9},  {11, 2, 7}};
  std::vector<std::array<Vector3, 3>> tris;
  for (const auto& f : kFaces) tris.push_back({kVerts[f[0]], kVerts[f[1]], kVerts[f[2]]});
  const auto mid = [](const Vector3& a, const Vector3& b) {
    return d3dx::Vec3Normalize({(a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.Z + b.Z) / 2});
  };
  for (int32_t l = 0; l < Level; ++l) {
    std::vector<std::array<Vector3, 3>> next;
    next.reserve(tris.size() * 4);
    for (const auto& [a, b, c] : tris) {
      const Vector3 ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
      next.push_back({a, ab, ca});
      next.push_back({b, bc, ab});
      next.push_back({c, ca, bc});
      next.push_back({ab, bc, ca});
    }
    tris = std::move(next);
  }
  MeshBuilder m;
  m.V.reserve(tris.size() * 3);
  const auto vx = [](const Vector3& v) { return Vx(v, v, 0.5f + 0.5f * v.Y, 0.5f - 0.5f * v.Z); };
  for (const auto& [a, b, c] : tris) m.Tri(vx(a), vx(b), vx(c));
  return m.V;
}

// The point of angle A on a circle of radius R about the X axis at X.
Vector3 Ring(float X, float R, float A) {
  return {X, R * std::cos(A), R * std::sin(A)};
}
Vector3 Radial(float A) {
  return {0, std::cos(A), std::sin(A)};
}

std::vector<TVertexNT> BuildCylinder(int32_t N, float F) {
  MeshBuilder b;
  const Vector3 px{1, 0, 0}, nx{-1, 0, 0};
  for (int32_t i = 0; i < N; ++i) {
    const float a0 = 2 * kPi * float(i) / float(N), a1 = 2 * kPi * float(i + 1) / float(N);
    const float u0 = float(i) / float(N), u1 = float(i + 1) / float(N);
    // The +X end carries the end factor, its cap included.
    b.Tri(Vx({0.5f, 0, 0}, px, 0.5f, 0.5f),
          Vx(Ring(0.5f, F, a0), px, 0.5f + 0.5f * std::cos(a0), 0.5f - 0.5f * std::sin(a0)),
          Vx(Ring(0.5f, F, a1), px, 0.5f + 0.5f * std::cos(a1), 0.5f - 0.5f * std::sin(a1)));
    b.Tri(Vx({-0.5f, 0, 0}, nx, 0.5f, 0.5f),
          Vx(Ring(-0.5f, 1, a1), nx, 0.5f + 0.5f * std::cos(a1), 0.5f + 0.5f * std::sin(a1)),
          Vx(Ring(-0.5f, 1, a0), nx, 0.5f + 0.5f * std::cos(a0), 0.5f + 0.5f * std::sin(a0)));
    const TVertexNT lo0 = Vx(Ring(-0.5f, 1, a0), Radial(a0), u0, 1),
                    lo1 = Vx(Ring(-0.5f, 1, a1), Radial(a1), u1, 1);
    const TVertexNT hi0 = Vx(Ring(0.5f, F, a0), Radial(a0), u0, 0),
                    hi1 = Vx(Ring(0.5f, F, a1), Radial(a1), u1, 0);
    b.Tri(lo0, hi1, hi0);
    b.Tri(lo0, lo1, hi1);
  }
  return b.V;
}

// A tube of radius 1 from -L/2 to L/2 and two half-spheres of N div 2 rings
// each, R long along X (so that scaling Y and Z by R makes them round). The
// ring nearest each pole closes as a fan: 4 x (N div 2) x N triangles.
std::vector<TVertexNT> BuildCapsule(int32_t N, float L, float R) {
  MeshBuilder b;
  const int32_t rings = N / 2;
  const float step = (kPi / 2) / float(rings);
  for (int32_t i = 0; i < N; ++i) {
    const float a0 = 2 * kPi * float(i) / float(N), a1 = 2 * kPi * float(i + 1) / float(N);
    const float u0 = float(i) / float(N), u1 = float(i + 1) / float(N);
    const TVertexNT lo0 = Vx(Ring(-L / 2, 1, a0), Radial(a0), u0, 1),
                    lo1 = Vx(Ring(-L / 2, 1, a1), Radial(a1), u1, 1);
    const TVertexNT hi0 = Vx(Ring(L / 2, 1, a0), Radial(a0), u0, 0),
                    hi1 = Vx(Ring(L / 2, 1, a1), Radial(a1), u1, 0);
    b.Tri(lo0, hi1, hi0);
    b.Tri(lo0, lo1, hi1);
    for (const float s : {1.0f, -1.0f}) {
      // Ring k of this end: angle k x step from the tube towards the pole.
      const auto at = [&](int32_t k, float a) {
        const float t = float(k) * step;
        const Vector3 p{s * (L / 2 + R * std::sin(t)), std::cos(t) * std::cos(a), std::cos(t) * std::sin(a)};
        const Vector3 n{s * std::sin(t), std::cos(t) * std::cos(a), std::cos(t) * std::sin(a)};
        return Vx(p, n, a / (2 * kPi), float(k) / float(rings));
      };
      for (int32_t k = 0; k < rings; ++k) {
        const TVertexNT p00 = at(k, a0), p01 = at(k, a1), p10 = at(k + 1, a0), p11 = at(k + 1, a1);
        // Counter-clockwise from outside at the +X end; mirrored at the -X end.
        const auto tri = [&](const TVertexNT& A, const TVertexNT& B, const TVertexNT& C) {
          if (s > 0)
            b.Tri(A, B, C);
          else
            b.Tri(A, C, B);
        };
        if (k + 1 < rings) {
          tri(p00, p11, p10);
          tri(p00, p01, p11);
        } else {
          tri(p00, p01, p10);  // p10 and p11 are both the pole
        }
      }
    }
  }
  return b.V;
}

// The one saved world transform of PushWorld.
TGMatrix gSavedWorld = d3dx::MatrixIdentity();

// Caches of the shapes built, by their arguments. Shapes of arguments that
// change every frame would grow them without end: past this many they are
// dropped and built again.
constexpr size_t kMaxCached = 64;

template <class Key, class Build>
const std::vector<TVertexNT>& Cached(std::map<Key, std::vector<TVertexNT>>& Cache, const Key& K, Build B) {
  auto it = Cache.find(K);
  if (it != Cache.end()) return it->second;
  if (Cache.size() >= kMaxCached) Cache.clear();
  return Cache.emplace(K, B()).first->second;
}

TGMatrix GetWorld(const TGGraphicsDevice& Device) {
  TGMatrix m;
  UGUtils::D3DCheck(Device.D3DDevice->GetTransform(rdev::TransformKind::World, m));
  return m;
}

void SetWorld(TGGraphicsDevice& Device, const TGMatrix& M) {
  UGUtils::D3DCheck(Device.D3DDevice->SetTransform(rdev::TransformKind::World, M));
}

// (scaling x rotation, translation row := Position) x Parent.
TGMatrix PlacedWorld(const TGVector3& Position, const TGVector3& Scale, const TGVector3& Angles,
                     const TGMatrix& Parent) {
  TGMatrix m =
      d3dx::MatrixMultiply(d3dx::MatrixScaling(Scale.X, Scale.Y, Scale.Z), UGUtils::AnglesToMatrix(Angles));
  m.m[3][0] = Position.X;
  m.m[3][1] = Position.Y;
  m.m[3][2] = Position.Z;
  return d3dx::MatrixMultiply(m, Parent);
}

void DrawMesh(TGGraphicsDevice& Device, const std::vector<TVertexNT>& Mesh, const TGVector3& Position,
              const TGVector3& Scale, const TGVector3& Angles) {
  if (Mesh.empty()) return;
  const int32_t count = int32_t(Mesh.size());
  IGVertexBufferPtr buffer = Device.CommonVertexBuffer(kFvfNT, count, int32_t(sizeof(TVertexNT)));
  std::memcpy(buffer->Lock(count, true, 0), Mesh.data(), Mesh.size() * sizeof(TVertexNT));
  Device.State.VertexBuffer = buffer;
  buffer->Unlock();
  // Pushed and popped here rather than in PushWorld's one slot, so a shape
  // drawn inside a caller's PushWorld leaves that caller's saved world be.
  const TGMatrix saved = GetWorld(Device);
  SetWorld(Device, PlacedWorld(Position, Scale, Angles, saved));
  Device.DrawTriangleList(count / 3, 0);
  SetWorld(Device, saved);
}

}  // namespace

// ------------------------------------------------------------ vertices

TVertexNT MakeVertexNT(const TGVector3& P, const TGVector3& N, const TGVector2& UV) {
  return {P.X, P.Y, P.Z, N.X, N.Y, N.Z, UV.X, UV.Y};
}

TVertexCT MakeVertexCT(const TGVector3& P, const TGVector2& UV, uint32_t Color) {
  return {P.X, P.Y, P.Z, Color, UV.X, UV.Y};
}

TVertexC MakeVertexC(const TGVector3& P, uint32_t Color) {
  return {P.X, P.Y, P.Z, Color};
}

IGTexturePtr SequenceFrameTexture(const TGResManager& Manager, const std::string& Name, int32_t Frame) {
  if (Name.empty()) return nullptr;
  const TGSprite& sprite = Manager.GetSeq(Name).GetFrame(Frame);
  return sprite.Pack->GetPage(sprite.GetFragment(0).Page);
}

// ------------------------------------------------------------ world

void PushWorld(TGGraphicsDevice& Device, const TGVector3& Position, const TGVector3& Scale,
               const TGVector3& Angles) {
  gSavedWorld = GetWorld(Device);
  SetWorld(Device, PlacedWorld(Position, Scale, Angles, gSavedWorld));
}

void PopWorld(TGGraphicsDevice& Device) {
  SetWorld(Device, gSavedWorld);
}

// ------------------------------------------------------------ shapes

const std::vector<TVertexNT>& BoxMesh() {
  static const std::vector<TVertexNT> box = BuildBox();
  return box;
}

const std::vector<TVertexNT>& SphereMesh(int32_t Level) {
  if (Level < 0 || Level > kMaxSphereLevel)
    UGUtils::RaiseError("UDebugPrimitives.DrawSphere",
                        "subdivision level " + UGUtils::IntToStr(Level) + " is out of range 0..5");
  static std::array<std::vector<TVertexNT>, kMaxSphereLevel + 1> spheres;
  if (spheres[size_t(Level)].empty()) spheres[size_t(Level)] = BuildSphere(Level);
  return spheres[size_t(Level)];
}

namespace {

void CheckSegments(const char* Where, int32_t Segments) {
  if (Segments > kMaxSegments)
    UGUtils::RaiseError(
        Where, UGUtils::IntToStr(Segments) + " segments are more than " + UGUtils::IntToStr(kMaxSegments));
}

}  // namespace

const std::vector<TVertexNT>& CylinderMesh(int32_t Segments, float EndFactor) {
  static const std::vector<TVertexNT> none;
  static std::map<std::pair<int32_t, float>, std::vector<TVertexNT>> cache;
  if (Segments <= 2) return none;
  CheckSegments("UDebugPrimitives.DrawCylinder", Segments);
  return Cached(cache, std::make_pair(Segments, EndFactor),
                [&] { return BuildCylinder(Segments, EndFactor); });
}

const std::vector<TVertexNT>& CapsuleMesh(int32_t Segments, float Length, float Radius) {
  static const std::vector<TVertexNT> none;
  static std::map<std::tuple<int32_t, float, float>, std::vector<TVertexNT>> cache;
  if (Segments < 3) return none;
  CheckSegments("UDebugPrimitives.DrawCapsule", Segments);
  return Cached(cache, std::make_tuple(Segments, Length, Radius),
                [&] { return BuildCapsule(Segments, Length, Radius); });
}

void DrawBox(TGGraphicsDevice& Device, const TGVector3& Position, const TGVector3& Size,
             const TGVector3& Angles) {
  DrawMesh(Device, BoxMesh(), Position, Size, Angles);
}

void DrawSphere(TGGraphicsDevice& Device, const TGVector3& Position, const TGVector3& Angles, float Radius,
                int32_t Level) {
  DrawMesh(Device, SphereMesh(Level), Position, {Radius, Radius, Radius}, Angles);
}

void DrawCylinder(TGGraphicsDevice& Device, const TGVector3& Position, const TGVector3& Angles, float Radius,
                  float Length, int32_t Segments, float EndFactor) {
  DrawMesh(Device, CylinderMesh(Segments, EndFactor), Position, {Length, Radius, Radius}, Angles);
}

void DrawCapsule(TGGraphicsDevice& Device, const TGVector3& Position, const TGVector3& Angles, float Radius,
                 float Length, int32_t Segments) {
  DrawMesh(Device, CapsuleMesh(Segments, Length, Radius), Position, {1, Radius, Radius}, Angles);
}

// ------------------------------------------------------------ sprites

void DrawSprite3D(TGGraphicsDevice& Device, TGSprite& Sprite, const TGVector3& AxisX, const TGVector3& AxisY,
                  const TGVector3& Position, uint8_t Blend, uint32_t Color) {
  const float w = float(Sprite.GetWidth()), h = float(Sprite.GetHeight());
  // DrawQuad puts pixel corners half a pixel up and left (the 2D pixel
  // centres); moving the origin back by that keeps the quad centred on
  // Position.
  const float half = 0.5f / float(Device.ViewportScale);
  const TGVector3 t =
      UGUtils::Vec3AddScaled(UGUtils::Vec3AddScaled(Position, AxisX, half - w / 2), AxisY, h / 2 - half);
  SetWorld(Device, SpriteWorld(AxisX, AxisY, t));
  Sprite.DrawQuad({0, 0}, {1, 0}, {0, 1}, Color, Blend);
  SetWorld(Device, d3dx::MatrixIdentity());
}

TGMatrix SpriteWorld(const TGVector3& AxisX, const TGVector3& AxisY, const TGVector3& Origin) {
  TGVector3 z = d3dx::Vec3Cross(AxisX, AxisY);
  UGUtils::Vec3Normalize(z);
  TGMatrix m = d3dx::MatrixIdentity();
  const TGVector3 rows[4] = {AxisX, UGUtils::Vec3Negate(AxisY), z, Origin};
  for (int r = 0; r < 4; ++r) {
    m.m[r][0] = rows[r].X;
    m.m[r][1] = rows[r].Y;
    m.m[r][2] = rows[r].Z;
  }
  return m;
}

}  // namespace UDebugPrimitives
