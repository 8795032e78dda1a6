// The controls in the shipped look under a frame's load: an options dialog
// of 10 horizontal scroll bars, 10 captioned check boxes and a multi-line
// edit box holding 500 characters, over the backdrop, run as a frame runs
// it on the GL back end (the widget manager's Update, Draw and one mouse
// move) against the same sprites and glyphs drawn straight through
// TGSprite and TGFont in the same run. Reported: us per frame of each and
// their ratio (engine / direct). And one keystroke into that edit box with
// one drawing of the box (us), and the keystroke alone, also at half the
// text.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GuiFrames.h"
#include "ShippedGuiRig.h"
#include "UGFont.h"
#include "UGResManager.h"
#include "UGSprite.h"
#include "UGWidCheckBox.h"
#include "UGWidEditBox.h"
#include "UGWidScrollBar.h"
#include "UGWidgetStyleManager.h"
#include "WidgetClasses.h"

namespace {

using benchframes::NineSlice;
using benchframes::Seconds;

constexpr int32_t kW = 800, kH = 600, kBars = 10, kBoxes = 10, kTextLength = 500;
constexpr char CR = 13;

// Five paragraphs of 100 characters (the last CR-less): the edit box's text.
std::string Text() {
  const std::string words = "the quick lane takes a curve ball past ten quibbs, ";
  std::string t;
  for (int32_t i = 0; i < kTextLength; ++i)
    t += i % 100 == 99 && i + 1 < kTextLength ? CR : words[size_t(i) % words.size()];
  return t;
}

std::string XmlText(const std::string& T) {
  std::string x;
  for (char c : T) x += c == CR ? std::string("&#13;") : std::string(1, c);
  return x;
}

std::string TreeXml() {
  std::string x = R"(<Widget Type="Widget" Name="Root" Width="800" Height="600">
    <Widget Type="Screen" Name="S" SeqId="ui/backdrop" Width="800" Height="600">
    <Widget Type="ModalDialog" Name="Options" X="100" Y="40" Width="600" Height="520">)";
  for (int32_t i = 0; i < kBars; ++i)
    x += "<Widget Type=\"ScrollBar\" Style=\"HScrollBar\" Kind=\"Horizontal\" Name=\"Bar" +
         UGUtils::IntToStr(i) + "\" X=\"40\" Y=\"" + UGUtils::IntToStr(30 + i * 26) +
         "\" Width=\"240\" Height=\"16\"/>";
  for (int32_t i = 0; i < kBoxes; ++i)
    x += "<Widget Type=\"CheckBox\" Name=\"Box" + UGUtils::IntToStr(i) + "\" X=\"320\" Y=\"" +
         UGUtils::IntToStr(28 + i * 26) + "\" Width=\"240\" Caption=\"Option number " + UGUtils::IntToStr(i) +
         "\"/>";
  x += R"(<Widget Type="EditBox" Name="Edit" X="40" Y="300" Width="520" Height="190" Multiline="1" Data=")" +
       XmlText(Text()) + "\"/>";
  return x + "</Widget></Widget></Widget>";
}

struct Shipped : testsupport::ShippedGuiRig {
  TGWidget* Root = nullptr;
  TGWidEditBox* Edit = nullptr;

  Shipped() : ShippedGuiRig(kW, kH) {
    if (!Ok()) return;
    WidgetClasses::RegisterWidgetClasses();
    auto root = Build(TreeXml());
    Root = root.get();
    TGWidget& dialog = root->GetChild("S").GetChild("Options");
    for (int32_t i = 0; i < kBars; ++i)
      static_cast<TGWidScrollBar&>(dialog.GetChild("Bar" + UGUtils::IntToStr(i))).SetValue(i);
    for (int32_t i = 0; i < kBoxes; i += 2)
      static_cast<TGWidCheckBox&>(dialog.GetChild("Box" + UGUtils::IntToStr(i))).Checked = true;
    Edit = &static_cast<TGWidEditBox&>(dialog.GetChild("Edit"));
    root->GetChild("S").Show();
    App->SetRootWidget(std::move(root));
    App->InterfaceTimer->Delta = 0.016;
  }
};

// The same pictures and glyphs as the tree draws, straight through the
// sprites and the font, from the laid-out widgets' places.
struct Direct {
  std::vector<std::function<void()>> Ops;

  Direct(TGAppData& App, TGWidget& Root) {
    TGResManager& res = *App.Resources;
    TGFont& font = res.GetFont("12px");
    const auto first = [&](const char* Seq) { return &res.GetSeq(Seq).GetFrame(0); };
    TGSprite* backdrop = first("ui/backdrop");
    TGSprite* dialog = first("ui/dialog");
    TGSprite* editbox = first("ui/editbox");
    TGSequence& checkbox = res.GetSeq("ui/checkbox");
    const std::map<std::string, TGSprite*> byStyle = {
        {"ScrollUp", first("ui/scroll_up")},         {"ScrollDown", first("ui/scroll_down")},
        {"ScrollLeft", first("ui/scroll_left")},     {"ScrollRight", first("ui/scroll_right")},
        {"ScrollSlider", first("ui/scroll_slider")}, {"HScrollSlider", first("ui/hscroll_slider")},
        {"ScrollBar", first("ui/scroll_track")},     {"HScrollBar", first("ui/hscroll_track")}};
    TGSprite* full = first("ui/hscroll_full");
    for (TGWidgetIterator it(&Root); it.Current(); it.Next()) {
      TGWidget& w = *it.Current();
      const TGVector2 p = w.GetAbsolutePos();
      const float x = p.X, y = p.Y;
      const int32_t ww = int32_t(w.Width()), wh = int32_t(w.Height());
      const std::string type = w.TypeName(), style = w.Style() ? w.Style()->Name : "";
      if (type == "Screen") {
        Ops.push_back([=] { backdrop->DrawClipped({0, 0, 800, 600}, x, y, 0xFFFFFFFFu, 1); });
      } else if (type == "ModalDialog") {
        Ops.push_back([=] { NineSlice(*dialog, x, y, ww, wh, 24); });
      } else if (type == "ScrollBar") {
        TGSprite* track = byStyle.at(style);
        const auto& bar = static_cast<TGWidScrollBar&>(w);
        const int32_t fw = int32_t(bar.Slider->X + bar.Slider->Width() / 2);
        const bool filled = style == "HScrollBar";
        Ops.push_back([=] {
          NineSlice(*track, x, y, ww, wh, 3);
          if (filled) NineSlice(*full, x, y, fw, wh, 3);
        });
      } else if (type == "Button" || type == "ScrollBarSlider") {
        TGSprite* s = byStyle.at(style);
        Ops.push_back([=] {
          s->DrawClipped({0, 0, float(s->Width), float(s->Height)}, x, y, 0xFFFFFFFFu, 1);
        });
      } else if (type == "CheckBox") {
        const auto& box = static_cast<TGWidCheckBox&>(w);
        TGSprite* face = &checkbox.GetFrame(box.Checked ? 3 : 0);
        double tw, th;
        font.TextExtent(box.Caption, tw, th);
        const float ty = y + float(UGUtils::Round((wh - th) / 2));
        const std::string caption = box.Caption;
        Ops.push_back([=, &font] {
          face->DrawClipped({0, 0, 20, 20}, x, y, 0xFFFFFFFFu, 1);
          font.DrawText(caption, 0xFFFFFFFFu, x + 21, ty);
        });
      } else if (type == "EditBox") {
        Ops.push_back([=] { NineSlice(*editbox, x, y, ww, wh, 4); });
      } else if (type == "EditBoxContent") {
        auto& content = static_cast<TGWidEditBoxContent&>(w);
        std::vector<std::string> lines = content.SplitLines(content.Text);
        const double fh = font.Height();
        const int32_t shown = std::min(int32_t(lines.size()) - content.TopLine, int32_t(wh / fh));
        lines = std::vector<std::string>(lines.begin() + content.TopLine,
                                         lines.begin() + content.TopLine + shown);
        Ops.push_back([=, &font] {
          for (size_t i = 0; i < lines.size(); ++i)
            font.DrawText(lines[i], 0xFFFFFFFFu, x, float(y + i * fh));
        });
      }
    }
  }
  void Draw() const {
    for (const auto& op : Ops) op();
  }
};

std::vector<TGPoint> Moves() {
  UGUtils::RandSeed(11);
  std::vector<TGPoint> m;
  for (int32_t i = 0; i < 64; ++i) m.push_back({100 + UGUtils::RandomInt(600), 40 + UGUtils::RandomInt(520)});
  return m;
}

void BM_OptionsDialog_Frame(benchmark::State& State) {
  Shipped s;
  if (!s.Ok()) {
    State.SkipWithError(s.Error.c_str());
    return;
  }
  const Direct direct(*s.App, *s.Root);
  const benchframes::SideBySide r =
      benchframes::TimeSideBySide(State, *s.App, Moves(), [&] { direct.Draw(); });
  const double n = double(State.iterations());
  State.counters["us_per_frame"] = r.Engine * 1e6 / n;
  State.counters["direct_us_per_frame"] = r.Direct * 1e6 / n;
  State.counters["ratio"] = r.Engine / r.Direct;
  State.counters["draw_calls"] = r.Draws;
  State.counters["direct_draw_calls"] = r.DirectDraws;
}
BENCHMARK(BM_OptionsDialog_Frame)->Unit(benchmark::kMillisecond);

// A letter typed in the middle of the text and taken back the next time
// (so the text stays 500 long), each with one drawing of the box.
void BM_OptionsDialog_EditKeystroke(benchmark::State& State) {
  Shipped s;
  if (!s.Ok()) {
    State.SkipWithError(s.Error.c_str());
    return;
  }
  TGWidEditBoxContent& content = *s.Edit->Content;
  content.Caret = kTextLength / 2;
  const TGInputState& input = s.App->WidgetManager->Input;
  TGGraphicsDevice& dev = *s.App->Device;
  double total = 0, keys = 0;
  bool typed = false;
  for (auto _ : State) {
    dev.BeginFrame();
    const auto t = std::chrono::steady_clock::now();
    if (typed)
      content.KeyDown(8, input);
    else
      content.KeyPress('k', input);
    keys += Seconds(t);
    s.Edit->Draw();
    dev.EndFrame();
    glFinish();
    total += Seconds(t);
    typed = !typed;
  }
  const double n = double(State.iterations());
  State.counters["us_per_key_and_draw"] = total * 1e6 / n;
  State.counters["us_per_key"] = keys * 1e6 / n;
  State.counters["text_length"] = double(content.Text.size());
}
BENCHMARK(BM_OptionsDialog_EditKeystroke)->Unit(benchmark::kMicrosecond);

// The keystroke alone (a letter typed and taken back) in that edit box
// holding half and all of the text: twice the text should cost about twice
// the time.
void BM_EditKeystrokeByLength(benchmark::State& State) {
  Shipped s;
  if (!s.Ok()) {
    State.SkipWithError(s.Error.c_str());
    return;
  }
  TGWidEditBoxContent& content = *s.Edit->Content;
  content.SetText(Text().substr(0, size_t(State.range(0))));
  content.Caret = int32_t(content.Text.size() / 2);
  const TGInputState& input = s.App->WidgetManager->Input;
  bool typed = false;
  for (auto _ : State) {
    if (typed)
      content.KeyDown(8, input);
    else
      content.KeyPress('k', input);
    typed = !typed;
  }
  State.counters["text_length"] = double(State.range(0));
}
BENCHMARK(BM_EditKeystrokeByLength)->Arg(kTextLength / 2)->Arg(kTextLength)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
