/*
 * Appends ellipsoids and boxes to a mesh that may already hold geometry. Both shapes push
 * positions, normals and texture coordinates in step, then pass vertex numbers offset by the old
 * position count to one shared face helper. That helper uses the same indices for normals, so the
 * mesh must arrive with as many normals as positions.
 */
#include "MeshShapes.h"

#include <cmath>

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;

void AddFace(XMeshDef& Mesh, int A, int B, int C, int Material) {
  Mesh.Faces.push_back({A, B, C});
  Mesh.FaceNormals.push_back({A, B, C});
  // A negative Material adds no entry. After two such faces in an empty mesh, a third with
  // Material 2 gives the list 0, 0, 2.
  if (Material >= 0) {
    // Fewer face materials than faces repeat the last one: fill them in first.
    while (Mesh.FaceMaterials.size() + 1 < Mesh.Faces.size())
      Mesh.FaceMaterials.push_back(Mesh.FaceMaterials.empty() ? 0 : Mesh.FaceMaterials.back());
    Mesh.FaceMaterials.push_back(Material);
  }
}

}  // namespace

void AddEllipsoid(XMeshDef& Mesh, const XVec3& Centre, const XVec3& Radii, int Slices, int Stacks,
                  int Material) {
  const int base = int(Mesh.Positions.size());
  for (int j = 0; j <= Stacks; ++j) {
    const double t = kPi * j / Stacks;
    // The extra column repeats the first one's positions with u = 1, so the texture doesn't run
    // backwards across the seam.
    for (int i = 0; i <= Slices; ++i) {
      const double p = 2 * kPi * i / Slices;
      const XVec3 n{std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
      Mesh.Positions.push_back(
          {Centre[0] + Radii[0] * n[0], Centre[1] + Radii[1] * n[1], Centre[2] + Radii[2] * n[2]});
      Mesh.Normals.push_back(n);
      Mesh.TexCoords.push_back({double(i) / Slices, double(j) / Stacks});
    }
  }
  for (int j = 0; j < Stacks; ++j)
    for (int i = 0; i < Slices; ++i) {
      // Each row holds Slices + 1 vertices, so c lies directly below a.
      const int a = base + j * (Slices + 1) + i, b = a + 1, c = a + Slices + 1, d = c + 1;
      AddFace(Mesh, a, c, b, Material);
      AddFace(Mesh, b, c, d, Material);
    }
}

void AddBox(XMeshDef& Mesh, const XVec3& Lo, const XVec3& Hi, int Material) {
  const XVec3 centre{(Lo[0] + Hi[0]) / 2, (Lo[1] + Hi[1]) / 2, (Lo[2] + Hi[2]) / 2};
  const XVec3 half{(Hi[0] - Lo[0]) / 2, (Hi[1] - Lo[1]) / 2, (Hi[2] - Lo[2]) / 2};
  const XVec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Corners aren't shared between faces, which keeps the edges hard: 24 vertices, 12 triangles.
  for (const XVec3& n : normals) {
    // Two axes across the face, u x v = n.
    const XVec3 u = std::fabs(n[2]) > 0.5 ? XVec3{1, 0, 0} : XVec3{0, 0, 1};
    const XVec3 v{n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    const int base = int(Mesh.Positions.size());
    const double cs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : cs) {
      XVec3 p;
      // n, u and v lie on different axes, so each sum is 1 or -1. For n = (1, 0, 0), the first
      // corner is (1, 1, -1) times half.
      for (int k = 0; k < 3; ++k) p[k] = centre[k] + (n[k] + u[k] * c[0] + v[k] * c[1]) * half[k];
      Mesh.Positions.push_back(p);
      Mesh.Normals.push_back(n);
      Mesh.TexCoords.push_back({(c[0] + 1) / 2, (c[1] + 1) / 2});
    }
    AddFace(Mesh, base, base + 1, base + 2, Material);
    AddFace(Mesh, base, base + 2, base + 3, Material);
  }
}

}  // namespace datagen
