// The game's mouse pointer: frame 0 of "ui/Cursor" with its top-left corner
// on the mouse point, played by a small animotion on the interface clock.
// Every kind shows the same picture; a new kind restarts the animotion.
#pragma once
#include "UGAnimotion.h"
#include "UGWidget.h"

class TCursor : public IGCursor {
 public:
  // Kind 1, visible, on AppData's interface clock.
  explicit TCursor(TGBaseAppData& AppData);

  // Nothing when K is the current kind; else the clip is built anew.
  void SetKind(uint8_t K) override;
  // Moves the pointer there; draws it only while visible.
  void Draw(int32_t X, int32_t Y) override;
  bool GetVisible() const override { return Visible; }
  void SetVisible(bool V) override { Visible = V; }

  uint8_t Kind = 0;
  IGAnimotionPtr Animotion;
  bool Visible = true;
};
