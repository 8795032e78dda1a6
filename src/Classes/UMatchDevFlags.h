// The developer's switches of the match, toggled by the developer keys and
// read by the drawing and the physics: every throw a strike (no punch rule),
// the quibbs' ragdolls drawn as bones, the level's camera path drawn, and the
// oil trail painted by hand (the ball's own trail held back).
#pragma once

struct TDevFlags {
  bool FCheatStrikeMode = false;
  bool FDebugRagdolls = false;
  bool FShowCamPath = false;
  bool FOilPaintMode = false;
};
