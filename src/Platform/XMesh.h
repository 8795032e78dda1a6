// Our mesh and skin-mesh layer, the stand-in for the D3DX meshes the model
// code creates, loads from .x data, locks, sorts by attribute and skins on
// the CPU. Drawing is not done here: a mesh hands its vertex block, its
// 16-bit index block and its attribute table (subset ranges) to the graphics
// device, which owns the vertex buffers.
//
// Vertex layout (D3D flexible vertex format, fields in this order, packed,
// 4-byte aligned): position 3 floats (Fvf::Xyz), normal 3 floats
// (Fvf::Normal), diffuse colour ARGB uint32 (Fvf::Diffuse), specular colour
// ARGB uint32 (Fvf::Specular), then N texture coordinate sets (N in bits
// 8..11), each of 2 floats unless the size bits 16 + 2i say otherwise
// (0: 2, 1: 3, 2: 4, 3: 1 floats). A mesh loaded from .x has
// Xyz | Normal (when it has normals) | Diffuse (when it has vertex colours)
// | Tex1 (when it has texture coordinates): stride 12, 24, 28 or 36 bytes.
//
// Indices are 16-bit, three per face; a mesh holds at most 65535 vertices.
// Each face has a 32-bit attribute id (its material).
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "D3DXMath.h"

namespace xfile {
class DataObject;
}

namespace xmesh {

class MeshError : public std::runtime_error {
 public:
  explicit MeshError(const std::string& msg) : std::runtime_error(msg) {}
};

namespace Fvf {
constexpr uint32_t Xyz = 0x002;
constexpr uint32_t Normal = 0x010;
constexpr uint32_t Diffuse = 0x040;
constexpr uint32_t Specular = 0x080;
constexpr uint32_t TexCountMask = 0xF00;
constexpr uint32_t TexCountShift = 8;
constexpr uint32_t Tex1 = 0x100;
}  // namespace Fvf

// Mesh option bits, kept as the mesh's stored options (memory placement is
// the device's business; 32-bit indices are not supported).
namespace MeshOptions {
constexpr uint32_t Bit32 = 0x001;
constexpr uint32_t WriteOnly = 0x088;
constexpr uint32_t SystemMem = 0x110;
constexpr uint32_t Managed = 0x220;
}  // namespace MeshOptions

constexpr uint32_t kMaxVertices = 65535;
constexpr uint32_t kMaxFaces = 1u << 24;
// Adjacency entry of an edge no other face shares.
constexpr uint32_t kNoFace = 0xFFFFFFFFu;

// Byte offsets of the fields of one vertex; -1 when absent.
struct VertexLayout {
  uint32_t Size = 0;
  int32_t Normal = -1, Diffuse = -1, Specular = -1, Tex0 = -1;
  uint32_t TexCount = 0;
};
// The layout of a vertex format; an unsupported format raises MeshError.
VertexLayout LayoutOf(uint32_t fvf);

// One subset: the faces [FaceStart, FaceStart + FaceCount) all carry
// AttribId and use the vertices [VertexStart, VertexStart + VertexCount).
struct AttributeRange {
  uint32_t AttribId, FaceStart, FaceCount, VertexStart, VertexCount;
  bool operator==(const AttributeRange&) const = default;
};

namespace detail {
// Storage whose new elements are left unset on resize, for buffers a reader
// fills whole (zeroing them first would cost as much as the read).
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
template <class T>
using Buffer = std::vector<T, UnsetAllocator<T>>;
}  // namespace detail

class Mesh {
 public:
  // A mesh of the given size, all data zero. More than kMaxVertices vertices,
  // more than kMaxFaces faces, 32-bit indices or an unsupported format raise
  // MeshError.
  Mesh(uint32_t faceCount, uint32_t vertexCount, uint32_t fvf, uint32_t options = MeshOptions::SystemMem);
  // The same with the data left unset, for a reader that fills every byte
  // of the three buffers before it unlocks them (a cache read into place).
  struct Unset {};
  Mesh(uint32_t faceCount, uint32_t vertexCount, uint32_t fvf, uint32_t options, Unset);

  uint32_t FaceCount() const { return FFaces; }
  uint32_t VertexCount() const { return FVertices; }
  uint32_t GetFvf() const { return FFvf; }
  uint32_t GetOptions() const { return FOptions; }
  const VertexLayout& Layout() const { return FLayout; }
  uint32_t VertexSize() const { return FLayout.Size; }

  // Write access between Lock and Unlock; locking a locked buffer or
  // unlocking an unlocked one raises MeshError. Unlocking the index buffer
  // checks every index against the vertex count (MeshError when one is out
  // of range); unlocking the index or attribute buffer drops the attribute
  // table, which OptimizeAttrSort builds again.
  std::span<uint8_t> LockVertexBuffer();
  void UnlockVertexBuffer();
  std::span<uint16_t> LockIndexBuffer();
  void UnlockIndexBuffer();
  std::span<uint32_t> LockAttributeBuffer();
  void UnlockAttributeBuffer();

  // Read access at any time.
  std::span<const uint8_t> Vertices() const { return FVertexData; }
  std::span<const uint16_t> Indices() const { return FIndexData; }
  std::span<const uint32_t> Attributes() const { return FAttribData; }
  d3dx::Vector3 Position(uint32_t vertex) const;
  // Grows on every unlock of that buffer, so that an uploader can tell stale
  // copies.
  uint32_t VertexRevision() const { return FVertexRevision; }
  uint32_t IndexRevision() const { return FIndexRevision; }

  // Sorts the faces by attribute id (stable: faces of one attribute keep
  // their order) and builds the attribute table, one range per attribute id
  // present, ascending. The adjacency (3 per face), when given, is reordered
  // and renumbered with the faces. faceRemap receives, per new face, its old
  // index.
  void OptimizeAttrSort(std::vector<uint32_t>* adjacency = nullptr,
                        std::vector<uint32_t>* faceRemap = nullptr);
  // For buffers filled from a file: unlocks the index and attribute buffers
  // (both locked), checks every index against the vertex count and every
  // attribute id against idLimit, and builds the attribute table as
  // OptimizeAttrSort does. Faces already in attribute order (as a cache
  // writes them) are checked and tabled in one walk and never moved. False
  // when an index or an id is out of range; the faces are then zeroed and the
  // table left empty, so the mesh is sound but draws nothing.
  bool UnlockCheckedFaces(uint32_t idLimit);
  const std::vector<AttributeRange>& AttributeTable() const { return FAttribTable; }
  // The range of that attribute id, or null when no face carries it or the
  // mesh is not sorted.
  const AttributeRange* FindAttributeRange(uint32_t attribId) const;

  // A copy in another vertex format: each vertex's position and first
  // texture coordinate set (the floats both formats have) are copied, every
  // other field is zero; indices, attributes and the attribute table are kept.
  std::unique_ptr<Mesh> CloneMeshFvf(uint32_t options, uint32_t fvf) const;

 private:
  uint32_t FFaces, FVertices, FFvf, FOptions;
  VertexLayout FLayout;
  detail::Buffer<uint8_t> FVertexData;
  detail::Buffer<uint16_t> FIndexData;
  detail::Buffer<uint32_t> FAttribData;
  std::vector<AttributeRange> FAttribTable;
  enum class FaceWalk { Tabled, OutOfRange, Unsorted };
  // Builds the table of faces in attribute order in one walk, checking ids
  // against maxId and indices against the vertex count; the table stays
  // empty unless the walk gives Tabled.
  FaceWalk TableSortedFaces(uint32_t maxId);

  bool FVertexLocked = false, FIndexLocked = false, FAttribLocked = false;
  uint32_t FVertexRevision = 0, FIndexRevision = 0;
};

// Three face indices per face: the neighbour across each edge (v0-v1, v1-v2,
// v2-v0), or kNoFace. Vertices with identical positions count as one point,
// so vertices split by normals still join their faces.
std::vector<uint32_t> GenerateAdjacency(const Mesh& mesh);

struct BoneInfluences {
  std::vector<uint32_t> Vertices;
  std::vector<float> Weights;
};

// A bind-pose mesh with its bones: names, offset matrices (mesh space to
// bone space) and the vertices each bone moves with their weights.
class SkinMesh {
 public:
  SkinMesh(Mesh mesh, uint32_t boneCount);

  Mesh& GetMesh() { return *FMesh; }
  const Mesh& GetMesh() const { return *FMesh; }
  uint32_t BoneCount() const { return static_cast<uint32_t>(FBones.size()); }

  // Vertices must be below the vertex count and both lists equally long
  // (MeshError otherwise).
  void SetBoneInfluence(uint32_t bone, std::span<const uint32_t> vertices, std::span<const float> weights);
  const BoneInfluences& GetBoneInfluence(uint32_t bone) const;
  void SetBoneName(uint32_t bone, const std::string& name);
  const std::string& GetBoneName(uint32_t bone) const;
  void SetBoneOffset(uint32_t bone, const d3dx::Matrix& offset);
  const d3dx::Matrix& GetBoneOffset(uint32_t bone) const;

  // A copy of the bind-pose mesh to draw (same format, faces, attributes),
  // with the given options. Influences of weight below minWeight are left
  // out of the skinning from now on; the rest keep their weights as given.
  std::unique_ptr<Mesh> GenerateSkinnedMesh(float minWeight, uint32_t options = MeshOptions::WriteOnly);

  // Skins the bind pose into out (a mesh from GenerateSkinnedMesh): each
  // vertex's position is the weighted sum of position x boneTransforms[b],
  // its normal the weighted sum of normal x the rotation part, normalised.
  // A vertex without influences keeps its bind pose. boneTransforms holds at
  // least BoneCount() matrices (bone offset x the bone frame's matrix).
  void UpdateSkinnedMesh(std::span<const d3dx::Matrix> boneTransforms, Mesh& out);
  // The same into a raw vertex array of VertexCount() vertices in this mesh's
  // layout whose other fields are already filled; only positions and normals
  // are written.
  void UpdateSkinnedVertices(std::span<const d3dx::Matrix> boneTransforms, std::span<uint8_t> out);

  // Moves the mesh out (for meshes without bones); the skin mesh is then
  // empty and must not be used further.
  std::unique_ptr<Mesh> TakeMesh() { return std::move(FMesh); }

 private:
  struct Bone {
    std::string Name;
    d3dx::Matrix Offset;
    BoneInfluences Influences;
  };
  // The bone of that index; one out of range raises MeshError.
  const Bone& BoneAt(uint32_t bone) const;
  Bone& BoneAt(uint32_t bone);
  void Compile();
  std::unique_ptr<Mesh> FMesh;
  std::vector<Bone> FBones;
  float FMinWeight = 0;
  bool FCompiled = false;
  // Per vertex, its influences in FEntries[FStart[v] .. FStart[v + 1]).
  std::vector<uint32_t> FStart;
  struct Entry {
    uint32_t Bone;
    float Weight;
  };
  std::vector<Entry> FEntries;
};

struct Material {
  float Diffuse[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  float Power = 0;
  float Specular[3] = {0, 0, 0};
  float Emissive[3] = {0, 0, 0};
  std::string TextureFilename;  // empty when the material names none
};

struct LoadedMesh {
  std::string Name;                // the .x object's name, may be empty
  std::unique_ptr<SkinMesh> Skin;  // always set; BoneCount() 0 for a static mesh
  std::vector<Material> Materials;
  std::vector<uint32_t> Adjacency;  // 3 per face, for the sorted faces
};

// Builds a mesh from a .x "Mesh" data object: polygons fanned into triangles
// (v0, vi, vi+1) keeping their material; a position used with different
// normals split into one vertex per normal (the first normal keeps the
// position's index, the others are appended in the order met); texture
// coordinates and colours taken per position; materials inline or by
// reference (a face list shorter than the faces repeats its last entry);
// skin weights spread onto every vertex split from their position; the faces
// sorted by material with the attribute table built. Bad data raises
// MeshError naming the mesh, as do more than kMaxVertices vertices after the
// split.
LoadedMesh LoadMeshFromX(const xfile::DataObject& mesh);

}  // namespace xmesh
