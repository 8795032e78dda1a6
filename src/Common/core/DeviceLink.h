// The link of one device object (a texture, buffer, surface, font or model)
// with the graphics device: made with the object's lost and reset handlers,
// it enters them in the device's registry, and it takes them out again when
// it goes, so no handler outlives its object. A device that goes first
// unlinks every link it still holds, so an object that outlives its device
// calls nothing on it. A link is neither copied nor moved (the registry
// points at it); make it the object's last member, so it leaves first.
#pragma once
#include <functional>

class TGGraphicsDevice;

using TGDeviceEvent = std::function<void(TGGraphicsDevice&)>;

class DeviceLink {
 public:
  DeviceLink() = default;
  DeviceLink(TGGraphicsDevice& Device, TGDeviceEvent OnLost, TGDeviceEvent OnReset) {
    Link(Device, std::move(OnLost), std::move(OnReset));
  }
  ~DeviceLink() { Unlink(); }
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // Enters the handlers in Device's registry (a linked link leaves its old
  // entry first). Either handler may be empty.
  void Link(TGGraphicsDevice& Device, TGDeviceEvent OnLost, TGDeviceEvent OnReset);
  void Unlink();
  // The device the link is entered with; nullptr when unlinked or when the
  // device has gone.
  TGGraphicsDevice* Device() const { return FDevice; }

 private:
  friend class TGGraphicsDevice;
  TGGraphicsDevice* FDevice = nullptr;
};
