// The edit box: a text area that wraps its text to its width, a caret moved
// by the arrow, Home and End keys, typing filtered by a set of valid
// characters and by the font's glyphs, a single-line mode with a length
// limit, and a vertical scroll bar that follows the caret. Every visible
// edit box takes key-downs; typed characters reach the top modal widget's
// subtree. The box has no focus of its own.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "UGWidScrollBar.h"
#include "UGWidget.h"

class TGFont;

// The text area. Style visuals: "Item" (a label visual drawing each line,
// whose font is the area's) and "TextCursor" (the caret).
class TGWidEditBoxContent : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // VisibleLines := Floor(Height / font height).
  void Resized() override;
  // Backspace, End, Home, Left, Up, Right, Down and Delete.
  void KeyDown(uint16_t Key, const TGInputState& Input) override;
  void KeyPress(char Ch, const TGInputState& Input) override;
  // At least one widest glyph wide (but at most MaxWidth) and one line high.
  TGSizeLimits SizeLimits() override;
  void DrawSelf() override;

  // Single-line text loses its CRs, keeps at most MaxSize printable
  // characters and is cut to one display line. The caret is clamped; OnChange.
  void SetText(const std::string& AText);
  // Text wrapped to the area's width: a line ends before the character that
  // might no longer fit (a widest glyph is assumed) and at each CR; a
  // trailing CR gives a final empty line; an empty text gives none.
  std::vector<std::string> SplitLines(const std::string& AText);
  // (line, column) of the caret; a place at a wrap belongs to the line before.
  std::pair<int32_t, int32_t> CaretPosition();
  // Scrolls TopLine so that the caret's line shows (OnChange on a change).
  void EnsureCaretVisible();
  // The font of the "Item" visual, looked up again whenever the resource
  // manager has been re-activated, so a freed font is never used.
  TGFont& Font();

  std::string Text;
  int32_t Caret = 0;
  int32_t TopLine = 0;
  int32_t VisibleLines = 0;
  bool Multiline = false;
  int32_t MaxSize = -1;
  double MaxWidth = 1000000;
  std::string ValidSymbols;
  double Spacing = 1.0;
  double BlinkClock = 0;
  TGNotifyEvent OnChange;

 private:
  void Changed();
  TGFont* FFont = nullptr;
  uint32_t FFontGeneration = 0;
};

// The box: the "Background" visual framing a scroll bar (inner style
// "VScrollBar") and a content (inner style "Content"), kept in step.
class TGWidEditBox : public TGWidget {
 public:
  static const TGWidgetClass Class;
  explicit TGWidEditBox(TGAppData* AppData);
  const TGWidgetClass& ClassType() const override { return Class; }

  void StyleChanged(TGWidgetStyle* S) override;
  // The bar at the right and the content at the left, inside the margins;
  // the bar's width stays reserved while it is hidden.
  void Resized() override;
  // The base parameters, "ValidSymbols", "Multiline", "MaxSize",
  // "MaxWidth", then "Data" as the text, "ScrollBarVisible".
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  TGSizeLimits SizeLimits() override;
  void DrawSelf() override;
  bool HitTestable() const override { return true; }

  TGWidScrollBar* ScrollBar;     // a child
  TGWidEditBoxContent* Content;  // a child

 private:
  void ContentChanged();
  TGRect Margins() const;
};
