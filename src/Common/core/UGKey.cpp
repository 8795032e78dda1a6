/*
 * Copies a named sequence's size and frame count into a key and derives the pivot point from that
 * size, so SetSeq must run before PivotPoint.
 */
#include "UGKey.h"

#include "UGResManager.h"
#include "UGSprite.h"

void TGKey::SetSeq(TGResManager& ResManager, const std::string& Name) {
  TGSequence& seq = ResManager.GetSeq(Name);
  SeqId = Name;
  SeqWidth = seq.GetWidth();
  SeqHeight = seq.GetHeight();
  FrameCount = seq.FrameCount();
  ClipLeft = ClipTop = 0;
  ClipRight = SeqWidth;
  ClipBottom = SeqHeight;
}

void TGKey::PivotPoint(double& PX, double& PY) const {
  PX = PY = 0;
  switch (Pivot) {
    case kpLeftBottom:
      PY = SeqHeight;
      break;
    case kpBottomMiddle:
      PX = SeqWidth / 2, PY = SeqHeight;
      break;
    case kpCenter:
      PX = SeqWidth / 2, PY = SeqHeight / 2;
      break;
    case kpCustom:
      PX = CustomPivotX, PY = CustomPivotY;
      break;
    // kpNone, like an unlisted code, keeps the (0, 0) set above.
    default:
      break;
  }
}
