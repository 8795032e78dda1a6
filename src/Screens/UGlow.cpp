/*
 * Fades, turns and pulses a picture, one step per Draw call. Alpha moves first and decides whether
 * there is anything to draw; the finished record goes to DrawSprite if that is set, otherwise to
 * the device.
 */
#include "UGlow.h"

#include <algorithm>
#include <cmath>

#include "UGAppData.h"
#include "UGDeviceState.h"
#include "UGResManager.h"
#include "UGSprite.h"

void TGlow::Draw(const TGVector2& Point, const std::string& SeqId, float Dt) {
  Alpha = Active ? std::min(1.0f, Alpha + 3 * Dt) : std::max(0.0f, Alpha - Dt);
  // The lower clamp yields exactly 0, so comparing for equality works.
  if (Alpha == 0) {
    Angle = float(UGUtils::Random() * 10);
    Time = 0;
    return;
  }
  Angle += Dt;
  Time += Dt;
  // At full Alpha the value swings around 204 and peaks at 255.
  const double a = (0.8 + 0.2 * std::sin(2.0 * Time)) * Alpha * 255;
  const uint32_t alpha = uint32_t(std::clamp<int64_t>(UGUtils::Round(a), 0, 255));
  const TGlowSpriteRec rec{
      SeqId, Point, {Point.X + kPivot, Point.Y + kPivot}, Angle, (alpha << 24) | 0xFFFFFFu};
  if (DrawSprite)
    DrawSprite(rec);
  else
    DrawOnDevice(rec);
}

void TGlow::DrawOnDevice(const TGlowSpriteRec& Rec) const {
  TGSprite& sprite = AppData->Resources->GetSeq(Rec.SeqId).GetFrame(0);
  sprite.DrawRotated(Rec.Pivot, UGUtils::Vec2One(), Rec.Point.X, Rec.Point.Y, Rec.Angle, Rec.Color,
                     bmDefault);
}
