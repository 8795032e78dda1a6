// Effects on the GL back end over the shipped styles. A snapshot Render of
// an 800 x 600 screen of 50 widgets against drawing the same screen straight to the back buffer
// (ratio; the snapshot draws the tree once per fragment, so the fragment
// count is reported); a full-screen strip hide running together with a
// dissolve show; and the menu reveal. Reported in ms per frame.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ShippedGuiRig.h"
#include "UEffects.h"
#include "UGEffect.h"
#include "UGGraphicsDevice.h"
#include "UGSprite.h"
#include "UGTexturePack.h"
#include "WidgetClasses.h"

namespace {

constexpr int32_t kW = 800, kH = 600, kWidgets = 50;

// A menu-like screen in the shipped styles: the backdrop, four dialogs of
// four captioned buttons, three labels and two images each, and nine
// buttons down the side: 50 widgets.
std::string ScreenXml() {
  std::string x = R"(<Widget Type="Screen" Name="S" SeqId="ui/backdrop" Width="800" Height="600">)";
  for (int32_t i = 0; i < 4; ++i) {
    x += "<Widget Type=\"Dialog\" X=\"" + UGUtils::IntToStr(180 + (i % 2) * 310) + "\" Y=\"" +
         UGUtils::IntToStr(40 + (i / 2) * 270) + "\" Width=\"300\" Height=\"250\">";
    for (int32_t k = 0; k < 4; ++k)
      x += "<Widget Type=\"Button\" X=\"" + UGUtils::IntToStr(20 + (k % 2) * 140) + "\" Y=\"" +
           UGUtils::IntToStr(120 + (k / 2) * 50) + "\" Caption=\"Button " + UGUtils::IntToStr(k) + "\"/>";
    for (int32_t k = 0; k < 3; ++k)
      x += "<Widget Type=\"Label\" X=\"24\" Y=\"" + UGUtils::IntToStr(24 + k * 16) +
           "\" Width=\"250\" Height=\"16\" Caption=\"Line " + UGUtils::IntToStr(k) + "\"/>";
    x += R"(<Widget Type="Image" X="200" Y="24" SeqId="ui/button" Frame="1" MaxWidth="80"/>)";
    x += R"(<Widget Type="Image" X="200" Y="64" SeqId="ui/button" Frame="3" MaxWidth="80"/>)";
    x += "</Widget>";
  }
  for (int32_t k = 0; k < 9; ++k)
    x += "<Widget Type=\"Button\" X=\"10\" Y=\"" + UGUtils::IntToStr(40 + k * 60) + "\" Caption=\"Menu " +
         UGUtils::IntToStr(k) + "\"/>";
  return x + "</Widget>";
}

// The shipped root with one screen built; Ok() false (and Error) without
// the data folder or a window.
struct Shipped : testsupport::ShippedGuiRig {
  std::unique_ptr<TGWidget> Root;
  Shipped() : ShippedGuiRig(kW, kH) {
    if (!Ok()) return;
    WidgetClasses::RegisterWidgetClasses();
    Root = Build(ScreenXml());
    Root->Show();
  }
  std::unique_ptr<TGWidget> Another() { return Build(ScreenXml()); }
};

double Seconds(std::chrono::steady_clock::time_point Since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

template <class F>
double TimeFrame(TGGraphicsDevice& Device, const F& Draw) {
  const auto t = std::chrono::steady_clock::now();
  Device.BeginFrame();
  Device.Clear(0xFF000000u, 1, 0);
  Draw();
  Device.EndFrame();
  glFinish();
  return Seconds(t);
}

void BM_SnapshotRender_Screen50(benchmark::State& State) {
  Shipped s;
  if (!s.Ok()) {
    State.SkipWithError(s.Error.c_str());
    return;
  }
  TGAppData& app = *s.App;
  int32_t widgets = 0;
  for (TGWidgetIterator it(s.Root.get()); it.Current(); it.Next()) ++widgets;
  TGWidgetSnapshot snap(*s.Root);
  TimeFrame(*app.Device, [&] { snap.Render(); });
  TimeFrame(*app.Device, [&] { s.Root->Draw(); });
  double render = 0, direct = 0;
  for (auto _ : State) {
    render += TimeFrame(*app.Device, [&] { snap.Render(); });
    // The baseline in the same run, frame by frame.
    direct += TimeFrame(*app.Device, [&] { s.Root->Draw(); });
  }
  const double n = double(State.iterations());
  State.counters["render_ms"] = render * 1e3 / n;
  State.counters["direct_ms"] = direct * 1e3 / n;
  State.counters["ratio"] = render / direct;
  State.counters["fragments"] = snap.GetSprite().FragmentCount();
  State.counters["widgets"] = widgets;
}
BENCHMARK(BM_SnapshotRender_Screen50)->Unit(benchmark::kMillisecond);

// The menu leaving in strips while the next screen dissolves in, both full
// screen, each restarted when it ends.
void BM_StripHideWithDissolveShow(benchmark::State& State) {
  Shipped s;
  if (!s.Ok()) {
    State.SkipWithError(s.Error.c_str());
    return;
  }
  TGAppData& app = *s.App;
  const std::unique_ptr<TGWidget> coming = s.Another();
  TGStripEffect strip(app, *s.Root, 10, 2.0);
  TGDissolveEffect dissolve(app, *coming, 0.1, true);
  app.InterfaceTimer->Delta = 0.016;
  double total = 0;
  for (auto _ : State) {
    if (strip.IsFinished()) strip.Start();
    if (dissolve.IsFinished()) dissolve.Start();
    total += TimeFrame(*app.Device, [&] {
      strip.Draw(0, 0);
      dissolve.Draw(0, 0);
    });
  }
  State.counters["ms_per_frame"] = total * 1e3 / double(State.iterations());
}
BENCHMARK(BM_StripHideWithDissolveShow)->Unit(benchmark::kMillisecond);

void BM_MenuReveal(benchmark::State& State) {
  Shipped s;
  if (!s.Ok()) {
    State.SkipWithError(s.Error.c_str());
    return;
  }
  TGAppData& app = *s.App;
  // The mask: the backdrop stretched over the whole screen.
  auto mask = std::make_shared<TGAnimotion>(*app.Resources, nullptr);
  mask->Import(*UGXML::LoadXML(R"(<A><Channel Id="0" SeqId="ui/backdrop" Pivot="LeftTop"/></A>)"));
  TMainMenuShowEffect fx(app, *s.Root, mask);
  fx.Start();
  app.InterfaceTimer->Delta = 0.016;
  double total = 0;
  for (auto _ : State) total += TimeFrame(*app.Device, [&] { fx.Draw(0, 0); });
  State.counters["ms_per_frame"] = total * 1e3 / double(State.iterations());
}
BENCHMARK(BM_MenuReveal)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
