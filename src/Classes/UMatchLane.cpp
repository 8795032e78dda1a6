// The lane's measures of a level and the smoothing of its width.
#include "UMatchLane.h"

#include <algorithm>

#include "UGXML.h"

// Reads a level's lane measures, limits a wished width by them and eases the shown width towards
// the wanted one.
void TLaneMeasures::Read(const IGXMLNode& Level) {
  FTrWidth = float(Level.GetFloat("TrWidth"));
  FTrFwdDist = float(Level.GetFloat("TrFwdDist"));
  FTrBackDist = float(Level.GetFloat("TrBackDist"));
  FTrBackSpaceDepth = float(Level.GetFloat("TrBackSpaceDepth"));
  FTrBackSpaceFloor = float(Level.GetFloat("TrBackSpaceFloor"));
  FTrRunnersWidth = float(Level.GetFloat("TrRunnersWidth"));
  FTrFloorHeight = float(Level.GetFloat("TrFloorHeight"));
  FTrCeilingHeight = float(Level.GetFloat("TrCeilingHeight"));
  FTrNonShrinkedSpace = float(Level.GetFloat("TrNonShrinkedSpace"));
}

UTrackMesh::TTrackWidth TMatchLane::Wish(float X) {
  const UTrackMesh::TTrackWidth w = UTrackMesh::TrackWidthFor(X, FMeasures.Mesh());
  // The limited width is stored rather than X, so the measures must be read before a wish is made.
  FTrackWidthTarget = w.Target;
  return w;
}

// The speed is five times the gap plus 10 per second: from 100 towards 120 with Dt 0.1 the step is
// 11. The constant 10 closes small gaps in finite time, and min and max stop the width from
// passing its target.
void TMatchLane::Follow(float Dt) {
  if (FTrackWidth < FTrackWidthTarget)
    FTrackWidth =
        std::min(FTrackWidthTarget, FTrackWidth + ((FTrackWidthTarget - FTrackWidth) * 5 + 10) * Dt);
  else if (FTrackWidth > FTrackWidthTarget)
    FTrackWidth =
        std::max(FTrackWidthTarget, FTrackWidth - ((FTrackWidth - FTrackWidthTarget) * 5 + 10) * Dt);
}
