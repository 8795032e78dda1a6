// A 500-widget screen (one sprite per widget, trees up to six levels deep)
// run as a frame runs it: the widget manager's Update, Draw and one mouse
// move, on the GL back end, against the same 500 sprites drawn straight
// through TGSprite in the same run. Reported: us per frame of each, their
// ratio (engine / sprites) and draw calls per widget. Also us per mouse move
// on the recording back end, where only the routing costs.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>
#include <vector>

#include "GuiFrames.h"
#include "GuiRig.h"
#include "UGGraphicsDevice.h"
#include "UGSprite.h"
#include "UGTexturePack.h"

namespace {

using benchframes::Seconds;

constexpr int32_t kW = 800, kH = 600, kWidgets = 500, kMaxDepth = 5;

// A widget that draws its sprite at its place.
class SpriteWidget : public TGWidget {
 public:
  SpriteWidget(TGAppData* App, TGSprite* ASprite, bool AScreen)
      : TGWidget(App), Sprite(ASprite), Screen(AScreen) {}
  void DrawSelf() override {
    const TGVector2 p = GetAbsolutePos();
    Sprite->DrawAt(p.X, p.Y, 0xFFFFFFFF, bmDefault);
  }
  bool HitTestable() const override { return true; }
  bool IsScreen() const override { return Screen; }
  bool IsModal() const override { return Screen; }
  TGSprite* Sprite;
  bool Screen;
};

struct SpriteAt {
  TGSprite* Sprite;
  float X, Y;
};

// The sprites, the tree and the same sprites in drawing order.
struct Scene {
  std::unique_ptr<TGTexturePack> Pack;
  std::vector<std::unique_ptr<TGSprite>> Sprites;
  std::vector<SpriteAt> Flat;
  std::vector<TGPoint> Moves;

  Scene(TGAppData& App) {
    Pack = std::make_unique<TGTexturePack>(*App.Device, false, TGPixelFormat::pfA8R8G8B8, 256, 256, false,
                                           false);
    UGUtils::RandSeed(5);
    for (int32_t i = 0; i < 40; ++i) {
      const int32_t w = 16 + UGUtils::RandomInt(33), h = 16 + UGUtils::RandomInt(33);
      auto s = TGSprite::CreateInPack(*Pack, w, h, false);
      TGBitmap b(w, h);
      b.Fill(0x305070u + uint32_t(i) * 0x040302u);
      s->LoadBitmaps(b, nullptr, false);
      Sprites.push_back(std::move(s));
    }
    auto root = std::make_unique<SpriteWidget>(&App, Sprites[0].get(), true);
    root->SetWidth(kW);
    root->SetHeight(kH);
    struct Node {
      TGWidget* W;
      int32_t Depth;
    };
    std::vector<Node> nodes{{root.get(), 0}};
    while (int32_t(nodes.size()) < kWidgets) {
      Node parent = nodes[size_t(UGUtils::RandomInt(int32_t(nodes.size())))];
      if (parent.Depth >= kMaxDepth) continue;
      TGSprite* sprite = Sprites[nodes.size() % Sprites.size()].get();
      auto w = std::make_unique<SpriteWidget>(&App, sprite, false);
      const TGVector2 origin = parent.W->GetAbsolutePos();
      w->X = UGUtils::RandomInt(kW - 48) - origin.X;
      w->Y = UGUtils::RandomInt(kH - 48) - origin.Y;
      w->SetWidth(sprite->GetWidth());
      w->SetHeight(sprite->GetHeight());
      nodes.push_back({&parent.W->AddWidget(std::move(w)), parent.Depth + 1});
    }
    for (TGWidgetIterator it(root.get()); it.Current(); it.Next()) {
      auto* w = static_cast<SpriteWidget*>(it.Current());
      const TGVector2 p = w->GetAbsolutePos();
      Flat.push_back({w->Sprite, p.X, p.Y});
    }
    for (int32_t i = 0; i < 64; ++i) Moves.push_back({UGUtils::RandomInt(kW), UGUtils::RandomInt(kH)});
    App.SetRootWidget(std::move(root));
  }
  void DrawSprites() const {
    for (const SpriteAt& s : Flat) s.Sprite->DrawAt(s.X, s.Y, 0xFFFFFFFF, bmDefault);
  }
};

void SpritesFrame(TGAppData& App, const Scene& S) {
  benchframes::DirectFrame(App, [&] { S.DrawSprites(); });
}

void BM_WidgetTree500_Engine(benchmark::State& State) {
  testsupport::GuiGLRig gl(kW, kH);
  if (!gl.Ok()) {
    State.SkipWithError(gl.Error.c_str());
    return;
  }
  TGAppData& app = *gl.Rig->App;
  Scene s(app);
  const benchframes::SideBySide r =
      benchframes::TimeSideBySide(State, app, s.Moves, [&] { s.DrawSprites(); });
  const double n = double(State.iterations());
  State.counters["us_per_frame"] = r.Engine * 1e6 / n;
  State.counters["sprites_us_per_frame"] = r.Direct * 1e6 / n;
  State.counters["ratio"] = r.Engine / r.Direct;
  State.counters["draw_calls_per_widget"] = double(r.Draws) / kWidgets;
}
BENCHMARK(BM_WidgetTree500_Engine)->Unit(benchmark::kMillisecond);

void BM_WidgetTree500_Sprites(benchmark::State& State) {
  testsupport::GuiGLRig gl(kW, kH);
  if (!gl.Ok()) {
    State.SkipWithError(gl.Error.c_str());
    return;
  }
  TGAppData& app = *gl.Rig->App;
  Scene s(app);
  SpritesFrame(app, s);
  double sprites = 0;
  for (auto _ : State) {
    const auto t = std::chrono::steady_clock::now();
    SpritesFrame(app, s);
    sprites += Seconds(t);
  }
  State.counters["us_per_frame"] = sprites * 1e6 / double(State.iterations());
}
BENCHMARK(BM_WidgetTree500_Sprites)->Unit(benchmark::kMillisecond);

// Routing alone: hit test, modal and lock checks, hover changes.
void BM_WidgetMouseMove_Recording(benchmark::State& State) {
  testsupport::GuiRig rig;
  Scene s(*rig.App);
  TGWidgetManager& m = rig.Manager();
  size_t i = 0;
  double total = 0;
  for (auto _ : State) {
    const TGPoint p = s.Moves[++i % s.Moves.size()];
    const auto t = std::chrono::steady_clock::now();
    m.MouseMove(p.X, p.Y);
    total += Seconds(t);
  }
  State.counters["us_per_move"] = total * 1e6 / double(State.iterations());
}
BENCHMARK(BM_WidgetMouseMove_Recording);

}  // namespace
BENCHMARK_MAIN();
