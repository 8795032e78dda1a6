// Models per frame: ten skinned characters of 2000 vertices and 30 bones
// plus twenty static props, split into skinning, texture look-up and the
// whole draw (on the recording back end, so it measures our side of the
// device); and loading a model from its .x text against its dump.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DeviceRigs.h"
#include "FakeResManager.h"
#include "RenderDeviceRecording.h"
#include "UGGraphicsDevice.h"
#include "UGModel.h"
#include "UGSeqPool.h"
#include "ValueStream.h"
#include "XFile.h"

namespace {

// Writes two models as .x text, a skinned tube and a textured box, parses each once, and builds
// all the models of a Scene from those two results. The frame benchmarks each make their own Scene
// and time a part or the whole of drawing it. The load benchmarks need no Scene: they build the
// tube with no device or manager, from its text or from the bytes WriteDump made of it. Text and
// dump are prepared before the timed loops, so generating them is not measured.
constexpr int kBones = 30, kRings = 40, kSegments = 50;  // 2000 vertices
constexpr int kSkinned = 10, kProps = 20;

// Four fixed decimals keep exponents out of the text. to_chars writes no terminating zero, so the
// string ends at r.ptr.
std::string Num(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
  return std::string(buf, r.ptr);
}

// Text of a 4 by 4 matrix that moves by z along the z axis: z is the 15th number, in the last row,
// where row vectors take their translation.
std::string Identity(double z) {
  return "1,0,0,0,0,1,0,0,0,0,1,0,0,0," + Num(z) + ",1;;";
}

// A tube along z over a chain of 30 bones one unit apart; each vertex
// follows the bone below it and the next one, 0.6 and 0.4.
std::string SkinnedX() {
  std::string s = "xof 0303txt 0032\n";
  for (int b = 0; b < kBones; ++b)
    s += "Frame B" + std::to_string(b) + " { FrameTransformMatrix { " + Identity(b ? 1 : 0) + " }\n";
  // The loop above leaves each frame open, so every bone is nested in the one before it; these 30
  // braces close the whole chain at once.
  s += std::string(kBones, '}') + "\nMesh Tube {\n" + std::to_string(kRings * kSegments) + ";\n";
  const double height = kBones - 1;
  for (int r = 0; r < kRings; ++r)
    for (int g = 0; g < kSegments; ++g) {
      const double a = g * 2 * 3.14159265 / kSegments;
      // The 40 rings spread over a height of 29, so ring r lies at r * 29 / 39 and the last one
      // exactly at the last bone. The last vertex ends the list with a double semicolon instead of
      // a comma.
      s += Num(std::cos(a)) + ";" + Num(std::sin(a)) + ";" + Num(r * height / (kRings - 1)) +
           (r == kRings - 1 && g == kSegments - 1 ? ";;\n" : ";,\n");
    }
  // Two triangles for each cell between neighbouring rings: 39 * 50 * 2 = 3900.
  const int faces = (kRings - 1) * kSegments * 2;
  s += std::to_string(faces) + ";\n";
  for (int r = 0; r + 1 < kRings; ++r)
    for (int g = 0; g < kSegments; ++g) {
      // The remainder closes the tube: segment 49 joins segment 0 of the same ring.
      const int a = r * kSegments + g, b = r * kSegments + (g + 1) % kSegments;
      s += "3;" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(b + kSegments) + ";,";
      s += "3;" + std::to_string(a) + "," + std::to_string(b + kSegments) + "," +
           std::to_string(a + kSegments) + (r + 2 == kRings && g + 1 == kSegments ? ";;\n" : ";,");
    }
  s += "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 8; 0;0;0;; 0;0;0;; TextureFilename { \"skin.png\"; "
       "} } }\n";
  s += "MeshTextureCoords { " + std::to_string(kRings * kSegments) + ";";
  for (int v = 0; v < kRings * kSegments; ++v) s += std::string(v ? "," : "") + " 0;0;";
  s += "; }\n";
  // Vertex and weight pairs gathered by bone, because SkinWeights lists the vertices of one bone
  // at a time.
  std::vector<std::vector<std::pair<int, double>>> w(kBones);
  for (int r = 0; r < kRings; ++r)
    for (int g = 0; g < kSegments; ++g) {
      const double z = r * height / (kRings - 1);
      // Ring 20 lies at z = 14.87 and so follows bones 14 and 15. The last ring, at z = 29, is
      // held to bone 28, as b + 1 would otherwise run past the end of w.
      const int b = std::min(static_cast<int>(z), kBones - 2);
      w[b].push_back({r * kSegments + g, 0.6});
      w[b + 1].push_back({r * kSegments + g, 0.4});
    }
  s += "XSkinMeshHeader { 2; 2; " + std::to_string(kBones) + "; }\n";
  for (int b = 0; b < kBones; ++b) {
    s += "SkinWeights { \"B" + std::to_string(b) + "\"; " + std::to_string(w[b].size()) + "; ";
    for (size_t i = 0; i < w[b].size(); ++i) s += std::string(i ? "," : "") + std::to_string(w[b][i].first);
    s += "; ";
    for (size_t i = 0; i < w[b].size(); ++i) s += std::string(i ? "," : "") + Num(w[b][i].second);
    // Bone b rests at z = b, the sum of the unit steps above it, so its offset moves by -b to
    // bring vertices into the bone's own space.
    s += "; " + Identity(-b) + " }\n";
  }
  s += "}\nAnimationSet Sway {";
  // Bone 0 gets no animation and stays put. The others turn from no rotation to the second
  // quaternion, while their single position key keeps each one unit from its parent.
  for (int b = 1; b < kBones; ++b)
    s += " Animation { { B" + std::to_string(b) +
         "} AnimationKey { 0; 2; 0; 4; 1,0,0,0;;, 4800; 4; 0.98,0.2,0,0;;; } " +
         "AnimationKey { 2; 1; 0; 3; 0,0,1;;; } }";
  return s + " }\n";
}

// A box of 24 vertices in two materials, textured.
std::string PropX() {
  // Only eight corners are listed, but each belongs to three faces with different normals, which
  // makes 8 * 3 = 24 distinct pairs of position and normal. The first two faces use material 0,
  // the other four material 1.
  return R"(xof 0303txt 0032
Frame Prop { Mesh Box {
  8; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;0;1;, 1;0;1;, 1;1;1;, 0;1;1;;
  6; 4;0,1,2,3;, 4;4,5,6,7;, 4;0,1,5,4;, 4;1,2,6,5;, 4;2,3,7,6;, 4;3,0,4,7;;
  MeshNormals { 6; 0;0;-1;, 0;0;1;, 0;-1;0;, 1;0;0;, 0;1;0;, -1;0;0;;
    6; 4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;; }
  MeshTextureCoords { 8; 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;0;, 1;1;, 0;1;; }
  MeshMaterialList { 2; 6; 0,0,1,1,1,1;;
    Material { 1;1;1;1;; 8; 0;0;0;; 0;0;0;; TextureFilename { "wood.png"; } }
    Material { 1;1;1;1;; 8; 0;0;0;; 0;0;0;; TextureFilename { "metal.png"; } } }
} })";
}

xfile::XFile Parse(const std::string& text) {
  // The span views the text without copying it, so the text must outlive this call.
  return xfile::XFile::Parse(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                             "bench.x");
}

// A pool holding a few dozen one-frame sequences.
std::unique_ptr<TGSeqPool> BenchPool(TGGraphicsDevice& Dev, const std::vector<std::string>& Names) {
  TGResContextRec ctx;
  ctx.Device = &Dev;
  auto pool = std::make_unique<TGSeqPool>(ctx, TGPixelFormat::pfA8R8G8B8, 256, 256);
  for (const std::string& n : Names) {
    auto seq = std::make_unique<TGSequence>(n);
    seq->AddFrame(TGSprite::CreateInPack(*pool->Pack, 16, 16, false));
    pool->AddSequence(std::move(seq));
  }
  return pool;
}

using TBenchManager = testsupport::FakeResManager;

// Members are destroyed in reverse order, so the models go before the Manager they point to, and
// the device in the base goes last.
struct Scene : testsupport::RecordingRig {
  TBenchManager Manager;
  std::vector<std::unique_ptr<TGModel>> Skinned, Props;

  Scene() {
    Dev->Initialize({});
    for (int p = 0; p < 4; ++p) {
      std::vector<std::string> names;
      for (int i = 0; i < 30; ++i) names.push_back("misc/seq" + std::to_string(p * 30 + i));
      // The models' textures are the last names of the last pool, behind 120 others.
      if (p == 3) names.insert(names.end(), {"models/skin", "models/wood", "models/metal"});
      Manager.Items.push_back(BenchPool(*Dev, names));
    }
    const xfile::XFile skinned = Parse(SkinnedX()), prop = Parse(PropX());
    for (int i = 0; i < kSkinned; ++i)
      Skinned.push_back(std::make_unique<TGModel>(Dev.get(), &Manager, "models/tube.x", false, skinned));
    for (int i = 0; i < kProps; ++i)
      Props.push_back(std::make_unique<TGModel>(Dev.get(), &Manager, "models/box.x", false, prop));
  }
  // The time has to be set first, since UpdateMatrices then works down the frames from the root.
  // UpdateSkin comes after both, in the caller.
  void Pose(float t) {
    for (auto& m : Skinned) {
      m->GetAnimationSet(0).SetTime(t);
      m->RootFrame().UpdateMatrices(d3dx::MatrixIdentity());
    }
  }
};

void BM_FrameSkinning(benchmark::State& state) {
  Scene scene;
  float t = 0;
  for (auto _ : state) {
    // Time advances 0.016 a frame and wraps below 1, so the pose changes every frame however long
    // the run is.
    t = std::fmod(t + 0.016f, 1.0f);
    scene.Pose(t);
    for (auto& m : scene.Skinned) m->SafeGetMesh("Tube").UpdateSkin();
  }
  state.counters["vertices/frame"] = kSkinned * kRings * kSegments;
}
BENCHMARK(BM_FrameSkinning)->Unit(benchmark::kMillisecond);

// One iteration makes 10 + 20 * 2 = 50 look-ups and draws nothing.
void BM_FrameTextureLookup(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    // One look-up per subset drawn: one per character, two per prop.
    for (int i = 0; i < kSkinned; ++i)
      benchmark::DoNotOptimize(UGModel::FindSeqTexture(&scene.Manager, "models/skin.png"));
    for (int i = 0; i < kProps; ++i) {
      benchmark::DoNotOptimize(UGModel::FindSeqTexture(&scene.Manager, "models/wood.png"));
      benchmark::DoNotOptimize(UGModel::FindSeqTexture(&scene.Manager, "models/metal.png"));
    }
  }
}
BENCHMARK(BM_FrameTextureLookup)->Unit(benchmark::kMicrosecond);

// The whole frame: posing, skinning, look-ups, state and draw calls.
void BM_FrameDraw(benchmark::State& state) {
  Scene scene;
  float t = 0;
  for (auto _ : state) {
    t = std::fmod(t + 0.016f, 1.0f);
    scene.Dev->BeginFrame();
    for (int i = 0; i < kSkinned; ++i) {
      scene.Skinned[i]->GetAnimationSet(0).SetTime(t);
      scene.Skinned[i]->Draw({float(i) * 3, 0, 0}, {0, 0, float(i) * 10}, 1);
    }
    for (int i = 0; i < kProps; ++i) scene.Props[i]->Draw({float(i), 5, 0}, {0, 0, 0}, 1);
    scene.Dev->EndFrame();
    // Emptied every frame so that the recorded calls do not pile up over the iterations.
    scene.Api->LastDevice->ClearLog();
  }
  state.counters["draw calls"] = scene.Dev->DrawCalls;
}
BENCHMARK(BM_FrameDraw)->Unit(benchmark::kMillisecond);

// Dumps the tube without a device or a manager, as the loading benchmarks build it, so both ways
// of loading start from the same model.
std::string DumpBytes(const std::string& text) {
  TGModel m(nullptr, nullptr, "models/tube.x", false, Parse(text));
  valuestream::ValueWriter w;
  m.WriteDump(w);
  return w.Take();
}

void BM_LoadFromX(benchmark::State& state) {
  const std::string text = SkinnedX();
  for (auto _ : state) {
    const xfile::XFile f = Parse(text);
    TGModel m(nullptr, nullptr, "models/tube.x", false, f);
    benchmark::DoNotOptimize(m.TotalFaces());
  }
}
BENCHMARK(BM_LoadFromX)->Unit(benchmark::kMillisecond);

void BM_LoadFromDump(benchmark::State& state) {
  const std::string dump = DumpBytes(SkinnedX());
  for (auto _ : state) benchmark::DoNotOptimize(UGModel::ReadDump(nullptr, dump, nullptr)->TotalFaces());
}
BENCHMARK(BM_LoadFromDump)->Unit(benchmark::kMillisecond);

// Both loads in each iteration; the counter is the .x time over the dump time.
void BM_LoadRatioXToDump(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string text = SkinnedX(), dump = DumpBytes(text);
  double xTime = 0, dumpTime = 0;
  for (auto _ : state) {
    // f and m live until the end of the iteration, past t2, so destroying them counts in neither
    // sum. If the text took 6 ms and the dump 2 ms, the counter would read 3.
    const auto t0 = Clock::now();
    const xfile::XFile f = Parse(text);
    TGModel m(nullptr, nullptr, "models/tube.x", false, f);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(UGModel::ReadDump(nullptr, dump, nullptr)->TotalFaces());
    const auto t2 = Clock::now();
    xTime += std::chrono::duration<double>(t1 - t0).count();
    dumpTime += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["x/dump"] = dumpTime > 0 ? xTime / dumpTime : 0;
}
BENCHMARK(BM_LoadRatioXToDump)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
