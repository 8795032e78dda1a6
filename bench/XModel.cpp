// Models on the CPU: skinning ten characters of 2000 vertices and 30 bones
// per frame, reading the generated test character from its .x text, and
// reading a large binary mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "XFile.h"
#include "XMesh.h"

namespace {

constexpr uint32_t kVertices = 2000, kBones = 30, kModels = 10;

// A strip of vertices along Y, each moved by two neighbouring bones.
std::unique_ptr<xmesh::SkinMesh> MakeCharacter() {
  xmesh::Mesh mesh(kVertices - 2, kVertices, xmesh::Fvf::Xyz | xmesh::Fvf::Normal | xmesh::Fvf::Tex1);
  auto v = mesh.LockVertexBuffer();
  for (uint32_t i = 0; i < kVertices; ++i) {
    // Position, normal and texture coordinates, eight floats in the order of the vertex format
    // given above; the copy relies on that layout.
    const float p[8] = {static_cast<float>(i % 7), static_cast<float>(i) / 100.0f, 0, 0, 0, 1, 0, 0};
    std::memcpy(v.data() + i * mesh.VertexSize(), p, sizeof p);
  }
  mesh.UnlockVertexBuffer();
  auto idx = mesh.LockIndexBuffer();
  for (uint32_t f = 0; f + 2 < kVertices; ++f) {
    // Each face takes three vertices in a row, giving 1998 faces. The highest index is 1999, which
    // fits 16 bits.
    idx[f * 3] = static_cast<uint16_t>(f);
    idx[f * 3 + 1] = static_cast<uint16_t>(f + 1);
    idx[f * 3 + 2] = static_cast<uint16_t>(f + 2);
  }
  mesh.UnlockIndexBuffer();
  auto skin = std::make_unique<xmesh::SkinMesh>(std::move(mesh), kBones);
  std::vector<std::vector<uint32_t>> verts(kBones);
  std::vector<std::vector<float>> weights(kBones);
  for (uint32_t i = 0; i < kVertices; ++i) {
    // Splits the strip evenly: vertices 0 to 66 give bone 0, vertex 67 gives 1 and vertex 1999
    // gives 29. The second bone is the next one, wrapping from 29 to 0, and the two weights add up
    // to 1.
    const uint32_t b = i * kBones / kVertices;
    verts[b].push_back(i);
    weights[b].push_back(0.6f);
    verts[(b + 1) % kBones].push_back(i);
    weights[(b + 1) % kBones].push_back(0.4f);
  }
  for (uint32_t b = 0; b < kBones; ++b) {
    skin->SetBoneInfluence(b, verts[b], weights[b]);
    // Moves the start of the bone's stretch to the origin, so that the bone turns about it. For
    // bone 3 that is -3 * 2000 / 30 / 100 = -2, and its first vertex, 200, lies at y = 2.
    skin->SetBoneOffset(b,
                        d3dx::MatrixTranslation(0, -static_cast<float>(b) * kVertices / kBones / 100.0f, 0));
  }
  return skin;
}

void BM_SkinTenModels(benchmark::State& state) {
  std::vector<std::unique_ptr<xmesh::SkinMesh>> skins;
  std::vector<std::unique_ptr<xmesh::Mesh>> drawn;
  for (uint32_t m = 0; m < kModels; ++m) {
    skins.push_back(MakeCharacter());
    drawn.push_back(skins.back()->GenerateSkinnedMesh(0.3f));
  }
  std::vector<d3dx::Matrix> bones(kBones);
  float t = 0;
  for (auto _ : state) {
    t += 0.01f;
    for (uint32_t m = 0; m < kModels; ++m) {
      for (uint32_t b = 0; b < kBones; ++b)
        bones[b] = d3dx::MatrixMultiply(skins[m]->GetBoneOffset(b),
                                        d3dx::MatrixMultiply(d3dx::MatrixRotationZ(std::sin(t + b) * 0.3f),
                                                             d3dx::MatrixTranslation(0, b * 0.2f, 0)));
      skins[m]->UpdateSkinnedMesh(bones, *drawn[m]);
    }
    benchmark::DoNotOptimize(drawn[0]->Vertices().data());
  }
  state.counters["vertices/frame"] = kModels * kVertices;
}
BENCHMARK(BM_SkinTenModels)->Unit(benchmark::kMillisecond);

// The generated test character's text; empty, with the benchmark skipped,
// when the build's data is missing.
std::vector<uint8_t> TestCharacterBytes(benchmark::State& state) {
  const auto path = std::filesystem::path(ZV_BINARY_DIR) / "data/models/testchar.x";
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // SkipWithError does not leave the function, so callers must also return when the result is
  // empty.
  if (bytes.empty()) state.SkipWithError("data/models/testchar.x missing: build the data first");
  return bytes;
}

void BM_ParseTestCharacter(benchmark::State& state) {
  const auto bytes = TestCharacterBytes(state);
  if (bytes.empty()) return;
  for (auto _ : state) {
    auto f = xfile::XFile::Parse(bytes, "testchar.x");
    benchmark::DoNotOptimize(f.Objects().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseTestCharacter)->Unit(benchmark::kMillisecond);

void BM_LoadTestCharacterMesh(benchmark::State& state) {
  const auto bytes = TestCharacterBytes(state);
  if (bytes.empty()) return;
  for (auto _ : state) {
    auto f = xfile::XFile::Parse(bytes, "testchar.x");
    // Parsing is timed along with building the mesh. The result of FindObject is dereferenced at
    // once, so the file must hold an object of this name.
    auto m = xmesh::LoadMeshFromX(*f.FindObject("TestCharMesh"));
    benchmark::DoNotOptimize(m.Skin.get());
  }
}
BENCHMARK(BM_LoadTestCharacterMesh)->Unit(benchmark::kMillisecond);

// A binary file of one mesh of 20,000 vertices and faces, as exporters
// write large models: nearly all of it numbers in lists.
std::vector<uint8_t> BinaryMeshBytes() {
  constexpr uint32_t kCount = 20000;
  const std::string header = "xof 0303bin 0032";
  std::vector<uint8_t> b(header.begin(), header.end());
  // Appends values in the machine's own byte order. Below, 16-bit tokens mark what follows, and
  // each list token is followed by a 32-bit count of its values.
  const auto raw = [&](const void* p, size_t n) {
    b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  const auto u16 = [&](uint16_t v) { raw(&v, 2); };
  const auto u32 = [&](uint32_t v) { raw(&v, 4); };
  u16(1);
  u32(4);
  raw("Mesh", 4);
  u16(10);
  u16(6);
  u32(1);
  u32(kCount);
  u16(7);
  u32(3 * kCount);
  for (uint32_t i = 0; i < 3 * kCount; ++i) {
    const float f = std::sin(float(i));
    raw(&f, 4);
  }
  u16(6);
  // The vertex-index list holds the face count, then four numbers a face, its corner count and
  // three indices: 1 + 4 * 20000 = 80001. This count must match what the loop writes.
  u32(1 + 4 * kCount);
  u32(kCount);
  for (uint32_t i = 0; i < kCount; ++i) {
    u32(3);
    u32(i);
    // The remainder keeps indices in range: the last face is 19999, 0, 1.
    u32((i + 1) % kCount);
    u32((i + 2) % kCount);
  }
  u16(11);
  return b;
}

void BM_ParseBinaryMesh(benchmark::State& state) {
  const auto bytes = BinaryMeshBytes();
  for (auto _ : state) {
    auto f = xfile::XFile::Parse(bytes, "mesh.x");
    benchmark::DoNotOptimize(f.Objects().data());
  }
  // Total bytes over all iterations, from which the library reports throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseBinaryMesh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
