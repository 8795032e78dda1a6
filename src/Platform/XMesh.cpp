/*
 * Builds indexed triangle meshes and skinned meshes in memory, and loads them from parsed .x mesh
 * objects. A mesh keeps vertices, 16-bit indices and one attribute id per face in buffers that
 * callers write between a lock and its unlock; sorting faces by attribute yields a table of
 * ranges. Loading reads polygons and normals, splits positions that carry several normals, fills
 * the mesh, computes adjacency, sorts, and only then hands the mesh to a skin with its bones.
 * Skinning first compiles bone influences into per-vertex lists, then blends positions and normals
 * through the matrices passed in.
 */
#include "XMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "XFile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xmesh {

// Offsets follow the fixed field order position, normal, diffuse, specular, texture sets, and a
// field that is absent keeps its default offset. Position, normal and one plain texture set give
// 12 + 12 + 8 = 32 bytes, with Tex0 at 24.
VertexLayout LayoutOf(uint32_t fvf) {
  constexpr uint32_t kKnown = Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::Specular | Fvf::TexCountMask;
  const uint32_t texCount = (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift;
  uint32_t sizeBits = 0;
  // Each texture set owns two size bits from bit 16 up, so two sets allow bits 16 to 19. Size bits
  // of a set beyond the count stay out of the mask and are refused below. The limit of 8 keeps the
  // shift under 32 even when the count field holds more.
  for (uint32_t i = 0; i < texCount && i < 8; ++i) sizeBits |= 3u << (16 + 2 * i);
  if ((fvf & 0x00E) != Fvf::Xyz || (fvf & ~(kKnown | sizeBits)) != 0 || texCount > 8)
    throw MeshError("unsupported vertex format $" + [&] {
      char b[16];
      std::snprintf(b, sizeof b, "%X", fvf);
      return std::string(b);
    }());
  VertexLayout l;
  l.Size = 12;
  if (fvf & Fvf::Normal) {
    l.Normal = static_cast<int32_t>(l.Size);
    l.Size += 12;
  }
  if (fvf & Fvf::Diffuse) {
    l.Diffuse = static_cast<int32_t>(l.Size);
    l.Size += 4;
  }
  if (fvf & Fvf::Specular) {
    l.Specular = static_cast<int32_t>(l.Size);
    l.Size += 4;
  }
  l.TexCount = texCount;
  if (texCount > 0) l.Tex0 = static_cast<int32_t>(l.Size);
  for (uint32_t i = 0; i < texCount; ++i) {
    // Indexed by the two size bits of a set: code 0 means two floats, 1 three, 2 four and 3 one.
    static constexpr uint32_t kFloats[4] = {2, 3, 4, 1};
    l.Size += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
  }
  return l;
}

// ---- Mesh ----

Mesh::Mesh(uint32_t faceCount, uint32_t vertexCount, uint32_t fvf, uint32_t options)
    : Mesh(faceCount, vertexCount, fvf, options, Unset{}) {
  // The delegated constructor writes no values itself, so the zeros are put in here.
  std::fill(FVertexData.begin(), FVertexData.end(), uint8_t(0));
  std::fill(FIndexData.begin(), FIndexData.end(), uint16_t(0));
  std::fill(FAttribData.begin(), FAttribData.end(), 0u);
}

// Sizes the buffers without filling them, for a caller that overwrites them whole. The layout is
// computed in the initializer list, so a bad format throws before any buffer is sized.
Mesh::Mesh(uint32_t faceCount, uint32_t vertexCount, uint32_t fvf, uint32_t options, Unset)
    : FFaces(faceCount), FVertices(vertexCount), FFvf(fvf), FOptions(options), FLayout(LayoutOf(fvf)) {
  if (vertexCount > kMaxVertices)
    throw MeshError("a mesh holds at most 65535 vertices, not " + std::to_string(vertexCount));
  if (faceCount > kMaxFaces)
    throw MeshError("a mesh holds at most 16777216 faces, not " + std::to_string(faceCount));
  if (options & MeshOptions::Bit32) throw MeshError("32-bit mesh indices are not supported");
  // The products are taken in size_t so that they are not formed in 32 bits. With at most 65535
  // vertices the highest index is 65534, which fits the 16-bit index buffer.
  FVertexData.resize(static_cast<size_t>(vertexCount) * FLayout.Size);
  FIndexData.resize(static_cast<size_t>(faceCount) * 3);
  FAttribData.resize(faceCount);
}

// Only one lock may be open per buffer. The span points into the mesh's own storage, so writes
// take effect at once, not at the unlock.
std::span<uint8_t> Mesh::LockVertexBuffer() {
  if (FVertexLocked) throw MeshError("vertex buffer already locked");
  FVertexLocked = true;
  return FVertexData;
}
void Mesh::UnlockVertexBuffer() {
  if (!FVertexLocked) throw MeshError("vertex buffer not locked");
  FVertexLocked = false;
  // The revision rises on each unlock, whether or not anything was written.
  ++FVertexRevision;
}
std::span<uint16_t> Mesh::LockIndexBuffer() {
  if (FIndexLocked) throw MeshError("index buffer already locked");
  FIndexLocked = true;
  return FIndexData;
}
// Drops the attribute table, because its vertex ranges were derived from the old indices, and then
// checks each index against the vertex count. The lock is already released when the check throws.
void Mesh::UnlockIndexBuffer() {
  if (!FIndexLocked) throw MeshError("index buffer not locked");
  FIndexLocked = false;
  ++FIndexRevision;
  FAttribTable.clear();
  for (size_t i = 0; i < FIndexData.size(); ++i)
    if (FIndexData[i] >= FVertices)
      throw MeshError("index " + std::to_string(FIndexData[i]) + " of face " + std::to_string(i / 3) +
                      " is not below the vertex count " + std::to_string(FVertices));
}
std::span<uint32_t> Mesh::LockAttributeBuffer() {
  if (FAttribLocked) throw MeshError("attribute buffer already locked");
  FAttribLocked = true;
  return FAttribData;
}
void Mesh::UnlockAttributeBuffer() {
  if (!FAttribLocked) throw MeshError("attribute buffer not locked");
  FAttribLocked = false;
  // The table describes runs of equal ids, so it cannot outlive a change of the ids.
  // OptimizeAttrSort builds it again.
  FAttribTable.clear();
}

// Copies the mesh into another vertex format with the same vertex count and order. Position and
// the first texture set are carried over; other fields of the new format keep the zeros of the
// constructor.
std::unique_ptr<Mesh> Mesh::CloneMeshFvf(uint32_t options, uint32_t fvf) const {
  auto out = std::make_unique<Mesh>(FFaces, FVertices, fvf, options);
  const VertexLayout& to = out->FLayout;
  auto texFloats = [](uint32_t f) {
    static constexpr uint32_t kFloats[4] = {2, 3, 4, 1};
    return kFloats[(f >> 16) & 3];
  };
  // Copies only the floats both formats have in their first texture set: from three floats to two,
  // that is 8 bytes. When the target has more, its extra floats stay zero.
  const size_t texBytes =
      (FLayout.Tex0 >= 0 && to.Tex0 >= 0) ? 4 * std::min(texFloats(FFvf), texFloats(fvf)) : 0;
  for (uint32_t v = 0; v < FVertices; ++v) {
    const uint8_t* src = FVertexData.data() + static_cast<size_t>(v) * FLayout.Size;
    uint8_t* dst = out->FVertexData.data() + static_cast<size_t>(v) * to.Size;
    std::memcpy(dst, src, 12);
    if (texBytes) std::memcpy(dst + to.Tex0, src + FLayout.Tex0, texBytes);
  }
  // The vertices keep their numbers, so indices, attributes and the range table hold for the clone
  // unchanged.
  out->FIndexData = FIndexData;
  out->FAttribData = FAttribData;
  out->FAttribTable = FAttribTable;
  return out;
}

d3dx::Vector3 Mesh::Position(uint32_t vertex) const {
  if (vertex >= FVertices) throw MeshError("vertex " + std::to_string(vertex) + " out of range");
  d3dx::Vector3 p;
  // The buffer is raw bytes, so the position is copied out instead of being read through a cast
  // pointer. It sits at offset 0 in any layout LayoutOf accepts.
  std::memcpy(&p, FVertexData.data() + static_cast<size_t>(vertex) * FLayout.Size, 12);
  return p;
}

// Reorders the faces so that equal attribute ids are adjacent, then rebuilds the table. The
// caller's adjacency is renumbered to match, and faceRemap receives the old face number for each
// new position. Vertices do not move.
void Mesh::OptimizeAttrSort(std::vector<uint32_t>* adjacency, std::vector<uint32_t>* faceRemap) {
  if (adjacency && adjacency->size() != static_cast<size_t>(FFaces) * 3)
    throw MeshError("adjacency holds " + std::to_string(adjacency->size()) + " entries for " +
                    std::to_string(FFaces) + " faces");
  std::vector<uint32_t> order(FFaces);
  std::iota(order.begin(), order.end(), 0u);
  // Faces already in attribute order (a mesh read back from a cache) keep
  // their order and only get their table.
  const bool sorted = std::is_sorted(FAttribData.begin(), FAttribData.end());
  // The sort is stable so that faces with the same id keep their relative order. Ids 2, 0, 2, 1
  // give the order 1, 3, 0, 2.
  if (!sorted)
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return FAttribData[a] < FAttribData[b]; });
  detail::Buffer<uint16_t> indices(sorted ? 0 : FIndexData.size());
  detail::Buffer<uint32_t> attribs(sorted ? 0 : FFaces);
  // The inverse of order, needed because adjacency entries are themselves face numbers. For order
  // 1, 3, 0, 2 it holds 2, 0, 3, 1.
  std::vector<uint32_t> newIndexOf(sorted ? 0 : FFaces);
  for (uint32_t n = 0; n < FFaces && !sorted; ++n) {
    const uint32_t o = order[n];
    newIndexOf[o] = n;
    attribs[n] = FAttribData[o];
    std::copy_n(FIndexData.begin() + static_cast<ptrdiff_t>(o) * 3, 3,
                indices.begin() + static_cast<ptrdiff_t>(n) * 3);
  }
  if (adjacency && !sorted) {
    std::vector<uint32_t> adj(adjacency->size());
    for (uint32_t n = 0; n < FFaces; ++n)
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t a = (*adjacency)[static_cast<size_t>(order[n]) * 3 + k];
        // The row moves with its face and the neighbour inside it is renamed. An entry that is not
        // a face number, such as kNoFace, becomes kNoFace and never indexes newIndexOf.
        adj[static_cast<size_t>(n) * 3 + k] = a < FFaces ? newIndexOf[a] : kNoFace;
      }
    *adjacency = std::move(adj);
  }
  if (!sorted) {
    FIndexData = std::move(indices);
    FAttribData = std::move(attribs);
  }
  ++FIndexRevision;
  // The largest possible id as limit means that no attribute is refused here. An index beyond the
  // vertices still leaves the table empty.
  TableSortedFaces(0xFFFFFFFFu);
  // Moved out last, since the loops above still read it. For faces that were already sorted it is
  // the identity.
  if (faceRemap) *faceRemap = std::move(order);
}

namespace {

// A level's mesh is tabled on every load of its cache, so the two walks
// below use vector compares where the machine has them (SSE2 on every
// x86-64); the plain loops after them finish the rest or do it all.

// The end of the run of faces from First on that carry Id.
uint32_t RunEnd(const uint32_t* Ids, uint32_t First, uint32_t Count, uint32_t Id) {
  // The callers pass a face that carries Id itself, so the result is at least First + 1 and their
  // loop always advances.
  uint32_t end = First;
#if defined(__SSE2__)
  const __m128i id = _mm_set1_epi32(static_cast<int>(Id));
  const auto same = [&](uint32_t At) {
    return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Ids + At)), id);
  };
  while (end + 16 <= Count) {
    const __m128i all =
        _mm_and_si128(_mm_and_si128(same(end), same(end + 4)), _mm_and_si128(same(end + 8), same(end + 12)));
    // The mask has one bit per byte, so 0xFFFF means that all 16 ids matched. On a mismatch the
    // plain loop finds the exact end within this block.
    if (_mm_movemask_epi8(all) != 0xFFFF) break;
    end += 16;
  }
#endif
  while (end < Count && Ids[end] == Id) ++end;
  return end;
}

// The smallest and largest of Indices[Begin, End).
void IndexSpan(const uint16_t* Indices, size_t Begin, size_t End, uint16_t& Lo, uint16_t& Hi) {
  // Starting values that any index replaces. An empty range would return them as they are, with Lo
  // above Hi.
  uint16_t lo = 0xFFFF, hi = 0;
  size_t i = Begin;
#if defined(__SSE2__)
  if (End - Begin >= 16) {
    // SSE2 has only signed 16-bit min and max: flipping the top bit maps
    // 0..65535 onto -32768..32767 in the same order.
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    // In flipped form 0x7FFF stands for 65535 and 0x8000 for 0, so these are the same neutral
    // starts as lo and hi above.
    __m128i lo0 = _mm_set1_epi16(0x7FFF), lo1 = lo0;
    __m128i hi0 = _mm_set1_epi16(static_cast<short>(0x8000)), hi1 = hi0;
    for (; i + 16 <= End; i += 16) {
      const __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Indices + i)), flip);
      const __m128i b =
          _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Indices + i + 8)), flip);
      lo0 = _mm_min_epi16(lo0, a);
      hi0 = _mm_max_epi16(hi0, a);
      lo1 = _mm_min_epi16(lo1, b);
      hi1 = _mm_max_epi16(hi1, b);
    }
    uint16_t los[8], his[8];
    // The second flip turns the results back to unsigned before they are stored, so the eight
    // lanes can be compared as ordinary uint16_t values.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(los), _mm_xor_si128(_mm_min_epi16(lo0, lo1), flip));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(his), _mm_xor_si128(_mm_max_epi16(hi0, hi1), flip));
    lo = *std::min_element(los, los + 8);
    hi = *std::max_element(his, his + 8);
  }
#endif
  for (; i < End; ++i) {
    lo = std::min(lo, Indices[i]);
    hi = std::max(hi, Indices[i]);
  }
  Lo = lo;
  Hi = hi;
}

}  // namespace

// Walks the faces run by run, adding one range per attribute id, and stops at the first run that
// breaks a rule. Any result but Tabled leaves the table empty. Unsorted speaks only for the faces
// walked so far; the later ones have not been checked.
Mesh::FaceWalk Mesh::TableSortedFaces(uint32_t maxId) {
  FAttribTable.clear();
  const uint32_t* ids = FAttribData.data();
  for (uint32_t f = 0; f < FFaces;) {
    const uint32_t id = ids[f];
    const uint32_t end = RunEnd(ids, f, FFaces, id);
    uint16_t lo = 0, hi = 0;
    IndexSpan(FIndexData.data(), size_t(f) * 3, size_t(end) * 3, lo, hi);
    // Runs end where the id changes, so a smaller id next means the order is broken. Looking ahead
    // here keeps an id from getting two ranges.
    const bool unsorted = end < FFaces && ids[end] < id;
    if (id > maxId || hi >= FVertices || unsorted) {
      FAttribTable.clear();
      return unsorted && id <= maxId && hi < FVertices ? FaceWalk::Unsorted : FaceWalk::OutOfRange;
    }
    // The vertex part is the span from lowest to highest index, not the number of distinct
    // vertices: indices between 4 and 9 give start 4 and count 6.
    FAttribTable.push_back({id, f, end - f, lo, uint32_t(hi - lo + 1)});
    f = end;
  }
  return FaceWalk::Tabled;
}

// Closes the index and attribute locks together and validates both buffers in the same walk that
// builds the table. Returns false for an index outside the vertices or an id not below idLimit,
// after resetting the faces to zero.
bool Mesh::UnlockCheckedFaces(uint32_t idLimit) {
  if (!FIndexLocked || !FAttribLocked) throw MeshError("index and attribute buffers not both locked");
  FIndexLocked = FAttribLocked = false;
  ++FIndexRevision;
  // A limit of 0 admits no id, and idLimit - 1 would wrap to the largest value, so it is handled
  // first. A mesh without faces passes with any limit.
  FaceWalk walk = idLimit == 0 && FFaces ? FaceWalk::OutOfRange : TableSortedFaces(idLimit - 1);
  if (walk == FaceWalk::Unsorted) {
    // Faces out of order (not written by a cache of ours): check them all,
    // then sort.
    const bool sound =
        std::all_of(FIndexData.begin(), FIndexData.end(), [&](uint16_t i) { return i < FVertices; }) &&
        std::all_of(FAttribData.begin(), FAttribData.end(), [&](uint32_t a) { return a < idLimit; });
    // The walk stopped early, so the sort runs only after the full check of indices and ids. It
    // also builds the table, which is why the result can be set to Tabled.
    if (sound) OptimizeAttrSort();
    walk = sound ? FaceWalk::Tabled : FaceWalk::OutOfRange;
  }
  if (walk == FaceWalk::Tabled) return true;
  // The rejected contents are wiped so that no out-of-range index stays in the mesh. Each face
  // then refers to vertex 0 three times.
  std::fill(FIndexData.begin(), FIndexData.end(), uint16_t(0));
  std::fill(FAttribData.begin(), FAttribData.end(), 0u);
  FAttribTable.clear();
  return false;
}

const AttributeRange* Mesh::FindAttributeRange(uint32_t attribId) const {
  for (const auto& r : FAttribTable)
    if (r.AttribId == attribId) return &r;
  return nullptr;
}

// Finds the neighbour across each edge of each face, with entry face * 3 + k for the edge from
// corner k to the next. Vertices are matched by the exact bytes of their positions, so faces stay
// neighbours where a position was split for its normals. Zero and minus zero count as different.
std::vector<uint32_t> GenerateAdjacency(const Mesh& mesh) {
  // Point representative of each vertex: the first vertex with the same position bytes.
  const uint32_t stride = mesh.VertexSize();
  const auto data = mesh.Vertices();
  std::vector<uint32_t> rep(mesh.VertexCount());
  {
    struct Key {
      uint8_t B[12];
      bool operator==(const Key& o) const { return std::memcmp(B, o.B, 12) == 0; }
    };
    struct Hash {
      // The hash only spreads the keys; equality compares all 12 bytes, so a collision cannot
      // merge two positions.
      size_t operator()(const Key& k) const {
        uint64_t h = 1469598103934665603ull;
        for (uint8_t b : k.B) h = (h ^ b) * 1099511628211ull;
        return h;
      }
    };
    std::unordered_map<Key, uint32_t, Hash> first;
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
      Key k;
      std::memcpy(k.B, data.data() + static_cast<size_t>(v) * stride, 12);
      // emplace keeps an existing entry, so later duplicates get the number of the first vertex at
      // that position.
      rep[v] = first.emplace(k, v).first->second;
    }
  }
  const auto idx = mesh.Indices();
  const uint32_t faces = mesh.FaceCount();
  std::vector<uint32_t> adj(static_cast<size_t>(faces) * 3, kNoFace);
  std::unordered_map<uint64_t, std::vector<uint32_t>> edges;  // edge of points -> face*3+k
  // The smaller representative goes first, so both directions of an edge give one key: 7 to 3 and
  // 3 to 7 both become (3, 7).
  auto keyOf = [&](uint32_t f, uint32_t k) {
    uint32_t a = rep[idx[f * 3 + k]], b = rep[idx[f * 3 + (k + 1) % 3]];
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
  };
  for (uint32_t f = 0; f < faces; ++f)
    for (uint32_t k = 0; k < 3; ++k) edges[keyOf(f, k)].push_back(f * 3 + k);
  for (uint32_t f = 0; f < faces; ++f)
    for (uint32_t k = 0; k < 3; ++k)
      for (uint32_t other : edges[keyOf(f, k)])
        if (other / 3 != f) {
          // Edge lists are filled in face order, so the lowest-numbered other face wins. When
          // faces 0, 1 and 2 share an edge, 0 gets 1 while 1 and 2 both get 0, so the relation
          // need not be mutual.
          adj[f * 3 + k] = other / 3;
          break;
        }
  return adj;
}

// ---- SkinMesh ----

SkinMesh::SkinMesh(Mesh mesh, uint32_t boneCount) : FMesh(std::make_unique<Mesh>(std::move(mesh))) {
  if (boneCount > 0xFFFF) throw MeshError("too many bones: " + std::to_string(boneCount));
  // Each bone starts unnamed, with an identity offset and no influences.
  FBones.resize(boneCount, Bone{"", d3dx::MatrixIdentity(), {}});
}

const SkinMesh::Bone& SkinMesh::BoneAt(uint32_t bone) const {
  if (bone >= FBones.size()) throw MeshError("bone " + std::to_string(bone) + " out of range");
  return FBones[bone];
}
SkinMesh::Bone& SkinMesh::BoneAt(uint32_t bone) {
  // Shares the range check of the const overload. The cast is valid because this object is not
  // const here.
  return const_cast<Bone&>(std::as_const(*this).BoneAt(bone));
}

// Replaces the bone's whole influence list with copies of the two parallel lists. All checks come
// before the first assignment, so a rejected call leaves the old list as it was.
void SkinMesh::SetBoneInfluence(uint32_t bone, std::span<const uint32_t> vertices,
                                std::span<const float> weights) {
  Bone& b = BoneAt(bone);
  if (vertices.size() != weights.size()) throw MeshError("bone influence lists differ in length");
  for (uint32_t v : vertices)
    if (v >= FMesh->VertexCount())
      throw MeshError("bone \"" + b.Name + "\" moves vertex " + std::to_string(v) + " of " +
                      std::to_string(FMesh->VertexCount()));
  b.Influences.Vertices.assign(vertices.begin(), vertices.end());
  b.Influences.Weights.assign(weights.begin(), weights.end());
  // The per-vertex lists are now stale; the next UpdateSkinnedVertices compiles them again with
  // the last minimum weight.
  FCompiled = false;
}

const BoneInfluences& SkinMesh::GetBoneInfluence(uint32_t bone) const {
  return BoneAt(bone).Influences;
}
void SkinMesh::SetBoneName(uint32_t bone, const std::string& name) {
  BoneAt(bone).Name = name;
}
const std::string& SkinMesh::GetBoneName(uint32_t bone) const {
  return BoneAt(bone).Name;
}
void SkinMesh::SetBoneOffset(uint32_t bone, const d3dx::Matrix& offset) {
  BoneAt(bone).Offset = offset;
}
const d3dx::Matrix& SkinMesh::GetBoneOffset(uint32_t bone) const {
  return BoneAt(bone).Offset;
}

// Turns the lists per bone into lists per vertex: the entries of vertex v are FEntries from
// FStart[v] up to FStart[v + 1]. One pass counts, a second fills, so both must apply the same
// weight test or the entries would miss their slots.
void SkinMesh::Compile() {
  const uint32_t n = FMesh->VertexCount();
  FStart.assign(static_cast<size_t>(n) + 1, 0);
  for (const auto& b : FBones)
    for (size_t i = 0; i < b.Influences.Vertices.size(); ++i)
      if (b.Influences.Weights[i] >= FMinWeight) ++FStart[b.Influences.Vertices[i] + 1];
  // Running sums turn counts into starts. Vertices with 2, 0 and 1 influences give 0, 2, 2, 3.
  for (uint32_t v = 0; v < n; ++v) FStart[v + 1] += FStart[v];
  FEntries.assign(FStart[n], Entry{0, 0});
  // A moving write position for each vertex, kept apart so that FStart itself stays intact.
  std::vector<uint32_t> fill(FStart.begin(), FStart.end() - 1);
  for (uint32_t bi = 0; bi < FBones.size(); ++bi) {
    const auto& inf = FBones[bi].Influences;
    for (size_t i = 0; i < inf.Vertices.size(); ++i)
      if (inf.Weights[i] >= FMinWeight) FEntries[fill[inf.Vertices[i]]++] = {bi, inf.Weights[i]};
  }
  FCompiled = true;
}

// Returns an unskinned copy to serve as the skinning target and compiles the influences with the
// given minimum weight. The copy matters because skinning writes only position and normal; colours
// and texture coordinates must already be there. The unlocks leave its attribute table empty.
std::unique_ptr<Mesh> SkinMesh::GenerateSkinnedMesh(float minWeight, uint32_t options) {
  const Mesh& src = *FMesh;
  auto out = std::make_unique<Mesh>(src.FaceCount(), src.VertexCount(), src.GetFvf(), options);
  auto v = out->LockVertexBuffer();
  std::copy(src.Vertices().begin(), src.Vertices().end(), v.begin());
  out->UnlockVertexBuffer();
  auto i = out->LockIndexBuffer();
  std::copy(src.Indices().begin(), src.Indices().end(), i.begin());
  out->UnlockIndexBuffer();
  auto a = out->LockAttributeBuffer();
  std::copy(src.Attributes().begin(), src.Attributes().end(), a.begin());
  out->UnlockAttributeBuffer();
  FMinWeight = minWeight;
  Compile();
  return out;
}

// Writes blended positions and normals into out, which must have the source's vertex size and
// count. The matrices are used as passed; the stored bone offsets are not applied here.
void SkinMesh::UpdateSkinnedVertices(std::span<const d3dx::Matrix> bones, std::span<uint8_t> out) {
  const Mesh& src = *FMesh;
  const uint32_t stride = src.VertexSize();
  if (bones.size() < FBones.size())
    throw MeshError(std::to_string(bones.size()) + " bone matrices for " + std::to_string(FBones.size()) +
                    " bones");
  if (out.size() != src.Vertices().size()) throw MeshError("skinning output does not match the mesh");
  if (!FCompiled) Compile();
  const int32_t normalAt = src.Layout().Normal;
  const uint8_t* in = src.Vertices().data();
  for (uint32_t v = 0; v < src.VertexCount(); ++v) {
    const uint8_t* s = in + static_cast<size_t>(v) * stride;
    uint8_t* d = out.data() + static_cast<size_t>(v) * stride;
    // Position and normal are read into locals before anything is written for this vertex.
    float p[3], n[3] = {0, 0, 0};
    std::memcpy(p, s, 12);
    if (normalAt >= 0) std::memcpy(n, s + normalAt, 12);
    // A vertex without a compiled influence keeps its source position. The blend below would put
    // it at the origin.
    if (FStart[v] == FStart[v + 1]) {
      std::memcpy(d, p, 12);
      if (normalAt >= 0) std::memcpy(d + normalAt, n, 12);
      continue;
    }
    float rp[3] = {0, 0, 0}, rn[3] = {0, 0, 0};
    for (uint32_t e = FStart[v]; e < FStart[v + 1]; ++e) {
      const auto& m = bones[FEntries[e].Bone].m;
      const float w = FEntries[e].Weight;
      for (int c = 0; c < 3; ++c) {
        // Row vector times matrix, with the translation in row 3. At x = 1, a bone of weight 0.25
        // moving x by 4 and an unmoved one of weight 0.75 give 0.25 * 5 + 0.75 * 1 = 2. Weights
        // are not rescaled, so they should sum to 1.
        rp[c] += w * (p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c]);
        // A normal is a direction, so the translation row is left out.
        rn[c] += w * (n[0] * m[0][c] + n[1] * m[1][c] + n[2] * m[2][c]);
      }
    }
    std::memcpy(d, rp, 12);
    if (normalAt >= 0) {
      const float len = std::sqrt(rn[0] * rn[0] + rn[1] * rn[1] + rn[2] * rn[2]);
      // Blending and scaling change the length, so it is restored to 1. A normal that cancels out
      // to zero is left alone to avoid a division by zero.
      if (len > 0)
        for (float& c : rn) c /= len;
      std::memcpy(d + normalAt, rn, 12);
    }
  }
}

void SkinMesh::UpdateSkinnedMesh(std::span<const d3dx::Matrix> bones, Mesh& out) {
  if (out.VertexCount() != FMesh->VertexCount() || out.GetFvf() != FMesh->GetFvf())
    throw MeshError("skinning output does not match the mesh");
  // Locked outside the try block: if the buffer was already locked, that lock belongs to someone
  // else and must not be released here.
  auto v = out.LockVertexBuffer();
  try {
    UpdateSkinnedVertices(bones, v);
  } catch (...) {
    out.UnlockVertexBuffer();
    throw;
  }
  out.UnlockVertexBuffer();
}

// ---- loading from .x ----

namespace {

// Puts the object's name and file position before the message, so each load error can be traced to
// its place in the file.
[[noreturn]] void Bad(const xfile::DataObject& mesh, const std::string& msg) {
  throw MeshError("mesh \"" + mesh.Name() + "\" at " + mesh.Position() + ": " + msg);
}

Material ReadMaterial(const xfile::DataObject& o) {
  xfile::DataReader r(o);
  Material m;
  // The reader is sequential, so these calls must keep the order of the data: four floats of
  // diffuse, one of power, three of specular, three of emissive.
  r.ReadFloats(m.Diffuse, 4);
  m.Power = r.ReadFloat();
  r.ReadFloats(m.Specular, 3);
  r.ReadFloats(m.Emissive, 3);
  if (const auto* t = o.FindChild("TextureFilename")) m.TextureFilename = xfile::DataReader(*t).ReadString();
  return m;
}

uint32_t ColorToArgb(const float c[4]) {
  auto byte = [](float x) -> uint32_t {
    // Written as a negated comparison so that NaN ends up as 0 too and never reaches the integer
    // conversion.
    if (!(x > 0)) return 0;
    if (x >= 1) return 255;
    return static_cast<uint32_t>(x * 255.0f + 0.5f);
  };
  // The input order is red, green, blue, alpha; the result has alpha in the top byte. The colour
  // 1, 0.5, 0, 1 becomes 0xFFFF8000.
  return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

}  // namespace

namespace {

// The mesh's polygons as the file gives them: positions, and each polygon
// as its run of corners (position indices); triangles fan out from corner 0.
struct Polygons {
  std::vector<d3dx::Vector3> Positions;
  // Start has one entry more than there are polygons, and polygon f owns the corners from Start[f]
  // up to Start[f + 1]. A quad followed by a triangle gives 0, 4, 7.
  std::vector<uint32_t> Start{0}, Corners;
  uint64_t Triangles = 0;
  uint32_t Count() const { return static_cast<uint32_t>(Start.size() - 1); }
};

// The normal of every corner, when the file has "MeshNormals".
struct CornerNormals {
  bool Present = false;
  std::vector<d3dx::Vector3> Normals;
  // Runs parallel to Polygons::Corners and holds indices into Normals.
  std::vector<uint32_t> OfCorner;
};

// Output vertices: a position with two normals becomes two vertices.
struct SplitVertices {
  std::vector<uint32_t> OfCorner;  // the output vertex of each corner
  std::vector<uint32_t> Source;    // the position of each output vertex
  std::vector<int64_t> Normal;     // the normal of each output vertex, -1 for none
  uint32_t Count() const { return static_cast<uint32_t>(Source.size()); }
};

Polygons ReadPolygons(const xfile::DataObject& obj) {
  Polygons p;
  xfile::DataReader r(obj);
  // The count is checked against the bytes left, 12 per position, before the resize, so a false
  // count cannot cause a huge allocation.
  const uint32_t nPos = r.ReadCount(12);
  if (nPos > kMaxVertices) Bad(obj, "has " + std::to_string(nPos) + " vertices, more than 65535");
  p.Positions.resize(nPos);
  r.ReadFloats(reinterpret_cast<float*>(p.Positions.data()), static_cast<size_t>(nPos) * 3);
  const uint32_t nFaces = r.ReadCount(4);
  for (uint32_t f = 0; f < nFaces; ++f) {
    const uint32_t n = r.ReadCount(4);
    // At least three corners per polygon also keeps the n - 2 in the triangle count below from
    // wrapping.
    if (n < 3) Bad(obj, "face " + std::to_string(f) + " has " + std::to_string(n) + " vertices");
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t v = r.ReadDword();
      if (v >= nPos)
        Bad(obj, "face " + std::to_string(f) + " uses vertex " + std::to_string(v) + " of " +
                     std::to_string(nPos));
      p.Corners.push_back(v);
    }
    p.Start.push_back(static_cast<uint32_t>(p.Corners.size()));
  }
  // A polygon of n corners fans into n - 2 triangles. The sum is 64-bit so that the limit is
  // tested on the true total before it is narrowed to 32 bits.
  for (uint32_t f = 0; f < nFaces; ++f) p.Triangles += p.Start[f + 1] - p.Start[f] - 2;
  if (p.Triangles > kMaxFaces) Bad(obj, "has too many faces");
  return p;
}

// Normals per corner, in the same polygon structure as the faces.
CornerNormals ReadNormals(const xfile::DataObject& obj, const Polygons& Polys) {
  // Without a normals object the result is empty with Present false, and the mesh gets no normal
  // field.
  CornerNormals out;
  const xfile::DataObject* normalsObj = obj.FindChild("MeshNormals");
  if (!normalsObj) return out;
  out.Present = true;
  const uint32_t nFaces = Polys.Count();
  xfile::DataReader nr(*normalsObj);
  const uint32_t nn = nr.ReadCount(12);
  out.Normals.resize(nn);
  nr.ReadFloats(reinterpret_cast<float*>(out.Normals.data()), static_cast<size_t>(nn) * 3);
  if (nr.ReadDword() != nFaces) Bad(obj, "normal faces differ from the faces in number");
  out.OfCorner.resize(Polys.Corners.size());
  for (uint32_t f = 0; f < nFaces; ++f) {
    // Each normal face must have as many corners as its polygon, since the normals are matched to
    // corners purely by position in the list.
    if (nr.ReadDword() != Polys.Start[f + 1] - Polys.Start[f])
      Bad(obj, "normal face " + std::to_string(f) + " differs from its face");
    for (uint32_t c = Polys.Start[f]; c < Polys.Start[f + 1]; ++c) {
      out.OfCorner[c] = nr.ReadDword();
      if (out.OfCorner[c] >= nn)
        Bad(obj, "normal face " + std::to_string(f) + " uses normal " + std::to_string(out.OfCorner[c]));
    }
  }
  return out;
}

// (position, normal) pairs to vertices: a position keeps its index for its
// first normal and is copied once for each other one.
SplitVertices SplitByNormals(const xfile::DataObject& obj, const Polygons& Polys,
                             const CornerNormals& Normals) {
  const uint32_t nPos = static_cast<uint32_t>(Polys.Positions.size());
  SplitVertices out;
  out.OfCorner.resize(Polys.Corners.size());
  out.Source.resize(nPos);
  // The first nPos output vertices are the positions themselves, in order, and copies are appended
  // after them. ReadSkinWeights relies on this numbering.
  std::iota(out.Source.begin(), out.Source.end(), 0u);
  out.Normal.assign(nPos, -1);
  if (!Normals.Present) {
    out.OfCorner = Polys.Corners;
    return out;
  }
  std::unordered_map<uint64_t, uint32_t> dups;
  for (size_t c = 0; c < Polys.Corners.size(); ++c) {
    const uint32_t p = Polys.Corners[c], n = Normals.OfCorner[c];
    // Normals are compared by index, not by value. With 8 positions, position 5 used with normals
    // 2, 7, 2, 7 gives vertices 5, 8, 5, 8: the first normal claims the original and the other
    // gets one copy.
    if (out.Normal[p] < 0 || out.Normal[p] == n) {
      out.Normal[p] = n;
      out.OfCorner[c] = p;
      continue;
    }
    const uint64_t key = (static_cast<uint64_t>(p) << 32) | n;
    // The next free vertex number is offered; if this pair was seen before, emplace returns the
    // earlier number instead and nothing is appended.
    auto [it, added] = dups.emplace(key, static_cast<uint32_t>(out.Source.size()));
    if (added) {
      if (out.Source.size() >= kMaxVertices)
        Bad(obj, "needs more than 65535 vertices after splitting by normals");
      out.Source.push_back(p);
      out.Normal.push_back(n);
    }
    out.OfCorner[c] = it->second;
  }
  return out;
}

std::vector<d3dx::Vector2> ReadTextureCoords(const xfile::DataObject& obj, const xfile::DataObject* TexObj,
                                             uint32_t nPos) {
  std::vector<d3dx::Vector2> uv;
  if (!TexObj) return uv;
  xfile::DataReader tr(*TexObj);
  const uint32_t n = tr.ReadCount(8);
  // Coordinates belong to positions, not to corners, so there must be exactly one per position. An
  // absent object gives an empty list.
  if (n != nPos)
    Bad(obj, std::to_string(n) + " texture coordinates for " + std::to_string(nPos) + " vertices");
  uv.resize(n);
  tr.ReadFloats(reinterpret_cast<float*>(uv.data()), static_cast<size_t>(n) * 2);
  return uv;
}

// Vertex colours by position; a position the file leaves out is white.
std::vector<uint32_t> ReadVertexColors(const xfile::DataObject& obj, const xfile::DataObject* ColObj,
                                       uint32_t nPos) {
  std::vector<uint32_t> colors;
  if (!ColObj) return colors;
  colors.assign(nPos, 0xFFFFFFFFu);
  xfile::DataReader cr(*ColObj);
  // An entry takes 20 bytes: a 4-byte vertex index and four floats. If a position is listed twice,
  // the last colour stands.
  const uint32_t n = cr.ReadCount(20);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t at = cr.ReadDword();
    float c[4];
    cr.ReadFloats(c, 4);
    if (at >= nPos)
      Bad(obj, "vertex colour for vertex " + std::to_string(at) + " of " + std::to_string(nPos));
    colors[at] = ColorToArgb(c);
  }
  return colors;
}

void FillVertices(Mesh& M, const Polygons& Polys, const CornerNormals& Normals, const SplitVertices& Split,
                  const std::vector<d3dx::Vector2>& Uv, const std::vector<uint32_t>& Colors) {
  const VertexLayout& L = M.Layout();
  auto vb = M.LockVertexBuffer();
  for (uint32_t v = 0; v < Split.Count(); ++v) {
    uint8_t* d = vb.data() + static_cast<size_t>(v) * L.Size;
    // Colour and texture coordinates are looked up by source position, so split copies share them.
    // Only the normal belongs to the output vertex.
    const uint32_t p = Split.Source[v];
    std::memcpy(d, &Polys.Positions[p], 12);
    // A position that no corner uses has normal -1 and keeps the zero normal from the constructor.
    if (L.Normal >= 0 && Split.Normal[v] >= 0)
      std::memcpy(d + L.Normal, &Normals.Normals[Split.Normal[v]], 12);
    if (L.Diffuse >= 0) std::memcpy(d + L.Diffuse, &Colors[p], 4);
    if (L.Tex0 >= 0) std::memcpy(d + L.Tex0, &Uv[p], 8);
  }
  M.UnlockVertexBuffer();
}

// The materials into Out and the material of each polygon (the last index
// given carries on to the polygons the list leaves out; none at all is 0).
std::vector<uint32_t> ReadMaterials(const xfile::DataObject& obj, uint32_t nFaces,
                                    std::vector<Material>& Out) {
  std::vector<uint32_t> polyMaterial(nFaces, 0);
  const auto* list = obj.FindChild("MeshMaterialList");
  if (!list) return polyMaterial;
  xfile::DataReader lr(*list);
  // Not a ReadCount, since the materials are child objects and take no bytes in this block. The
  // number is checked against the children found below.
  const uint32_t nMat = lr.ReadDword();
  const uint32_t nIdx = lr.ReadCount(4);
  for (uint32_t i = 0; i < nIdx; ++i) {
    const uint32_t m = lr.ReadDword();
    if (m >= nMat)
      Bad(obj,
          "face " + std::to_string(i) + " has material " + std::to_string(m) + " of " + std::to_string(nMat));
    // Indices beyond the last polygon are still range-checked but otherwise ignored.
    if (i < nFaces) polyMaterial[i] = m;
  }
  // With six polygons and the single index 2, all six get material 2. The nIdx > 0 test keeps nIdx
  // - 1 from wrapping when the list is empty.
  for (uint32_t i = nIdx; i < nFaces && nIdx > 0; ++i) polyMaterial[i] = polyMaterial[nIdx - 1];
  for (const auto& c : list->Children()) {
    // A material may be nested or a reference to a named one; Target covers both and is null for a
    // reference that was not found.
    const xfile::DataObject* m = c.Target();
    if (m && m->TypeName() == "Material" && Out.size() < nMat) Out.push_back(ReadMaterial(*m));
  }
  if (Out.size() < nMat)
    Bad(obj,
        "material list names " + std::to_string(nMat) + " materials but holds " + std::to_string(Out.size()));
  return polyMaterial;
}

// Each polygon fanned into triangles carrying its material.
void FillFaces(Mesh& M, const Polygons& Polys, const SplitVertices& Split,
               const std::vector<uint32_t>& PolyMaterial) {
  auto ib = M.LockIndexBuffer();
  auto ab = M.LockAttributeBuffer();
  size_t t = 0;
  for (uint32_t f = 0; f < Polys.Count(); ++f)
    for (uint32_t c = Polys.Start[f] + 1; c + 1 < Polys.Start[f + 1]; ++c, ++t) {
      ib[t * 3] = static_cast<uint16_t>(Split.OfCorner[Polys.Start[f]]);
      ib[t * 3 + 1] = static_cast<uint16_t>(Split.OfCorner[c]);
      ib[t * 3 + 2] = static_cast<uint16_t>(Split.OfCorner[c + 1]);
      ab[t] = PolyMaterial[f];
    }
  M.UnlockAttributeBuffer();
  M.UnlockIndexBuffer();
}

// The bones: each of Skins (the SkinWeights children, in file order). A weighted position
// weights every vertex split from it too.
void ReadSkinWeights(const xfile::DataObject& obj, const std::vector<const xfile::DataObject*>& Skins,
                     uint32_t nPos, const SplitVertices& Split, SkinMesh& Skin) {
  const std::vector<const xfile::DataObject*>& skins = Skins;
  const uint32_t nVert = Split.Count();
  std::vector<uint32_t> dupStart(static_cast<size_t>(nPos) + 1, 0), dupList(nVert - nPos);
  // Groups the split copies by source position. With 3 positions and vertices 3 and 4 both copied
  // from position 1, dupStart becomes 0, 0, 2, 2 and dupList 3, 4.
  for (uint32_t v = nPos; v < nVert; ++v) ++dupStart[Split.Source[v] + 1];
  for (uint32_t p = 0; p < nPos; ++p) dupStart[p + 1] += dupStart[p];
  {
    std::vector<uint32_t> fill(dupStart.begin(), dupStart.end() - 1);
    for (uint32_t v = nPos; v < nVert; ++v) dupList[fill[Split.Source[v]]++] = v;
  }
  // Spreading weights onto split vertices multiplies them; a bound keeps a
  // hostile file from asking for gigabytes.
  constexpr size_t kMaxInfluences = static_cast<size_t>(kMaxVertices) * 64;
  size_t influences = 0;
  for (uint32_t b = 0; b < skins.size(); ++b) {
    xfile::DataReader sr(*skins[b]);
    Skin.SetBoneName(b, sr.ReadString());
    // Each influence needs 8 bytes, a 4-byte index and a 4-byte weight. All indices come first,
    // then all weights, then the 16 floats of the offset matrix.
    const uint32_t n = sr.ReadCount(8);
    std::vector<uint32_t> verts(n);
    std::vector<float> weights(n);
    for (auto& v : verts) v = sr.ReadDword();
    sr.ReadFloats(weights.data(), n);
    d3dx::Matrix offset;
    sr.ReadFloats(&offset.m[0][0], 16);
    Skin.SetBoneOffset(b, offset);
    std::vector<uint32_t> allVerts;
    std::vector<float> allWeights;
    for (uint32_t i = 0; i < n; ++i) {
      if (verts[i] >= nPos)
        Bad(obj, "bone \"" + Skin.GetBoneName(b) + "\" weights vertex " + std::to_string(verts[i]) + " of " +
                     std::to_string(nPos));
      // Counts the position itself plus its copies, summed over all bones, and is tested before
      // the lists grow.
      influences += 1 + dupStart[verts[i] + 1] - dupStart[verts[i]];
      if (influences > kMaxInfluences)
        Bad(obj, "has more than " + std::to_string(kMaxInfluences) + " bone influences");
      allVerts.push_back(verts[i]);
      allWeights.push_back(weights[i]);
      // Copies get the full weight, not a share of it, so that they move together with their
      // original and no seam opens.
      for (uint32_t d = dupStart[verts[i]]; d < dupStart[verts[i] + 1]; ++d) {
        allVerts.push_back(dupList[d]);
        allWeights.push_back(weights[i]);
      }
    }
    Skin.SetBoneInfluence(b, allVerts, allWeights);
  }
}

std::vector<const xfile::DataObject*> SkinWeightsOf(const xfile::DataObject& obj) {
  std::vector<const xfile::DataObject*> skins;
  // Takes nested objects only and passes over references. The pointers stay owned by obj, and
  // their order becomes the bone numbering.
  for (const auto& c : obj.Children())
    if (c.Object && c.Object->TypeName() == "SkinWeights") skins.push_back(c.Object.get());
  return skins;
}

}  // namespace

// Turns one "Mesh" object into a skinned mesh with materials and adjacency. Later steps depend on
// earlier ones: the split fixes the vertex count, and the format must be known before the mesh is
// created. Without weights the skin simply has no bones.
LoadedMesh LoadMeshFromX(const xfile::DataObject& obj) {
  if (obj.TypeName() != "Mesh") Bad(obj, "is a \"" + obj.TypeName() + "\" object");
  try {
    const Polygons polys = ReadPolygons(obj);
    const CornerNormals normals = ReadNormals(obj, polys);
    const SplitVertices split = SplitByNormals(obj, polys, normals);
    const uint32_t nPos = static_cast<uint32_t>(polys.Positions.size());

    const xfile::DataObject* texObj = obj.FindChild("MeshTextureCoords");
    const xfile::DataObject* colObj = obj.FindChild("MeshVertexColors");
    uint32_t fvf = Fvf::Xyz;
    if (normals.Present) fvf |= Fvf::Normal;
    if (colObj) fvf |= Fvf::Diffuse;
    if (texObj) fvf |= Fvf::Tex1;
    Mesh mesh(static_cast<uint32_t>(polys.Triangles), split.Count(), fvf);
    const std::vector<d3dx::Vector2> uv = ReadTextureCoords(obj, texObj, nPos);
    const std::vector<uint32_t> colors = ReadVertexColors(obj, colObj, nPos);
    FillVertices(mesh, polys, normals, split, uv, colors);

    LoadedMesh out;
    out.Name = obj.Name();
    const std::vector<uint32_t> polyMaterial = ReadMaterials(obj, polys.Count(), out.Materials);
    FillFaces(mesh, polys, split, polyMaterial);
    // Computed before the sort, which then renumbers it along with the faces.
    out.Adjacency = GenerateAdjacency(mesh);
    mesh.OptimizeAttrSort(&out.Adjacency);

    const std::vector<const xfile::DataObject*> skins = SkinWeightsOf(obj);
    // The mesh is moved away here, so whatever needs it directly has to come earlier.
    out.Skin = std::make_unique<SkinMesh>(std::move(mesh), static_cast<uint32_t>(skins.size()));
    ReadSkinWeights(obj, skins, nPos, split, *out.Skin);
    return out;
  } catch (const xfile::XFileError& e) {
    // Reader errors are rethrown as MeshError, with the mesh's name and position added in front of
    // the original text.
    Bad(obj, e.what());
  }
}

}  // namespace xmesh
