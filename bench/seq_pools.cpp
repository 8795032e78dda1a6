// Sequence pools and image fonts on the GL back end with the shipped art
// (the build's data folder beside the benchmark's folder):
// - the shipped pools built cold from their folders (and saved) against the
//   warm load of their bundles: ms each and their ratio cold / warm;
// - the warm bundle load against a raw decode of the same PNG files with
//   libpng and their upload with glTexImage2D: ratio bundle / raw (goal at
//   most 1.2);
// - 100,000 TGResManager::GetSeq look-ups over 5 pools: ns per look-up;
// - 2,000 characters a frame of the "12px" image font in 50 strings: us per
//   character.
// The per-user folder is a private temporary one, so the game's own cache
// is never touched.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DeviceRigs.h"
#include "FileIO.h"
#include "ShippedArt.h"
#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGSeqPool.h"
#include "UGUtils.h"
#include "UGXML.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

// The shipped art, with whole pools made on demand.
struct Shipped : testsupport::ShippedArt {
  // Every shipped pool made once, from its bundle when one exists.
  void LoadPools() {
    for (const IGXMLNodePtr& node : Pools)
      benchmark::DoNotOptimize(TGSeqPool(Res->Context(), node).SeqCount());
    glFinish();
  }
  void DeleteBundles() { UGUtils::DeleteFiles(UGUtils::CacheDir(), "*.bun"); }
};

// Decoding every PNG of the pools' folders with libpng into BGRA and
// uploading each as a texture of its own size.
void RawDecodeAndUpload(const std::vector<std::string>& Files, std::vector<GLuint>& Textures) {
  std::vector<uint8_t> pixels;
  for (size_t i = 0; i < Files.size(); ++i) {
    const std::string bytes = fileio::ReadExistingFile(Files[i]);
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&img, bytes.data(), bytes.size());
    img.format = PNG_FORMAT_BGRA;
    pixels.resize(PNG_IMAGE_SIZE(img));
    png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr);
    glBindTexture(GL_TEXTURE_2D, Textures[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(img.width), GLsizei(img.height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, pixels.data());
  }
  glFinish();
}

std::vector<std::string> PoolPngFiles(const Shipped& S) {
  std::vector<std::string> files;
  for (const IGXMLNodePtr& pool : S.Pools) {
    const IGXMLCollectionPtr dirs = pool->GetCollection("SeqDir");
    for (int32_t i = 0; i < dirs->Count(); ++i) {
      const TGSeqDirRec d = UGSeqPool::ReadSeqDir(dirs->Item(i));
      for (const std::string& f : UGSeqPool::ScanFolder(d.Root + d.Path))
        if (f.ends_with(".png")) files.push_back(d.Root + d.Path + f);
    }
  }
  return files;
}

void BM_ShippedPools_ColdBuildVsWarmBundle(benchmark::State& State) {
  Shipped S;
  if (!S.Ok()) return State.SkipWithError("no GL device or data folder");
  double cold = 0, warm = 0;
  for (auto _ : State) {
    S.DeleteBundles();
    auto t = Clock::now();
    S.LoadPools();  // builds and saves the bundles
    cold += Ms(t);
    t = Clock::now();
    S.LoadPools();
    warm += Ms(t);
  }
  const double n = double(State.iterations());
  State.counters["cold_ms"] = cold / n;
  State.counters["warm_ms"] = warm / n;
  State.counters["cold_over_warm"] = cold / warm;
}
BENCHMARK(BM_ShippedPools_ColdBuildVsWarmBundle)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ShippedPools_BundleVsRawDecodeUpload(benchmark::State& State) {
  Shipped S;
  if (!S.Ok()) return State.SkipWithError("no GL device or data folder");
  const std::vector<std::string> files = PoolPngFiles(S);
  std::vector<GLuint> textures(files.size());
  glGenTextures(GLsizei(textures.size()), textures.data());
  S.LoadPools();  // the bundles exist from here on
  RawDecodeAndUpload(files, textures);
  double bundle = 0, raw = 0;
  for (auto _ : State) {
    auto t = Clock::now();
    S.LoadPools();
    bundle += Ms(t);
    t = Clock::now();
    RawDecodeAndUpload(files, textures);
    raw += Ms(t);
  }
  glDeleteTextures(GLsizei(textures.size()), textures.data());
  const double n = double(State.iterations());
  State.counters["bundle_ms"] = bundle / n;
  State.counters["raw_ms"] = raw / n;
  State.counters["bundle_over_raw"] = bundle / raw;
}
BENCHMARK(BM_ShippedPools_BundleVsRawDecodeUpload)->Unit(benchmark::kMillisecond)->Iterations(20);

// A pool made in code with 40 one-frame sequences named "<Id>/seqNN".
std::unique_ptr<TGResource> CreateLookupPool(const TGResContextRec& Context, const IGXMLNodePtr& Node) {
  auto pool = std::make_unique<TGSeqPool>(Context, TGPixelFormat::pfA8R8G8B8, 256, 256);
  pool->Id = Node->GetString("Id");
  for (int32_t i = 0; i < 40; ++i) {
    auto seq = std::make_unique<TGSequence>(pool->Id + "/seq" + UGUtils::TwoDigits(i));
    seq->AddFrame(TGSprite::CreateInPack(*pool->Pack, 8, 8, false));
    pool->AddSequence(std::move(seq));
  }
  return pool;
}
const TGResourceClass kLookupPoolClass{"LookupPool", &TGSeqPool::Class, &CreateLookupPool};

void BM_GetSeq100000Over5Pools(benchmark::State& State) {
  testsupport::RecordingRig rig;
  TGGraphicsDevice& dev = *rig.Dev;
  dev.Initialize({});
  auto& classes = UGResource::ResourceClasses();
  const auto saved = classes;
  classes = {&kLookupPoolClass};
  std::string xml = "<CoreConfig>";
  for (int32_t p = 0; p < 5; ++p)
    xml += "<Resource Id=\"p" + UGUtils::IntToStr(p) + "\" Type=\"LookupPool\"/>";
  xml += "<ResourceSet Name=\"S\"><Include ResType=\"LookupPool\"/></ResourceSet></CoreConfig>";
  TGResContextRec ctx;
  ctx.Device = &dev;
  ctx.Config = UGXML::LoadXML(xml);
  TGResManager res(ctx);
  res.SetResourceSet("S");
  // Names spread over the pools, most found in a later pool than the first.
  std::vector<std::string> names;
  UGUtils::RandSeed(11);
  for (int32_t i = 0; i < 1000; ++i) {
    std::string name = "p";
    name += UGUtils::IntToStr(UGUtils::RandomInt(5));
    name += "/seq";
    name += UGUtils::TwoDigits(UGUtils::RandomInt(40));
    names.push_back(std::move(name));
  }
  double ms = 0;
  for (auto _ : State) {
    const auto t = Clock::now();
    for (int32_t i = 0; i < 100000; ++i) benchmark::DoNotOptimize(&res.GetSeq(names[size_t(i % 1000)]));
    ms += Ms(t);
  }
  classes = saved;
  State.counters["ns_per_lookup"] = ms * 1e6 / (double(State.iterations()) * 100000);
}
BENCHMARK(BM_GetSeq100000Over5Pools)->Unit(benchmark::kMillisecond);

void BM_ImageFont2000CharsIn50Strings(benchmark::State& State) {
  Shipped S;
  if (!S.Ok()) return State.SkipWithError("no GL device or data folder");
  S.Res->SetResourceSet("MenuScreen");
  TGFont& font = S.Res->GetFont("12px");
  std::vector<std::string> lines;
  const std::string text = "Score 1234 Frame 7 Strike! Spare / - Zorvex";
  for (int32_t i = 0; i < 50; ++i) lines.push_back(text.substr(size_t(i % 3), 40));
  double seconds = 0;
  for (auto _ : State) {
    const auto t = Clock::now();
    S.Dev->BeginFrame();
    S.Dev->Clear(0xFF000000u, 1, 0);
    for (int32_t i = 0; i < 50; ++i) font.DrawText(lines[size_t(i)], 0xFFFFFFFFu, 10, 10 + i * 11);
    S.Dev->EndFrame();
    glFinish();
    seconds += std::chrono::duration<double>(Clock::now() - t).count();
  }
  State.counters["us_per_char"] = seconds * 1e6 / (double(State.iterations()) * 2000);
}
BENCHMARK(BM_ImageFont2000CharsIn50Strings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
