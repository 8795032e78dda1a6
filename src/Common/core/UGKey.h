// One key of the keyframe timeline (UGAnimation): the whole state of a
// sprite at one point in time.
#pragma once
#include <cstdint>
#include <string>

class TGResManager;

// Pivot codes of a key.
enum : uint8_t { kpNone = 0, kpLeftBottom = 1, kpBottomMiddle = 2, kpCenter = 3, kpCustom = 4 };

class TGKey {
 public:
  // Takes the sequence Name from ResManager (an unknown name raises its
  // "not found" error): its size, its frame count, and the whole of it as
  // the clip rectangle.
  void SetSeq(TGResManager& ResManager, const std::string& Name);
  // The pivot point for the key's pivot code, in sequence units.
  void PivotPoint(double& PX, double& PY) const;

  double ClipLeft = 0, ClipTop = 0, ClipRight = 0, ClipBottom = 0;
  double X = 0, Y = 0;
  double ScaleX = 1, ScaleY = 1;
  double Angle = 0;    // degrees
  double Alpha = 255;  // 0..255
  double FramePos = 0;
  double T = 0;  // seconds
  uint8_t Pivot = kpNone;
  double CustomPivotX = 0, CustomPivotY = 0;
  // The sequence is found by name at each drawing, so a key never points
  // at art a resource-set change has freed.
  std::string SeqId;
  double SeqWidth = 0, SeqHeight = 0;
  int32_t FrameCount = 0;
  uint8_t Blending = 1;
  double FPS = 1;
  bool FrameAnimated = false;
  bool Hidden = false;
};
