// The resource "CustomMesh": static level geometry lit by a baked lightmap.
// The art gives two models of the same triangles, a diffuse one (mesh
// "Diffuse", colour textures, frame "Diffuse_Frame") and a lightmap one
// (mesh "Lightmap", the lightmap's coordinates). TCustomMesh merges them into
// one mesh with both coordinate sets, draws it with the colour texture in
// stage 0 and the lightmap in stage 1, and keeps the merge in a cache file.
//
// The cache lives below the per-user cache folder ("Path" relative, no
// ".."), is replaced atomically, and starts with a magic, a version and the
// size and time of both source models. Everything in it is checked before
// anything is allocated; a file that does not fit is logged, deleted and the
// mesh built again. A cache that cannot be written is logged and the mesh
// kept in memory.
//
// Cache layout (little-endian): "ZVCM", u32 version, diffuse stamp, lightmap
// stamp (each u64 size, i64 modification time in ns since 1970), u32 F, V,
// M, V merged vertices, F x 3 u16 indices, F u32 attribute ids (faces in
// attribute order), M materials (string, u32 diffuse, u32 specular, f32
// power), string lightmap texture name; a string is a u32 length and its
// bytes. Loading reads the three blocks straight into the mesh and checks
// and tables the faces in one walk, so a level starts about as fast as the
// bytes can be read.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FileIO.h"
#include "UGModel.h"
#include "UGResource.h"
#include "XMesh.h"

class TGGraphicsDevice;

// One merged vertex (format 0x242): white when it got lightmap coordinates,
// opaque red when no lightmap face matched it.
struct TMergedVertex {
  float X, Y, Z;
  uint32_t Color;
  float U, V;    // diffuse texture
  float LU, LV;  // lightmap
};
static_assert(sizeof(TMergedVertex) == 32);

namespace UCustomMesh {

constexpr uint32_t kMergedFvf = 0x242;
constexpr uint32_t kLit = 0xFFFFFFFFu;
constexpr uint32_t kUnlit = 0xFFFF0000u;
constexpr float kMatchTolerance = 0.001f;
constexpr uint32_t kCacheVersion = 2;

struct TMergeResult {
  std::vector<TMergedVertex> Vertices;  // the diffuse vertices, then the split copies
  std::vector<uint16_t> Indices;        // the diffuse indices, split corners redirected
  uint32_t Split = 0;
  std::vector<std::string> Warnings;  // one per diffuse face no lightmap face matched
};

// Gives every diffuse vertex the lightmap coordinates (the lightmap
// vertices' U, V) of the first lightmap face whose corners all lie on the
// diffuse face's corners (each coordinate within 0.001), corners paired by
// position in the order 0, 1, 2. A vertex two faces give different
// coordinates is split for the later face. More than 65535 vertices raise
// at "TCustomMesh.LoadFromSrcModels".
TMergeResult MergeLightmap(std::span<const TMergedVertex> Diffuse, std::span<const uint16_t> DiffuseIndices,
                           std::span<const TMergedVertex> Lightmap,
                           std::span<const uint16_t> LightmapIndices);

// What a source model file is, as far as the cache can tell.
struct TSourceStamp {
  uint64_t Size = 0;
  int64_t Time = 0;
  bool operator==(const TSourceStamp&) const = default;
};
TSourceStamp StampOf(const std::string& FileName);

// What a cache is written from.
struct TCacheData {
  std::vector<TMergedVertex> Vertices;
  std::vector<uint16_t> Indices;
  std::vector<uint32_t> Attributes;
  std::vector<TGModelMaterial> Materials;
  std::string LightmapName;
};
std::string WriteCache(const TCacheData& Data, const TSourceStamp& Diffuse, const TSourceStamp& Lightmap);

// What a cache loads into: the mesh (managed, format 0x242, every index
// below its vertex count, every id below the material count, attribute
// table built and not empty), its materials and the lightmap's name.
struct TCacheMesh {
  std::unique_ptr<xmesh::Mesh> Mesh;
  std::vector<TGModelMaterial> Materials;
  std::string LightmapName;
};
// False, with the reason in Problem, when Bytes are not a whole, sound cache
// of these two sources. Counts are checked against the size before anything
// is allocated.
bool ReadCache(std::string_view Bytes, const TSourceStamp& Diffuse, const TSourceStamp& Lightmap,
               TCacheMesh& Out, std::string& Problem);
// The same from a file opened for reading.
bool ReadCache(fileio::FileReader& File, const TSourceStamp& Diffuse, const TSourceStamp& Lightmap,
               TCacheMesh& Out, std::string& Problem);
// The mesh of merged vertices, indices and ids, its faces sorted by id;
// an index or id out of range raises at Where.
std::unique_ptr<xmesh::Mesh> MakeMergedMesh(const TCacheData& Data, const char* Where);

// The cache file for a "Path" below the per-user cache folder; empty for an
// empty, absolute or climbing ("..") path.
std::string CacheFileName(const std::string& Path);

// Registers "CustomMesh" once (after the engine's resource types).
void RegisterClasses();

}  // namespace UCustomMesh

class TCustomMesh : public TGResource {
 public:
  static const TGResourceClass Class;
  // Loads the cache when it exists and fits the source models; otherwise
  // the first Draw builds it.
  TCustomMesh(const TGResContextRec& Context, const IGXMLNodePtr& Node);
  ~TCustomMesh() override;
  const TGResourceClass& ClassType() const override { return Class; }

  // True when a sound cache was loaded; a spoilt one is deleted.
  bool LoadFromFile();
  void LoadFromSrcModels();
  void SaveToFile();
  void Draw();

  const xmesh::Mesh* Mesh() const { return FMesh.get(); }
  uint32_t FaceCount() const { return FFaceCount; }
  uint32_t VertexCount() const { return FVertexCount; }
  uint32_t SubsetCount() const { return FSubsetCount; }
  const std::vector<TGModelMaterial>& Materials() const { return FMaterials; }
  const std::string& LightmapTextureName() const { return FLightmapTextureName; }
  const std::string& CacheFile() const { return FCacheFile; }
  int32_t ColorMultiplier() const { return FColorMultiplier; }

 private:
  // The source models' stamps; false when a model is not loaded.
  bool SourceStamps(UCustomMesh::TSourceStamp& Diffuse, UCustomMesh::TSourceStamp& Lightmap) const;
  void TakeMesh(UCustomMesh::TCacheMesh Loaded, const char* Where);

  TGAbstractResManager* FManager;
  TGGraphicsDevice* FDevice;
  std::unique_ptr<xmesh::Mesh> FMesh;
  uint32_t FFaceCount = 0, FVertexCount = 0, FSubsetCount = 0;
  std::vector<TGModelMaterial> FMaterials;
  std::string FLightmapTextureName;
  std::string FCacheFile;
  std::string FDiffuseId, FLightmapId;
  int32_t FColorMultiplier = 1;
};
