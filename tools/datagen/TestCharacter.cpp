// The test character: a small skinned, animated .x model.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Generators.h"

namespace datagen {
namespace {

// A number as the .x text format writes it: "." decimal point, fixed six
// decimals, independent of any locale.
std::string Num(double v) {
  if (std::fabs(v) < 5e-7) v = 0;  // no "-0.000000"
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return std::string(buf, r.ptr);
}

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
  const Bone bones[] = {{"Pelvis", -1, {0, 0, 1.0}},     {"Body1", 0, {0, 0, 0.2}},      {"Head", 1, {0, 0, 0.8}},
                        {"ArmL", 1, {-0.35, 0, 0.7}},   {"ArmR", 1, {0.35, 0, 0.7}},     {"LegL", 0, {-0.15, 0, 0}},
                        {"LegR", 0, {0.15, 0, 0}}};
  constexpr int kBones = 7;
  std::array<std::array<double, 3>, kBones> world{};
  for (int b = 0; b < kBones; ++b)
    for (int c = 0; c < 3; ++c) world[b][c] = bones[b].Local[c] + (bones[b].Parent >= 0 ? world[bones[b].Parent][c] : 0);

  struct Part {
    int Bone, Blend;       // the bone and the bone it blends with at the joint end
    bool BlendAtBottom;    // the joint is at z0 (else at z1)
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
      const bool joint = p.Blend >= 0 && ((p.BlendAtBottom && r == 0) || (!p.BlendAtBottom && r == kRings - 1));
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
        faces.push_back({base + r * kSeg + s, base + r * kSeg + s1, base + (r + 1) * kSeg + s1, base + (r + 1) * kSeg + s});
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

  std::string x = "xof 0303txt 0032\n";
  x += "// Zorvex 7 test character, written by zv_datagen.\n";
  x += "template XSkinMeshHeader {\n <3CF169CE-FF7C-44ab-93C0-F78F62D172E2>\n WORD nMaxSkinWeightsPerVertex;\n"
       " WORD nMaxSkinWeightsPerFace;\n WORD nBones;\n}\n\n";
  x += "Header {\n 1;\n 0;\n 1;\n}\n\nAnimTicksPerSecond {\n 4800;\n}\n\n";
  x += "Material TestCharSkin {\n 1.000000;1.000000;1.000000;1.000000;;\n 10.000000;\n 0.200000;0.200000;0.200000;;\n"
       " 0.000000;0.000000;0.000000;;\n TextureFilename {\n  \"testchar_skin.png\";\n }\n}\n\n";
  auto list = [&](const auto& items, auto write) {
    for (size_t i = 0; i < items.size(); ++i) {
      x += "  ";
      write(items[i]);
      x += i + 1 < items.size() ? ",\n" : ";\n";
    }
  };
  auto vec = [&](const auto& v) {
    for (double c : v) x += Num(c) + ";";
  };
  auto face = [&](const std::vector<int>& f) {
    x += std::to_string(f.size()) + ";";
    for (size_t i = 0; i < f.size(); ++i) x += std::to_string(f[i]) + (i + 1 < f.size() ? "," : ";");
  };
  auto matrix = [&](const std::array<double, 3>& t) {
    return "1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,"
           "0.000000," + Num(t[0]) + "," + Num(t[1]) + "," + Num(t[2]) + ",1.000000;;";
  };

  x += "Frame TestChar {\n FrameTransformMatrix {\n  " + matrix({0, 0, 0}) + "\n }\n\n";
  x += " Mesh TestCharMesh {\n  " + std::to_string(pos.size()) + ";\n";
  list(pos, vec);
  x += "  " + std::to_string(faces.size()) + ";\n";
  list(faces, face);
  x += "  MeshNormals {\n  " + std::to_string(nrm.size()) + ";\n";
  list(nrm, vec);
  x += "  " + std::to_string(faceNormals.size()) + ";\n";
  list(faceNormals, face);
  x += "  }\n  MeshTextureCoords {\n  " + std::to_string(uv.size()) + ";\n";
  list(uv, vec);
  x += "  }\n  MeshMaterialList {\n  1;\n  1;\n  0;;\n  { TestCharSkin }\n  }\n";
  x += "  XSkinMeshHeader {\n  2;\n  4;\n  " + std::to_string(kBones) + ";\n  }\n";
  for (int b = 0; b < kBones; ++b) {
    x += "  SkinWeights {\n  \"" + std::string(bones[b].Name) + "\";\n  " + std::to_string(weights[b].size()) + ";\n";
    for (size_t i = 0; i < weights[b].size(); ++i)
      x += "  " + std::to_string(weights[b][i].first) + (i + 1 < weights[b].size() ? ",\n" : ";\n");
    for (size_t i = 0; i < weights[b].size(); ++i)
      x += "  " + Num(weights[b][i].second) + (i + 1 < weights[b].size() ? ",\n" : ";\n");
    x += "  " + matrix({-world[b][0], -world[b][1], -world[b][2]}) + "\n  }\n";
  }
  x += " }\n";
  // The frame tree, children written inside their parents.
  auto writeFrame = [&](auto&& self, int b, const std::string& indent) -> void {
    x += indent + "Frame " + bones[b].Name + " {\n" + indent + " FrameTransformMatrix {\n" + indent + "  " +
         matrix(bones[b].Local) + "\n" + indent + " }\n";
    for (int c = 0; c < kBones; ++c)
      if (bones[c].Parent == b) self(self, c, indent + " ");
    x += indent + "}\n";
  };
  writeFrame(writeFrame, 0, " ");
  x += "}\n\n";

  // Keys at 0, 1 and 2 s (4800 ticks a second): a bob of the pelvis, a sway
  // of the body, a nod, swinging arms and legs. Every animated frame gets
  // position keys of its bind offset besides its rotation keys.
  struct Swing {
    int Bone;
    std::array<double, 3> Axis;
    double Degrees;
  };
  const Swing swings[] = {{0, {0, 0, 1}, 0},   {1, {0, 1, 0}, 10}, {2, {1, 0, 0}, -15}, {3, {1, 0, 0}, 30},
                          {4, {1, 0, 0}, -30}, {5, {1, 0, 0}, -20}, {6, {1, 0, 0}, 20}};
  x += "AnimationSet Anim {\n";
  for (const Swing& s : swings) {
    x += " Animation {\n  { " + std::string(bones[s.Bone].Name) + " }\n  AnimationOptions { 1; 0; }\n";
    x += "  AnimationKey {\n   0;\n   3;\n";
    for (int k = 0; k < 3; ++k) {
      const double half = (k == 1 ? s.Degrees : 0) * pi / 360.0;
      x += "   " + std::to_string(k * 4800) + ";4;" + Num(std::cos(half)) + "," + Num(s.Axis[0] * std::sin(half)) + "," +
           Num(s.Axis[1] * std::sin(half)) + "," + Num(s.Axis[2] * std::sin(half)) + (k < 2 ? ";;,\n" : ";;;\n");
    }
    x += "  }\n  AnimationKey {\n   2;\n   3;\n";
    for (int k = 0; k < 3; ++k) {
      std::array<double, 3> t = bones[s.Bone].Local;
      if (s.Bone == 0 && k == 1) t[2] += 0.1;
      x += "   " + std::to_string(k * 4800) + ";3;" + Num(t[0]) + "," + Num(t[1]) + "," + Num(t[2]) +
           (k < 2 ? ";;,\n" : ";;;\n");
    }
    x += "  }\n }\n";
  }
  x += "}\n";

  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << x;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

void GenerateTestCharacter(const std::filesystem::path& dataDir) {
  WriteTestCharacter(dataDir / kTestCharacterFile);
}

}  // namespace datagen
