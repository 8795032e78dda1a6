// The trophy shelf: the pictures of the trophies the current profile owns,
// a tip naming and explaining the one under the mouse, and a scroll that
// unrolls with the quibbs' poem read to its own music. The developer
// toggles a trophy with Shift and a click.
#pragma once
#include <string>

#include "TextCodec.h"
#include "UGWidScreen.h"

class TGWidAnimotion;
class TTip;

// An invisible catcher of the mouse over a trophy picture (a picture
// itself takes no mouse).
class TMouseTrap : public TGWidget {
 public:
  using TGWidget::TGWidget;
  bool HitTestable() const override { return true; }
};

class TTropheysScreen : public TGWidScreen {
 public:
  static const TGWidgetClass Class;
  using TGWidScreen::TGWidScreen;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The buttons, the scroll, a mouse trap over every trophy's picture and
  // the fades.
  void Loaded() override;
  // Over the shelf itself: no tip.
  void MouseMove(const TGInputState& Input) override;
  void KeyPress(char Ch, const TGInputState& Input) override;
  // The poem rolls itself up once its reading has finished.
  void DrawSelf() override;
  // Raises "no current player" without a profile.
  void AfterScreenToFront() override;

  void UpdateTrophies();
  void BackClick();
  void OpenPoem();
  void ClosePoem();
  void TrophyTip(TGWidget& Sender, const TGInputState& Input);
  void TrophyClick(TGWidget& Sender);
  // The tip left of and below the mouse, mirrored to its right near the
  // left edge.
  void ShowTipAt(const std::string& Text, int32_t X, int32_t Y);

  TTip& Tip() const;
  TGWidAnimotion& Poem() const;

  static inline const std::string kPoemTip = textcodec::Utf8ToCp1251("Квиббийская поэма");
  static constexpr const char* kPoemTrack = "Poem";
  static constexpr const char* kMenuTrack = "Loop";
};
