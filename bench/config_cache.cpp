// Reading the configuration from its ".cr" cache (unscramble, inflate, parse,
// build the node tree) against a raw pugixml parse of the same expanded text,
// on a generated configuration of about 2 MB, and against a raw inflate and
// parse of the cache's bytes. The ratio against the latter is the cost of the
// engine's own cache handling and of the converted node tree.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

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

// The floor for reading the cache: what a program using zlib and pugixml
// directly would do with the same bytes (unscrambled), inflating into a
// buffer that grows as needed and parsing it in place.
void BM_RawInflateAndParse(benchmark::State& state) {
  const std::string compressed = UGUtils::ZCompress(ExpandedText());
  for (auto _ : state) {
    std::string out(compressed.size() * 4, '\0');
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
      if (z.total_out == out.size()) out.resize(out.size() * 2);
      z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
      z.avail_out = static_cast<uInt>(out.size() - z.total_out);
      rc = inflate(&z, Z_NO_FLUSH);
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer_inplace(out.data(), out.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ExpandedText().size()));
}

void BM_ReadFromCacheBytes(benchmark::State& state) {
  const std::string cache = UGConfigProcessor::EncodeCache(ExpandedText());
  for (auto _ : state)
    benchmark::DoNotOptimize(
        UGXML::RootNode(UGConfigProcessor::DecodeCache(cache, "CoreConfig.xml"), "CoreConfig.xml"));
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
BENCHMARK(BM_RawInflateAndParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFromCacheBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadConfigFromCacheFile)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
  // Whether freeing a parsed document hands its pages back to the system
  // (so that the next read faults them in again, about a third of a read
  // here) depends on glibc's trim threshold, which moves with the largest
  // block freed so far: on which benchmarks ran before, not on the code
  // timed. A fixed threshold for the whole run keeps the ratio about the
  // code (neither half returns pages under it).
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
