/*
 * Builds the text of a .x file in memory, then saves it in one write. XModelText makes a Writer
 * whose methods append to one string, so the order of the calls is the order of the file: header,
 * materials, frames with their meshes, animation sets. Names and indices go out as given, so the
 * caller must keep them consistent. Small helpers share out the separators, and each relies on its
 * caller for the closing ones.
 */
#include "XModelWriter.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace datagen {
namespace {

// A number as the .x text format writes it: "." decimal point, fixed six
// decimals, independent of any locale.
std::string Num(double v) {
  // Anything that would round to zero is zeroed first, because to_chars keeps the sign: -3e-7
  // would otherwise differ in the text from 3e-7.
  if (std::fabs(v) < 5e-7) v = 0;  // no "-0.000000"
  // Room for a sign, 24 integer digits, the point and six decimals, so magnitudes must stay below
  // 1e24.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  // to_chars adds no terminating zero; r.ptr marks the end.
  return std::string(buf, r.ptr);
}

class Writer {
 public:
  std::string x;

  void Model(const XModelDef& m) {
    x += "xof 0303txt 0032\n";
    if (!m.Comment.empty()) x += "// " + m.Comment + "\n";
    // The skin header template is declared once, ahead of any mesh that uses it, and left out of
    // static models.
    if (AnySkinned(m.Frames))
      x += "template XSkinMeshHeader {\n <3CF169CE-FF7C-44ab-93C0-F78F62D172E2>\n WORD "
           "nMaxSkinWeightsPerVertex;\n"
           " WORD nMaxSkinWeightsPerFace;\n WORD nBones;\n}\n\n";
    x += "Header {\n 1;\n 0;\n 1;\n}\n\nAnimTicksPerSecond {\n " + std::to_string(m.TicksPerSecond) +
         ";\n}\n\n";
    // Materials precede the meshes and frames precede the animations that refer to them by name in
    // braces.
    for (const XMaterialDef& mat : m.Materials) Material(mat);
    for (const XFrameDef& f : m.Frames) Frame(f, "");
    for (const XAnimationSetDef& s : m.AnimationSets) AnimationSet(s);
  }

 private:
  // Searches depth first, since a skinned mesh may sit in a nested frame.
  static bool AnySkinned(const std::vector<XFrameDef>& frames) {
    for (const XFrameDef& f : frames) {
      for (const XMeshDef& mesh : f.Meshes)
        if (!mesh.Skin.empty()) return true;
      if (AnySkinned(f.Children)) return true;
    }
    return false;
  }

  // Each item brings its own closing semicolon and List adds the separator, so a last vector 1, 2,
  // 3 ends as "3.000000;;". An empty list writes nothing.
  template <class Items, class Write>
  void List(const Items& items, Write write) {
    for (size_t i = 0; i < items.size(); ++i) {
      x += "  ";
      write(items[i]);
      x += i + 1 < items.size() ? ",\n" : ";\n";
    }
  }
  template <class V>
  void Vec(const V& v) {
    for (double c : v) x += Num(c) + ";";
  }
  // The corner count comes first: {0, 1, 2} gives "3;0,1,2;".
  void Face(const std::vector<int>& f) {
    x += std::to_string(f.size()) + ";";
    for (size_t i = 0; i < f.size(); ++i) x += std::to_string(f[i]) + (i + 1 < f.size() ? "," : ";");
  }
  // The first closing semicolon ends the array of numbers, the second the matrix around it.
  static std::string Matrix(const XMatrix& m) {
    std::string s;
    for (size_t i = 0; i < m.size(); ++i) s += Num(m[i]) + (i + 1 < m.size() ? "," : ";;");
    return s;
  }

  void Material(const XMaterialDef& m) {
    x += "Material " + m.Name + " {\n ";
    Vec(m.Diffuse);
    // Vec ends every component itself, so a colour needs one more semicolon, while the plain
    // number Power takes just one.
    x += ";\n " + Num(m.Power) + ";\n ";
    Vec(m.Specular);
    x += ";\n ";
    Vec(m.Emissive);
    x += ";\n";
    if (!m.Texture.empty()) x += " TextureFilename {\n  \"" + m.Texture + "\";\n }\n";
    x += "}\n\n";
  }

  // Top-level frames end with a blank line; nested ones are indented by
  // their depth. Meshes keep one indentation wherever they sit.
  void Frame(const XFrameDef& f, const std::string& indent) {
    // Recursion adds one space per level, so only a call with an empty indent is top level.
    const bool top = indent.empty();
    x += indent + "Frame " + f.Name + " {\n" + indent + " FrameTransformMatrix {\n" + indent + "  " +
         Matrix(f.Transform) + "\n" + indent + " }\n" + (top ? "\n" : "");
    for (const XMeshDef& mesh : f.Meshes) Mesh(mesh);
    for (const XFrameDef& c : f.Children) Frame(c, indent + " ");
    x += indent + (top ? "}\n\n" : "}\n");
  }

  void Mesh(const XMeshDef& m) {
    x += " Mesh " + m.Name + " {\n  " + std::to_string(m.Positions.size()) + ";\n";
    List(m.Positions, [&](const XVec3& v) { Vec(v); });
    x += "  " + std::to_string(m.Faces.size()) + ";\n";
    List(m.Faces, [&](const std::vector<int>& f) { Face(f); });
    if (!m.Normals.empty()) {
      x += "  MeshNormals {\n  " + std::to_string(m.Normals.size()) + ";\n";
      List(m.Normals, [&](const XVec3& v) { Vec(v); });
      // These indices point into Normals, not Positions, and have their own count.
      x += "  " + std::to_string(m.FaceNormals.size()) + ";\n";
      List(m.FaceNormals, [&](const std::vector<int>& f) { Face(f); });
      x += "  }\n";
    }
    if (!m.TexCoords.empty()) {
      x += "  MeshTextureCoords {\n  " + std::to_string(m.TexCoords.size()) + ";\n";
      List(m.TexCoords, [&](const XVec2& v) { Vec(v); });
      x += "  }\n";
    }
    if (!m.Materials.empty()) {
      x += "  MeshMaterialList {\n  " + std::to_string(m.Materials.size()) + ";\n  " +
           std::to_string(m.FaceMaterials.size()) + ";\n";
      // Plain integers carry no semicolon of their own, so List would close this one short: {0, 1}
      // gives "0," then "1;;".
      for (size_t i = 0; i < m.FaceMaterials.size(); ++i)
        x += "  " + std::to_string(m.FaceMaterials[i]) + (i + 1 < m.FaceMaterials.size() ? ",\n" : ";;\n");
      for (const std::string& ref : m.Materials) x += "  { " + ref + " }\n";
      x += "  }\n";
    }
    if (!m.Skin.empty()) {
      // The bone count is the number of SkinWeights blocks that follow.
      x += "  XSkinMeshHeader {\n  " + std::to_string(m.MaxWeightsPerVertex) + ";\n  " +
           std::to_string(m.MaxWeightsPerFace) + ";\n  " + std::to_string(m.Skin.size()) + ";\n  }\n";
      for (const XSkinWeightsDef& s : m.Skin) SkinWeights(s);
    }
    x += " }\n";
  }

  // The pairs are split into two parallel lists, all vertex indices and then all weights: (4,
  // 0.25), (7, 0.75) gives 4, 7, then 0.25, 0.75.
  void SkinWeights(const XSkinWeightsDef& s) {
    x += "  SkinWeights {\n  \"" + s.Bone + "\";\n  " + std::to_string(s.Weights.size()) + ";\n";
    for (size_t i = 0; i < s.Weights.size(); ++i)
      x += "  " + std::to_string(s.Weights[i].first) + (i + 1 < s.Weights.size() ? ",\n" : ";\n");
    for (size_t i = 0; i < s.Weights.size(); ++i)
      x += "  " + Num(s.Weights[i].second) + (i + 1 < s.Weights.size() ? ",\n" : ";\n");
    x += "  " + Matrix(s.Offset) + "\n  }\n";
  }

  // The write callback must leave off the last semicolon, because Keys closes the values and the
  // key with ";;" and then adds "," or, after the last key, ";".
  template <class Key, class Write>
  void Keys(int type, const std::vector<Key>& keys, Write write) {
    x += "  AnimationKey {\n   " + std::to_string(type) + ";\n   " + std::to_string(keys.size()) + ";\n";
    for (size_t k = 0; k < keys.size(); ++k) {
      x += "   " + std::to_string(keys[k].Tick) + ";";
      write(keys[k]);
      x += k + 1 < keys.size() ? ";;,\n" : ";;;\n";
    }
    x += "  }\n";
  }

  void AnimationSet(const XAnimationSetDef& s) {
    x += "AnimationSet " + s.Name + " {\n";
    for (const XAnimationDef& a : s.Animations) {
      x += " Animation {\n  { " + a.Frame + " }\n  AnimationOptions { 1; 0; }\n";
      // A track without keys is omitted. Rotations are type 0 with four values, positions type 2
      // with three.
      if (!a.Rotations.empty())
        Keys(0, a.Rotations, [&](const XRotationKey& k) {
          x += "4;" + Num(k.Wxyz[0]) + "," + Num(k.Wxyz[1]) + "," + Num(k.Wxyz[2]) + "," + Num(k.Wxyz[3]);
        });
      if (!a.Positions.empty())
        Keys(2, a.Positions, [&](const XPositionKey& k) {
          x += "3;" + Num(k.Position[0]) + "," + Num(k.Position[1]) + "," + Num(k.Position[2]);
        });
      x += " }\n";
    }
    x += "}\n";
  }
};

}  // namespace

XMatrix XIdentity() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

XMatrix XTranslation(const XVec3& T) {
  XMatrix m = XIdentity();
  m[12] = T[0];
  m[13] = T[1];
  m[14] = T[2];
  return m;
}

std::string XModelText(const XModelDef& Model) {
  Writer w;
  w.Model(Model);
  return w.x;
}

void WriteXModel(const XModelDef& Model, const std::filesystem::path& File) {
  std::filesystem::create_directories(File.parent_path());
  // Binary mode keeps "\n" as one byte on Windows too.
  std::ofstream out(File, std::ios::binary);
  out << XModelText(Model);
  if (!out) throw std::runtime_error("cannot write " + File.string());
}

}  // namespace datagen
