// A fixed panel, 304 wide and sixteen lines of "12px" high, showing a text
// block of the game configuration word-wrapped, scrolled two lines per
// wheel step. It draws at its own X and Y, so it belongs directly on a
// screen at the screen's origin.
#pragma once
#include <string>
#include <vector>

#include "UGWidget.h"

class TWidScrollLabel : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  void MouseWheelUp(const TGInputState& Input) override;
  void MouseWheelDown(const TGInputState& Input) override;
  // The base parameters, then the text of the "TextBlock" named by "TextBlock".
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  TGSizeLimits SizeLimits() override;
  void DrawSelf() override;
  bool HitTestable() const override { return true; }

  // The text of GameConfig's first "TextBlock" called Name; none raises.
  void SetTextBlock(const IGXMLNode& GameConfig, const std::string& Name);
  // Whole words to a line where they fit; CR and LF each start a line.
  void SetText(const std::string& Text);
  int32_t GetTopLine() const { return TopLine; }
  int32_t GetMaxTopLine() const;
  void SetTopLine(int32_t N);

  std::vector<std::string> Lines;
  int32_t TopLine = 0;

  static constexpr int32_t kLines = 16;
  static constexpr double kWidth = 304;
  static constexpr uint32_t kColor = 0xFF40925Bu;
};
