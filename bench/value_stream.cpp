// Value-stream write and read throughput on a mix like the game's streams:
// integers of every size, Booleans, short ASCII and Cyrillic strings,
// singles, extended floats and raw blocks.
#include <benchmark/benchmark.h>

#include "TextCodec.h"
#include "ValueStream.h"

namespace {

// Shared by the writer and the read loop, so both cover the same number of records.
constexpr int kRecords = 20000;

// BM_ValueStreamRead repeats this order of types call for call, so a change here needs the same
// change there.
void WriteRecords(valuestream::ValueWriter& w) {
  // Static, so the conversion runs on the first call only and later passes time just the stream.
  static const std::string cyr = textcodec::Utf8ToCp1251("Игрок");
  static const std::string block(64, '\x5A');
  for (int i = 0; i < kRecords; ++i) {
    w.WriteInteger(i % 100);
    w.WriteInteger(i * 37);
    // The largest product, 19999 * 100003 = 1999959997, still fits a 32-bit int; a kRecords above
    // 21475 would overflow it.
    w.WriteInteger(i * 100003);
    w.WriteBoolean(i & 1);
    w.WriteString("Player");
    w.WriteString(cyr);
    w.WriteSingle(static_cast<float>(i) * 0.5f);
    w.WriteFloat(static_cast<double>(i) / 3.0);
    w.WriteRaw(block);
  }
}

void BM_ValueStreamWrite(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    // A new writer each pass keeps the stream from growing across iterations.
    valuestream::ValueWriter w;
    WriteRecords(w);
    bytes = w.Size();
    benchmark::DoNotOptimize(w.Data().data());
  }
  // Every pass writes the same records, so the last size times the iterations gives the total.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_ValueStreamRead(benchmark::State& state) {
  valuestream::ValueWriter w;
  WriteRecords(w);
  const std::string data = w.Take();
  // Must match the 64-byte block that WriteRecords writes.
  char block[64];
  for (auto _ : state) {
    valuestream::ValueReader r(data);
    for (int i = 0; i < kRecords; ++i) {
      benchmark::DoNotOptimize(r.ReadInteger());
      benchmark::DoNotOptimize(r.ReadInteger());
      benchmark::DoNotOptimize(r.ReadInteger());
      benchmark::DoNotOptimize(r.ReadBoolean());
      benchmark::DoNotOptimize(r.ReadString());
      benchmark::DoNotOptimize(r.ReadString());
      benchmark::DoNotOptimize(r.ReadSingle());
      benchmark::DoNotOptimize(r.ReadFloat());
      r.ReadRaw(block, sizeof block);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

}  // namespace

BENCHMARK(BM_ValueStreamWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueStreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
