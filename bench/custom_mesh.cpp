// Merged lightmap meshes: the first build (the quadratic face matching) at
// 2k, 5k and 10k faces; creating the resource over a 20k-face cache against
// reading and copying the same bytes raw (whole, as the file layer reads,
// and in one read into a buffer of the right size); one draw of a mesh of
// ten subsets on the recording back end (our side of the device).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "CustomMeshRig.h"
#include "DeviceRigs.h"
#include "FileIO.h"
#include "UCustomMesh.h"
#include "UGGraphicsDevice.h"

namespace {

// The per-user folder of this run, so that caches never land in the user's.
const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    char tmpl[] = "/tmp/zv_bench_custommesh_XXXXXX";
    const std::filesystem::path d = mkdtemp(tmpl);
    setenv("XDG_DATA_HOME", (d / "home").c_str(), 1);
    return d;
  }();
  return dir;
}

struct Fixture {
  testsupport::RecordingRig Device;
  std::unique_ptr<testsupport::CustomMeshRig> Mesh;
  Fixture(int Cols, int Rows, const std::string& Tag) {
    Device.Dev->Initialize(TGDeviceParamsRec{});
    Mesh = std::make_unique<testsupport::CustomMeshRig>(Scratch() / Tag, Device.Dev.get(), Cols, Rows);
  }
};

void BM_FirstBuild(benchmark::State& State) {
  const int faces = static_cast<int>(State.range(0));
  const int cols = faces == 2000 ? 40 : faces == 5000 ? 50 : 100;
  Fixture f(cols, faces / 2 / cols, "build" + std::to_string(faces));
  for (auto _ : State) {
    auto cm = f.Mesh->Make("");
    cm->LoadFromSrcModels();
    benchmark::DoNotOptimize(cm->FaceCount());
  }
}
BENCHMARK(BM_FirstBuild)->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

Fixture& LoadFixture() {
  static Fixture f = [] {
    Fixture x(100, 100, "load");
    auto cm = x.Mesh->Make("load/cm.bin");
    cm->LoadFromSrcModels();
    cm->SaveToFile();
    return x;
  }();
  return f;
}

void BM_LoadCache20k(benchmark::State& State) {
  Fixture& f = LoadFixture();
  for (auto _ : State) {
    auto cm = f.Mesh->Make("load/cm.bin");
    if (!cm->Mesh()) State.SkipWithError("cache not loaded");
    benchmark::DoNotOptimize(cm->Mesh());
  }
}
BENCHMARK(BM_LoadCache20k)->Unit(benchmark::kMicrosecond);

// The baseline: the same file read whole and its blocks copied once.
void BM_RawReadAndCopy20k(benchmark::State& State) {
  LoadFixture();
  const std::string file = UGUtils::CacheDir() + "load/cm.bin";
  for (auto _ : State) {
    const std::string bytes = fileio::ReadExistingFile(file);
    std::string copy(bytes.size(), '\0');
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_RawReadAndCopy20k)->Unit(benchmark::kMicrosecond);

// The strictest baseline: one read into a buffer of the file's size, then
// one copy, as a loader that knew nothing of the layout would do at best.
void BM_RawReadOnceAndCopy20k(benchmark::State& State) {
  LoadFixture();
  const std::string file = UGUtils::CacheDir() + "load/cm.bin";
  for (auto _ : State) {
    fileio::FileReader in;
    in.Open(file);
    std::unique_ptr<char[]> bytes(new char[in.Size()]), copy(new char[in.Size()]);
    in.Read(bytes.get(), in.Size());
    std::memcpy(copy.get(), bytes.get(), in.Size());
    benchmark::DoNotOptimize(copy.get());
  }
}
BENCHMARK(BM_RawReadOnceAndCopy20k)->Unit(benchmark::kMicrosecond);

void BM_Draw10Subsets(benchmark::State& State) {
  Fixture f(10, 10, "draw");
  UCustomMesh::TCacheData data;
  for (int y = 0; y <= 10; ++y)
    for (int x = 0; x <= 10; ++x) data.Vertices.push_back({float(x), float(y), 0, 0xFFFFFFFF, 0, 0, 0, 0});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const uint16_t a = uint16_t(y * 11 + x);
      for (uint16_t i : {a, uint16_t(a + 1), uint16_t(a + 12), a, uint16_t(a + 12), uint16_t(a + 11)})
        data.Indices.push_back(i);
      data.Attributes.push_back(uint32_t(y));
      data.Attributes.push_back(uint32_t(y));
    }
  data.Materials.resize(10);
  const auto stamp = [&](const char* N) {
    return UCustomMesh::StampOf((f.Mesh->Dir / "models" / N).string());
  };
  std::filesystem::create_directories(UGUtils::CacheDir() + "draw");
  fileio::WriteWholeFile(UGUtils::CacheDir() + "draw/cm.bin",
                         UCustomMesh::WriteCache(data, stamp("diffuse.x"), stamp("lightmap.x")));
  auto cm = f.Mesh->Make("draw/cm.bin");
  if (!cm->Mesh() || cm->SubsetCount() != 10) State.SkipWithError("no mesh of ten subsets");
  f.Device.Dev->BeginFrame();
  for (auto _ : State) cm->Draw();
  f.Device.Dev->EndFrame();
}
BENCHMARK(BM_Draw10Subsets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
