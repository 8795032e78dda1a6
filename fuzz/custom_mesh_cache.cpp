// Reads arbitrary bytes as a merged-mesh cache (of sources stamped zero):
// any input must be accepted whole or refused, never a crash, a hang or an
// unbounded allocation, and an accepted cache must always make a sound
// mesh: a table that covers every face, ids below the material count and
// every index inside its range's vertex span.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "UCustomMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  UCustomMesh::TCacheMesh loaded;
  std::string problem;
  if (!UCustomMesh::ReadCache(std::string_view(reinterpret_cast<const char*>(Data), Size), {}, {}, loaded,
                              problem))
    return 0;
  const xmesh::Mesh& mesh = *loaded.Mesh;
  if (mesh.AttributeTable().empty()) std::abort();
  uint32_t face = 0;
  for (const xmesh::AttributeRange& r : mesh.AttributeTable()) {
    if (r.AttribId >= loaded.Materials.size() || r.FaceStart != face) std::abort();
    for (uint32_t f = r.FaceStart; f < r.FaceStart + r.FaceCount; ++f) {
      if (mesh.Attributes()[f] != r.AttribId) std::abort();
      for (int k = 0; k < 3; ++k) {
        const uint16_t i = mesh.Indices()[size_t(f) * 3 + k];
        if (i < r.VertexStart || i >= r.VertexStart + r.VertexCount || i >= mesh.VertexCount()) std::abort();
      }
    }
    face += r.FaceCount;
  }
  if (face != mesh.FaceCount()) std::abort();
  return 0;
}
