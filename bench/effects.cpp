// Effects on the GL back end. A snapshot Render of an 800 x 600 screen of
// 50 widgets against drawing the same screen straight to the back buffer
// (ratio; the snapshot draws the tree once per fragment, so the fragment
// count is reported); a full-screen strip hide running together with a
// dissolve show; and the menu reveal. Reported in ms per frame.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>
#include <vector>

#include "FakeArt.h"
#include "GuiRig.h"
#include "UEffects.h"
#include "UGEffect.h"
#include "UGGraphicsDevice.h"
#include "UGSprite.h"
#include "UGTexturePack.h"

namespace {

constexpr int32_t kW = 800, kH = 600, kWidgets = 50;

// A widget that draws its sprite stretched over its box.
class PictureWidget : public TGWidget {
 public:
  PictureWidget(TGAppData* App, TGSprite* ASprite) : TGWidget(App), Sprite(ASprite) {}
  void DrawSelf() override {
    const TGVector2 p = GetAbsolutePos();
    const TGVector2 axisX{float(Width() / Sprite->GetWidth()), 0},
        axisY{0, float(Height() / Sprite->GetHeight())};
    Sprite->DrawQuad(p, axisX, axisY, 0xFFFFFFFFu, bmDefault);
  }
  bool IsScreen() const override { return Parent() == nullptr; }
  TGSprite* Sprite;
};

// A full-screen backdrop with 49 widgets of 40..160 x 24..64 on it, one
// level deep, as a menu or dialog screen is laid out.
struct Screen {
  std::unique_ptr<TGTexturePack> Pack;
  std::vector<std::unique_ptr<TGSprite>> Sprites;
  std::unique_ptr<PictureWidget> Root;

  explicit Screen(TGAppData& App) {
    Pack = std::make_unique<TGTexturePack>(*App.Device, false, TGPixelFormat::pfA8R8G8B8, 512, 512, false,
                                           false);
    UGUtils::RandSeed(7);
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t w = 64 + 16 * i, h = 32 + 4 * i;
      auto s = TGSprite::CreateInPack(*Pack, w, h, false);
      TGBitmap b(w, h);
      b.Fill(0x405060u + uint32_t(i) * 0x101010u);
      s->LoadBitmaps(b, nullptr, false);
      Sprites.push_back(std::move(s));
    }
    Root = std::make_unique<PictureWidget>(&App, Sprites[0].get());
    Root->SetSize(kW, kH);
    for (int32_t i = 1; i < kWidgets; ++i) {
      auto w = std::make_unique<PictureWidget>(&App, Sprites[size_t(i) % Sprites.size()].get());
      w->SetSize(40 + UGUtils::RandomInt(121), 24 + UGUtils::RandomInt(41));
      w->X = UGUtils::RandomInt(kW - 160);
      w->Y = UGUtils::RandomInt(kH - 64);
      Root->AddWidget(std::move(w));
    }
  }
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
  testsupport::GuiGLRig gl(kW, kH);
  if (!gl.Ok()) {
    State.SkipWithError(gl.Error.c_str());
    return;
  }
  TGAppData& app = *gl.Rig->App;
  Screen s(app);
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
}
BENCHMARK(BM_SnapshotRender_Screen50)->Unit(benchmark::kMillisecond);

// The menu leaving in strips while the next screen dissolves in, both full
// screen, each restarted when it ends.
void BM_StripHideWithDissolveShow(benchmark::State& State) {
  testsupport::GuiGLRig gl(kW, kH);
  if (!gl.Ok()) {
    State.SkipWithError(gl.Error.c_str());
    return;
  }
  TGAppData& app = *gl.Rig->App;
  Screen leaving(app), coming(app);
  TGStripEffect strip(app, *leaving.Root, 10, 2.0);
  TGDissolveEffect dissolve(app, *coming.Root, 0.1, true);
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
  testsupport::RegisterFakeArt();
  testsupport::GuiGLRig gl(kW, kH,
                           testsupport::FakePool("mask", {{"ui/mask", 400, 300, 1}}) +
                               "<ResourceSet Name=\"Art\"><Include ResType=\"TestSeqPool\"/></ResourceSet>");
  if (!gl.Ok()) {
    State.SkipWithError(gl.Error.c_str());
    return;
  }
  TGAppData& app = *gl.Rig->App;
  app.Resources->SetResourceSet("Art");
  Screen menu(app);
  // The mask: one picture stretched over the whole screen.
  auto mask = std::make_shared<TGAnimotion>(*app.Resources, nullptr);
  mask->Import(*UGXML::LoadXML(
      "<A><Channel Id=\"0\" SeqId=\"ui/mask\" Pivot=\"LeftTop\" ScaleX=\"2\" ScaleY=\"2\"/></A>"));
  TMainMenuShowEffect fx(app, *menu.Root, mask);
  fx.Start();
  app.InterfaceTimer->Delta = 0.016;
  double total = 0;
  for (auto _ : State) total += TimeFrame(*app.Device, [&] { fx.Draw(0, 0); });
  State.counters["ms_per_frame"] = total * 1e3 / double(State.iterations());
}
BENCHMARK(BM_MenuReveal)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
