// A graphics device on a small hidden GL window, for the engine's pixel
// tests: draw between BeginFrame and EndFrame, then read the back buffer.
#pragma once
#include <vector>

#include "DeviceRigs.h"
#include "GLTestWindow.h"

namespace coregl {

struct Rig : testsupport::GLDeviceRig {
  Rig(int32_t W, int32_t H, double ViewportScale = 1.0) : GLDeviceRig(W, H, "test", ViewportScale) {}

  // The back buffer as ARGB values, row 0 at the top.
  std::vector<uint32_t> ReadBack() const { return gltest::ReadBackBuffer(*Dev->D3DDevice); }
};

}  // namespace coregl
