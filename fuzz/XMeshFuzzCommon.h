// Shared body of the .x fuzz targets: parse, then load every mesh found at
// any depth and skin it once with identity bones. Only the readers' own
// error classes may escape the parse or the load.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "XFile.h"
#include "XMesh.h"

namespace xmeshfuzz {

inline void LoadMeshes(const xfile::DataObject& o, int depth) {
  if (o.TypeName() == "Mesh") {
    try {
      xmesh::LoadedMesh m = xmesh::LoadMeshFromX(o);
      auto drawn = m.Skin->GenerateSkinnedMesh(0.3f);
      std::vector<d3dx::Matrix> bones(m.Skin->BoneCount(), d3dx::MatrixIdentity());
      m.Skin->UpdateSkinnedMesh(bones, *drawn);
    } catch (const xmesh::MeshError&) {
    }
  }
  if (depth > 300) return;
  for (const auto& c : o.Children())
    if (c.Object) LoadMeshes(*c.Object, depth + 1);
}

inline void ParseAndLoad(std::span<const uint8_t> bytes) {
  try {
    const xfile::XFile f = xfile::XFile::Parse(bytes, "fuzz.x");
    for (const auto& o : f.Objects()) LoadMeshes(*o, 0);
  } catch (const xfile::XFileError&) {
  }
}

}  // namespace xmeshfuzz
