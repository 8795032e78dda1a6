// Label layout on the GL back end with the shipped "12px" image font: every
// frame 100 button captions (centred in their buttons) and one word-wrapped
// label of 1,000 characters are drawn through TGVisLabel, against the same
// lines at the same places drawn directly with TGFont::DrawText in the same
// run. Reported: ms per frame of both, their ratio (labels / direct; goal at
// most 1.3), and same_pixels, 1 when both frames read back identical (with
// lit_pixels, how many of them the text lit).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ShippedArt.h"
#include "UGFont.h"
#include "UGTimer.h"
#include "UGVisual.h"
#include "UGXML.h"

namespace {

constexpr int32_t kW = 800, kH = 600, kButtons = 100;
constexpr double kButtonW = 76, kButtonH = 24;
constexpr double kTextX = 10, kTextY = 280, kTextW = 780, kTextH = 310;

// A line drawn at a place.
struct Line {
  std::string Text;
  double X, Y;
};

struct Scene {
  testsupport::ShippedArt Art{kW, kH};
  TGTimer Timer{1.0};
  std::unique_ptr<TGVisual> ButtonVisual, TextVisual;
  TGVisLabel* Button = nullptr;
  TGVisLabel* Text = nullptr;
  std::vector<std::string> Captions;
  std::string Paragraph;
  TGFont* Font = nullptr;

  Scene() {
    if (!Art.Ok()) return;
    Art.Res->SetResourceSet("MenuScreen");
    Font = &Art.Res->GetFont("12px");
    UGVisual::RegisterClasses();
    TGVisualContextRec ctx;
    ctx.InterfaceTimer = &Timer;
    ctx.Resources = Art.Res.get();
    ctx.Device = Art.Dev;
    ctx.Config = Art.Config;
    ButtonVisual = TGVisual::CreateFromXML(
        ctx, UGXML::LoadXML(R"(<Visual Type="Label" Font="12px" HAlign="Center" VAlign="Middle"/>)"));
    TextVisual = TGVisual::CreateFromXML(ctx, UGXML::LoadXML(R"(<Visual Type="Label" Font="12px"/>)"));
    Button = static_cast<TGVisLabel*>(ButtonVisual.get());
    Text = static_cast<TGVisLabel*>(TextVisual.get());
    Text->WordWrap = true;

    const char* words[] = {"Strike", "spare",  "lane",   "ball", "Bonus", "frame", "score", "player",
                           "oil",    "magnet", "rocket", "pins", "throw", "Story", "tenth", "quibb"};
    UGUtils::RandSeed(7);
    for (int32_t i = 0; i < kButtons; ++i)
      Captions.push_back(std::string(words[UGUtils::RandomInt(16)]) + " " + UGUtils::IntToStr(i));
    while (Paragraph.size() < 1000) {
      Paragraph += words[UGUtils::RandomInt(16)];
      Paragraph += UGUtils::RandomInt(8) == 0 ? ", " : " ";
    }
    Paragraph.resize(1000);
  }
  bool Ok() const { return Font != nullptr; }

  static double ButtonX(int32_t I) { return 4 + (I % 10) * 79; }
  static double ButtonY(int32_t I) { return 4 + (I / 10) * 26; }

  void DrawLabels() {
    for (int32_t i = 0; i < kButtons; ++i) {
      Button->Caption = Captions[size_t(i)];
      Button->Draw(ButtonX(i), ButtonY(i), kButtonW, kButtonH);
    }
    Text->Caption = Paragraph;
    Text->Draw(kTextX, kTextY, kTextW, kTextH);
  }

  // The lines the labels draw, worked out once: captions fit their buttons
  // on one line, centred both ways; the paragraph's lines stack from the top.
  std::vector<Line> SameLines() {
    std::vector<Line> out;
    for (int32_t i = 0; i < kButtons; ++i) {
      double w = 0, h = 0;
      Font->TextExtent(Captions[size_t(i)], w, h);
      out.push_back({Captions[size_t(i)], ButtonX(i) + double(UGUtils::Round((kButtonW - w) / 2)),
                     ButtonY(i) + double(UGUtils::Round((kButtonH - h) / 2))});
    }
    const std::vector<std::string> lines = Text->SplitLines(Paragraph, kTextW);
    for (size_t i = 0; i < lines.size(); ++i) {
      double w = 0, h = 0;
      Font->TextExtent(lines[i], w, h);
      const double y = kTextY + double(i) * h;
      if (y + h <= kTextY + kTextH) out.push_back({lines[i], kTextX, y});
    }
    return out;
  }
};

template <class Fn>
double FrameSeconds(TGGraphicsDevice& Dev, Fn&& Draw, std::vector<uint32_t>* Pixels = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  Dev.BeginFrame();
  Dev.Clear(0xFF000000u, 1, 0);
  Draw();
  if (Pixels) {
    Pixels->resize(size_t(kW) * kH);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, Pixels->data());
  }
  Dev.EndFrame();
  glFinish();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LabelLayoutVsDirectText(benchmark::State& State) {
  Scene s;
  if (!s.Ok()) return State.SkipWithError("no GL device or data folder");
  TGGraphicsDevice& dev = *s.Art.Dev;
  const std::vector<Line> lines = s.SameLines();
  auto direct = [&] {
    for (const Line& l : lines) s.Font->DrawText(l.Text, 0xFFFFFFFFu, l.X, l.Y);
  };
  auto labels = [&] { s.DrawLabels(); };

  std::vector<uint32_t> a, b;
  FrameSeconds(dev, labels, &a);
  FrameSeconds(dev, direct, &b);
  State.counters["same_pixels"] = a == b ? 1 : 0;
  State.counters["lit_pixels"] =
      double(std::count_if(a.begin(), a.end(), [](uint32_t P) { return (P & 0xFFFFFFu) != 0; }));

  double labelSeconds = 0, directSeconds = 0;
  for (auto _ : State) {
    labelSeconds += FrameSeconds(dev, labels);
    directSeconds += FrameSeconds(dev, direct);
  }
  const double n = double(State.iterations());
  State.counters["labels_ms"] = labelSeconds * 1e3 / n;
  State.counters["direct_ms"] = directSeconds * 1e3 / n;
  State.counters["labels_over_direct"] = labelSeconds / directSeconds;
  State.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_LabelLayoutVsDirectText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
