// The trophy fan: the icons of the trophies a profile owns, hung below the
// widget's centre on an arc, 10 degrees apart and centred, 0.85 Radius
// from the centre in the middle and up to Radius at 45 degrees. Past ten
// trophies the icons close up so the fan never leaves those 45 degrees.
#pragma once
#include <cstdint>

#include "UGWidget.h"

class TTrophyThumbDraw : public TGWidget {
 public:
  static const TGWidgetClass Class;
  // Takes the "Trophy" elements of the game configuration's "Trophies".
  explicit TTrophyThumbDraw(TGAppData* AppData);
  const TGWidgetClass& ClassType() const override { return Class; }

  // The base parameters, "Radius" (70) and "Scale" (0.25).
  void ApplyXMLParams(const IGWidgetParams& Params) override;
  void DrawSelf() override;

  // Each element: "Name" (the icon "ui/trophiesicons/" + Name) and "Pivot".
  IGXMLCollectionPtr Trophies;
  uint32_t TrophyBits = 0;  // bit j: the j-th trophy is owned
  double Radius = 70;
  double Scale = 0.25;
};
