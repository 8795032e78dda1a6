// A graphics device on the recording back end, made once per fuzz process,
// inside a scene so that sprites may draw.
#pragma once
#include <memory>

#include "RenderDeviceRecording.h"
#include "UGGraphicsDevice.h"

inline TGGraphicsDevice& FuzzDevice() {
  static std::unique_ptr<TGGraphicsDevice> Device = [] {
    auto Api = std::make_shared<rdev::RecordingApi>(rdev::FakeAdapter::Typical());
    auto D = std::make_unique<TGGraphicsDevice>(nullptr, true, [Api](const TGDeviceParamsRec&, std::string&) {
      return std::static_pointer_cast<rdev::Api>(Api);
    });
    D->Initialize({});
    D->BeginFrame();
    return D;
  }();
  return *Device;
}
