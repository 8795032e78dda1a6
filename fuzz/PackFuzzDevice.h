// A graphics device on the recording back end, made once per fuzz process,
// inside a scene so that sprites may draw.
#pragma once
#include "DeviceRigs.h"

inline TGGraphicsDevice& FuzzDevice() {
  static testsupport::RecordingRig Rig = [] {
    testsupport::RecordingRig R;
    R.Dev->Initialize({});
    R.Dev->BeginFrame();
    return R;
  }();
  return *Rig.Dev;
}
