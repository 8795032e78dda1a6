/*
 * Draws a strip whose three sprites are looked up by name on each draw or measurement, each piece
 * placed where the one before ended. The class record ties the XML name to its factory, and
 * RegisterVisual hands that record to the engine's list.
 */
#include "UStretchButton.h"

#include <algorithm>
#include <cmath>

#include "UGResManager.h"
#include "UGSprite.h"

const TGVisualClass TVisStretchImage::Class{"StretchImage", &CreateVisualFromXML<TVisStretchImage>};

TGSprite& TVisStretchImage::Part(const char* Suffix) const {
  return Context.Resources->GetSeq(SeqId + Suffix).GetFrame(Frame);
}

void TVisStretchImage::Draw(double X, double Y, double W, double /*H*/) {
  if (SeqId.empty()) return;
  // Clamped because a product above 255 would lose its high bits in the shift to the top byte.
  const double alpha = Alpha > 0 ? std::min(Alpha, 1.0) : 0.0;
  const uint32_t color = (uint32_t(UGUtils::Round(alpha * 255)) << 24) | 0xFFFFFFu;
  TGSprite& left = Part("left");
  TGSprite& tile = Part("tile");
  TGSprite& right = Part("right");
  const double step = tile.GetWidth();
  // Also keeps the division below from a zero step.
  if (!(step > 0)) UGUtils::RaiseError("TVisStretchImage.Draw", "Step <= 0");
  const double mid = W - left.GetWidth() - right.GetWidth();
  // With W 100, caps of 20 and a step of 25, the middle is 60: two tiles fit and the right cap
  // ends at X + 90. A box narrower than both caps gets no tiles and is overrun.
  const int64_t count = mid > 0 ? int64_t(std::trunc(mid / step)) : 0;
  left.DrawAt(float(X), float(Y), color, 1);
  double x = X + left.GetWidth();
  for (int64_t i = 0; i < count; ++i, x += step) tile.DrawAt(float(x), float(Y), color, 1);
  right.DrawAt(float(x), float(Y), color, 1);
}

void TVisStretchImage::GetMinSize(float& W, float& H) {
  if (SeqId.empty()) {
    W = 0, H = 0;
    return;
  }
  TGSprite& left = Part("left");
  TGSprite& tile = Part("tile");
  TGSprite& right = Part("right");
  W = float(left.GetWidth() + right.GetWidth());
  H = float(std::max({left.GetHeight(), tile.GetHeight(), right.GetHeight()}));
}

void UStretchButton::RegisterVisual() {
  UGVisual::RegisterClasses();
  auto& visuals = UGVisual::VisualClasses();
  // The search compares record addresses, so a repeated call adds nothing.
  if (std::find(visuals.begin(), visuals.end(), &TVisStretchImage::Class) == visuals.end())
    TGVisual::RegisterVisualClass(TVisStretchImage::Class);
}
