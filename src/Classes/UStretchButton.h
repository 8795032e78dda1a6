// The stretch image: a picture of any width from three sequences, a left
// cap (SeqId + "left"), a tile repeated between (SeqId + "tile") and a right
// cap (SeqId + "right"), each at the visual's Frame, so buttons of any width
// share one look. The tiles are whole, so the picture comes out shorter
// than the box by what is left of the middle.
#pragma once
#include "UGVisual.h"

class TVisStretchImage : public TGVisImage {
 public:
  static const TGVisualClass Class;
  using TGVisImage::TGVisImage;

  // H is not used; a tile without width raises "Step <= 0".
  void Draw(double X, double Y, double W, double H) override;
  // The caps' widths and the tallest of the three pictures.
  void GetMinSize(float& W, float& H) override;

 private:
  TGSprite& Part(const char* Suffix) const;
};

namespace UStretchButton {

// Registers "StretchImage" after the engine's five visuals, once. The
// shipped styles use it, so it must be known before the styles are read.
void RegisterVisual();

}  // namespace UStretchButton
