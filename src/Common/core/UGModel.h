// Models: a tree of frames (TGXFrame) carrying static or skinned meshes
// (TGMesh), named key animations (TGAnimationSet of TGXFrameAnim), the model
// itself (TGModel) and its resource "Model" (TGModelRes), which loads a model
// from its .x file or from the ".dmp" dump beside it.
//
// Matrices are row-vector D3DX matrices: point x matrix, translation in the
// fourth row; A x B applies A first. A frame's Combined is its Transform x
// the parent's Combined.
//
// The dump is one value stream (ValueStream.h):
//   model:  String texture directory, Integer faces, Integer vertices, frame,
//           Integer set count, sets
//   frame:  String name, raw 64 FileMatrix, Integer mesh count, meshes,
//           Integer child count, frames
//   mesh:   String name, Integer F, V, B, M, M x (String texture, Integer
//           diffuse, Integer specular, Single power), Integer FVF, Integer
//           options, raw V x vertex size, raw F x 6 indices, raw F x 4
//           attributes; with B > 0: B x (Integer n, raw n x 4 vertices,
//           raw n x 4 weights), B String bone names, Integer + raw bone
//           offsets, Integer + raw adjacency
//   set:    String name, Single length, Integer count, frame animations
//   anim:   String frame name, then matrix, rotation, scale and position
//           keys, each an Integer count and a raw block of key records
// A skinned mesh stores its bind pose. The reader checks every count, size
// and index against the format and the bytes left before it allocates.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "D3DXMath.h"
#include "DeviceLink.h"
#include "UGResource.h"
#include "UGTexture.h"
#include "UGUtils.h"
#include "XMesh.h"

namespace xfile {
class DataObject;
class XFile;
}  // namespace xfile
namespace valuestream {
class ValueReader;
class ValueWriter;
}  // namespace valuestream

class TGGraphicsDevice;
class TGModel;
class TGXFrame;

constexpr uint32_t kMaxModelBones = 64;
constexpr int32_t kMaxShadowFaces = 10000;
// Influences below this weight are dropped from skinning.
constexpr float kMinBoneWeight = 0.3f;

struct TGModelMaterial {
  std::string TextureFileName;  // texture directory + file name; empty for none
  uint32_t Diffuse = 0;         // ARGB
  uint32_t Specular = 0;        // RGB, alpha 0
  float Power = 0;
};

struct TGEdgeRec {
  uint16_t A = 0, B = 0;
  int32_t Face1 = 0;
  int32_t Face2 = -1;  // -1 while no second face shares the edge
};

class TGMesh {
 public:
  // From a .x "Mesh" data object.
  TGMesh(TGModel& Model, const xfile::DataObject& DataObj);
  // From a mesh record of a dump.
  TGMesh(TGModel& Model, valuestream::ValueReader& Reader);
  ~TGMesh();
  TGMesh(const TGMesh&) = delete;
  TGMesh& operator=(const TGMesh&) = delete;

  std::string Name;
  bool Visible = true;

  // Faces drawn (0 for a hidden mesh).
  int32_t DrawMesh();
  // The drawn mesh of a skinned mesh, from its skin mesh.
  void GenerateMesh();
  // Points every bone at the Combined matrix of the frame of its name.
  void FindBones(TGXFrame& Root);
  void GenerateEdgeInfo();
  // Drops the generated mesh of a skinned mesh (it comes back at the next draw).
  void ReleaseSkinnedMesh();
  std::array<uint16_t, 3> GetFace(int32_t Index) const;
  TGVector3 GetVertex(int32_t Index) const;
  void SetTexture(int32_t Material, const std::string& FileName);
  // The material's diffuse colour (ARGB) the next draws use.
  void SetDiffuse(int32_t Material, uint32_t Color);
  void WriteDump(valuestream::ValueWriter& Writer) const;

  bool IsSkinned() const { return FDXSkinMesh != nullptr; }
  TGModel& Model() const { return *FModel; }
  uint32_t SubsetCount() const { return FSubsetCount; }
  uint32_t MaterialCount() const { return static_cast<uint32_t>(FMaterials.size()); }
  int32_t FaceCount() const { return FFaceCount; }
  int32_t VertexCount() const { return FVertexCount; }
  uint32_t BoneCount() const { return static_cast<uint32_t>(FBoneNames.size()); }
  const std::string& BoneName(uint32_t Bone) const { return FBoneNames.at(Bone); }
  const TGModelMaterial& Material(uint32_t Index) const { return FMaterials.at(Index); }
  const std::vector<TGEdgeRec>& Edges() const { return FEdges; }
  const std::vector<xmesh::AttributeRange>& AttributeTable() const { return FAttributeTable; }
  // The mesh that is drawn (null for a skinned mesh after a lost device).
  const xmesh::Mesh* DXMesh() const { return FDXMesh.get(); }
  const xmesh::SkinMesh* DXSkinMesh() const { return FDXSkinMesh.get(); }
  // The bone matrices (bone offset x bone frame's Combined) of every bone.
  void BuildBoneMatrices(d3dx::Matrix* Out) const;
  // Skins the drawn mesh for the current bone frames (part of a draw).
  void UpdateSkin();

 private:
  void TakeStaticMesh(std::unique_ptr<xmesh::Mesh> Mesh);
  const xmesh::Mesh& SourceMesh() const;
  void DrawSubset(uint32_t AttribId);

  TGModel* FModel;
  std::unique_ptr<xmesh::Mesh> FDXMesh;
  std::unique_ptr<xmesh::SkinMesh> FDXSkinMesh;
  uint32_t FSubsetCount = 0;
  std::vector<xmesh::AttributeRange> FAttributeTable;
  int32_t FFaceCount = 0, FVertexCount = 0;
  std::vector<d3dx::Matrix> FBoneOffsets;
  std::vector<uint32_t> FAdjacency;
  std::vector<const TGMatrix*> FBoneFrameMatrices;
  std::vector<std::string> FBoneNames;
  std::vector<TGEdgeRec> FEdges;
  std::vector<TGModelMaterial> FMaterials;
};

class TGXFrame {
 public:
  // The root "_RootFrame" with identity matrices.
  explicit TGXFrame(TGModel& Model);
  // From a .x "Frame" data object.
  TGXFrame(TGModel& Model, const xfile::DataObject& DataObj);
  // From a frame record of a dump; Depth is its nesting depth.
  TGXFrame(TGModel& Model, valuestream::ValueReader& Reader, int32_t Depth = 0);
  ~TGXFrame();
  TGXFrame(const TGXFrame&) = delete;
  TGXFrame& operator=(const TGXFrame&) = delete;

  std::string Name;
  TGMatrix Transform;
  TGMatrix Combined;
  bool Locked = false;
  TGMatrix FileMatrix;

  TGXFrame* FindFrame(const std::string& FrameName);
  TGMesh* FindMesh(const std::string& MeshName);
  void UpdateMatrices(const TGMatrix& Parent);
  int32_t Draw();
  void ResetTransforms();
  void LinkBones(TGXFrame& Root);
  void ReleaseSkinnedMeshes();
  void CountVerticesAndFaces(uint32_t& Vertices, uint32_t& Faces) const;
  int32_t MeshCount() const { return static_cast<int32_t>(FMeshes.size()); }
  TGMesh& GetMesh(int32_t Index) const { return *FMeshes.at(static_cast<size_t>(Index)); }
  int32_t ChildCount() const { return static_cast<int32_t>(FChildren.size()); }
  TGXFrame& GetChild(int32_t Index) const { return *FChildren.at(static_cast<size_t>(Index)); }
  void AddMesh(std::unique_ptr<TGMesh> Mesh) { FMeshes.push_back(std::move(Mesh)); }
  void AddChild(std::unique_ptr<TGXFrame> Frame) { FChildren.push_back(std::move(Frame)); }
  TGModel& Model() const { return *FModel; }
  void WriteDump(valuestream::ValueWriter& Writer) const;

 private:
  std::vector<std::unique_ptr<TGMesh>> FMeshes;
  std::vector<std::unique_ptr<TGXFrame>> FChildren;
  TGModel* FModel;
};

// Key records; these layouts are also the raw key blocks of the dump.
#pragma pack(push, 1)
struct TGMatrixKey {
  float Time;
  TGMatrix Value;
};
struct TGRotationKey {
  float Time;
  d3dx::Quaternion Value;  // x, y, z, w as read from the file
};
struct TGVectorKey {
  float Time;
  TGVector3 Value;
};
#pragma pack(pop)
static_assert(sizeof(TGMatrixKey) == 68 && sizeof(TGRotationKey) == 20 && sizeof(TGVectorKey) == 16);

// Ticks of a .x animation key per second.
constexpr double kAnimTicksPerSecond = 4800.0;

class TGXFrameAnim {
 public:
  // From a .x "Animation" data object; Length grows to its latest key time.
  TGXFrameAnim(TGXFrame& Root, float& Length, const xfile::DataObject& DataObj);
  // From a frame animation record of a dump.
  TGXFrameAnim(TGXFrame& Root, valuestream::ValueReader& Reader);
  // Made in code, animating Frame with the given keys.
  TGXFrameAnim(TGXFrame& Frame, std::vector<TGMatrixKey> MatrixKeys, std::vector<TGRotationKey> RotationKeys,
               std::vector<TGVectorKey> ScaleKeys, std::vector<TGVectorKey> PositionKeys);

  TGXFrame* FAffectFrame = nullptr;

  void Apply(float Time);
  void ApplyBlended(float T1, float T2, float W);
  // The key value at Time; false when the list has no keys. A rotation comes
  // out with its w negated, ready for use.
  bool GetMatrixKey(float Time, TGMatrix& Out) const;
  bool GetRotationKey(float Time, d3dx::Quaternion& Out) const;
  bool GetScaleKey(float Time, TGVector3& Out) const;
  bool GetPositionKey(float Time, TGVector3& Out) const;
  void WriteDump(valuestream::ValueWriter& Writer) const;

  const std::vector<TGMatrixKey>& MatrixKeys() const { return FMatrixKeys; }
  const std::vector<TGRotationKey>& RotationKeys() const { return FRotationKeys; }
  const std::vector<TGVectorKey>& ScaleKeys() const { return FScaleKeys; }
  const std::vector<TGVectorKey>& PositionKeys() const { return FPositionKeys; }

 private:
  void ReadKeys(const xfile::DataObject& Key, float& Length);
  // M := identity x scaling x rotation x translation, each when given.
  void SetComposed(const TGVector3* Scale, const d3dx::Quaternion* Rotation, const TGVector3* Position);
  // SetComposed without a scale, when the products would change nothing;
  // false when they must be worked out.
  bool ComposeRotationAndPosition(const d3dx::Quaternion& Rotation, const TGVector3* Position);
  // Notes which of the four key lists run in time order, and the arcs
  // between neighbouring rotation keys.
  void NoteKeyOrder();

  std::vector<TGMatrixKey> FMatrixKeys;
  std::vector<TGRotationKey> FRotationKeys;
  std::vector<TGVectorKey> FScaleKeys;
  std::vector<TGVectorKey> FPositionKeys;
  // Matrix, rotation, scale and position keys in time order (found by halving).
  std::array<bool, 4> FKeysInOrder{};
  // The slerp arc from each rotation key to the next.
  std::vector<d3dx::SlerpArc> FRotationArcs;
};

class TGAnimationSet {
 public:
  // From a .x "AnimationSet" data object; frames are found from Root.
  TGAnimationSet(TGXFrame& Root, const xfile::DataObject& DataObj);
  // From a set record of a dump.
  TGAnimationSet(TGXFrame& Root, valuestream::ValueReader& Reader);
  // An empty set made in code.
  explicit TGAnimationSet(const std::string& SetName) : Name(SetName) {}

  std::string Name;
  float Length = 0;  // seconds: the latest key time

  void SetTime(float Time);
  void BlendTimes(float T1, float T2, float W);
  int32_t FrameAnimCount() const { return static_cast<int32_t>(FFrameAnims.size()); }
  TGXFrameAnim& GetFrameAnim(int32_t Index) const { return *FFrameAnims.at(static_cast<size_t>(Index)); }
  TGXFrameAnim* FindFrameAnim(const std::string& FrameName) const;
  void AddFrameAnim(std::unique_ptr<TGXFrameAnim> Anim) { FFrameAnims.push_back(std::move(Anim)); }
  void WriteDump(valuestream::ValueWriter& Writer) const;

 private:
  std::vector<std::unique_ptr<TGXFrameAnim>> FFrameAnims;
};

class TGModel {
 public:
  // From a parsed .x file. Device may be null for a model that is never drawn.
  TGModel(TGGraphicsDevice* Device, TGAbstractResManager* ResManager, const std::string& Path, bool Shadow,
          const xfile::XFile& File);
  // From a dump.
  TGModel(TGGraphicsDevice* Device, valuestream::ValueReader& Reader, TGAbstractResManager* ResManager);
  ~TGModel();
  TGModel(const TGModel&) = delete;
  TGModel& operator=(const TGModel&) = delete;

  void Draw(const TGVector3& Position, const TGVector3& Angles, float Scale);
  void DrawWithMatrix(const TGMatrix& World);
  int32_t AnimationSetCount() const { return static_cast<int32_t>(FAnimationSets.size()); }
  TGAnimationSet& GetAnimationSet(int32_t Index) const {
    return *FAnimationSets.at(static_cast<size_t>(Index));
  }
  TGXFrame& RootFrame() const { return *FRootFrame; }
  TGMesh& SafeGetMesh(const std::string& Name) const;
  void WriteDump(valuestream::ValueWriter& Writer) const;
  void DeviceLost();

  const std::string& TextureDir() const { return FTextureDir; }
  TGGraphicsDevice* Device() const { return FDevice; }
  TGAbstractResManager* ResManager() const { return FResManager; }
  bool Shadow() const { return FShadow; }
  uint32_t TotalFaces() const { return FTotalFaces; }
  uint32_t TotalVertices() const { return FTotalVertices; }

 private:
  void RegisterLostHandler();

  std::string FTextureDir;
  std::unique_ptr<TGXFrame> FRootFrame;
  std::vector<std::unique_ptr<TGAnimationSet>> FAnimationSets;
  TGGraphicsDevice* FDevice;
  TGAbstractResManager* FResManager;
  bool FShadow = false;
  uint32_t FTotalFaces = 0, FTotalVertices = 0;
  DeviceLink FLink;
};

// The resource "Model": attributes Root, Path and Shadow; the configuration
// root's GenerateGFX makes it write the dump when none exists.
class TGModelRes : public TGResource {
 public:
  static const TGResourceClass Class;
  TGModelRes(const TGResContextRec& Context, const IGXMLNodePtr& Node);
  ~TGModelRes() override;
  const TGResourceClass& ClassType() const override { return Class; }

  TGModel& Model() const { return *FModel; }
  const std::string& SourceName() const { return FSourceName; }
  const std::string& DumpName() const { return FDumpName; }

 private:
  std::unique_ptr<TGModel> FModel;
  std::string FSourceName, FDumpName;
};

namespace UGModel {

// The texture of a material's file name: the name up to its first "." names
// a sequence, searched in the manager's sequence pools in order; the page
// texture of fragment 0 of frame 0 of the first found. Empty name, no
// manager or no such sequence: none.
IGTexturePtr FindSeqTexture(const TGAbstractResManager* Manager, const std::string& FileName);
// Draws the faces of one attribute range of Mesh, held in memory, as an
// indexed triangle list in the device's current state (an empty range draws
// nothing). Every mesh the game draws goes through here.
void DrawMeshRange(TGGraphicsDevice& Device, const xmesh::Mesh& Mesh, const xmesh::AttributeRange& Range);
// Source and dump file names of a "Model" element's Root and Path.
std::string ModelRoot(const std::string& Root);
std::string DumpFileName(const std::string& Root, const std::string& Path);
// The texture directory of a path: up to and including its last "/" or "\".
std::string TextureDirOf(const std::string& Path);
// Reads a whole dump held in memory (the fuzz target and the resource use it).
std::unique_ptr<TGModel> ReadDump(TGGraphicsDevice* Device, std::string_view Bytes,
                                  TGAbstractResManager* Manager);

}  // namespace UGModel
