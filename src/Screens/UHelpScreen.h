// The help: three pages the player cycles through. The first swings the
// throw-force bar by itself; the third has a button per bonus whose click
// names and explains it; model windows turn glass bonus balls in their own
// little views.
#pragma once
#include <cstdint>
#include <memory>

#include "UGWidScreen.h"
#include "UGlow.h"

// One of the third page's bonus buttons (made in code): Tag is the index of
// its text in the configuration's "HelpBonusDesc". A glow follows the mouse
// over it and another marks the selected one, green in the second row (the
// good bonuses), red in the first.
class TBonusButton : public TGWidget {
 public:
  explicit TBonusButton(TGAppData* AppData);
  void DrawSelf() override;
  bool HitTestable() const override { return true; }

  bool Selected = false;
  bool SecondRow = false;
  std::unique_ptr<TGlow> HoverGlow, SelectGlow;

  static constexpr const char* kName = "BonusBtn";
  static constexpr const char* kHoverSeq = "ui/helpscreen/selection";
  static constexpr const char* kGoodSeq = "ui/helpscreen/sel_green";
  static constexpr const char* kBadSeq = "ui/helpscreen/sel_red";
};

class THelpScreen : public TGWidScreen {
 public:
  static const TGWidgetClass Class;
  using TGWidScreen::TGWidScreen;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The pages' buttons, the nineteen bonus buttons and the fades.
  void Loaded() override;
  void KeyPress(char Ch, const TGInputState& Input) override;
  // The force bar's demonstration over the page.
  void DrawSelf() override;

  // The page after the visible one; none visible raises "no visible pages".
  void NextPageClick();
  void SelectBonus(TGWidget& Sender);

  double DemoTime = 0;

  static constexpr int32_t kPages = 3;
  static constexpr int32_t kBadBonuses = 11, kGoodBonuses = 8;
};

// A small 3D view in the widget's own rectangle turning glass bonus balls:
// Id 0 both kinds side by side, 1 a good ball, 2 a bad one; any other Id
// draws nothing.
class TModelWindow : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The base parameters and the required "Id".
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  void DrawSelf() override;

  int32_t Id = 0;
  double Time = 0;
};
