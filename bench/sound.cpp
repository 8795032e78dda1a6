// The sound engine's costs: the mixer's CPU per second of audio with a busy
// mix, as a share of one core, and loading every shipped sound at start.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "AudioMixer.h"
#include "SoundSynth.h"
#include "UGBassEngine.h"
#include "UGConfigProcessor.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Scratch() {
  static const fs::path Dir = [] {
    auto D = fs::temp_directory_path() / "zv_bench_sound";
    fs::create_directories(D);
    audio::WriteTone((D / "hit.wav").string(), audio::ToneFormat::Wav, {.Seconds = 2.0, .Frequency = 300});
    audio::WriteTone((D / "music1.ogg").string(), audio::ToneFormat::Ogg,
                     {.Seconds = 3.0, .Frequency = 220, .Rate = 22050, .Channels = 2});
    audio::WriteTone((D / "music2.ogg").string(), audio::ToneFormat::Ogg, {.Seconds = 3.0, .Frequency = 330});
    audio::WriteModule((D / "song.mod").string(), audio::ModuleSpec{{0, 1, 2, 3}, 16, 6, 125});
    return D;
  }();
  return Dir;
}

// 32 sample channels, two tempo streams (one resampled) and a MOD track.
void BM_MixerShareOfCorePerAudioSecond(benchmark::State& State) {
  using namespace audio;
  AudioMixer M;
  M.Open(OutputKind::Synchronous);
  const auto P = [](const char* N) { return (Scratch() / N).string(); };
  Handle Sample = 0, Music = 0;
  M.LoadSample(P("hit.wav"), 32, Sample);
  for (const char* N : {"music1.ogg", "music2.ogg"}) {
    Handle Src = 0, T = 0;
    M.CreateStream(P(N), kDecode, Src);
    M.CreateTempoStream(Src, kLoop, T);
    M.SetTempoRate(T, 20000);
    M.Play(T, false);
  }
  M.LoadMusic(P("song.mod"), kLoop | kMusicPosReset, Music);
  M.Play(Music, false);
  std::vector<float> Buf(2 * 1024);
  for (auto _ : State) {
    // Keep all 32 sample channels busy.
    for (Handle C = 0; M.SampleGetChannel(Sample, C) == kOk;) M.Play(C, false);
    for (int32_t Done = 0; Done < kOutputRate; Done += 1024) {
      M.Render(Buf.data(), std::min(1024, kOutputRate - Done));
    }
    benchmark::DoNotOptimize(Buf.data());
  }
  // Seconds of CPU per second of audio: the share of one core.
  State.counters["share_of_core"] = benchmark::Counter(
      static_cast<double>(State.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixerShareOfCorePerAudioSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shipped CoreConfig.xml with the generated sounds, as the game loads it.
void BM_LoadShippedSounds(benchmark::State& State) {
  const fs::path Data = fs::canonical("/proc/self/exe").parent_path().parent_path() / "data";
  std::ifstream F(Data / "CoreConfig.xml");
  if (!F) {
    State.SkipWithError("no data folder beside the build's bench folder");
    return;
  }
  const std::string Xml = TGConfigPreprocessor().ProcessFile((Data / "CoreConfig.xml").string());
  const auto Config = UGXML::LoadXML(Xml);
  for (auto _ : State) {
    TGBassEngineOptions O;
    O.Output = audio::OutputKind::Synchronous;
    O.DataFolder = Data.string();
    TGBassEngine E(Config, O);
    E.LoadFromConfig();
    benchmark::DoNotOptimize(&E);
  }
}
BENCHMARK(BM_LoadShippedSounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
