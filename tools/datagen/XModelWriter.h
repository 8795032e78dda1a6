// The model kit: writes .x text files of frames with static or skinned
// meshes (normals, texture coordinates, materials, skin weights) and
// animation sets of rotation and position keys. Numbers are written with a
// "." and six decimals whatever the locale, so the files are the same bytes
// on every run; the generated models of the game's world are made with it.
#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

using XVec2 = std::array<double, 2>;
using XVec3 = std::array<double, 3>;
using XMatrix = std::array<double, 16>;  // row-vector .x matrix, translation in 12..14

XMatrix XIdentity();
XMatrix XTranslation(const XVec3& T);

struct XMaterialDef {
  std::string Name;
  std::array<double, 4> Diffuse{1, 1, 1, 1};  // r, g, b, a
  double Power = 0;
  XVec3 Specular{0, 0, 0};
  XVec3 Emissive{0, 0, 0};
  std::string Texture;  // "" for none
};

// One bone's influences on a skinned mesh.
struct XSkinWeightsDef {
  std::string Bone;
  std::vector<std::pair<int, double>> Weights;  // vertex, weight
  XMatrix Offset = XIdentity();                 // mesh space to bone space
};

struct XMeshDef {
  std::string Name;
  std::vector<XVec3> Positions;
  std::vector<std::vector<int>> Faces;  // vertex indices of each polygon
  // Optional: normals and the normal indices of each face.
  std::vector<XVec3> Normals;
  std::vector<std::vector<int>> FaceNormals;
  std::vector<XVec2> TexCoords;  // optional, one per position
  // Optional: materials (names of top-level materials) and the material of
  // each face; fewer face entries than faces repeat the last one.
  std::vector<std::string> Materials;
  std::vector<int> FaceMaterials;
  // Skinned when not empty.
  int MaxWeightsPerVertex = 0, MaxWeightsPerFace = 0;
  std::vector<XSkinWeightsDef> Skin;
};

struct XFrameDef {
  std::string Name;
  XMatrix Transform = XIdentity();
  std::vector<XMeshDef> Meshes;
  std::vector<XFrameDef> Children;
};

struct XRotationKey {
  int Tick;
  std::array<double, 4> Wxyz;
};
struct XPositionKey {
  int Tick;
  XVec3 Position;
};
struct XAnimationDef {
  std::string Frame;
  std::vector<XRotationKey> Rotations;
  std::vector<XPositionKey> Positions;
};
struct XAnimationSetDef {
  std::string Name;
  std::vector<XAnimationDef> Animations;
};

struct XModelDef {
  std::string Comment;  // one "//" line under the file header; "" for none
  int TicksPerSecond = 4800;
  std::vector<XMaterialDef> Materials;
  std::vector<XFrameDef> Frames;
  std::vector<XAnimationSetDef> AnimationSets;
};

// A white material named Name over the texture file Texture.
inline XMaterialDef XTexturedMaterial(const std::string& Name, const std::string& Texture) {
  XMaterialDef m;
  m.Name = Name;
  m.Texture = Texture;
  return m;
}

// A frame named Name at Transform holding the one mesh Mesh.
inline XFrameDef XMeshFrame(const std::string& Name, const XMatrix& Transform, const XMeshDef& Mesh) {
  XFrameDef f;
  f.Name = Name;
  f.Transform = Transform;
  f.Meshes = {Mesh};
  return f;
}

// The text of the .x file.
std::string XModelText(const XModelDef& Model);
// Writes it as File, making its folder; throws std::runtime_error on failure.
void WriteXModel(const XModelDef& Model, const std::filesystem::path& File);

}  // namespace datagen
