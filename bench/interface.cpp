// The shipped interface look under load: a 500-widget tree built from XML
// with the shipped styles (dialogs of captioned buttons, labels and images
// on a screen over the backdrop), run as a frame runs it on the GL back end
// (the widget manager's Update, Draw and one mouse move), against the same
// sprites and glyphs drawn straight through TGSprite and TGFont in the same
// run. Reported: us per frame of each, their ratio (engine / direct) and
// draw calls per widget; and ms to build the tree from its XML.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiFrames.h"
#include "ShippedGuiRig.h"
#include "UGFont.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGWidButton.h"
#include "UGWidImage.h"
#include "UGWidLabel.h"
#include "UGWidScreen.h"
#include "WidgetClasses.h"

namespace {

using benchframes::Seconds;

constexpr int32_t kW = 800, kH = 600, kDialogs = 49;

// Root and screen, 49 dialogs of 4 buttons, 3 labels and 2 images, and 8
// labels on the screen: 500 widgets.
std::string TreeXml() {
  std::string x = R"(<Widget Type="Widget" Name="Root" Width="800" Height="600">
    <Widget Type="Screen" Name="S" SeqId="ui/backdrop" Width="800" Height="600">)";
  for (int32_t i = 0; i < kDialogs; ++i) {
    const std::string n = UGUtils::IntToStr(i);
    x += "<Widget Type=\"Dialog\" Name=\"D" + n + "\" X=\"" + UGUtils::IntToStr((i % 7) * 70) + "\" Y=\"" +
         UGUtils::IntToStr((i / 7) * 55) + "\" Width=\"300\" Height=\"200\">";
    for (int32_t k = 0; k < 4; ++k)
      x += "<Widget Type=\"Button\" Name=\"B" + UGUtils::IntToStr(k) + "\" X=\"" +
           UGUtils::IntToStr(20 + (k % 2) * 140) + "\" Y=\"" + UGUtils::IntToStr(100 + (k / 2) * 45) +
           "\" Caption=\"Button " + UGUtils::IntToStr(k) + "\"/>";
    for (int32_t k = 0; k < 3; ++k)
      x += "<Widget Type=\"Label\" X=\"24\" Y=\"" + UGUtils::IntToStr(24 + k * 16) +
           "\" Width=\"250\" Height=\"16\" Caption=\"Line " + UGUtils::IntToStr(k) + " of dialog " + n +
           "\"/>";
    x += R"(<Widget Type="Image" X="200" Y="24" SeqId="ui/button" Frame="1" MaxWidth="80"/>)";
    x += R"(<Widget Type="Image" X="200" Y="60" SeqId="ui/button" Frame="3" MaxWidth="80"/>)";
    x += "</Widget>";
  }
  for (int32_t k = 0; k < 8; ++k)
    x += "<Widget Type=\"Label\" X=\"10\" Y=\"" + UGUtils::IntToStr(450 + k * 16) +
         "\" Width=\"400\" Height=\"16\" Caption=\"Status line " + UGUtils::IntToStr(k) + "\"/>";
  return x + "</Widget></Widget>";
}

// The shipped data, a GL window and the application root over them, with
// the tree's XML read once.
struct Shipped : testsupport::ShippedGuiRig {
  IGXMLNodePtr Tree;

  Shipped() : ShippedGuiRig(kW, kH) {
    if (!Ok()) return;
    WidgetClasses::RegisterWidgetClasses();
    Tree = UGXML::LoadXML(TreeXml());
  }
  // A new tree from the XML read at the start.
  std::unique_ptr<TGWidget> Build() {
    return TGWidget::CreateAbstract(App.get(), *App->StyleManager, TGXMLWidgetParams(Tree));
  }
};

// The same pictures and captions as the tree draws, straight through the
// sprites and the font: the backdrop, each dialog's frame cut and tiled as
// its visual cuts it, the button faces with their centred captions, the
// labels' text and the images.
struct Direct {
  std::vector<std::function<void()>> Ops;

  Direct(TGAppData& App, TGWidget& Root) {
    TGResManager& res = *App.Resources;
    TGFont& font = res.GetFont("12px");
    TGSprite& backdrop = res.GetSeq("ui/backdrop").GetFrame(0);
    TGSprite& dialog = res.GetSeq("ui/dialog").GetFrame(0);
    TGSequence& button = res.GetSeq("ui/button");
    for (TGWidgetIterator it(&Root); it.Current(); it.Next()) {
      TGWidget& w = *it.Current();
      const TGVector2 p = w.GetAbsolutePos();
      const float x = p.X, y = p.Y;
      const std::string type = w.TypeName();
      if (type == "Screen") {
        Ops.push_back([&backdrop, x, y] { backdrop.DrawClipped({0, 0, 800, 600}, x, y, 0xFFFFFFFFu, 1); });
      } else if (type == "Dialog") {
        const int32_t dw = int32_t(w.Width()), dh = int32_t(w.Height());
        Ops.push_back([&dialog, x, y, dw, dh] { benchframes::NineSlice(dialog, x, y, dw, dh, 24); });
      } else if (type == "Button") {
        const std::string caption = static_cast<TGWidButton&>(w).Caption;
        double tw, th;
        font.TextExtent(caption, tw, th);
        const float cx = x + float(UGUtils::Round((w.Width() - tw) / 2)),
                    cy = y + float(UGUtils::Round((w.Height() - th) / 2));
        TGSprite* face = &button.GetFrame(0);
        Ops.push_back([face, &font, caption, x, y, cx, cy] {
          face->DrawClipped({0, 0, 160, 40}, x, y, 0xFFFFFFFFu, 1);
          font.DrawText(caption, 0xFFFFFFFFu, cx, cy);
        });
      } else if (type == "Label") {
        const std::string caption = static_cast<TGWidLabel&>(w).Caption;
        Ops.push_back([&font, caption, x, y] { font.DrawText(caption, 0xFFFFFFFFu, x, y); });
      } else if (type == "Image") {
        auto& img = static_cast<TGWidImage&>(w);
        TGSprite* s = &button.GetFrame(img.Frame);
        const float cw = float(std::min(img.MaxWidth, img.Width()));
        Ops.push_back([s, x, y, cw] { s->DrawClipped({0, 0, cw, 40}, x, y, 0xFFFFFFFFu, 1); });
      }
    }
  }
  void Draw() const {
    for (const auto& op : Ops) op();
  }
};

std::vector<TGPoint> Moves() {
  UGUtils::RandSeed(7);
  std::vector<TGPoint> m;
  for (int32_t i = 0; i < 64; ++i) m.push_back({UGUtils::RandomInt(kW), UGUtils::RandomInt(kH)});
  return m;
}

int32_t CountWidgets(TGWidget& Root) {
  int32_t n = 0;
  for (TGWidgetIterator it(&Root); it.Current(); it.Next()) ++n;
  return n;
}

void BM_ShippedLook500_Frame(benchmark::State& State) {
  Shipped s;
  if (!s.Ok()) {
    State.SkipWithError(s.Error.c_str());
    return;
  }
  auto root = s.Build();
  TGWidget* r = root.get();
  static_cast<TGWidScreen&>(root->GetChild("S")).Show();
  const int32_t widgets = CountWidgets(*r);
  s.App->SetRootWidget(std::move(root));
  const Direct direct(*s.App, *r);
  s.App->InterfaceTimer->Delta = 0.016;
  const benchframes::SideBySide t =
      benchframes::TimeSideBySide(State, *s.App, Moves(), [&] { direct.Draw(); });
  const double n = double(State.iterations());
  State.counters["widgets"] = widgets;
  State.counters["us_per_frame"] = t.Engine * 1e6 / n;
  State.counters["direct_us_per_frame"] = t.Direct * 1e6 / n;
  State.counters["ratio"] = t.Engine / t.Direct;
  State.counters["draw_calls_per_widget"] = double(t.Draws) / widgets;
  State.counters["direct_draw_calls_per_widget"] = double(t.DirectDraws) / widgets;
}
BENCHMARK(BM_ShippedLook500_Frame)->Unit(benchmark::kMillisecond);

void BM_ShippedLook500_BuildFromXml(benchmark::State& State) {
  Shipped s;
  if (!s.Ok()) {
    State.SkipWithError(s.Error.c_str());
    return;
  }
  double total = 0;
  for (auto _ : State) {
    const auto t = std::chrono::steady_clock::now();
    auto root = s.Build();
    total += Seconds(t);
    benchmark::DoNotOptimize(root.get());
  }
  State.counters["ms_per_build"] = total * 1e3 / double(State.iterations());
}
BENCHMARK(BM_ShippedLook500_BuildFromXml)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
