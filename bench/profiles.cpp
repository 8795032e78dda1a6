// The profile store: reading and writing a full list of profiles (each with
// a 4 KB saved story match) through the game's root, against a raw value
// stream reading and writing the same values in the same order; and the wall
// time of a save, which writes aside, flushes and renames each key.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "GameDataRig.h"
#include "ODELibraryGuard.h"
#include "UGUtils.h"
#include "UGameData.h"

namespace {

// The game data makes the match's physics world: the library is held for
// the whole run.
const ODELibraryGuard kPhysics;

constexpr int kPlayers = 10;

struct Profiles {
  std::string Home;
  std::unique_ptr<testsupport::GameDataRig> Rig;
  std::unique_ptr<TGameData> Data;
  std::string Stored;  // the "Data" text of the full list

  Profiles() {
    char tmpl[] = "/tmp/zv-bench-profiles-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    Home = dir ? dir : "/tmp";
    setenv("XDG_DATA_HOME", Home.c_str(), 1);
    Rig = std::make_unique<testsupport::GameDataRig>(
        Home + "/config",
        testsupport::FixtureGameConfig("MaxPlayers=\"10\" DefGFXQualityLevel=\"1\" InitialFullScreen=\"0\""));
    Data = Rig->Start();
    for (int i = 0; i < kPlayers; ++i) {
      TPlayer* p = Data->AddPlayer("Player " + std::to_string(i));
      p->Total = 100000 + i * 977;
      p->Best = 150 + i;
      p->Strikes = 40 + i;
      p->Trophies = 0x8000F00Fu >> i;
      for (int k = 0; k < 10; ++k) p->Attempts[k] = k * 40 + i;
      p->SavedMatch.reserve(4096);
      for (int k = 0; k < 4096; ++k) p->SavedMatch.push_back(static_cast<char>('A' + (k * 7 + i) % 26));
    }
    Data->SetCurrentPlayer(Data->GetPlayer(3));
    Stored = UGUtils::StrToHex(Data->WriteProfiles());
  }
  // The root saves as it goes; then the private folder goes.
  ~Profiles() {
    Data.reset();
    std::error_code ec;
    if (Home != "/tmp") std::filesystem::remove_all(Home, ec);
  }
};

Profiles& Shared() {
  static Profiles p;
  return p;
}

void BM_ProfilesLoad_Engine(benchmark::State& State) {
  Profiles& p = Shared();
  for (auto _ : State) {
    TProfileLoadRec loaded = p.Data->ReadProfiles(p.Stored);
    benchmark::DoNotOptimize(loaded.Players.data());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * p.Stored.size()));
}
BENCHMARK(BM_ProfilesLoad_Engine)->Unit(benchmark::kMicrosecond);

// The same values read by hand into one reused set of locals.
void BM_ProfilesLoad_RawStream(benchmark::State& State) {
  Profiles& p = Shared();
  std::string name, match;
  for (auto _ : State) {
    const std::string bytes = UGUtils::HexToStr(p.Stored);
    valuestream::ValueReader r(bytes);
    benchmark::DoNotOptimize(r.ReadInteger());
    const int32_t n = r.ReadInteger();
    for (int32_t i = 0; i < n; ++i) {
      name = r.ReadString();
      for (int k = 0; k < 4; ++k) benchmark::DoNotOptimize(r.ReadInteger());
      match = r.ReadString();
      for (int k = 0; k < 6; ++k) benchmark::DoNotOptimize(r.ReadBoolean());
      for (int k = 0; k < 2; ++k) benchmark::DoNotOptimize(r.ReadInteger());
      for (int k = 0; k < 2; ++k) benchmark::DoNotOptimize(r.ReadBoolean());
      for (int k = 0; k < 2; ++k) benchmark::DoNotOptimize(r.ReadInteger());
      benchmark::DoNotOptimize(r.ReadBoolean());
      for (int k = 0; k < 3; ++k) benchmark::DoNotOptimize(r.ReadInteger());
      benchmark::DoNotOptimize(r.ReadBoolean());
      for (int k = 0; k < 14; ++k) benchmark::DoNotOptimize(r.ReadInteger());
      benchmark::DoNotOptimize(name.data());
      benchmark::DoNotOptimize(match.data());
    }
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * p.Stored.size()));
}
BENCHMARK(BM_ProfilesLoad_RawStream)->Unit(benchmark::kMicrosecond);

void BM_ProfilesSave_Engine(benchmark::State& State) {
  Profiles& p = Shared();
  for (auto _ : State) {
    const std::string text = UGUtils::StrToHex(p.Data->WriteProfiles());
    benchmark::DoNotOptimize(text.data());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * p.Stored.size()));
}
BENCHMARK(BM_ProfilesSave_Engine)->Unit(benchmark::kMicrosecond);

// The same values written by hand, in the stored order.
void BM_ProfilesSave_RawStream(benchmark::State& State) {
  Profiles& p = Shared();
  for (auto _ : State) {
    valuestream::ValueWriter w;
    w.WriteInteger(3);
    w.WriteInteger(p.Data->PlayerCount());
    for (int32_t i = 0; i < p.Data->PlayerCount(); ++i) {
      const TPlayer& q = *p.Data->GetPlayer(i);
      w.WriteString(q.Name);
      w.WriteInteger(q.Stage);
      w.WriteInteger(q.StageGames);
      w.WriteInteger(q.Cups1);
      w.WriteInteger(q.Cups2);
      w.WriteString(q.SavedMatch);
      w.WriteBoolean(q.ShowIntro);
      w.WriteBoolean(q.StageDone);
      for (bool b : q.StageCompleted) w.WriteBoolean(b);
      w.WriteInteger(q.Total);
      w.WriteInteger(q.Best);
      w.WriteBoolean(q.ShowTips);
      w.WriteBoolean(q.FullScreen);
      w.WriteInteger(q.MusicVolume);
      w.WriteInteger(q.SoundVolume);
      w.WriteBoolean(q.MuteSounds);
      w.WriteInteger(q.Avatar);
      w.WriteInteger(q.Ball);
      w.WriteInteger(q.Challenge);
      w.WriteBoolean(q.AllChallenges);
      for (int32_t a : q.Attempts) w.WriteInteger(a);
      w.WriteInteger(static_cast<int32_t>(q.Trophies));
      w.WriteInteger(q.Strikes);
      w.WriteInteger(q.JawsCount);
      w.WriteInteger(q.BoxCount);
    }
    const std::string text = UGUtils::StrToHex(w.Data());
    benchmark::DoNotOptimize(text.data());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * p.Stored.size()));
}
BENCHMARK(BM_ProfilesSave_RawStream)->Unit(benchmark::kMicrosecond);

// A whole shut-down save: three keys, each written aside, flushed and renamed.
void BM_ProfilesSaveToDisk(benchmark::State& State) {
  Profiles& p = Shared();
  for (auto _ : State) p.Data->SaveSettings();
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * p.Stored.size()));
}
BENCHMARK(BM_ProfilesSaveToDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
