/*
 * Joins a text area and a scroll bar into an edit box. The text area holds one string and a caret
 * index into it; its lines are worked out afresh by SplitLines whenever the caret, the scroll
 * range or the drawing needs them. Typing and deleting go through SetText, which trims the string,
 * clamps the caret and reports the change. The box answers by setting the bar's range and value,
 * and the bar hands its value back as the first line to draw. Splitting needs a style, because the
 * font comes from its label visual.
 */
#include "UGWidEditBox.h"

#include <algorithm>
#include <cmath>

#include "UGAppData.h"
#include "UGFont.h"
#include "UGResManager.h"
#include "UGTimer.h"
#include "UGVisual.h"
#include "UGWidgetStyleManager.h"

namespace {

constexpr char kCR = 13;

enum : uint16_t {
  kBack = 8,
  kEnd = 35,
  kHome = 36,
  kLeft = 37,
  kUp = 38,
  kRight = 39,
  kDown = 40,
  kDelete = 46
};

TGVisLabel& ItemOf(const TGWidgetStyle& Style) {
  auto* v = dynamic_cast<TGVisLabel*>(&Style.GetVisual("Item"));
  if (!v)
    UGUtils::RaiseError("TGWidEditBoxContent", "Visual \"Item\" of style \"" + Style.Name + "\" is no label");
  return *v;
}

double TextWidth(TGFont& F, const std::string& S) {
  double w = 0, h = 0;
  if (!S.empty()) F.TextExtent(S, w, h);
  return w;
}

}  // namespace

const TGWidgetClass TGWidEditBoxContent::Class{"EditBoxContent", &CreateWidget<TGWidEditBoxContent>};
const TGWidgetClass TGWidEditBox::Class{"EditBox", &CreateWidget<TGWidEditBox>};

// ------------------------------------------------------------ the content

TGFont& TGWidEditBoxContent::Font() {
  if (!Style()) UGUtils::RaiseError("TGWidEditBoxContent.Font", "The edit box has no style");
  TGResManager& res = *AppData->Resources;
  // The pointer is used only while the resource generation it was fetched in is current; after
  // that the font is looked up by name again.
  if (!FFont || FFontGeneration != res.Generation()) {
    FFont = &res.GetFont(ItemOf(*Style()).Font);
    FFontGeneration = res.Generation();
  }
  return *FFont;
}

void TGWidEditBoxContent::Changed() {
  if (OnChange) OnChange(*this);
}

void TGWidEditBoxContent::Resized() {
  if (!Style()) return;
  // Counts whole lines only: a height of 50 with a font 16 high gives 3.
  VisibleLines = int32_t(std::floor(Height() / Font().Height()));
}

TGSizeLimits TGWidEditBoxContent::SizeLimits() {
  if (!Style()) return {};
  TGFont& f = Font();
  TGSizeLimits l = TGSizeLimits::AtLeast(f.MaxCharWidth(), f.Height());
  l.MaxW = MaxWidth;
  return l;
}

std::vector<std::string> TGWidEditBoxContent::SplitLines(const std::string& AText) {
  std::vector<std::string> lines;
  if (AText.empty()) return lines;
  TGFont& f = Font();
  const double widest = f.MaxCharWidth();
  std::string line;
  double width = 0;
  for (char c : AText) {
    // Room is tested with the widest glyph, not with c, so a break depends only on what stands
    // before it. With width 100 and a widest glyph of 10, a line takes another character while it
    // measures 90 or less. CaretPosition relies on this: cutting the text short never moves an
    // earlier break.
    if (widest + width > Width() || c == kCR) {
      lines.push_back(line);
      line.clear();
      width = 0;
    }
    if (c != kCR) {
      // Measured a glyph at a time: a keystroke costs time in step with the text.
      width = f.AppendedWidth(line, width, c);
      line += c;
    }
  }
  // A closing CR opens an empty last line, so "a" and CR give two lines and the caret has
  // somewhere to stand.
  if (!line.empty() || AText.back() == kCR) lines.push_back(line);
  return lines;
}

void TGWidEditBoxContent::SetText(const std::string& AText) {
  std::string t = AText;
  if (!Multiline) {
    t.erase(std::remove(t.begin(), t.end(), kCR), t.end());
    if (MaxSize >= 0) {
      const auto printable =
          size_t(std::count_if(t.begin(), t.end(), [](char c) { return static_cast<uint8_t>(c) >= 32; }));
      // A negative MaxSize means no limit and 0 counts as 1. The printable count is at most the
      // length, so the resize can only shorten.
      t.resize(std::min(printable, size_t(std::max(MaxSize, 1))));
    }
    // Text too wide for one line loses characters from its end, so typing into the middle of a
    // full box pushes the last ones out.
    if (Style())
      while (!t.empty() && SplitLines(t).size() > 1) t.pop_back();
  }
  Text = t;
  // The caret must never pass the end, because the key handlers cut the text at it and substr
  // throws beyond the size.
  Caret = std::min(Caret, int32_t(Text.size()));
  Changed();
}

std::pair<int32_t, int32_t> TGWidEditBoxContent::CaretPosition() {
  if (Caret <= 0) return {0, 0};
  // Splitting just the text before the caret gives its line and column. In "ab", CR, "c" a caret
  // of 3 leaves an empty second line, hence (1, 0). At a wrap the caret counts as the end of the
  // upper line until a character follows.
  const std::vector<std::string> lines = SplitLines(Text.substr(0, size_t(Caret)));
  if (lines.empty()) return {0, 0};
  return {int32_t(lines.size()) - 1, int32_t(lines.back().size())};
}

void TGWidEditBoxContent::EnsureCaretVisible() {
  const int32_t line = CaretPosition().first;
  if (line < TopLine) {
    TopLine = line;
    Changed();
  }
  if (line >= TopLine + VisibleLines) {
    TopLine = line - VisibleLines + 1;
    Changed();
  }
}

void TGWidEditBoxContent::KeyDown(uint16_t Key, const TGInputState&) {
  const int32_t before = Caret;
  const int32_t len = int32_t(Text.size());
  switch (Key) {
    case kBack:
      if (Caret >= 1) {
        SetText(Text.substr(0, size_t(Caret - 1)) + Text.substr(size_t(Caret)));
        Caret = std::max(Caret - 1, 0);
      }
      break;
    case kEnd: {
      const int32_t line = CaretPosition().first;
      // Steps on until the line number changes, then one back, which leaves the caret at the last
      // position of its line.
      while (Caret < len) {
        ++Caret;
        if (CaretPosition().first != line) {
          --Caret;
          break;
        }
      }
      break;
    }
    case kHome:
      while (Caret > 0 && CaretPosition().second != 0) --Caret;
      break;
    case kLeft:
      if (Caret >= 1) --Caret;
      break;
    case kUp: {
      int32_t line = CaretPosition().first;
      if (line == 0) break;
      // Walks back to the first position that belongs to the line above, which is that line's end;
      // the column is not kept.
      while (Caret > 0) {
        --Caret;
        const int32_t now = CaretPosition().first;
        if (now < line || now == 0) break;
        line = now;
      }
      break;
    }
    case kRight:
      if (Caret < len) ++Caret;
      break;
    case kDown: {
      const int32_t last = std::max(int32_t(SplitLines(Text).size()) - 1, 0);
      int32_t line = CaretPosition().first;
      if (line >= last) break;
      // The mirror of Up: it stops at the first position counted to the next line, so after a CR
      // the caret lands at column 0.
      while (Caret < len) {
        ++Caret;
        const int32_t now = CaretPosition().first;
        if (now > line || now == last) break;
        line = now;
      }
      break;
    }
    case kDelete:
      if (Caret < len) SetText(Text.substr(0, size_t(Caret)) + Text.substr(size_t(Caret) + 1));
      break;
    default:
      break;
  }
  if (Caret != before) EnsureCaretVisible();
}

void TGWidEditBoxContent::KeyPress(char Ch, const TGInputState&) {
  const bool cr = Ch == kCR;
  // CR is itself below 32, so it is judged by Multiline alone. The cast keeps characters above 127
  // from turning negative where char is signed.
  if (cr ? !Multiline : static_cast<uint8_t>(Ch) < 32) return;
  if (!ValidSymbols.empty() && ValidSymbols.find(Ch) == std::string::npos) return;
  if (!cr && !Font().HasChar(Ch)) return;
  SetText(Text.substr(0, size_t(Caret)) + Ch + Text.substr(size_t(Caret)));
  Caret = std::min(Caret + 1, int32_t(Text.size()));
  EnsureCaretVisible();
}

void TGWidEditBoxContent::DrawSelf() {
  if (!Style()) return;
  TGFont& f = Font();
  TGVisLabel& item = ItemOf(*Style());
  TGVisual& caret = Style()->GetVisual("TextCursor");
  if (AppData && AppData->InterfaceTimer) AppData->InterfaceTimer->IncByDelta(BlinkClock);
  // Flips every quarter second: clock 0.25 rounds to 1 and shows the caret, 0.5 to 2 and hides it.
  const bool blink = UGUtils::Round(BlinkClock * 4) % 2 != 0;
  const TGVector2 p = GetAbsolutePos();
  const double fh = f.Height();
  const auto [caretLine, caretColumn] = CaretPosition();
  // Empty text splits into no lines, so the loop below would never reach the caret.
  if (Text.empty()) {
    if (blink) caret.Draw(p.X, p.Y, 1, fh);
    return;
  }
  const std::vector<std::string> lines = SplitLines(Text);
  double y = 0;
  for (int32_t i = std::max(TopLine, 0); i < int32_t(lines.size()) && y + fh <= Height(); ++i) {
    const std::string& line = lines[size_t(i)];
    double lw = 0, lh = 0;
    if (!line.empty()) f.TextExtent(line, lw, lh);
    // The label is shared by the style's widgets, so its caption is written right before each
    // drawing.
    item.Caption = line;
    item.Draw(p.X, p.Y + y, std::min(Width(), lw), std::min(Height(), lh));
    if (i == caretLine && blink)
      caret.Draw(p.X + TextWidth(f, line.substr(0, size_t(caretColumn))), p.Y + y, 1, fh);
    y += fh * Spacing;
  }
}

// ------------------------------------------------------------ the box

TGWidEditBox::TGWidEditBox(TGAppData* AppData) : TGWidget(AppData) {
  auto bar = std::make_unique<TGWidScrollBar>(AppData);
  ScrollBar = bar.get();
  AddWidget(std::move(bar));
  auto content = std::make_unique<TGWidEditBoxContent>(AppData);
  Content = content.get();
  AddWidget(std::move(content));
  // The handlers call into each other's widget, so both are set once both exist. The bar's handler
  // assigns TopLine directly without calling Changed, which ends the circle.
  Content->OnChange = [this](TGWidget&) { ContentChanged(); };
  ScrollBar->OnChange = [this](TGWidget&) {
    Content->TopLine = int32_t(UGUtils::Round(ScrollBar->GetValue()));
  };
}

void TGWidEditBox::ContentChanged() {
  if (!Content->Style()) return;
  const int32_t n = int32_t(Content->SplitLines(Content->Text).size());
  if (Content->VisibleLines < n) {
    // The range is the number of lines that do not fit: 10 lines with 4 visible scroll from 0 to
    // 6.
    ScrollBar->SetMax(n - Content->VisibleLines);
    ScrollBar->SetValue(Content->TopLine);
  } else {
    ScrollBar->SetMax(0);
    ScrollBar->SetValue(0);
  }
}

void TGWidEditBox::StyleChanged(TGWidgetStyle* S) {
  if (!S) return;
  ScrollBar->SetStyle(&S->GetInnerStyle("VScrollBar"));
  Content->SetStyle(&S->GetInnerStyle("Content"));
}

TGRect TGWidEditBox::Margins() const {
  if (!Style()) return TGRect{0, 0, 0, 0};
  return Style()->GetVisual("Background").GetMargins();
}

void TGWidEditBox::Resized() {
  if (!Style()) return;
  const TGRect m = Margins();
  const double mh = m.Left + m.Right, mv = m.Top + m.Bottom;
  // The bar is sized first because its resulting width places everything else: in a box 200 wide
  // with side margins of 4 and a bar of 16, the bar stands at 180 and the content gets 176.
  ScrollBar->SetSize(0, Height() - mv);
  ScrollBar->X = Width() - ScrollBar->Width() - m.Right;
  ScrollBar->Y = m.Top;
  Content->SetSize(Width() - ScrollBar->Width() - mh, Height() - mv);
  Content->X = m.Left;
  Content->Y = m.Top;
}

TGSizeLimits TGWidEditBox::SizeLimits() {
  if (!Style()) return {};
  float bw, bh;
  TGVisual& back = Style()->GetVisual("Background");
  back.GetMinSize(bw, bh);
  const TGRect m = back.GetMargins();
  const double mh = m.Left + m.Right, mv = m.Top + m.Bottom;
  double cw = 0, ch = 0, sw = 0, sh = 0;
  Content->ConstrainSize(cw, ch);
  ScrollBar->ConstrainSize(sw, sh);
  // Content and bar stand side by side, so their widths add up while the taller one decides the
  // height.
  return TGSizeLimits::AtLeast(std::max(double(bw), cw + sw + mh), std::max({double(bh), ch + mv, sh + mv}));
}

void TGWidEditBox::ApplyXMLParams(const IGWidgetParams& Params) {
  TGWidget::ApplyXMLParams(Params);
  const IGXMLNodePtr n = Params.GetNode();
  // Multiline and MaxSize must be set before SetText, which trims the initial text by them;
  // ValidSymbols is checked only for typed characters.
  Content->ValidSymbols = n->GetStringDef("ValidSymbols", "");
  Content->Multiline = n->GetBoolDef("Multiline", false);
  Content->MaxSize = n->GetIntDef("MaxSize", -1);
  Content->MaxWidth = n->GetIntDef("MaxWidth", 1000000);
  Content->SetText(n->GetStringDef("Data", ""));
  ScrollBar->SetVisible(n->GetBoolDef("ScrollBarVisible", true));
  ScrollBar->SetMin(0);
  ScrollBar->SetMax(0);
  ScrollBar->SetValue(0);
  UpdateSize();
}

void TGWidEditBox::DrawSelf() {
  if (!Style()) return;
  const TGVector2 p = GetAbsolutePos();
  Style()->GetVisual("Background").Draw(p.X, p.Y, Width(), Height());
}
