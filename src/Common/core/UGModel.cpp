// Frames, meshes, the model and the "Model" resource. Animation sets live in
// UGModelAnim.cpp.
#include "UGModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FileIO.h"
#include "UGGraphicsDevice.h"
#include "UGSeqPool.h"
#include "ValueStream.h"
#include "XFile.h"

using UGUtils::RaiseError;
using valuestream::StreamReadError;

namespace {

// Shared by every skinned mesh; filled and consumed within one DrawMesh.
std::array<d3dx::Matrix, kMaxModelBones> gBoneMatrices;

// Frames nest at most this deep in a dump (a deeper one is a broken file).
constexpr int32_t kMaxDumpFrameDepth = 256;

// StreamReadError is the type TGModelRes tests for, so the error it passes on keeps its type and
// gains the dump's file name.
[[noreturn]] void BadDump(const std::string& What) {
  throw StreamReadError("Model dump: " + What);
}

// A count read from a dump: non-negative, and Count items of at least
// MinItemBytes each must fit in what is left.
uint32_t ReadDumpCount(valuestream::ValueReader& R, size_t MinItemBytes, const char* What) {
  // The product is formed in 64 bits, so a large count cannot wrap round and pass. Three frames of
  // at least 70 bytes need 210 bytes; with 200 left the count is refused before the caller loops
  // over it. A MinItemBytes of 0 leaves just the sign check.
  const int32_t n = R.ReadInteger();
  if (n < 0 || (MinItemBytes > 0 && static_cast<uint64_t>(n) * MinItemBytes > R.Remaining()))
    BadDump(std::string(What) + " count " + UGUtils::IntToStr(n) + " does not fit the " +
            UGUtils::IntToStr(static_cast<int64_t>(R.Remaining())) + " bytes left");
  return static_cast<uint32_t>(n);
}

template <class T>
void ReadDumpBlock(valuestream::ValueReader& R, std::vector<T>& Out, size_t Count) {
  // Checked before the resize, so a damaged length ends in a dump error and not in a huge
  // allocation. The bytes are copied straight over the elements, so T must be trivially copyable.
  if (Count * sizeof(T) > R.Remaining()) BadDump("block cut short");
  Out.resize(Count);
  if (Count) R.ReadRaw(Out.data(), Count * sizeof(T));
}

// Writes no length of its own: the caller stores a count or byte size in front, which the reader
// checks before it takes the block.
template <class T>
void WriteDumpBlock(valuestream::ValueWriter& W, const std::vector<T>& Block) {
  if (!Block.empty()) W.WriteRaw(Block.data(), Block.size() * sizeof(T));
}

// Smallest encodings of the dump's values: integer 2 bytes, string 2, single 5.
constexpr size_t kMinMaterialBytes = 2 + 2 + 2 + 2;
// The name, then six integers (faces, vertices, bones, materials, vertex format, options): at
// least 14 bytes.
constexpr size_t kMinMeshBytes = 2 + 6 * 2;
// The name, the 64-byte matrix and the mesh and child counts: at least 70 bytes.
constexpr size_t kMinFrameBytes = 2 + 64 + 2 + 2;

}  // namespace

// ---------------------------------------------------------------- FindSeqTexture

namespace UGModel {

// Cuts the name at its first point, so "ships/hull.4.png" is looked up as "ships/hull", folder
// included. The pools are asked in the manager's order, and the first whose sequence of that name
// has frames decides the result.
IGTexturePtr FindSeqTexture(const TGAbstractResManager* Manager, const std::string& FileName) {
  if (FileName.empty() || !Manager) return nullptr;
  const std::string seqName = FileName.substr(0, FileName.find('.'));
  for (int32_t i = 0, n = Manager->Count(); i < n; ++i) {
    const TGResource* r = Manager->GetResource(i);
    if (!r->IsA(TGSeqPool::Class)) continue;
    const TGSequence* seq = static_cast<const TGSeqPool*>(r)->FindSeq(seqName);
    if (!seq || seq->FrameCount() == 0) continue;
    const TGSprite& frame = seq->GetFrame(0);
    // A first frame without fragments ends the search with null; later pools are not asked.
    if (frame.FragmentCount() == 0) return nullptr;
    return frame.Pack->GetPage(frame.Fragments[0].Page);
  }
  return nullptr;
}

// The index pointer is moved to the range, three indices a face (FaceStart 10 begins at index 30).
// The vertex pointer stays at the start of the buffer, because the indices count from there.
void DrawMeshRange(TGGraphicsDevice& Device, const xmesh::Mesh& Mesh, const xmesh::AttributeRange& Range) {
  if (Range.FaceCount == 0) return;
  rdev::Device& d = *Device.D3DDevice;
  ZV_ASSERT_D3D(d.SetVertexShader(Mesh.GetFvf()));
  ZV_ASSERT_D3D(d.DrawIndexedPrimitiveUP(rdev::Primitive::TriangleList, Range.VertexStart, Range.VertexCount,
                                         Range.FaceCount, Mesh.Indices().data() + 3 * Range.FaceStart,
                                         Mesh.Vertices().data(), Mesh.VertexSize()));
}

// An empty root stays empty: adding a slash would turn a relative path into an absolute one.
std::string ModelRoot(const std::string& Root) {
  if (Root.empty() || Root.back() == '/' || Root.back() == '\\') return Root;
  return Root + "/";
}

// Flattens the path so that the dump lies directly in Root: "art" and "ships/hull.x" give
// "art/ships-hull.x.dmp".
std::string DumpFileName(const std::string& Root, const std::string& Path) {
  std::string flat = Path;
  std::replace(flat.begin(), flat.end(), '/', '-');
  std::replace(flat.begin(), flat.end(), '\\', '-');
  return ModelRoot(Root) + flat + ".dmp";
}

// Keeps the closing slash so that a texture name can be appended as it is: "ships/hull.x" gives
// "ships/", and "hull.x" gives an empty string.
std::string TextureDirOf(const std::string& Path) {
  const size_t slash = Path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

// The model must use up exactly the given bytes. A rest means that the reader and the writer
// disagree on the layout, even if the values read so far looked plausible.
std::unique_ptr<TGModel> ReadDump(TGGraphicsDevice* Device, std::string_view Bytes,
                                  TGAbstractResManager* Manager) {
  valuestream::ValueReader reader(Bytes);
  auto model = std::make_unique<TGModel>(Device, reader, Manager);
  if (!reader.AtEnd()) BadDump("bytes left after the model");
  return model;
}

}  // namespace UGModel

// ---------------------------------------------------------------- TGMesh

TGMesh::TGMesh(TGModel& Model, const xfile::DataObject& DataObj) : FModel(&Model) {
  Name = DataObj.Name().empty() ? "_UnnamedMesh" : DataObj.Name();
  xmesh::LoadedMesh loaded;
  try {
    loaded = xmesh::LoadMeshFromX(DataObj);
  } catch (const std::runtime_error& e) {  // MeshError or XFileError: the data is invalid
    UGUtils::Log(e.what());
    RaiseError("TMesh.Create", "D3DXLoadSkinMeshFromXof failed with D3DXERR_INVALIDDATA");
  }
  // DrawMesh takes colours and texture from the material that a face's attribute names, so a mesh
  // without materials is refused.
  if (loaded.Materials.empty()) RaiseError("TMesh.Create", "No materials data!");
  xmesh::SkinMesh& skin = *loaded.Skin;
  FFaceCount = static_cast<int32_t>(skin.GetMesh().FaceCount());
  const uint32_t bones = skin.BoneCount();

  const std::string& dir = Model.TextureDir();
  for (const xmesh::Material& m : loaded.Materials) {
    TGModelMaterial mat;
    mat.Diffuse = UGUtils::MakeColorF(m.Diffuse[0], m.Diffuse[1], m.Diffuse[2], m.Diffuse[3]);
    mat.Specular = UGUtils::MakeColorF(m.Specular[0], m.Specular[1], m.Specular[2], 0);
    mat.Power = m.Power;
    // A missing texture name stays empty and does not become the bare folder name, because
    // FindSeqTexture takes an empty name as no texture.
    if (!m.TextureFilename.empty()) mat.TextureFileName = dir + m.TextureFilename;
    FMaterials.push_back(std::move(mat));
  }

  if (bones > 0) {
    // UpdateSkin writes one matrix per bone into the shared gBoneMatrices, which has
    // kMaxModelBones entries; a mesh with more bones would write past its end.
    if (bones > kMaxModelBones)
      RaiseError("TGMesh.Create", "Mesh \"" + Name + "\" has " + UGUtils::IntToStr(bones) + " bones");
    for (uint32_t b = 0; b < bones; ++b) {
      FBoneOffsets.push_back(skin.GetBoneOffset(b));
      FBoneNames.push_back(skin.GetBoneName(b));
    }
    // Null until FindBones fills them in, which needs the finished frame tree.
    FBoneFrameMatrices.assign(bones, nullptr);
    FAdjacency = std::move(loaded.Adjacency);
    // GenerateMesh works from FDXSkinMesh, so ownership moves first. loaded.Skin is null from here
    // on, while the local reference skin still names the same object.
    FDXSkinMesh = std::move(loaded.Skin);
    GenerateMesh();
  } else {
    TakeStaticMesh(loaded.Skin->TakeMesh());
  }
  FVertexCount = static_cast<int32_t>(FDXMesh->VertexCount());
  // Has to follow the branches above, since the edges are built from SourceMesh, which they set
  // up.
  if (Model.Shadow()) GenerateEdgeInfo();
}

// Reads the values in exactly the order WriteDump writes them. They carry no tags, so a change on
// one side needs the same change on the other. Sizes and indices are checked here because skinning
// and drawing rely on them.
TGMesh::TGMesh(TGModel& Model, valuestream::ValueReader& R) : FModel(&Model) {
  Name = R.ReadString();
  const int32_t faces = R.ReadInteger(), vertices = R.ReadInteger(), bones = R.ReadInteger();
  if (faces < 0 || vertices < 0 || bones < 0) BadDump("negative size in mesh " + Name);
  if (static_cast<uint32_t>(vertices) > xmesh::kMaxVertices)
    BadDump("mesh " + Name + " has " + UGUtils::IntToStr(vertices) + " vertices");
  if (static_cast<uint32_t>(bones) > kMaxModelBones)
    BadDump("mesh " + Name + " has " + UGUtils::IntToStr(bones) + " bones");
  // Each face takes 6 index and 4 attribute bytes.
  if (static_cast<uint64_t>(faces) * 10 > R.Remaining()) BadDump("mesh " + Name + " faces do not fit");
  const uint32_t materials = ReadDumpCount(R, kMinMaterialBytes, "material");
  if (materials == 0) BadDump("mesh " + Name + " has no materials");
  for (uint32_t i = 0; i < materials; ++i) {
    TGModelMaterial m;
    m.TextureFileName = R.ReadString();
    m.Diffuse = static_cast<uint32_t>(R.ReadInteger());
    m.Specular = static_cast<uint32_t>(R.ReadInteger());
    m.Power = R.ReadSingle();
    FMaterials.push_back(std::move(m));
  }
  const uint32_t fvf = static_cast<uint32_t>(R.ReadInteger());
  const uint32_t options = static_cast<uint32_t>(R.ReadInteger());
  xmesh::VertexLayout layout;
  try {
    layout = xmesh::LayoutOf(fvf);
  } catch (const xmesh::MeshError& e) {
    BadDump("mesh " + Name + ": " + e.what());
  }
  // The second size check, now that the vertex size is known and before the buffers are allocated:
  // 100 vertices of 32 bytes and 50 faces need 3200 + 500 = 3700 bytes.
  if (static_cast<uint64_t>(vertices) * layout.Size + static_cast<uint64_t>(faces) * 10 > R.Remaining())
    BadDump("mesh " + Name + " buffers do not fit");

  // The indices are read below as 16-bit values; 32-bit ones would take twice the bytes and shift
  // everything read after them.
  if (options & xmesh::MeshOptions::Bit32) BadDump("mesh " + Name + " has 32-bit indices");
  std::unique_ptr<xmesh::Mesh> mesh;
  try {
    mesh = std::make_unique<xmesh::Mesh>(static_cast<uint32_t>(faces), static_cast<uint32_t>(vertices), fvf,
                                         options);
  } catch (const xmesh::MeshError& e) {
    BadDump("mesh " + Name + ": " + e.what());
  }
  {
    std::span<uint8_t> v = mesh->LockVertexBuffer();
    if (!v.empty()) R.ReadRaw(v.data(), v.size());
    mesh->UnlockVertexBuffer();
  }
  {
    std::span<uint16_t> idx = mesh->LockIndexBuffer();
    if (!idx.empty()) R.ReadRaw(idx.data(), idx.size_bytes());
    // Drawing passes the indices on unchanged, so one beyond the vertex buffer would read memory
    // outside it. A mesh of 100 vertices accepts 0 to 99.
    for (uint16_t i : idx)
      if (i >= vertices) BadDump("mesh " + Name + " index " + UGUtils::IntToStr(i) + " beyond its vertices");
    mesh->UnlockIndexBuffer();
  }
  {
    std::span<uint32_t> attr = mesh->LockAttributeBuffer();
    if (!attr.empty()) R.ReadRaw(attr.data(), attr.size_bytes());
    // A face's attribute is its index into FMaterials, so it must be below the material count.
    for (uint32_t a : attr)
      if (a >= materials)
        BadDump("mesh " + Name + " face material " + UGUtils::IntToStr(a) + " out of range");
    mesh->UnlockAttributeBuffer();
  }
  FFaceCount = faces;

  if (bones == 0) {
    TakeStaticMesh(std::move(mesh));
    mesh.reset();
    // Groups the faces by material, so that DrawSubset can draw a material as one range of faces.
    FDXMesh->OptimizeAttrSort();
  } else {
    auto skin = std::make_unique<xmesh::SkinMesh>(std::move(*mesh), static_cast<uint32_t>(bones));
    std::vector<uint32_t> boneVertices;
    std::vector<float> boneWeights;
    // Each bone has a count, then its vertex numbers, then its weights. An influence takes 4 + 4
    // bytes, hence the 8 in the count check. The two vectors are scratch space, refilled for each
    // bone.
    for (int32_t b = 0; b < bones; ++b) {
      const uint32_t n = ReadDumpCount(R, 8, "influence");
      ReadDumpBlock(R, boneVertices, n);
      ReadDumpBlock(R, boneWeights, n);
      for (uint32_t v : boneVertices)
        if (v >= static_cast<uint32_t>(vertices))
          BadDump("mesh " + Name + " bone influence beyond its vertices");
      skin->SetBoneInfluence(static_cast<uint32_t>(b), boneVertices, boneWeights);
    }
    // The names follow the influences of all bones, as in WriteDump. FBoneNames keeps its own
    // copy, which FindBones uses to look up the frames.
    for (int32_t b = 0; b < bones; ++b) {
      FBoneNames.push_back(R.ReadString());
      skin->SetBoneName(static_cast<uint32_t>(b), FBoneNames.back());
    }
    // An offset matrix is 16 floats of 4 bytes, so a mesh with 3 bones must announce 192 bytes.
    // Another value shows that the reader is no longer at the place it expects.
    if (R.ReadInteger() != bones * 64) BadDump("mesh " + Name + " bone offsets of the wrong size");
    ReadDumpBlock(R, FBoneOffsets, static_cast<size_t>(bones));
    for (int32_t b = 0; b < bones; ++b) skin->SetBoneOffset(static_cast<uint32_t>(b), FBoneOffsets[b]);
    // Three neighbour numbers of 4 bytes per face: 100 faces need 1200 bytes. The product is
    // formed in 64 bits so that a large face count cannot overflow.
    if (static_cast<int64_t>(R.ReadInteger()) != static_cast<int64_t>(faces) * 12)
      BadDump("mesh " + Name + " adjacency of the wrong size");
    ReadDumpBlock(R, FAdjacency, static_cast<size_t>(faces) * 3);
    // kNoFace marks an edge without a neighbour; other values must name a face of this mesh.
    for (uint32_t f : FAdjacency)
      if (f != xmesh::kNoFace && f >= static_cast<uint32_t>(faces))
        BadDump("mesh " + Name + " adjacency out of range");
    FBoneFrameMatrices.assign(static_cast<size_t>(bones), nullptr);
    FDXSkinMesh = std::move(skin);
    GenerateMesh();
  }
  FVertexCount = vertices;
}

TGMesh::~TGMesh() = default;

// One subset per material, so for a static mesh the subset number is also the material index and
// the attribute id. DrawMesh relies on this.
void TGMesh::TakeStaticMesh(std::unique_ptr<xmesh::Mesh> Mesh) {
  FDXMesh = std::move(Mesh);
  FSubsetCount = static_cast<uint32_t>(FMaterials.size());
}

// For a skinned mesh this is the undeformed mesh, which remains even after ReleaseSkinnedMesh has
// dropped FDXMesh. A static mesh has just FDXMesh.
const xmesh::Mesh& TGMesh::SourceMesh() const {
  return FDXSkinMesh ? FDXSkinMesh->GetMesh() : *FDXMesh;
}

// Builds the mesh that UpdateSkin deforms and DrawSubset draws, at loading and again after a
// release. It is created write-only, so code that reads faces or vertices goes through SourceMesh.
void TGMesh::GenerateMesh() {
  ZV_ASSERT(FDXSkinMesh != nullptr);
  try {
    FDXMesh = FDXSkinMesh->GenerateSkinnedMesh(kMinBoneWeight, xmesh::MeshOptions::WriteOnly);
  } catch (const xmesh::MeshError& e) {
    UGUtils::Log(e.what());
    RaiseError("TGMesh.GenerateMesh", "FDXSkinMesh.GenerateSkinnedMesh failed");
  }
  FDXMesh->OptimizeAttrSort();
  // Copied after the sort, because sorting moves faces and so settles the ranges. The subsets are
  // the entries of this table, not the materials, so the two counts can differ.
  FAttributeTable = FDXMesh->AttributeTable();
  FSubsetCount = static_cast<uint32_t>(FAttributeTable.size());
}

// Keeps pointers to the frames' Combined matrices, not copies, so the next skinning sees what
// UpdateMatrices wrote without linking again. The frames must therefore stay at their addresses
// for as long as the mesh is drawn.
void TGMesh::FindBones(TGXFrame& Root) {
  for (size_t i = 0; i < FBoneNames.size(); ++i) {
    TGXFrame* frame = Root.FindFrame(FBoneNames[i]);
    if (!frame) RaiseError("TGMesh.FindBones", "Cannot find frame <" + FBoneNames[i] + ">");
    FBoneFrameMatrices[i] = &frame->Combined;
  }
}

// Records edges with the faces on both sides; Face2 stays -1 at an open edge. Faces (0,1,2) and
// (2,1,3) give five records, not six: the first adds 1-2, the second arrives with 2-1 and sets
// Face2 to 1. Every new edge is compared with those already found, so the time grows with the
// square of the face count.
void TGMesh::GenerateEdgeInfo() {
  if (FFaceCount > kMaxShadowFaces) RaiseError("TGMesh.GenerateEdgeInfo", "FaceCount > MAX_SHADOW_FACES");
  // A skinned mesh reads the indices of its skin mesh: the same faces in
  // the same order as the drawn mesh, held in memory that is read back.
  const std::span<const uint16_t> idx = SourceMesh().Indices();
  FEdges.clear();
  // Room for the worst case, in which no edge is shared; the surplus is given back at the end.
  FEdges.reserve(static_cast<size_t>(FFaceCount) * 3);
  auto addEdge = [this](uint16_t a, uint16_t b, int32_t f) {
    // Neighbours with the same winding run along their shared edge in opposite directions, so just
    // the reversed pair matches. A record that already has two faces is passed over, and a third
    // face starts a new one.
    for (TGEdgeRec& e : FEdges)
      if (e.A == b && e.B == a && e.Face2 == -1) {
        e.Face2 = f;
        return;
      }
    FEdges.push_back({a, b, f, -1});
  };
  for (int32_t f = 0; f < FFaceCount; ++f) {
    const uint16_t i0 = idx[3 * f], i1 = idx[3 * f + 1], i2 = idx[3 * f + 2];
    addEdge(i0, i1, f);
    addEdge(i1, i2, f);
    addEdge(i2, i0, f);
  }
  FEdges.shrink_to_fit();
}

// A static mesh keeps FDXMesh, its one copy. A skinned one can be generated again from the skin
// mesh, which UpdateSkin does at the next visible draw.
void TGMesh::ReleaseSkinnedMesh() {
  if (FDXSkinMesh) FDXMesh.reset();
}

std::array<uint16_t, 3> TGMesh::GetFace(int32_t Index) const {
  const xmesh::Mesh& m = SourceMesh();
  if (Index < 0 || static_cast<uint32_t>(Index) >= m.FaceCount()) throw std::out_of_range("TGMesh.GetFace");
  const auto idx = m.Indices();
  return {idx[3 * Index], idx[3 * Index + 1], idx[3 * Index + 2]};
}

// For a skinned mesh this is the undeformed position, without the current bone matrices.
TGVector3 TGMesh::GetVertex(int32_t Index) const {
  const xmesh::Mesh& m = SourceMesh();
  if (Index < 0 || static_cast<uint32_t>(Index) >= m.VertexCount())
    throw std::out_of_range("TGMesh.GetVertex");
  return m.Position(static_cast<uint32_t>(Index));
}

// Stores just the name. DrawMesh looks the texture up at each draw, so the change shows at the
// next one, and a name that matches no sequence raises no error here.
void TGMesh::SetTexture(int32_t Material, const std::string& FileName) {
  if (Material < 0 || static_cast<size_t>(Material) >= FMaterials.size())
    RaiseError("TGMesh.SetTexture",
               "Mesh " + Name + " dont have material with id " + UGUtils::IntToStr(Material) + " (" +
                   UGUtils::IntToStr(static_cast<int64_t>(FMaterials.size())) + " total )");
  FMaterials[static_cast<size_t>(Material)].TextureFileName = FileName;
}

void TGMesh::SetDiffuse(int32_t Material, uint32_t Color) {
  if (Material < 0 || static_cast<size_t>(Material) >= FMaterials.size())
    RaiseError("TGMesh.SetDiffuse",
               "Mesh " + Name + " dont have material with id " + UGUtils::IntToStr(Material) + " (" +
                   UGUtils::IntToStr(static_cast<int64_t>(FMaterials.size())) + " total )");
  FMaterials[static_cast<size_t>(Material)].Diffuse = Color;
}

// Vectors are rows, so the left matrix acts first: the offset takes a vertex into the bone's
// space, and Combined takes it on into the world. Out needs room for one matrix per bone, and
// UpdateMatrices must have run for the current pose.
void TGMesh::BuildBoneMatrices(d3dx::Matrix* Out) const {
  for (size_t i = 0; i < FBoneOffsets.size(); ++i) {
    ZV_ASSERT(FBoneFrameMatrices[i] != nullptr);
    Out[i] = d3dx::MatrixMultiply(FBoneOffsets[i], *FBoneFrameMatrices[i]);
  }
}

void TGMesh::UpdateSkin() {
  if (!FDXSkinMesh) return;
  // The mesh may have been dropped when the device was lost. It has to exist before the update,
  // which writes the skinned vertices into it.
  if (!FDXMesh) GenerateMesh();
  BuildBoneMatrices(gBoneMatrices.data());
  try {
    FDXSkinMesh->UpdateSkinnedMesh(std::span(gBoneMatrices.data(), FBoneOffsets.size()), *FDXMesh);
  } catch (const xmesh::MeshError& e) {
    UGUtils::Log(e.what());
    RaiseError("TGMesh.DrawMesh", "UpdateSkinnedMesh failed");
  }
}

void TGMesh::DrawSubset(uint32_t AttribId) {
  const xmesh::AttributeRange* range = FDXMesh->FindAttributeRange(AttribId);
  if (range) UGModel::DrawMeshRange(*FModel->Device(), *FDXMesh, *range);
}

// Returns the face count for the polygon statistics, 0 when hidden. The changes to the device
// state lie between PushState and PopState, so they do not carry over to the next mesh. The model
// must have a device.
int32_t TGMesh::DrawMesh() {
  if (!Visible) return 0;
  TGGraphicsDevice& dev = *FModel->Device();
  dev.PushState();
  // Reverses the first light for a mesh of exactly this name. The change is made after PushState,
  // so that PopState takes it back.
  if (Name == "Shield") {
    TGVector3& dir = dev.State.Lights[0].Direction;
    dir = {-dir.X, -dir.Y, -dir.Z};
  }
  if (FDXSkinMesh) {
    // The bone matrices already contain the world matrix through Combined; with another world
    // transform it would be applied twice.
    ZV_ASSERT_D3D(dev.D3DDevice->SetTransform(rdev::TransformKind::World, d3dx::MatrixIdentity()));
    UpdateSkin();
  }
  dev.State.VertexBuffer.reset();
  // A skinned mesh draws its attribute table; a static one draws material
  // by material, each finding its faces by its attribute id, so the order
  // of the file's material list does not matter (a material that no face
  // uses draws nothing).
  for (uint32_t i = 0; i < FSubsetCount; ++i) {
    // With table entries for attributes 0 and 2, the second pass has i = 1 but must use material
    // 2.
    const uint32_t attrib = FDXSkinMesh ? FAttributeTable[i].AttribId : i;
    const TGModelMaterial& mat = FMaterials.at(attrib);
    dev.State.Stages[0].Texture = UGModel::FindSeqTexture(FModel->ResManager(), mat.TextureFileName);
    dev.State.MaterialDiffuse = mat.Diffuse;
    dev.State.MaterialSpecular = mat.Specular;
    dev.State.MaterialPower = mat.Power;
    // Belongs between the assignments above and the draw: until then the new texture and colours
    // stand just in dev.State.
    dev.ApplyState(false);
    DrawSubset(attrib);
    ++dev.DrawCalls;
  }
  dev.PopState();
  return FFaceCount;
}

// Works on SourceMesh, so a skinned mesh is stored undeformed and its drawn mesh is generated
// again on reading. Materials are written as they are now, including changes made by SetTexture
// and SetDiffuse.
void TGMesh::WriteDump(valuestream::ValueWriter& W) const {
  const xmesh::Mesh& m = SourceMesh();
  const int32_t bones = static_cast<int32_t>(FBoneNames.size());
  W.WriteString(Name);
  W.WriteInteger(static_cast<int32_t>(m.FaceCount()));
  W.WriteInteger(static_cast<int32_t>(m.VertexCount()));
  W.WriteInteger(bones);
  W.WriteInteger(static_cast<int32_t>(FMaterials.size()));
  for (const TGModelMaterial& mat : FMaterials) {
    W.WriteString(mat.TextureFileName);
    W.WriteInteger(static_cast<int32_t>(mat.Diffuse));
    W.WriteInteger(static_cast<int32_t>(mat.Specular));
    W.WriteSingle(mat.Power);
  }
  W.WriteInteger(static_cast<int32_t>(m.GetFvf()));
  W.WriteInteger(static_cast<int32_t>(m.GetOptions()));
  W.WriteRaw(m.Vertices().data(), m.Vertices().size());
  W.WriteRaw(m.Indices().data(), m.Indices().size_bytes());
  W.WriteRaw(m.Attributes().data(), m.Attributes().size_bytes());
  // A static mesh ends here; the reading constructor branches on the same bone count.
  if (bones == 0) return;
  for (int32_t b = 0; b < bones; ++b) {
    const xmesh::BoneInfluences& inf = FDXSkinMesh->GetBoneInfluence(static_cast<uint32_t>(b));
    W.WriteInteger(static_cast<int32_t>(inf.Vertices.size()));
    WriteDumpBlock(W, inf.Vertices);
    WriteDumpBlock(W, inf.Weights);
  }
  for (const std::string& name : FBoneNames) W.WriteString(name);
  W.WriteInteger(bones * 64);
  WriteDumpBlock(W, FBoneOffsets);
  // The size in bytes, not the number of entries; the reader compares it with faces * 12.
  W.WriteInteger(static_cast<int32_t>(FAdjacency.size() * 4));
  WriteDumpBlock(W, FAdjacency);
}

// ---------------------------------------------------------------- TGXFrame

TGXFrame::TGXFrame(TGModel& Model)
    : Name("_RootFrame"),
      Transform(d3dx::MatrixIdentity()),
      Combined(d3dx::MatrixIdentity()),
      FileMatrix(d3dx::MatrixIdentity()),
      FModel(&Model) {}

// Nested frames are built by recursion, in file order. References and types other than the three
// below are skipped. Without a FrameTransformMatrix the frame keeps the identity matrix from the
// delegated constructor.
TGXFrame::TGXFrame(TGModel& Model, const xfile::DataObject& DataObj) : TGXFrame(Model) {
  Name = DataObj.Name().empty() ? "_UnnamedFrame" : DataObj.Name();
  for (const xfile::Child& child : DataObj.Children()) {
    if (child.IsReference()) continue;
    const xfile::DataObject& obj = *child.Object;
    const std::string& type = obj.TypeName();
    if (type == "Mesh") {
      AddMesh(std::make_unique<TGMesh>(Model, obj));
    } else if (type == "Frame") {
      AddChild(std::make_unique<TGXFrame>(Model, obj));
    } else if (type == "FrameTransformMatrix") {
      if (obj.Data().size() < sizeof(TGMatrix)) RaiseError("TGXFrame.Create", "ChildData.GetData failed");
      std::memcpy(&FileMatrix, obj.Data().data(), sizeof(TGMatrix));
      Transform = FileMatrix;
    }
  }
}

TGXFrame::TGXFrame(TGModel& Model, valuestream::ValueReader& R, int32_t Depth) : TGXFrame(Model) {
  // Each level of frames is one more level of recursion, so the limit keeps a damaged dump from
  // using up the stack.
  if (Depth > kMaxDumpFrameDepth) BadDump("frames nested too deep");
  Name = R.ReadString();
  R.ReadRaw(&FileMatrix, sizeof(TGMatrix));
  Transform = FileMatrix;
  const uint32_t meshes = ReadDumpCount(R, kMinMeshBytes, "mesh");
  for (uint32_t i = 0; i < meshes; ++i) AddMesh(std::make_unique<TGMesh>(Model, R));
  const uint32_t children = ReadDumpCount(R, kMinFrameBytes, "frame");
  for (uint32_t i = 0; i < children; ++i) AddChild(std::make_unique<TGXFrame>(Model, R, Depth + 1));
}

TGXFrame::~TGXFrame() {
  // Meshes go first, so that none of them outlives a child frame whose Combined its bones point
  // to.
  FMeshes.clear();
  FChildren.clear();
}

// Searches depth first, this frame before its children; with duplicate names the first one met
// wins.
TGXFrame* TGXFrame::FindFrame(const std::string& FrameName) {
  if (Name == FrameName) return this;
  for (auto& child : FChildren)
    if (TGXFrame* f = child->FindFrame(FrameName)) return f;
  return nullptr;
}

// This frame's own meshes are compared before those of its children. The first match wins, which
// also holds for meshes that share the name "_UnnamedMesh".
TGMesh* TGXFrame::FindMesh(const std::string& MeshName) {
  for (auto& mesh : FMeshes)
    if (mesh->Name == MeshName) return mesh.get();
  for (auto& child : FChildren)
    if (TGMesh* m = child->FindMesh(MeshName)) return m;
  return nullptr;
}

// A locked frame keeps the Combined it has, whatever its parent does, yet its children still
// follow that matrix. Parents are computed before children, since each child needs the finished
// matrix above it.
void TGXFrame::UpdateMatrices(const TGMatrix& Parent) {
  if (!Locked) Combined = d3dx::MatrixMultiply(Transform, Parent);
  for (auto& child : FChildren) child->UpdateMatrices(Combined);
}

// Uses the Combined matrices as they stand, so UpdateMatrices has to run first. Returns the faces
// of the visible meshes in this frame and below.
int32_t TGXFrame::Draw() {
  int32_t faces = 0;
  if (!FMeshes.empty()) {
    rdev::Device& d = *FModel->Device()->D3DDevice;
    ZV_ASSERT_D3D(d.SetTransform(rdev::TransformKind::World, Combined));
    // A skinned mesh draws with an identity world; a static mesh after it
    // in this frame gets the frame's matrix back.
    bool worldIsCombined = true;
    for (auto& mesh : FMeshes) {
      if (!mesh->IsSkinned() && !worldIsCombined) {
        ZV_ASSERT_D3D(d.SetTransform(rdev::TransformKind::World, Combined));
        worldIsCombined = true;
      }
      faces += mesh->DrawMesh();
      // A hidden mesh returns from DrawMesh before it touches the world transform, so just a
      // visible skinned one makes a new SetTransform necessary.
      if (mesh->IsSkinned() && mesh->Visible) worldIsCombined = false;
    }
  }
  for (auto& child : FChildren) faces += child->Draw();
  return faces;
}

// Goes back to the pose from the file and unlocks the frames. Combined keeps its old value until
// the next UpdateMatrices.
void TGXFrame::ResetTransforms() {
  Transform = FileMatrix;
  Locked = false;
  for (auto& child : FChildren) child->ResetTransforms();
}

// Root is passed down unchanged, because a bone may be a frame anywhere in the tree, not just
// below the mesh that uses it.
void TGXFrame::LinkBones(TGXFrame& Root) {
  for (auto& mesh : FMeshes)
    if (mesh->IsSkinned()) mesh->FindBones(Root);
  for (auto& child : FChildren) child->LinkBones(Root);
}

void TGXFrame::ReleaseSkinnedMeshes() {
  for (auto& mesh : FMeshes) mesh->ReleaseSkinnedMesh();
  for (auto& child : FChildren) child->ReleaseSkinnedMeshes();
}

// Adds to the values passed in, so the outermost caller must start them at zero.
void TGXFrame::CountVerticesAndFaces(uint32_t& Vertices, uint32_t& Faces) const {
  for (auto& mesh : FMeshes) {
    Vertices += static_cast<uint32_t>(mesh->VertexCount());
    Faces += static_cast<uint32_t>(mesh->FaceCount());
  }
  for (auto& child : FChildren) child->CountVerticesAndFaces(Vertices, Faces);
}

// Writes FileMatrix, not Transform, so a pose set by animation or by hand does not get into the
// dump.
void TGXFrame::WriteDump(valuestream::ValueWriter& W) const {
  W.WriteString(Name);
  W.WriteRaw(&FileMatrix, sizeof(TGMatrix));
  W.WriteInteger(MeshCount());
  for (auto& mesh : FMeshes) mesh->WriteDump(W);
  W.WriteInteger(ChildCount());
  for (auto& child : FChildren) child->WriteDump(W);
}

// ---------------------------------------------------------------- TGModel

TGModel::TGModel(TGGraphicsDevice* Device, TGAbstractResManager* ResManager, const std::string& Path,
                 bool Shadow, const xfile::XFile& File)
    : FTextureDir(UGModel::TextureDirOf(Path)),
      FRootFrame(std::make_unique<TGXFrame>(*this)),
      FDevice(Device),
      FResManager(ResManager),
      FShadow(Shadow) {
  for (const auto& obj : File.Objects()) {
    const std::string& type = obj->TypeName();
    if (type == "Mesh")
      FRootFrame->AddMesh(std::make_unique<TGMesh>(*this, *obj));
    else if (type == "Frame")
      FRootFrame->AddChild(std::make_unique<TGXFrame>(*this, *obj));
    else if (type == "AnimationSet")
      FAnimationSets.push_back(std::make_unique<TGAnimationSet>(*FRootFrame, *obj));
  }
  // Waits until all objects are read, since a mesh may name a bone frame that stands later in the
  // file. A bone without a frame raises an error and the model is not created.
  FRootFrame->LinkBones(*FRootFrame);
  FRootFrame->CountVerticesAndFaces(FTotalVertices, FTotalFaces);
  RegisterLostHandler();
}

TGModel::TGModel(TGGraphicsDevice* Device, valuestream::ValueReader& R, TGAbstractResManager* ResManager)
    : FDevice(Device), FResManager(ResManager) {
  FTextureDir = R.ReadString();
  // The totals are taken from the dump and not counted again, unlike when loading from source.
  FTotalFaces = static_cast<uint32_t>(R.ReadInteger());
  FTotalVertices = static_cast<uint32_t>(R.ReadInteger());
  FRootFrame = std::make_unique<TGXFrame>(*this, R);
  const uint32_t sets = ReadDumpCount(R, 2 + 5 + 2, "animation set");
  for (uint32_t i = 0; i < sets; ++i)
    FAnimationSets.push_back(std::make_unique<TGAnimationSet>(*FRootFrame, R));
  // The dump holds bone names but no links, so the pointers to the frames are made anew once the
  // tree is complete.
  FRootFrame->LinkBones(*FRootFrame);
  RegisterLostHandler();
}

// Without a device there is nothing to listen to: such a model can be loaded and written as a
// dump, but DrawWithMatrix asserts a device.
void TGModel::RegisterLostHandler() {
  if (FDevice) FLink.Link(*FDevice, [this](TGGraphicsDevice&) { DeviceLost(); }, {});
}

TGModel::~TGModel() {
  // The handler holds this model's address and uses FRootFrame, so it is removed before the frames
  // are freed.
  FLink.Unlink();
  FRootFrame.reset();
  FAnimationSets.clear();
}

// A Scale of 0 counts as unscaled, the same as 1. The position is written into the fourth row
// after the scaling, so it is not scaled itself: at Scale 2 and X = 10 the model still stands at
// 10.
void TGModel::Draw(const TGVector3& Position, const TGVector3& Angles, float Scale) {
  TGMatrix m = UGUtils::AnglesToMatrix(Angles);
  if (Scale != 0 && Scale != 1) m = d3dx::MatrixMultiply(m, d3dx::MatrixScaling(Scale, Scale, Scale));
  m.m[3][0] = Position.X;
  m.m[3][1] = Position.Y;
  m.m[3][2] = Position.Z;
  DrawWithMatrix(m);
}

// The matrices must be current before drawing, both for static meshes and for the bones of skinned
// ones. Afterwards the world transform is identity again, so the last mesh's matrix does not
// affect what is drawn next.
void TGModel::DrawWithMatrix(const TGMatrix& World) {
  ZV_ASSERT(FDevice != nullptr);
  FRootFrame->UpdateMatrices(World);
  const int32_t faces = FRootFrame->Draw();
  ZV_ASSERT_D3D(FDevice->D3DDevice->SetTransform(rdev::TransformKind::World, d3dx::MatrixIdentity()));
  FDevice->ModelPolys += faces;
  FDevice->TotalPolys += faces;
}

TGMesh& TGModel::SafeGetMesh(const std::string& Name) const {
  TGMesh* mesh = FRootFrame->FindMesh(Name);
  if (!mesh) RaiseError("TGModel.SafeGetMesh", "Mesh " + Name + " not found");
  return *mesh;
}

void TGModel::WriteDump(valuestream::ValueWriter& W) const {
  W.WriteString(FTextureDir);
  W.WriteInteger(static_cast<int32_t>(FTotalFaces));
  W.WriteInteger(static_cast<int32_t>(FTotalVertices));
  FRootFrame->WriteDump(W);
  W.WriteInteger(AnimationSetCount());
  for (auto& set : FAnimationSets) set->WriteDump(W);
}

// Just the generated skinned meshes are dropped. Frames, bone links and skin meshes stay, so
// drawing can go on without loading the model again.
void TGModel::DeviceLost() {
  FRootFrame->ReleaseSkinnedMeshes();
}

// ---------------------------------------------------------------- TGModelRes

const TGResourceClass TGModelRes::Class{"Model", &TGResource::Class, &CreateResourceFromXML<TGModelRes>};

TGModelRes::TGModelRes(const TGResContextRec& Context, const IGXMLNodePtr& Node) : TGResource(Context, Node) {
  const std::string root = UGModel::ModelRoot(Node->GetStringDef("Root", ""));
  const std::string path = Node->GetStringDef("Path", "");
  const bool shadow = Node->GetBoolDef("Shadow", false);
  const bool generate = Context.Config && Context.Config->GetBoolDef("GenerateGFX", false);
  FSourceName = root + path;
  FDumpName = UGModel::DumpFileName(root, path);

  // Clears what an interrupted dump write may have left behind, before the dump itself is looked
  // for.
  fileio::RemoveStaleTemporaries(FDumpName);
  // An existing dump is used even when GenerateGFX is set, and the return below then skips
  // writing. To get a new dump from a changed source, the old one has to be deleted first.
  if (fileio::FileExists(FDumpName)) {
    UGResource::CheckAbort(Context);
    UGUtils::Log("Loading dump " + FDumpName);
    try {
      FModel = UGModel::ReadDump(Context.Device, fileio::ReadExistingFile(FDumpName), Context.Manager);
      return;
    } catch (const std::exception& e) {
      // With its source beside it a spoilt dump only costs the slower load;
      // without it, the dump is all there is.
      if (!fileio::FileExists(FSourceName)) {
        // A format error keeps its type and gains the file name; other errors are raised again
        // through RaiseError.
        if (dynamic_cast<const StreamReadError*>(&e)) throw StreamReadError(FDumpName + ": " + e.what());
        RaiseError("TGModelRes.CreateFromXML", FDumpName + ": " + e.what());
      }
      UGUtils::Log("Dump " + FDumpName + " unreadable (" + e.what() + "), loading from source");
      // Removed so that the next start does not fail on it again; with GenerateGFX set, a new one
      // is written below.
      std::remove(FDumpName.c_str());
    }
  } else if (!generate) {
    UGResource::CheckAbort(Context);
  }
  UGUtils::Log("Loading from source " + FSourceName);
  if (!fileio::FileExists(FSourceName))
    RaiseError("TGModelRes.CreateFromXML", "Model \"" + FSourceName + "\" not found");
  const xfile::XFile file = xfile::XFile::Load(FSourceName);
  // Takes path without the root, so texture folders are relative to the root: "ships/hull.x" looks
  // for its textures under "ships/" whatever Root is.
  FModel = std::make_unique<TGModel>(Context.Device, Context.Manager, path, shadow, file);
  if (generate) {
    UGUtils::Log("Generating model dump " + FDumpName);
    valuestream::ValueWriter writer;
    // Serialised in memory first, so the file is not touched until the whole dump exists.
    FModel->WriteDump(writer);
    // Written aside and renamed into place: a dump cut short by a crash
    // would otherwise be loaded on every later start. A folder that cannot
    // take it (read-only art, a full disk) leaves the model loaded from its
    // source; the next start tries again.
    try {
      fileio::AtomicWriteFile(FDumpName, writer.Data());
    } catch (const fileio::FileError& e) {
      UGUtils::Log("Model dump " + FDumpName + " not written (" + e.what() + ")");
    }
  }
}

TGModelRes::~TGModelRes() {
  FModel.reset();
}
