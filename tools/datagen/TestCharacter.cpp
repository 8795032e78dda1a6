// The test character: a small skinned, animated .x model.
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Generators.h"
#include "XModelWriter.h"

namespace datagen {
namespace {

// The test character: seven bones (Pelvis, Body1, Head, two arms, two legs),
// each body part a capped cylinder skinned to its bone and blended half and
// half with its parent at the joint, one material textured from the sequence
// "models/testchar_skin" (the model lives in models/, so its texture
// directory is "models/"), and one animation set "Anim" of two seconds.
void WriteTestCharacter(const std::filesystem::path& file) {
  struct Bone {
    const char* Name;
    int Parent;
    std::array<double, 3> Local;  // translation relative to the parent frame
  };
  const Bone bones[] = {{"Pelvis", -1, {0, 0, 1.0}},  {"Body1", 0, {0, 0, 0.2}},   {"Head", 1, {0, 0, 0.8}},
                        {"ArmL", 1, {-0.35, 0, 0.7}}, {"ArmR", 1, {0.35, 0, 0.7}}, {"LegL", 0, {-0.15, 0, 0}},
                        {"LegR", 0, {0.15, 0, 0}}};
  constexpr int kBones = 7;
  std::array<std::array<double, 3>, kBones> world{};
  for (int b = 0; b < kBones; ++b)
    for (int c = 0; c < 3; ++c)
      world[b][c] = bones[b].Local[c] + (bones[b].Parent >= 0 ? world[bones[b].Parent][c] : 0);

  struct Part {
    int Bone, Blend;     // the bone and the bone it blends with at the joint end
    bool BlendAtBottom;  // the joint is at z0 (else at z1)
    double X, Y, Z0, Z1, R;
  };
  const Part parts[] = {{0, -1, false, 0, 0, 0.9, 1.2, 0.25},   {1, 0, true, 0, 0, 1.2, 2.0, 0.3},
                        {2, 1, true, 0, 0, 2.0, 2.5, 0.22},     {3, 1, false, -0.42, 0, 1.2, 1.9, 0.08},
                        {4, 1, false, 0.42, 0, 1.2, 1.9, 0.08}, {5, 0, false, -0.15, 0, 0, 1.0, 0.1},
                        {6, 0, false, 0.15, 0, 0, 1.0, 0.1}};
  constexpr int kSeg = 12, kRings = 5;
  const double pi = 3.14159265358979323846;

  std::vector<std::array<double, 3>> pos, nrm;
  std::vector<std::array<double, 2>> uv;
  std::vector<std::vector<int>> faces, faceNormals;
  std::vector<std::vector<std::pair<int, double>>> weights(kBones);
  int partNo = 0;
  for (const Part& p : parts) {
    const int base = static_cast<int>(pos.size());
    const int nbase = static_cast<int>(nrm.size());
    for (int s = 0; s < kSeg; ++s) {
      const double a = 2 * pi * s / kSeg;
      nrm.push_back({std::cos(a), std::sin(a), 0});
    }
    nrm.push_back({0, 0, -1});
    nrm.push_back({0, 0, 1});
    for (int r = 0; r < kRings; ++r) {
      const double t = static_cast<double>(r) / (kRings - 1);
      const bool joint =
          p.Blend >= 0 && ((p.BlendAtBottom && r == 0) || (!p.BlendAtBottom && r == kRings - 1));
      for (int s = 0; s < kSeg; ++s) {
        const double a = 2 * pi * s / kSeg;
        const int v = static_cast<int>(pos.size());
        pos.push_back({p.X + p.R * std::cos(a), p.Y + p.R * std::sin(a), p.Z0 + t * (p.Z1 - p.Z0)});
        uv.push_back({static_cast<double>(s) / kSeg, (partNo + t) / 7.0});
        if (joint) {
          weights[p.Bone].push_back({v, 0.5});
          weights[p.Blend].push_back({v, 0.5});
        } else {
          weights[p.Bone].push_back({v, 1.0});
        }
      }
    }
    for (int r = 0; r + 1 < kRings; ++r)
      for (int s = 0; s < kSeg; ++s) {
        const int s1 = (s + 1) % kSeg;
        faces.push_back({base + r * kSeg + s, base + r * kSeg + s1, base + (r + 1) * kSeg + s1,
                         base + (r + 1) * kSeg + s});
        faceNormals.push_back({nbase + s, nbase + s1, nbase + s1, nbase + s});
      }
    std::vector<int> bottom, top, nb, nt;
    for (int s = 0; s < kSeg; ++s) {
      bottom.push_back(base + (kSeg - 1 - s));
      top.push_back(base + (kRings - 1) * kSeg + s);
      nb.push_back(nbase + kSeg);
      nt.push_back(nbase + kSeg + 1);
    }
    faces.push_back(bottom);
    faceNormals.push_back(nb);
    faces.push_back(top);
    faceNormals.push_back(nt);
    ++partNo;
  }

  XMeshDef mesh;
  mesh.Name = "TestCharMesh";
  mesh.Positions = pos;
  mesh.Faces = faces;
  mesh.Normals = nrm;
  mesh.FaceNormals = faceNormals;
  mesh.TexCoords = uv;
  mesh.Materials = {"TestCharSkin"};
  mesh.FaceMaterials = {0};
  mesh.MaxWeightsPerVertex = 2;
  mesh.MaxWeightsPerFace = 4;
  for (int b = 0; b < kBones; ++b)
    mesh.Skin.push_back(
        {bones[b].Name, weights[b], XTranslation({-world[b][0], -world[b][1], -world[b][2]})});

  XModelDef model;
  model.Comment = "Zorvex 7 test character, written by zv_datagen.";
  model.Materials.push_back(
      {"TestCharSkin", {1, 1, 1, 1}, 10, {0.2, 0.2, 0.2}, {0, 0, 0}, "testchar_skin.png"});
  // The frame tree, children inside their parents, under a root that holds
  // the mesh.
  auto frameOf = [&](auto&& self, int b) -> XFrameDef {
    XFrameDef f{bones[b].Name, XTranslation(bones[b].Local), {}, {}};
    for (int c = 0; c < kBones; ++c)
      if (bones[c].Parent == b) f.Children.push_back(self(self, c));
    return f;
  };
  XFrameDef root{"TestChar", XIdentity(), {mesh}, {frameOf(frameOf, 0)}};
  model.Frames.push_back(root);

  // Keys at 0, 1 and 2 s (4800 ticks a second): a bob of the pelvis, a sway
  // of the body, a nod, swinging arms and legs. Every animated frame gets
  // position keys of its bind offset besides its rotation keys.
  struct Swing {
    int Bone;
    std::array<double, 3> Axis;
    double Degrees;
  };
  const Swing swings[] = {{0, {0, 0, 1}, 0},   {1, {0, 1, 0}, 10},  {2, {1, 0, 0}, -15}, {3, {1, 0, 0}, 30},
                          {4, {1, 0, 0}, -30}, {5, {1, 0, 0}, -20}, {6, {1, 0, 0}, 20}};
  XAnimationSetDef set{"Anim", {}};
  for (const Swing& s : swings) {
    XAnimationDef a{bones[s.Bone].Name, {}, {}};
    for (int k = 0; k < 3; ++k) {
      const double half = (k == 1 ? s.Degrees : 0) * pi / 360.0;
      a.Rotations.push_back({k * 4800,
                             {std::cos(half), s.Axis[0] * std::sin(half), s.Axis[1] * std::sin(half),
                              s.Axis[2] * std::sin(half)}});
      std::array<double, 3> t = bones[s.Bone].Local;
      if (s.Bone == 0 && k == 1) t[2] += 0.1;
      a.Positions.push_back({k * 4800, t});
    }
    set.Animations.push_back(a);
  }
  model.AnimationSets.push_back(set);
  WriteXModel(model, file);
}

}  // namespace

void GenerateTestCharacter(const std::filesystem::path& dataDir) {
  WriteTestCharacter(dataDir / kTestCharacterFile);
}

}  // namespace datagen
