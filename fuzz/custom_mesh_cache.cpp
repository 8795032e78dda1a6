// Reads arbitrary bytes as a merged-mesh cache (of sources stamped zero) and
// builds and sorts the mesh from what it accepted: any input must be
// accepted whole or refused, never a crash, a hang or an unbounded
// allocation, and an accepted cache must always make a sound mesh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "UCustomMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  UCustomMesh::TCacheData data;
  std::string problem;
  if (!UCustomMesh::ReadCache(std::string_view(reinterpret_cast<const char*>(Data), Size), {}, {}, data,
                              problem))
    return 0;
  xmesh::Mesh mesh(static_cast<uint32_t>(data.Attributes.size()), static_cast<uint32_t>(data.Vertices.size()),
                   UCustomMesh::kMergedFvf, xmesh::MeshOptions::Managed);
  std::memcpy(mesh.LockVertexBuffer().data(), data.Vertices.data(),
              data.Vertices.size() * sizeof(TMergedVertex));
  mesh.UnlockVertexBuffer();
  std::memcpy(mesh.LockIndexBuffer().data(), data.Indices.data(), data.Indices.size() * 2);
  mesh.UnlockIndexBuffer();  // raises on an index beyond the vertices: the reader must have refused it
  std::memcpy(mesh.LockAttributeBuffer().data(), data.Attributes.data(), data.Attributes.size() * 4);
  mesh.UnlockAttributeBuffer();
  mesh.OptimizeAttrSort();
  for (const xmesh::AttributeRange& r : mesh.AttributeTable())
    if (r.AttribId >= data.Materials.size()) std::abort();
  if (mesh.AttributeTable().empty()) std::abort();
  return 0;
}
