#include "UCustomMesh.h"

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
    Raw(&V, sizeof V);
  }
  void Str(const std::string& S) {
    Put(static_cast<uint32_t>(S.size()));
    Raw(S.data(), S.size());
  }
};

struct TIn {
  std::string_view B;
  size_t Pos = 0;
  size_t Left() const { return B.size() - Pos; }
  bool Raw(void* P, size_t N) {
    if (N > Left()) return false;
    if (N) std::memcpy(P, B.data() + Pos, N);
    Pos += N;
    return true;
  }
  template <class T>
  bool Get(T& V) {
    return Raw(&V, sizeof V);
  }
  bool Str(std::string& S) {
    int32_t n = 0;
    if (!Get(n)) return false;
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

std::vector<TMergedVertex> MergedVertices(const xmesh::Mesh& M) {
  std::vector<TMergedVertex> v(M.VertexCount());
  if (!v.empty()) std::memcpy(v.data(), M.Vertices().data(), v.size() * sizeof(TMergedVertex));
  return v;
}

const TGModelRes* FindModel(const TGAbstractResManager* Manager, const std::string& Id) {
  if (!Manager) return nullptr;
  for (int32_t i = 0, n = Manager->Count(); i < n; ++i) {
    const TGResource* r = Manager->GetResource(i);
    if (r->Id == Id && r->IsA(TGModelRes::Class)) return static_cast<const TGModelRes*>(r);
  }
  return nullptr;
}

// A model's stamp: its source file, else its dump, else nothing.
UCustomMesh::TSourceStamp ModelStamp(const TGModelRes& M) {
  if (fileio::FileExists(M.SourceName())) return UCustomMesh::StampOf(M.SourceName());
  return UCustomMesh::StampOf(M.DumpName());
}

}  // namespace

namespace UCustomMesh {

TMergeResult MergeLightmap(std::span<const TMergedVertex> Diffuse, std::span<const uint16_t> DiffuseIndices,
                           std::span<const TMergedVertex> Lightmap,
                           std::span<const uint16_t> LightmapIndices) {
  TMergeResult r;
  r.Vertices.assign(Diffuse.begin(), Diffuse.end());
  r.Indices.assign(DiffuseIndices.begin(), DiffuseIndices.end());
  for (TMergedVertex& v : r.Vertices) v.Color = kUnlit;
  const size_t faces = r.Indices.size() / 3, lmFaces = LightmapIndices.size() / 3;
  for (size_t f = 0; f < faces; ++f) {
    int32_t pair[3] = {-1, -1, -1};
    bool found = false;
    for (size_t g = 0; g < lmFaces && !found; ++g) {
      found = true;
      for (int k = 0; k < 3 && found; ++k) {
        const TMergedVertex& dv = r.Vertices.at(r.Indices[3 * f + k]);
        pair[k] = -1;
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
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      const TMergedVertex& lv = Lightmap[static_cast<size_t>(pair[k])];
      uint16_t vi = r.Indices[3 * f + k];
      const TMergedVertex& dv = r.Vertices[vi];
      if (dv.Color == kLit && (dv.LU != lv.U || dv.LV != lv.V)) {
        // Our mesh layer holds at most 65535 vertices (indices 0..65534).
        if (r.Vertices.size() >= xmesh::kMaxVertices)
          RaiseError(kBuildWhere, "the merged mesh needs more than 65535 vertices");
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

TSourceStamp StampOf(const std::string& FileName) {
  std::error_code ec;
  TSourceStamp s;
  const auto size = std::filesystem::file_size(FileName, ec);
  if (ec) return {};
  const auto time = std::filesystem::last_write_time(FileName, ec);
  if (ec) return {};
  s.Size = size;
  s.Time = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return s;
}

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
  return std::move(o.B);
}

bool ReadCache(std::string_view Bytes, const TSourceStamp& Diffuse, const TSourceStamp& Lightmap,
               TCacheData& Out, std::string& Problem) {
  TIn in{Bytes};
  auto fail = [&](const char* Why) {
    Problem = Why;
    return false;
  };
  char magic[4];
  uint32_t version = 0;
  if (!in.Raw(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) return fail("not a merged-mesh cache");
  if (!in.Get(version) || version != kCacheVersion) return fail("another cache version");
  for (const TSourceStamp* s : {&Diffuse, &Lightmap}) {
    TSourceStamp got;
    if (!in.Get(got.Size) || !in.Get(got.Time)) return fail("cut short");
    if (!(got == *s)) return fail("made from other source models");
  }
  uint32_t f = 0, v = 0, m = 0;
  if (!in.Get(f) || !in.Get(v) || !in.Get(m)) return fail("cut short");
  if (f == 0 || v == 0 || m == 0) return fail("empty mesh");
  if (v > xmesh::kMaxVertices) return fail("too many vertices");
  // Each material takes at least 16 bytes, the lightmap name 4.
  const uint64_t need = uint64_t(v) * sizeof(TMergedVertex) + uint64_t(f) * 10 + uint64_t(m) * 16 + 4;
  if (need > in.Left()) return fail("counts beyond the file's size");
  Out = {};
  Out.Vertices.resize(v);
  Out.Indices.resize(size_t(f) * 3);
  Out.Attributes.resize(f);
  in.Raw(Out.Vertices.data(), size_t(v) * sizeof(TMergedVertex));
  in.Raw(Out.Indices.data(), size_t(f) * 6);
  in.Raw(Out.Attributes.data(), size_t(f) * 4);
  for (uint16_t i : Out.Indices)
    if (i >= v) return fail("an index beyond the vertices");
  for (uint32_t a : Out.Attributes)
    if (a >= m) return fail("a face material beyond the materials");
  Out.Materials.resize(m);
  for (TGModelMaterial& mat : Out.Materials)
    if (!in.Str(mat.TextureFileName) || !in.Get(mat.Diffuse) || !in.Get(mat.Specular) || !in.Get(mat.Power))
      return fail("cut short");
  if (!in.Str(Out.LightmapName)) return fail("cut short");
  if (in.Left() != 0) return fail("bytes after the end");
  return true;
}

std::string CacheFileName(const std::string& Path) {
  if (Path.empty() || Path[0] == '/' || Path[0] == '\\' || Path.find(':') != std::string::npos) return {};
  std::string p = Path;
  std::replace(p.begin(), p.end(), '\\', '/');
  for (const auto& part : std::filesystem::path(p))
    if (part == "..") return {};
  return UGUtils::CacheDir() + p;
}

void RegisterClasses() {
  auto& classes = UGResource::ResourceClasses();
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
  if (!path.empty() && FCacheFile.empty())
    UGUtils::Log("Custom mesh " + Id + ": cache path \"" + path +
                 "\" is not below the cache folder, not cached");
  if (!FCacheFile.empty() && fileio::FileExists(FCacheFile)) LoadFromFile();
}

TCustomMesh::~TCustomMesh() = default;

bool TCustomMesh::SourceStamps(TSourceStamp& Diffuse, TSourceStamp& Lightmap) const {
  const TGModelRes* d = FindModel(FManager, FDiffuseId);
  const TGModelRes* l = FindModel(FManager, FLightmapId);
  if (!d || !l) return false;
  Diffuse = ModelStamp(*d);
  Lightmap = ModelStamp(*l);
  return true;
}

bool TCustomMesh::LoadFromFile() {
  if (FCacheFile.empty()) return false;
  TSourceStamp ds, ls;
  if (!SourceStamps(ds, ls)) return false;  // the models come later: the first draw looks again
  std::string problem;
  TCacheData data;
  try {
    const auto bytes = fileio::ReadWholeFile(FCacheFile);
    if (!bytes) return false;
    if (ReadCache(*bytes, ds, ls, data, problem)) {
      TakeMesh(data, "TCustomMesh.LoadFromFile");
      return true;
    }
  } catch (const fileio::FileError& e) {
    problem = e.what();
  }
  UGUtils::Log("Custom mesh cache " + FCacheFile + " rejected (" + problem + "), building it again");
  std::error_code ec;
  std::filesystem::remove(FCacheFile, ec);
  return false;
}

void TCustomMesh::TakeMesh(const TCacheData& Data, const char* Where) {
  auto mesh = std::make_unique<xmesh::Mesh>(static_cast<uint32_t>(Data.Attributes.size()),
                                            static_cast<uint32_t>(Data.Vertices.size()), kMergedFvf,
                                            xmesh::MeshOptions::Managed);
  std::memcpy(mesh->LockVertexBuffer().data(), Data.Vertices.data(),
              Data.Vertices.size() * sizeof(TMergedVertex));
  mesh->UnlockVertexBuffer();
  std::memcpy(mesh->LockIndexBuffer().data(), Data.Indices.data(), Data.Indices.size() * 2);
  mesh->UnlockIndexBuffer();
  std::memcpy(mesh->LockAttributeBuffer().data(), Data.Attributes.data(), Data.Attributes.size() * 4);
  mesh->UnlockAttributeBuffer();
  mesh->OptimizeAttrSort();
  if (mesh->AttributeTable().empty()) RaiseError(Where, "attribute table is empty");
  FFaceCount = mesh->FaceCount();
  FVertexCount = mesh->VertexCount();
  FSubsetCount = static_cast<uint32_t>(mesh->AttributeTable().size());
  FMaterials = Data.Materials;
  FLightmapTextureName = Data.LightmapName;
  FMesh = std::move(mesh);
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
  const auto dc = d.DXMesh()->CloneMeshFvf(xmesh::MeshOptions::SystemMem, kMergedFvf);
  const auto lc = l.DXMesh()->CloneMeshFvf(xmesh::MeshOptions::SystemMem, kMergedFvf);
  const std::vector<TMergedVertex> dv = MergedVertices(*dc), lv = MergedVertices(*lc);
  TMergeResult merged = MergeLightmap(dv, dc->Indices(), lv, lc->Indices());
  for (const std::string& w : merged.Warnings) UGUtils::Log(w);

  if (TGXFrame* frame = dm.RootFrame().FindFrame("Diffuse_Frame")) {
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
  data.Attributes.assign(dc->Attributes().begin(), dc->Attributes().end());
  for (uint32_t i = 0; i < d.MaterialCount(); ++i) data.Materials.push_back(d.Material(i));
  data.LightmapName = l.Material(0).TextureFileName;
  if (l.MaterialCount() > 1)
    UGUtils::Log("Warning: lightmap model " + FLightmapId + " has " + UGUtils::IntToStr(l.MaterialCount()) +
                 " materials, only the first is used");
  TakeMesh(data, kBuildWhere);
  UGUtils::Log(UGUtils::IntToStr(merged.Split) + " verts dublicated");
  UGUtils::Log("Done. " + UGUtils::IntToStr(FFaceCount) + " faces, " + UGUtils::IntToStr(FVertexCount) +
               " vertices, " + UGUtils::IntToStr(FSubsetCount) + " subsets");
}

void TCustomMesh::SaveToFile() {
  if (!FMesh || FCacheFile.empty()) return;
  TSourceStamp ds, ls;
  if (!SourceStamps(ds, ls)) return;
  TCacheData data;
  data.Vertices = MergedVertices(*FMesh);
  data.Indices.assign(FMesh->Indices().begin(), FMesh->Indices().end());
  data.Attributes.assign(FMesh->Attributes().begin(), FMesh->Attributes().end());
  data.Materials = FMaterials;
  data.LightmapName = FLightmapTextureName;
  try {
    std::filesystem::create_directories(fileio::FolderOf(FCacheFile));
    fileio::AtomicWriteFile(FCacheFile, WriteCache(data, ds, ls));
  } catch (const std::exception& e) {
    UGUtils::Log("Custom mesh cache " + FCacheFile + " not written (" + e.what() + "), kept in memory");
  }
}

void TCustomMesh::Draw() {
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
  s.Stages[1].Op = FColorMultiplier == 2 ? soModulate2x : FColorMultiplier == 4 ? soModulate4x : soModulate;
  s.Stages[1].Filter = sfLinear;
  s.Stages[1].Texture = UGModel::FindSeqTexture(FManager, FLightmapTextureName);
  // Each attribute range draws with the material of its own id, so ids with
  // gaps still find their faces and materials.
  for (const xmesh::AttributeRange& range : FMesh->AttributeTable()) {
    s.Stages[0].Texture = range.AttribId < FMaterials.size()
                              ? UGModel::FindSeqTexture(FManager, FMaterials[range.AttribId].TextureFileName)
                              : nullptr;
    dev.ApplyState(false);
    UGModel::DrawMeshRange(dev, *FMesh, range);
    ++dev.DrawCalls;
  }
  dev.ModelPolys += static_cast<int32_t>(FFaceCount);
  dev.TotalPolys += static_cast<int32_t>(FFaceCount);
  dev.PopState();
}
