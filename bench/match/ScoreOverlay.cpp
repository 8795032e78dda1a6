// The score overlay of a two-player match on the GL back end over a copy of
// the shipped data: both sheets full (a perfect game against spares and
// open frames, every frame scored) drawn by the score panel's handler,
// against the same strings at the same places drawn straight through the
// same fonts, in the same run. Their time ratio is engine / raw fonts; the
// difference is what the match adds (font look-ups, the running totals,
// the shadows' states, the celebrations' updates). Each iteration times
// the drawing after a finished clear, up to the end of the drawing. Score
// fonts missing from the data folder are stood in for by the shipped
// "12px" face (and said so).
// On a busy machine compare medians of interleaved runs:
//   bench_match --benchmark_filter=ScoreOverlay --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GLTestWindow.h"
#include "GameWindow.h"
#include "MatchRig.h"
#include "ODELibraryGuard.h"
#include "UGFont.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UScoring.h"

namespace {

constexpr int32_t kW = 800, kH = 600;

// Both sheets of a finished match with every frame on them.
void FillSheets(TGameContext& M) {
  std::vector<int> first(12, 10);
  const std::vector<int> second = {9, 1, 7, 2, 10, 8, 2, 6, 3, 10, 5, 5, 4, 5, 10, 8, 2, 7};
  for (size_t p = 0; p < 2; ++p) {
    UScoring::TScoreSheet s;
    for (int pins : p == 0 ? first : second) s.Roll(pins);
    M.Turns().RecordForTest(p).Frames = s.Player.Frames;
    M.Turns().RecordForTest(p).LastScoredFrame = s.Player.LastScoredFrame;
  }
  M.Turns().ForceForTest({.PlayerCount = 2, .Frame = 9});
  M.Turns().SetShownPlayer(0);
}

// One string of the sheets as the overlay draws it.
struct Text {
  TGFont* Font;
  std::string S;
  double X, Y;
  bool Centred;
};

// The sheets' strings and places, for the raw run.
std::vector<Text> SheetTexts(TGameContext& M, TGResManager& Res) {
  TGFont& frame = Res.GetFont("frame");
  TGFont& frameTotal = Res.GetFont("frame_total");
  TGFont& total = Res.GetFont("total");
  std::vector<Text> out;
  const double xs[2] = {9, 406};
  for (int32_t p = 0; p < 2; ++p) {
    const double X = xs[p], Y = 0;
    for (int32_t i = 0; i < 10; ++i) {
      const TFrameScoreRec& f = M.Turns().Record(p).Frames[size_t(i)];
      const double left = X + 33 * i, width = i == 9 ? 45 : 34;
      for (size_t j = 0; j < (i == 9 ? 3u : 2u); ++j)
        if (!f.ThrowPrint[j].empty())
          out.push_back({&frame, f.ThrowPrint[j], left + 11 * double(j) + 11, Y + 9, false});
      if (!f.TotalPrint.empty()) out.push_back({&frameTotal, f.TotalPrint, left + width / 2, Y + 34, true});
    }
    out.push_back({&total, UGUtils::IntToStr(M.GetPlayerTotal(p)), X + 360, Y + 25, true});
  }
  return out;
}

struct Scene {
  ODELibraryGuard Physics;
  gltest::HiddenWindow Window{"bench", kW, kH};
  std::unique_ptr<testsupport::MatchRig> Rig;
  std::string Error;
  bool StandInFonts = false;

  Scene() {
    if (!Window.Window) {
      Error = Window.Error;
      return;
    }
    try {
      Rig = std::make_unique<testsupport::MatchRig>("score", Window.Window, 7, [this] {
        StandInFonts = !std::filesystem::exists("Generated/frame.xml");
        testsupport::ImageScoreFonts();
      });
      Rig->Players(2);
      Rig->LoadLevel(testsupport::FixtureLevel());
      FillSheets(Rig->Match());
    } catch (const std::exception& e) {
      Error = e.what();
      Rig.reset();
    }
  }
  ~Scene() { Rig.reset(); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  bool Ok() const { return Rig != nullptr; }
  TGGraphicsDevice& Dev() const { return *Rig->Game->Device; }
};

// Times Frame once per iteration, from a finished clear to the end of its
// drawing.
template <class F>
void Run(benchmark::State& State, Scene& S, F Frame) {
  TGGraphicsDevice& dev = S.Dev();
  dev.BeginFrame();
  Frame();  // warm: glyph pages bound, buffers grown
  for (auto _ : State) {
    dev.Clear(0xFF000000u, 1, 0);
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    Frame();
    dev.ApplyState(false);
    glFinish();
    State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  dev.EndFrame();
  if (S.StandInFonts) State.SetLabel("score fonts stood in for by 12px");
}

void BM_ScoreOverlay_Engine(benchmark::State& State) {
  Scene S;
  if (!S.Ok()) {
    State.SkipWithError(("no GL window or no shipped data: " + S.Error).c_str());
    return;
  }
  TGWidget& bkg = S.Rig->Screen().GetChild("MPScorePanel").GetChild("Bkg");
  Run(State, S, [&] { bkg.OnDraw(bkg); });
}
BENCHMARK(BM_ScoreOverlay_Engine)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ScoreOverlay_RawFont(benchmark::State& State) {
  Scene S;
  if (!S.Ok()) {
    State.SkipWithError(("no GL window or no shipped data: " + S.Error).c_str());
    return;
  }
  const std::vector<Text> texts = SheetTexts(S.Rig->Match(), *S.Rig->Game->Resources);
  Run(State, S, [&] {
    for (const Text& t : texts)
      if (t.Centred)
        t.Font->DrawCentered(t.S, 0xFFFFFFFFu, t.X, t.Y, true);
      else
        t.Font->DrawText(t.S, 0xFFFFFFFFu, t.X, t.Y);
  });
  State.counters["strings"] = double(texts.size());
}
BENCHMARK(BM_ScoreOverlay_RawFont)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
