// The debug shapes on the recording back end: triangle counts, the
// shapes' own invariants (unit outward normals, winding that agrees with
// them, the cone's tip, the capsule's extent), the world transform each draw
// leaves behind, the vertex builders and the 3D sprite's placement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "CoreErrors.h"
#include "DeviceRigs.h"
#include "UDebugPrimitives.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGXML.h"

using namespace UDebugPrimitives;
using testsupport::ErrorOf;

namespace {

// The constructor begins a frame and the destructor ends it, so whatever a test draws falls inside
// one open frame. KeepVertices is on before the first draw because the tests read vertex bytes
// back from Drawn.
struct Rig : testsupport::RecordingRig {
  Rig() {
    Dev->Initialize(TGDeviceParamsRec{});
    Dev->BeginFrame();
    Rec().KeepVertices = true;
  }
  ~Rig() { Dev->EndFrame(); }
  TGMatrix World() {
    TGMatrix m;
    Rec().GetTransform(rdev::TransformKind::World, m);
    return m;
  }
  // Triangles of each draw since the last call.
  std::vector<size_t> Triangles() {
    // One entry per recorded draw, so an empty list means no draw call at all, which differs from
    // a draw of no triangles. Clearing the record makes the next call count from here.
    std::vector<size_t> out;
    for (const auto& d : Rec().Drawn) {
      EXPECT_EQ(d.Type, rdev::Primitive::TriangleList);
      EXPECT_EQ(d.Stride, sizeof(TVertexNT));
      out.push_back(d.Vertices.size() / sizeof(TVertexNT) / 3);
    }
    Rec().Drawn.clear();
    return out;
  }
};

TGVector3 Pos(const TVertexNT& V) {
  return {V.X, V.Y, V.Z};
}
TGVector3 Nrm(const TVertexNT& V) {
  return {V.NX, V.NY, V.NZ};
}

void ExpectMatrixNear(const TGMatrix& A, const TGMatrix& B) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(A.m[i][j], B.m[i][j], 1e-5f) << i << "," << j;
}

void ExpectVecNear(const TGVector3& A, const TGVector3& B, float Tol = 1e-4f) {
  EXPECT_NEAR(A.X, B.X, Tol);
  EXPECT_NEAR(A.Y, B.Y, Tol);
  EXPECT_NEAR(A.Z, B.Z, Tol);
}

// Every normal of unit length and pointing away from the centre of the
// (convex) shape; every triangle with area counter-clockwise seen from
// where its normals point.
void ExpectClosedOutward(const std::vector<TVertexNT>& Mesh, const TGVector3& Scale = {1, 1, 1}) {
  // The assertion leaves only this helper, not the calling test. It keeps the loop from reading
  // past the end of a mesh that is not whole triangles.
  ASSERT_EQ(Mesh.size() % 3, 0u);
  int32_t bad = 0;
  for (size_t t = 0; t < Mesh.size(); t += 3) {
    TGVector3 p[3], n{0, 0, 0}, centre{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const TGVector3 q = Pos(Mesh[t + size_t(k)]);
      p[k] = {q.X * Scale.X, q.Y * Scale.Y, q.Z * Scale.Z};
      EXPECT_NEAR(UGUtils::Vec3Length(Nrm(Mesh[t + size_t(k)])), 1, 1e-4f);
      n = UGUtils::Vec3Add(n, Nrm(Mesh[t + size_t(k)]));
      centre = UGUtils::Vec3AddScaled(centre, p[k], 1.0f / 3);
    }
    const TGVector3 cross = d3dx::Vec3Cross(UGUtils::Vec3Sub(p[1], p[0]), UGUtils::Vec3Sub(p[2], p[0]));
    // The origin stands for the shape's centre here, so the direction from it to the triangle's
    // centre must agree with the summed normals. A shape built away from the origin could fail
    // even with good normals.
    if (Vec3Dot(n, centre) <= 0) ++bad;
    // A triangle collapsed to a line or a point has no direction to compare, so it is let off the
    // winding test but still held to the normal checks.
    if (UGUtils::Vec3Length(cross) > 1e-6f && Vec3Dot(cross, n) <= 0) ++bad;
  }
  EXPECT_EQ(bad, 0);
}

}  // namespace

// Each subdivision level multiplies the sphere's triangles by four: 20, 80, 320. The cylinder's
// counts fit four per segment, two on the side and one in each end: 3 segments give 12, 10 give
// 40.
TEST(DebugShapes, TriangleCountsOfEveryShape) {
  Rig rig;
  const struct {
    const char* Name;
    std::function<void()> Draw;
    std::vector<size_t> Triangles;
  } cases[] = {
      {"box",
       [&] {
         DrawBox(*rig.Dev, {0, 0, 0}, {1, 2, 3}, {0, 0, 0});
       },
       {12}},
      {"sphere 0",
       [&] {
         DrawSphere(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 1, 0);
       },
       {20}},
      {"sphere 1",
       [&] {
         DrawSphere(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 1, 1);
       },
       {80}},
      {"sphere 2",
       [&] {
         DrawSphere(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 1, 2);
       },
       {320}},
      {"cylinder 2",
       [&] {
         // Fewer than three segments enclose no volume. The call then draws nothing and raises
         // nothing, hence the empty list rather than a count of 0.
         DrawCylinder(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 1, 2, 2, 1);
       },
       {}},
      {"cylinder 3",
       [&] {
         DrawCylinder(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 1, 2, 3, 1);
       },
       {12}},
      {"cone 10",
       [&] {
         // The same four triangles per segment as a full cylinder, so those that collapse at the
         // tip are still sent.
         DrawCylinder(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 0.5f, 2, 10, 0);
       },
       {40}},
      {"capsule 10",
       [&] {
         DrawCapsule(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 1, 2, 10);
       },
       {200}},
      {"capsule 3",
       [&] {
         DrawCapsule(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 1, 2, 3);
       },
       {12}},
      {"capsule 2",
       [&] {
         DrawCapsule(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 1, 2, 2);
       },
       {}},
  };
  for (const auto& c : cases) {
    c.Draw();
    EXPECT_EQ(rig.Triangles(), c.Triangles) << c.Name;
  }
  // Drawn from the common buffer of the position-normal-uv format.
  EXPECT_EQ(rig.Dev->State.VertexBuffer->VertexFormat(), kFvfNT);
  // The limits are tried just outside: levels 6 and -1 against 0 to 5, and 1001 segments against
  // the capsule's 1000. Too few segments pass silently, while too many are an error.
  EXPECT_EQ(ErrorOf([&] {
              DrawSphere(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 1, 6);
            }),
            "UDebugPrimitives.DrawSphere: subdivision level 6 is out of range 0..5");
  EXPECT_EQ(ErrorOf([&] {
              DrawSphere(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 1, -1);
            }),
            "UDebugPrimitives.DrawSphere: subdivision level -1 is out of range 0..5");
  EXPECT_EQ(ErrorOf([&] {
              DrawCapsule(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 1, 2, 1001);
            }),
            "UDebugPrimitives.DrawCapsule: 1001 segments are more than 1000");
  EXPECT_EQ(ErrorOf([&] {
              DrawCylinder(*rig.Dev, {0, 0, 0}, {0, 0, 0}, 1, 2, 5000, 1);
            }),
            "UDebugPrimitives.DrawCylinder: 5000 segments are more than 1000");
  // The refused calls recorded no draw, so the check comes before anything reaches the device.
  EXPECT_TRUE(rig.Triangles().empty());
}

TEST(DebugShapes, NormalsAreUnitAndOutwardAndTheWindingAgrees) {
  {
    SCOPED_TRACE("box");
    ExpectClosedOutward(BoxMesh());
    // The box mesh is a unit cube, each coordinate exactly half a unit from the centre, so a box's
    // size can serve directly as its scale.
    for (const TVertexNT& v : BoxMesh())
      for (float c : {v.X, v.Y, v.Z}) EXPECT_EQ(std::fabs(c), 0.5f);
  }
  for (int32_t level = 0; level <= 2; ++level) {
    SCOPED_TRACE(level);
    ExpectClosedOutward(SphereMesh(level));
    for (const TVertexNT& v : SphereMesh(level)) {
      EXPECT_NEAR(UGUtils::Vec3Length(Pos(v)), 1, 1e-5f);
      // The texture is laid on along X: (0, 1, 0) gets (1, 0.5) and (0, 0, 1) gets (0.5, 0), while
      // the points at +X and -X share the middle, (0.5, 0.5).
      EXPECT_NEAR(v.U, 0.5f + 0.5f * v.Y, 1e-6f);
      EXPECT_NEAR(v.V, 0.5f - 0.5f * v.Z, 1e-6f);
    }
  }
  {
    SCOPED_TRACE("cylinder");
    ExpectClosedOutward(CylinderMesh(7, 1));
  }
  {
    SCOPED_TRACE("capsule");
    // The capsule mesh has its true length along X but a unit radius across, so Y and Z are scaled
    // by the radius 0.5 before the winding is judged. The normals are taken as stored and must
    // already fit the scaled shape.
    ExpectClosedOutward(CapsuleMesh(10, 3, 0.5f), {1, 0.5f, 0.5f});
  }
  // The cone: the ring at +X shrinks onto the axis.
  for (const TVertexNT& v : CylinderMesh(10, 0))
    if (v.X > 0) {
      EXPECT_EQ(v.X, 0.5f);
      EXPECT_NEAR(v.Y, 0, 1e-6f);
      EXPECT_NEAR(v.Z, 0, 1e-6f);
    }
  // The capsule reaches L/2 + r along X and 1 (the radius once scaled)
  // across.
  float mostX = 0, mostYZ = 0;
  for (const TVertexNT& v : CapsuleMesh(10, 3, 0.5f)) {
    mostX = std::max(mostX, std::fabs(v.X));
    mostYZ = std::max(mostYZ, std::hypot(v.Y, v.Z));
  }
  EXPECT_NEAR(mostX, 1.5f + 0.5f, 1e-5f);
  EXPECT_NEAR(mostYZ, 1, 1e-5f);
}

TEST(DebugShapes, DrawsLeaveTheWorldAsTheyFoundIt) {
  Rig rig;
  const TGMatrix outer = d3dx::MatrixTranslation(1, 2, 3);
  rig.Rec().SetTransform(rdev::TransformKind::World, outer);
  DrawBox(*rig.Dev, {5, 0, 0}, {2, 2, 2}, {0, 0, 0});
  ExpectMatrixNear(rig.World(), outer);
  ASSERT_EQ(rig.Rec().Drawn.size(), 1u);
  // The box drew at its place within the outer world.
  const TGVector3 corner = d3dx::Vec3TransformCoord({0.5f, 0.5f, 0.5f}, rig.Rec().Drawn[0].World);
  // The corner at 0.5 is scaled by 2 to (1, 1, 1), moved by the box's position to (6, 1, 1) and by
  // the outer world to (7, 3, 4).
  ExpectVecNear(corner, {7, 3, 4});

  // A shape inside a caller's push: both come back.
  PushWorld(*rig.Dev, {0, 0, 10}, {1, 1, 1}, {0, 0, 0});
  DrawSphere(*rig.Dev, {1, 0, 0}, {0, 0, 0}, 1, 0);
  // The sphere has taken off its own transform but not the caller's: (0, 0, 10) within (1, 2, 3)
  // leaves a move of (1, 2, 13).
  ExpectMatrixNear(rig.World(), d3dx::MatrixMultiply(d3dx::MatrixTranslation(0, 0, 10), outer));
  PopWorld(*rig.Dev);
  ExpectMatrixNear(rig.World(), outer);
}

TEST(DebugShapes, PushWorldScalesThenTurnsThenPlaces) {
  Rig rig;
  PushWorld(*rig.Dev, {5, 0, 0}, {2, 1, 1}, {0, 270, 0});
  // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and placed at (5, 2, 0). Turning before
  // scaling would keep the length at 1 and end at (5, 1, 0).
  ExpectVecNear(d3dx::Vec3TransformCoord({1, 0, 0}, rig.World()), {5, 2, 0});
  PopWorld(*rig.Dev);
  EXPECT_TRUE(d3dx::MatrixIsIdentity(rig.World()));
}

TEST(DebugShapes, VertexBuildersStoreTheirFormatsOrder) {
  const TVertexNT nt = MakeVertexNT({1, 2, 3}, {0, 0, 1}, {0.25f, 0.75f});
  EXPECT_EQ(nt.Z, 3);
  EXPECT_EQ(nt.NZ, 1);
  EXPECT_EQ(nt.V, 0.75f);
  const TVertexCT ct = MakeVertexCT({1, 2, 3}, {0.25f, 0.75f}, 0x80FF0000u);
  uint32_t raw[6];
  // The vertex is read back as six 32-bit words, three of position, one of colour and two of
  // texture, so the test sees the order in memory and not just the named fields.
  std::memcpy(raw, &ct, sizeof raw);
  EXPECT_EQ(raw[3], 0x80FF0000u);  // the colour right after the position
  float u;
  std::memcpy(&u, &raw[4], 4);
  EXPECT_EQ(u, 0.25f);
  const TVertexC c = MakeVertexC({1, 2, 3}, 0xFF00FF00u);
  EXPECT_EQ(c.Color, 0xFF00FF00u);
  EXPECT_EQ(c.Y, 2);
}

// A 64 x 32 sprite with X along +X and Y along +Z spans (-32, 0, 16) to
// (32, 0, -16) around the origin, top edge up, and leaves the world at
// identity.
TEST(DebugShapes, ASpriteInSpaceIsCentredOnItsPosition) {
  Rig rig;
  auto sprite = TGSprite::Create(*rig.Dev, 64, 32, TGPixelFormat::pfA8R8G8B8, true, false, false);
  // A world is set beforehand to show that the sprite ignores it: had the two been combined, the
  // box below would be centred on (9, 9, 9). Unlike the shapes, the sprite does not put the old
  // world back.
  rig.Rec().SetTransform(rdev::TransformKind::World, d3dx::MatrixTranslation(9, 9, 9));
  DrawSprite3D(*rig.Dev, *sprite, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, bmDefault, 0xFFFFFFFFu);
  EXPECT_TRUE(d3dx::MatrixIsIdentity(rig.World()));
  ASSERT_EQ(rig.Rec().Drawn.size(), 1u);
  const auto& d = rig.Rec().Drawn[0];
  struct SpriteVertex {
    float X, Y, Z;
    uint32_t Color;
    float U, V;
  };
  ASSERT_EQ(d.Stride, sizeof(SpriteVertex));
  std::vector<SpriteVertex> v(d.Vertices.size() / sizeof(SpriteVertex));
  std::memcpy(v.data(), d.Vertices.data(), d.Vertices.size());
  TGBox box = UGUtils::BoxFromPoint(d3dx::Vec3TransformCoord({v[0].X, v[0].Y, v[0].Z}, d.World));
  for (const SpriteVertex& s : v)
    UGUtils::BoxInclude(box, d3dx::Vec3TransformCoord({s.X, s.Y, s.Z}, d.World));
  ExpectVecNear(box.Min, {-32, 0, -16});
  ExpectVecNear(box.Max, {32, 0, 16});
  // The sprite's top row (texture v at its least) is the one at +Z.
  for (const SpriteVertex& s : v) {
    const TGVector3 w = d3dx::Vec3TransformCoord({s.X, s.Y, s.Z}, d.World);
    EXPECT_EQ(w.Z > 0, s.V < 0.25f) << w.Z << " " << s.V;
  }
}

TEST(DebugShapes, SequenceFrameTextureOfNoNameLooksNothingUp) {
  Rig rig;
  TGResContextRec context;
  context.Device = rig.Dev.get();
  context.Config = UGXML::LoadXML("<CoreConfig/>");
  TGResManager manager(context);
  EXPECT_EQ(SequenceFrameTexture(manager, "", 0), nullptr);
  // ErrorOf gives "(no error)" when nothing is raised, so this asks only that an unknown name
  // fails, whatever the message says.
  EXPECT_NE(ErrorOf([&] { SequenceFrameTexture(manager, "ui/none", 0); }), "(no error)");
}
