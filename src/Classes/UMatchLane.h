// The match's lane: the measures of the level loaded last (its width, the
// runners beside it, how far it runs, the floors and the ceiling) and the
// two widths the runner bonuses move, the wanted one the physics uses at
// once and the shown one that follows it smoothly. The match owns one and
// reaches it through Lane(); the states read the measures and the widths
// and leave changing them to the match, which sizes the floor boxes too.
#pragma once

#include "UTrackMesh.h"

class IGXMLNode;

// What a level's element says about its lane, in lane coordinates.
struct TLaneMeasures {
  // The level's "Tr..." attributes; a missing or malformed one raises as the
  // configuration reader does.
  void Read(const IGXMLNode& Level);
  // The measures the lane's mesh is built from.
  UTrackMesh::TTrackMeasures Mesh() const {
    return {FTrWidth, FTrRunnersWidth, FTrFwdDist, FTrBackDist, FTrNonShrinkedSpace, FTrFloorHeight};
  }

  float FTrWidth = 0, FTrFwdDist = 0, FTrBackDist = 0, FTrBackSpaceDepth = 0, FTrBackSpaceFloor = 0,
        FTrRunnersWidth = 0, FTrFloorHeight = 0, FTrCeilingHeight = 0, FTrNonShrinkedSpace = 0;
};

class TMatchLane {
 public:
  // A new level's measures; the widths stay until the match sets them.
  void ReadLevel(const IGXMLNode& Level) { FMeasures.Read(Level); }
  const TLaneMeasures& Measures() const { return FMeasures; }

  // The wanted width, which the physics uses at once.
  float TargetWidth() const { return FTrackWidthTarget; }
  // The width the player sees.
  float ShownWidth() const { return FTrackWidth; }
  // A wish for the width X: the wanted width becomes X within 0..M (M the
  // width with no runners left); the floor boxes' sizes for it.
  UTrackMesh::TTrackWidth Wish(float X);
  // The shown width jumps to the wanted one.
  void Snap() { FTrackWidth = FTrackWidthTarget; }
  // The shown width follows the wanted one over Dt seconds, faster the
  // further apart.
  void Follow(float Dt);
  // While Draw runs the wanted width reads as the shown one, so what lies
  // on the lane is drawn for the width the player sees; it comes back
  // afterwards, also when Draw raises.
  template <class F>
  void AtShownWidth(F&& Draw);

  // Tests start the width's smoothing from where they need it.
  void SetWidthsForTest(float Shown, float Target) {
    FTrackWidth = Shown;
    FTrackWidthTarget = Target;
  }

 private:
  TLaneMeasures FMeasures;
  float FTrackWidthTarget = 0, FTrackWidth = 0;
};

template <class F>
void TMatchLane::AtShownWidth(F&& Draw) {
  struct TRestore {
    float& Target;
    const float Saved;
    ~TRestore() { Target = Saved; }
  } restore{FTrackWidthTarget, FTrackWidthTarget};
  FTrackWidthTarget = FTrackWidth;
  Draw();
}
