// The game screen's head-up display widgets: the throw-force gauge that
// fills from the bottom, the side panels that slide in and out on the game
// clock (so they stand still while the game is paused), the layer that
// flies a picked-up bonus icon to the score panel, and a picture that fades
// on and off on the interface clock.
#pragma once
#include <array>
#include <string>

#include "UGAnimotion.h"
#include "UGWidImage.h"

// A vertical gauge: the Full picture drawn over the Empty one up to Value.
class VertBar : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The base parameters, then the required "Empty" and "Full" sequence
  // names and "Value" (default 0).
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  void DrawSelf() override;

  // Value clamped to 0..1; anything not >= 0 (NaN too) reads 0.
  void SetValue(double V);

  std::string Empty, Full;
  double Value = 0;
};

// A panel that rolls out by RollAmount from BaseX and back, decelerating as
// it arrives. Rolled out, it is invisible.
class TRollOutPanel : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The base parameters, then the required "BaseX", "RollAmount" and
  // "TimeToRoll" (> 0, else raises). A panel invisible by then starts
  // rolled out.
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  // Advances the roll by the game clock, places the panel and draws it.
  void DrawSelf() override;
  bool HitTestable() const override { return true; }
  uint8_t CursorKind() const override { return 2; }

  // Visible and at rest or rolling in.
  bool IsShown() const;
  // Rolls in (from rolled out, when hidden) or out; a roll reversed midway
  // goes back from where it is.
  void SetShown(bool Show);

  float BaseX = 0, RollAmount = 0, FTimeToRoll = 1;
  float Progress = 0;  // 0 rolled in at BaseX, 1 rolled out
  bool Rolling = false;
  bool RollingIn = false;
};

// Two slots of bonus icons in flight: each a one-second arc, turning a full
// round, from where the bonus was taken to the score panel.
class TFlyingBonusIcons : public TGWidget {
 public:
  static const TGWidgetClass Class;
  using TGWidget::TGWidget;
  const TGWidgetClass& ClassType() const override { return Class; }

  // Advances every flight by the game clock and draws it; a finished one
  // stays at its end point.
  void DrawSelf() override;

  // Replaces slot Slot (0 or 1, else raises) by a new flight of frame 0 of
  // SeqId between the two screen points.
  void Launch(int32_t Slot, const TGVector2& StartPoint, const TGVector2& EndPoint, bool Clockwise,
              const std::string& SeqId);
  // Drops both flights.
  void Clear();

  std::array<IGAnimotionPtr, 2> Slots;
};

// A picture that fades towards its State at Speed alpha units a second.
class TSoftTurningImage : public TGWidImage {
 public:
  static const TGWidgetClass Class;
  using TGWidImage::TGWidImage;
  const TGWidgetClass& ClassType() const override { return Class; }

  // The image parameters, then "Speed" (0,5) and "State" ("0"), applied at once.
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  void DrawSelf() override;

  // The new target; right after SnapNext it is taken at once.
  void SetState(bool On);
  // Target and alpha at once.
  void SetStateNow(bool On);
  // The next SetState does not fade.
  void SnapNext() { SnapPending = true; }

  float Speed = 0.5f;
  bool State = false;
  bool SnapPending = false;
};
