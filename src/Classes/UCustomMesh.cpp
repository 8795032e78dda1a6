/*
 * Builds, caches and draws a mesh whose vertices carry both diffuse and lightmap texture
 * coordinates. Drawing starts the work: when no mesh is held, the cache file is tried, and failing
 * that the two source models are cloned to a common vertex format, merged face by face, moved by
 * the diffuse frame and turned into a mesh, which is then saved. Both routes end in the same
 * hand-over step, which checks the attribute table and replaces the held mesh. The byte writer and
 * the templated reader must agree field for field, and stamps of the source files tie a cache to
 * its models.
 */
#include "UCustomMesh.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "FileIO.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"

using UGUtils::RaiseError;

namespace {

constexpr char kMagic[4] = {'Z', 'V', 'C', 'M'};
constexpr const char* kBuildWhere = "TCustomMesh.LoadFromSrcModels";

// Compares axis by axis, so two matching corners may differ by the full tolerance on all three
// axes at once. A NaN coordinate matches nothing, because its comparison is false.
bool SamePosition(const TMergedVertex& A, const TMergedVertex& B) {
  using UCustomMesh::kMatchTolerance;
  return std::fabs(A.X - B.X) <= kMatchTolerance && std::fabs(A.Y - B.Y) <= kMatchTolerance &&
         std::fabs(A.Z - B.Z) <= kMatchTolerance;
}

std::string PositionText(const TMergedVertex& V) {
  return UGUtils::FloatToText(V.X) + " " + UGUtils::FloatToText(V.Y) + " " + UGUtils::FloatToText(V.Z);
}

// Little-endian byte output and checked input.
struct TOut {
  std::string B;
  void Raw(const void* P, size_t N) { B.append(static_cast<const char*>(P), N); }
  template <class T>
  void Put(T V) {
    // Copies the value's bytes as they lie in memory, so T must be a plain type without padding,
    // and the output is little-endian because the machine is.
    Raw(&V, sizeof V);
  }
  void Str(const std::string& S) {
    Put(static_cast<uint32_t>(S.size()));
    Raw(S.data(), S.size());
  }
};

// Reads from a view it does not own, so the bytes must outlive it. Pos never passes the end,
// because each read is checked against Left before it advances; that keeps the subtraction in Left
// from wrapping.
struct TIn {
  std::string_view B;
  size_t Pos = 0;
  size_t Left() const { return B.size() - Pos; }
  bool Raw(void* P, size_t N) {
    if (N > Left()) return false;
    // An empty target may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (N) std::memcpy(P, B.data() + Pos, N);
    Pos += N;
    return true;
  }
  // Gives this type the same interface as the file reader, so that one template serves both
  // sources.
  bool Read(void* P, size_t N) { return Raw(P, N); }
  template <class T>
  bool Get(T& V) {
    return Raw(&V, sizeof V);
  }
  bool Str(std::string& S) {
    int32_t n = 0;
    if (!Get(n)) return false;
    // The length is read as signed: zero or less gives an empty string and uses up just the four
    // length bytes.
    if (n <= 0) {
      S.clear();
      return true;
    }
    if (static_cast<size_t>(n) > Left()) return false;
    S.assign(B.data() + Pos, static_cast<size_t>(n));
    Pos += static_cast<size_t>(n);
    return true;
  }
};

// Magic, version, two stamps, F, V, M.
constexpr size_t kHeaderSize = 4 + 4 + 2 * 16 + 3 * 4;

// The cache from Src (memory or a file, each with Left and Read): the header
// and counts first, checked against the bytes left before anything is
// allocated; then the three blocks straight into the mesh, whose faces are
// checked and tabled in one walk; then the materials.
template <class Source>
bool ReadCacheFrom(Source& Src, const UCustomMesh::TSourceStamp& Diffuse,
                   const UCustomMesh::TSourceStamp& Lightmap, UCustomMesh::TCacheMesh& Out,
                   std::string& Problem) {
  auto fail = [&](const char* Why) {
    Problem = Why;
    return false;
  };
  char head[kHeaderSize];
  // A short source yields a short head instead of an error here; the field reads below then find
  // the gap. With 20 bytes, the magic, the version and the first stamp's size fit (16 bytes), but
  // its time would need 24, so the result is "cut short".
  const size_t got = static_cast<size_t>(std::min<uint64_t>(Src.Left(), kHeaderSize));
  if (!Src.Read(head, got)) return fail("cut short");
  TIn in{std::string_view(head, got)};
  char magic[4];
  uint32_t version = 0;
  if (!in.Raw(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) return fail("not a merged-mesh cache");
  if (!in.Get(version) || version != UCustomMesh::kCacheVersion) return fail("another cache version");
  for (const UCustomMesh::TSourceStamp* s : {&Diffuse, &Lightmap}) {
    UCustomMesh::TSourceStamp stamp;
    if (!in.Get(stamp.Size) || !in.Get(stamp.Time)) return fail("cut short");
    if (!(stamp == *s)) return fail("made from other source models");
  }
  uint32_t f = 0, v = 0, m = 0;
  if (!in.Get(f) || !in.Get(v) || !in.Get(m)) return fail("cut short");
  if (f == 0 || v == 0 || m == 0) return fail("empty mesh");
  // Both limits come before the mesh is created, so a damaged count cannot ask for a huge buffer.
  if (v > xmesh::kMaxVertices) return fail("too many vertices");
  if (f > xmesh::kMaxFaces) return fail("too many faces");
  // Each material takes at least 16 bytes, the lightmap name 4; texture
  // names are paths, never longer than a path can be, which bounds the rest.
  constexpr uint64_t kLongestName = 4096;
  // A vertex takes 32 bytes and a face 10: three 2-byte indices and a 4-byte id. Four vertices and
  // two faces make 128 + 20 = 148 bytes, so with one material at least 148 + 16 + 4 = 168 must be
  // left. The 64-bit arithmetic keeps the products from wrapping.
  const uint64_t blocks = uint64_t(v) * sizeof(TMergedVertex) + uint64_t(f) * 10;
  if (blocks + uint64_t(m) * 16 + 4 > Src.Left()) return fail("counts beyond the file's size");
  // The check before this one guarantees that the subtraction cannot go below zero. This upper
  // bound limits the tail string allocated further down: with one material it is at most 16 + 4096
  // + 4 + 4096 = 8212 bytes.
  if (Src.Left() - blocks > uint64_t(m) * (16 + kLongestName) + 4 + kLongestName)
    return fail("bytes after the end");

  // Every byte of the three buffers comes from the file: none is zeroed first.
  auto mesh = std::make_unique<xmesh::Mesh>(f, v, UCustomMesh::kMergedFvf, xmesh::MeshOptions::Managed,
                                            xmesh::Mesh::Unset{});
  const auto vertices = mesh->LockVertexBuffer();
  const auto indices = mesh->LockIndexBuffer();
  const auto ids = mesh->LockAttributeBuffer();
  if (!Src.Read(vertices.data(), vertices.size()) || !Src.Read(indices.data(), indices.size_bytes()) ||
      !Src.Read(ids.data(), ids.size_bytes()))
    return fail("cut short");
  mesh->UnlockVertexBuffer();
  // The faces are checked against the material count m, although the materials themselves are read
  // later; the loop below must therefore deliver exactly m of them or fail.
  if (!mesh->UnlockCheckedFaces(m)) return fail("a face index or material out of range");

  std::string tail(static_cast<size_t>(Src.Left()), '\0');
  if (!Src.Read(tail.data(), tail.size())) return fail("cut short");
  TIn t{tail};
  std::vector<TGModelMaterial> materials(m);
  for (TGModelMaterial& mat : materials)
    if (!t.Str(mat.TextureFileName) || !t.Get(mat.Diffuse) || !t.Get(mat.Specular) || !t.Get(mat.Power))
      return fail("cut short");
  std::string lightmap;
  if (!t.Str(lightmap)) return fail("cut short");
  // The earlier size test was only a bound; here the tail must be used up to the last byte.
  if (t.Left() != 0) return fail("bytes after the end");
  // Out is filled only after all checks have passed, so a failed read leaves the caller's mesh,
  // materials and name untouched.
  Out.Mesh = std::move(mesh);
  Out.Materials = std::move(materials);
  Out.LightmapName = std::move(lightmap);
  return true;
}

// Copies raw bytes, so the mesh must already have the merged format with 32-byte vertices; the
// callers pass clones in that format or the merged mesh itself.
std::vector<TMergedVertex> MergedVertices(const xmesh::Mesh& M) {
  std::vector<TMergedVertex> v(M.VertexCount());
  if (!v.empty()) std::memcpy(v.data(), M.Vertices().data(), v.size() * sizeof(TMergedVertex));
  return v;
}

const TGModelRes* FindModel(const TGAbstractResManager* Manager, const std::string& Id) {
  if (!Manager) return nullptr;
  for (int32_t i = 0, n = Manager->Count(); i < n; ++i) {
    const TGResource* r = Manager->GetResource(i);
    // The class test makes the cast valid. A resource with the same id but another type is passed
    // over and the search goes on.
    if (r->Id == Id && r->IsA(TGModelRes::Class)) return static_cast<const TGModelRes*>(r);
  }
  return nullptr;
}

// A model's stamp: its source file, else its dump, else nothing.
UCustomMesh::TSourceStamp ModelStamp(const TGModelRes& M) {
  const UCustomMesh::TSourceStamp source = UCustomMesh::StampOf(M.SourceName());
  return source == UCustomMesh::TSourceStamp{} ? UCustomMesh::StampOf(M.DumpName()) : source;
}

}  // namespace

namespace UCustomMesh {

// Tries the lightmap faces in turn for each diffuse face, so the cost grows with the product of
// both face counts. The indices come in threes, and those of the lightmap must lie within its
// vertex span.
TMergeResult MergeLightmap(std::span<const TMergedVertex> Diffuse, std::span<const uint16_t> DiffuseIndices,
                           std::span<const TMergedVertex> Lightmap,
                           std::span<const uint16_t> LightmapIndices) {
  TMergeResult r;
  r.Vertices.assign(Diffuse.begin(), Diffuse.end());
  r.Indices.assign(DiffuseIndices.begin(), DiffuseIndices.end());
  // The colour doubles as a marker during the merge: a vertex that is still unlit has no lightmap
  // coordinates yet and can take them without a split.
  for (TMergedVertex& v : r.Vertices) v.Color = kUnlit;
  const size_t faces = r.Indices.size() / 3, lmFaces = LightmapIndices.size() / 3;
  for (size_t f = 0; f < faces; ++f) {
    int32_t pair[3] = {-1, -1, -1};
    bool found = false;
    for (size_t g = 0; g < lmFaces && !found; ++g) {
      // Each candidate starts as a match and is dropped at its first corner without a partner.
      // With no lightmap faces at all the loop is skipped and found stays false.
      found = true;
      for (int k = 0; k < 3 && found; ++k) {
        const TMergedVertex& dv = r.Vertices.at(r.Indices[3 * f + k]);
        pair[k] = -1;
        // Corners are paired by position, not by order. If the diffuse face runs A, B, C and the
        // lightmap face C, A, B, the diffuse corners 0, 1, 2 pair with the lightmap corners 1, 2,
        // 0.
        for (int c = 0; c < 3; ++c)
          if (SamePosition(dv, Lightmap[LightmapIndices[3 * g + c]])) {
            pair[k] = LightmapIndices[3 * g + c];
            break;
          }
        found = pair[k] >= 0;
      }
    }
    if (!found) {
      r.Warnings.push_back("Warning: lightmap face not found for diffuse face [" +
                           UGUtils::IntToStr(int64_t(f)) + "] (" +
                           PositionText(r.Vertices[r.Indices[3 * f]]) + " | " +
                           PositionText(r.Vertices[r.Indices[3 * f + 1]]) + " | " +
                           PositionText(r.Vertices[r.Indices[3 * f + 2]]) + ")");
      // The face stays in the mesh, and its corners keep the unlit colour unless another face that
      // shares them finds a match.
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      const TMergedVertex& lv = Lightmap[static_cast<size_t>(pair[k])];
      uint16_t vi = r.Indices[3 * f + k];
      const TMergedVertex& dv = r.Vertices[vi];
      // The comparison is exact. Say vertex 7 of 100 got (0.25, 0.5) from one face and a later
      // face wants (0.75, 0.5): a copy becomes vertex 100 and the later face's corner points to
      // it, while the earlier face keeps 7. Copies are not searched for reuse, so another face
      // wanting (0.75, 0.5) at vertex 7 gets its own copy.
      if (dv.Color == kLit && (dv.LU != lv.U || dv.LV != lv.V)) {
        // Our mesh layer holds at most 65535 vertices (indices 0..65534).
        if (r.Vertices.size() >= xmesh::kMaxVertices)
          RaiseError(kBuildWhere, "the merged mesh needs more than 65535 vertices");
        // Appending may move the vector's storage, which leaves dv dangling; from here on vertices
        // are reached by index again.
        r.Vertices.push_back(r.Vertices[vi]);
        vi = static_cast<uint16_t>(r.Vertices.size() - 1);
        r.Indices[3 * f + k] = vi;
        ++r.Split;
      }
      r.Vertices[vi].LU = lv.U;
      r.Vertices[vi].LV = lv.V;
      r.Vertices[vi].Color = kLit;
    }
  }
  return r;
}

// A missing file, a directory or anything else that is not a regular file gives the zero stamp.
// Seconds and nanoseconds become one number, so 2 s and 5 ns give 2000000005.
TSourceStamp StampOf(const std::string& FileName) {
  struct stat st {};
  if (::stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {static_cast<uint64_t>(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The order and width of the fields must match ReadCacheFrom; a change to the layout needs a new
// kCacheVersion so that older files are turned down. The face count is taken from Attributes, so
// Indices must hold three entries for each of them.
std::string WriteCache(const TCacheData& D, const TSourceStamp& Diffuse, const TSourceStamp& Lightmap) {
  TOut o;
  o.Raw(kMagic, 4);
  o.Put(kCacheVersion);
  for (const TSourceStamp* s : {&Diffuse, &Lightmap}) {
    o.Put(s->Size);
    o.Put(s->Time);
  }
  o.Put(static_cast<uint32_t>(D.Attributes.size()));
  o.Put(static_cast<uint32_t>(D.Vertices.size()));
  o.Put(static_cast<uint32_t>(D.Materials.size()));
  o.Raw(D.Vertices.data(), D.Vertices.size() * sizeof(TMergedVertex));
  o.Raw(D.Indices.data(), D.Indices.size() * 2);
  o.Raw(D.Attributes.data(), D.Attributes.size() * 4);
  for (const TGModelMaterial& m : D.Materials) {
    o.Str(m.TextureFileName);
    o.Put(m.Diffuse);
    o.Put(m.Specular);
    o.Put(m.Power);
  }
  o.Str(D.LightmapName);
  // A member of a local object is not moved implicitly on return, so without std::move the whole
  // buffer would be copied.
  return std::move(o.B);
}

bool ReadCache(std::string_view Bytes, const TSourceStamp& Diffuse, const TSourceStamp& Lightmap,
               TCacheMesh& Out, std::string& Problem) {
  TIn in{Bytes};
  return ReadCacheFrom(in, Diffuse, Lightmap, Out, Problem);
}

bool ReadCache(fileio::FileReader& File, const TSourceStamp& Diffuse, const TSourceStamp& Lightmap,
               TCacheMesh& Out, std::string& Problem) {
  return ReadCacheFrom(File, Diffuse, Lightmap, Out, Problem);
}

// The buffers are sized by the attribute and vertex counts, but the index copy is sized by
// Indices. The caller must supply exactly three indices per attribute id, or the copy would not
// fit the buffer.
std::unique_ptr<xmesh::Mesh> MakeMergedMesh(const TCacheData& Data, const char* Where) {
  auto mesh = std::make_unique<xmesh::Mesh>(static_cast<uint32_t>(Data.Attributes.size()),
                                            static_cast<uint32_t>(Data.Vertices.size()), kMergedFvf,
                                            xmesh::MeshOptions::Managed);
  std::memcpy(mesh->LockVertexBuffer().data(), Data.Vertices.data(),
              Data.Vertices.size() * sizeof(TMergedVertex));
  mesh->UnlockVertexBuffer();
  std::memcpy(mesh->LockIndexBuffer().data(), Data.Indices.data(), Data.Indices.size() * 2);
  std::memcpy(mesh->LockAttributeBuffer().data(), Data.Attributes.data(), Data.Attributes.size() * 4);
  if (!mesh->UnlockCheckedFaces(static_cast<uint32_t>(Data.Materials.size())))
    RaiseError(Where, "a face index or material out of range");
  return mesh;
}

std::string CacheFileName(const std::string& Path) {
  if (Path.empty() || Path[0] == '/' || Path[0] == '\\' || Path.find(':') != std::string::npos) return {};
  std::string p = Path;
  // Backslashes are turned first so that the split below sees every folder. "levels\lane.bin"
  // becomes "cache/levels/lane.bin" under the data path, and "a\..\b" is recognised as climbing.
  // Only a whole part equal to ".." is refused, so a name like "a..b" passes.
  std::replace(p.begin(), p.end(), '\\', '/');
  for (const auto& part : std::filesystem::path(p))
    if (part == "..") return {};
  // Only named here: the folder is made when the cache is written.
  return UGUtils::GameDataPath() + "cache/" + p;
}

void RegisterClasses() {
  auto& classes = UGResource::ResourceClasses();
  // Looks for the class by address first, so repeated calls add nothing.
  if (std::find(classes.begin(), classes.end(), &TCustomMesh::Class) == classes.end())
    UGResource::RegisterResourceClass(TCustomMesh::Class);
}

}  // namespace UCustomMesh

using namespace UCustomMesh;

const TGResourceClass TCustomMesh::Class = {"CustomMesh", &TGResource::Class,
                                            CreateResourceFromXML<TCustomMesh>};

TCustomMesh::TCustomMesh(const TGResContextRec& Context, const IGXMLNodePtr& Node)
    : TGResource(Context, Node), FManager(Context.Manager), FDevice(Context.Device) {
  UGResource::CheckAbort(Context);
  const std::string path = Node->GetStringDef("Path", "");
  FDiffuseId = Node->GetString("DiffuseMesh");
  FLightmapId = Node->GetString("LightmapMesh");
  FColorMultiplier = Node->GetIntDef("ColorMultiplier", 1);
  FCacheFile = CacheFileName(path);
  // An empty path simply means that no cache is wanted and is not logged; only a path that was
  // given but refused gets a message.
  if (!path.empty() && FCacheFile.empty())
    UGUtils::Log("Custom mesh " + Id + ": cache path \"" + path +
                 "\" is not below the cache folder, not cached");
  LoadFromFile();  // a missing cache is only a failed open
}

TCustomMesh::~TCustomMesh() = default;

// Both models are looked up before either output is written, so false leaves the two stamps
// unchanged.
bool TCustomMesh::SourceStamps(TSourceStamp& Diffuse, TSourceStamp& Lightmap) const {
  const TGModelRes* d = FindModel(FManager, FDiffuseId);
  const TGModelRes* l = FindModel(FManager, FLightmapId);
  if (!d || !l) return false;
  Diffuse = ModelStamp(*d);
  Lightmap = ModelStamp(*l);
  return true;
}

// There are two kinds of failure. Without a cache path, loaded models or a file that opens, it
// returns false quietly and leaves the disk alone. A file that opens but cannot be read or does
// not fit is logged and removed.
bool TCustomMesh::LoadFromFile() {
  if (FCacheFile.empty()) return false;
  TSourceStamp ds, ls;
  if (!SourceStamps(ds, ls)) return false;  // the models come later: the first draw looks again
  std::string problem;
  try {
    fileio::FileReader file;
    if (!file.Open(FCacheFile)) return false;
    TCacheMesh loaded;
    if (ReadCache(file, ds, ls, loaded, problem)) {
      TakeMesh(std::move(loaded), "TCustomMesh.LoadFromFile");
      return true;
    }
  } catch (const fileio::FileError& e) {
    problem = e.what();
  }
  UGUtils::Log("Custom mesh cache " + FCacheFile + " rejected (" + problem + "), building it again");
  std::error_code ec;
  // With the error code given, a failed removal does not throw; the mesh is then still built from
  // the models.
  std::filesystem::remove(FCacheFile, ec);
  return false;
}

void TCustomMesh::TakeMesh(TCacheMesh Loaded, const char* Where) {
  // Checked before any member changes, so a raise here leaves the mesh held so far, its counts and
  // its materials as they were.
  if (Loaded.Mesh->AttributeTable().empty()) RaiseError(Where, "attribute table is empty");
  FFaceCount = Loaded.Mesh->FaceCount();
  FVertexCount = Loaded.Mesh->VertexCount();
  FSubsetCount = static_cast<uint32_t>(Loaded.Mesh->AttributeTable().size());
  FMaterials = std::move(Loaded.Materials);
  FLightmapTextureName = std::move(Loaded.LightmapName);
  FMesh = std::move(Loaded.Mesh);
}

void TCustomMesh::LoadFromSrcModels() {
  UGUtils::Log("Generating custom mesh from " + FDiffuseId + " and " + FLightmapId);
  TGModel& dm = FManager->Get<TGModelRes>(FDiffuseId).Model();
  TGModel& lm = FManager->Get<TGModelRes>(FLightmapId).Model();
  const TGMesh& d = dm.SafeGetMesh("Diffuse");
  const TGMesh& l = lm.SafeGetMesh("Lightmap");
  if (!d.DXMesh()) RaiseError(kBuildWhere, "Diffuse model " + FDiffuseId + " does not have DXMesh pointer");
  if (!l.DXMesh()) RaiseError(kBuildWhere, "Lightmap model " + FLightmapId + " does not have DXMesh pointer");
  if (d.MaterialCount() == 0) RaiseError(kBuildWhere, "Diffuse model " + FDiffuseId + " has no materials");
  if (l.MaterialCount() == 0) RaiseError(kBuildWhere, "Lightmap model " + FLightmapId + " has no materials");
  // Both meshes are brought to the merged format so that their vertices can be copied as
  // TMergedVertex. The lightmap model's coordinates arrive in U and V, from where the merge moves
  // them to LU and LV.
  const auto dc = d.DXMesh()->CloneMeshFvf(xmesh::MeshOptions::SystemMem, kMergedFvf);
  const auto lc = l.DXMesh()->CloneMeshFvf(xmesh::MeshOptions::SystemMem, kMergedFvf);
  const std::vector<TMergedVertex> dv = MergedVertices(*dc), lv = MergedVertices(*lc);
  TMergeResult merged = MergeLightmap(dv, dc->Indices(), lv, lc->Indices());
  for (const std::string& w : merged.Warnings) UGUtils::Log(w);

  // The transform comes after the merge because faces are matched by the positions stored in the
  // two meshes; moving the diffuse vertices first would pull them away from their lightmap
  // partners. Split copies are in the list by now and are moved too.
  if (TGXFrame* frame = dm.RootFrame().FindFrame("Diffuse_Frame")) {
    // Combined is read right after this call, so it reflects the frame chain starting from an
    // identity root.
    dm.RootFrame().UpdateMatrices(d3dx::MatrixIdentity());
    for (TMergedVertex& v : merged.Vertices) {
      const TGVector3 p = d3dx::Vec3TransformCoord({v.X, v.Y, v.Z}, frame->Combined);
      v.X = p.X;
      v.Y = p.Y;
      v.Z = p.Z;
    }
  } else {
    UGUtils::Log("Warning: frame Diffuse_Frame not found in diffuse model " + FDiffuseId);
  }
  TCacheData data;
  data.Vertices = std::move(merged.Vertices);
  data.Indices = std::move(merged.Indices);
  // The merge redirects corners but neither adds nor reorders faces, so the ids of the diffuse
  // clone still fit one to one.
  data.Attributes.assign(dc->Attributes().begin(), dc->Attributes().end());
  for (uint32_t i = 0; i < d.MaterialCount(); ++i) data.Materials.push_back(d.Material(i));
  data.LightmapName = l.Material(0).TextureFileName;
  if (l.MaterialCount() > 1)
    UGUtils::Log("Warning: lightmap model " + FLightmapId + " has " + UGUtils::IntToStr(l.MaterialCount()) +
                 " materials, only the first is used");
  // The braces evaluate from left to right, which matters here: MakeMergedMesh checks the ids
  // against the size of data.Materials and must run before that vector is moved away.
  TakeMesh({MakeMergedMesh(data, kBuildWhere), std::move(data.Materials), std::move(data.LightmapName)},
           kBuildWhere);
  UGUtils::Log(UGUtils::IntToStr(merged.Split) + " verts dublicated");
  UGUtils::Log("Done. " + UGUtils::IntToStr(FFaceCount) + " faces, " + UGUtils::IntToStr(FVertexCount) +
               " vertices, " + UGUtils::IntToStr(FSubsetCount) + " subsets");
}

void TCustomMesh::SaveToFile() {
  if (!FMesh || FCacheFile.empty()) return;
  TSourceStamp ds, ls;
  if (!SourceStamps(ds, ls)) return;
  TCacheData data;
  // Data is taken back from the finished mesh, whose faces are already sorted by id, so the file
  // holds them in attribute order.
  data.Vertices = MergedVertices(*FMesh);
  data.Indices.assign(FMesh->Indices().begin(), FMesh->Indices().end());
  data.Attributes.assign(FMesh->Attributes().begin(), FMesh->Attributes().end());
  data.Materials = FMaterials;
  data.LightmapName = FLightmapTextureName;
  try {
    UGUtils::CacheDir();  // the per-user levels first, private as everywhere else
    std::filesystem::create_directories(fileio::FolderOf(FCacheFile));
    fileio::AtomicWriteFile(FCacheFile, WriteCache(data, ds, ls));
  } catch (const std::exception& e) {
    UGUtils::Log("Custom mesh cache " + FCacheFile + " not written (" + e.what() + "), kept in memory");
  }
}

void TCustomMesh::Draw() {
  // The cache gets a second chance here because the constructor may have run before the source
  // models were loaded. Once a mesh is held, neither files nor models are touched again.
  if (!FMesh && !LoadFromFile()) {
    LoadFromSrcModels();
    SaveToFile();
  }
  TGGraphicsDevice& dev = *FDevice;
  dev.PushState();
  TGDeviceStateRec& s = dev.State;
  s.VertexBuffer.reset();
  s.Lighting = false;
  s.BlendMode = bmNone;
  s.Stages[0].Op = soModulate;
  // Modulate multiplies texture and lightmap: 0.8 x 0.5 gives 0.4, and a multiplier of 2 brings
  // that back to 0.8. Values other than 2 and 4, such as 3, act like 1.
  s.Stages[1].Op = FColorMultiplier == 2 ? soModulate2x : FColorMultiplier == 4 ? soModulate4x : soModulate;
  s.Stages[1].Filter = sfLinear;
  s.Stages[1].Texture = UGModel::FindSeqTexture(FManager, FLightmapTextureName);
  // Each attribute range draws with the material of its own id, so ids with
  // gaps still find their faces and materials.
  for (const xmesh::AttributeRange& range : FMesh->AttributeTable()) {
    s.Stages[0].Texture = range.AttribId < FMaterials.size()
                              ? UGModel::FindSeqTexture(FManager, FMaterials[range.AttribId].TextureFileName)
                              : nullptr;
    // The texture differs from range to range, so the state is applied again before each draw.
    dev.ApplyState(false);
    UGModel::DrawMeshRange(dev, *FMesh, range);
    ++dev.DrawCalls;
  }
  // Polygons are added once for the whole mesh, while the draw calls above count one per range.
  dev.ModelPolys += static_cast<int32_t>(FFaceCount);
  dev.TotalPolys += static_cast<int32_t>(FFaceCount);
  dev.PopState();
}
