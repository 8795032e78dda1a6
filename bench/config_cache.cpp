// Reading the configuration from its ".cr" cache (unscramble, inflate, parse,
// build the node tree) against a raw pugixml parse of the same expanded text,
// on a generated configuration of about 2 MB. The ratio of the two times is
// the cost of the cache and of the converted node tree.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <pugixml.hpp>

#include "FileIO.h"
#include "UGConfigProcessor.h"

namespace {

const std::string& ExpandedText() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CoreConfig MaxFPS=\"60\">\n";
    for (int i = 0; s.size() < 2 * 1024 * 1024; ++i) {
      const std::string n = UGUtils::IntToStr(i);
      s += "  <Widget Name=\"Button" + n + "\" Type=\"Button\" Style=\"Menu\" Pos=\"" + n +
           " 12,5 0\" Color=\"$FF00FF" + UGUtils::IntToStr(10 + i % 90) +
           "\" Visible=\"1\">\n    <Caption>Дальше  " + n +
           "</Caption>\n    <Sound Name=\"click\" Volume=\"0,75\"/>\n  </Widget>\n";
    }
    return s + "</CoreConfig>\n";
  }();
  return text;
}

void BM_RawPugixmlParse(benchmark::State& state) {
  const std::string& text = ExpandedText();
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadFromCacheBytes(benchmark::State& state) {
  const std::string cache = UGConfigProcessor::EncodeCache(ExpandedText());
  for (auto _ : state) {
    const auto doc = UGConfigProcessor::DecodeCache(cache, "CoreConfig.xml");
    benchmark::DoNotOptimize(UGXML::RootNode(*doc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ExpandedText().size()));
  state.counters["cache_bytes"] = static_cast<double>(cache.size());
}

// The whole start-up read of a released game: the ".cr" file alone.
void BM_ReadConfigFromCacheFile(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zv_bench_config";
  std::filesystem::create_directories(dir);
  const std::string cr = (dir / "CoreConfig.xml.cr").string();
  fileio::WriteWholeFile(cr, UGConfigProcessor::EncodeCache(ExpandedText()));
  for (auto _ : state)
    benchmark::DoNotOptimize(UGConfigProcessor::ReadConfig((dir / "CoreConfig.xml").string()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ExpandedText().size()));
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_RawPugixmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFromCacheBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadConfigFromCacheFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
