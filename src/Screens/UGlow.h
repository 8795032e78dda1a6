// The glow that marks a chosen item (the current challenge of the
// single-player dialog, the help screen's pick): a picture turning at one
// radian a second about the point 53, 53 right and below its corner and
// pulsing between 60 and 100 percent of its opacity. It fades in within a
// third of a second while active and out within a second when not; once
// gone it starts again from a random angle.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "UGUtils.h"

class TGAppData;

// One picture of the glow as it goes to the screen.
struct TGlowSpriteRec {
  std::string SeqId;
  TGVector2 Point;  // the picture's corner
  TGVector2 Pivot;  // the point it turns about
  float Angle;      // radians
  uint32_t Color;   // white with the glow's alpha
};

class TGlow {
 public:
  static constexpr float kPivot = 53;
  explicit TGlow(TGAppData* AppData) : AppData(AppData) {}

  // Advances the glow by Dt and draws frame 0 of SeqId at Point.
  void Draw(const TGVector2& Point, const std::string& SeqId, float Dt);

  TGAppData* AppData;
  bool Active = false;
  float Angle = 0;
  float Time = 0;
  float Alpha = 0;
  // Where the picture goes: frame 0 of its sequence drawn turned about its
  // pivot with default blending; tests hand in their own.
  std::function<void(const TGlowSpriteRec&)> DrawSprite;

 private:
  void DrawOnDevice(const TGlowSpriteRec& Rec) const;
};
