// A recording device, initialised and inside a frame that keeps the
// vertices it draws, with fake art on it: the rig of the world's drawing
// tests that read back what a draw put on the device. The frame ends with
// the rig. Header-only and free of GoogleTest.
#pragma once
#include <string>

#include "DeviceRigs.h"
#include "FakeArt.h"

namespace testsupport {

struct FakeArtRig : RecordingRig {
  FakeArt Art;

  // Resources: the fake "Resource" elements (FakePool, FakeFontXml).
  explicit FakeArtRig(const std::string& Resources) : Art(Initialized(*Dev), Resources) {
    Dev->BeginFrame();
    Rec().KeepVertices = true;
  }
  ~FakeArtRig() { Dev->EndFrame(); }
  FakeArtRig(const FakeArtRig&) = delete;
  FakeArtRig& operator=(const FakeArtRig&) = delete;

 private:
  static TGGraphicsDevice& Initialized(TGGraphicsDevice& D) {
    D.Initialize(TGDeviceParamsRec{});
    return D;
  }
};

}  // namespace testsupport
