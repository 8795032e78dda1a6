/*
 * Enters and removes the handlers under the link's own address, so linking again first drops the
 * old entry.
 */
#include "DeviceLink.h"

#include "UGGraphicsDevice.h"

void DeviceLink::Link(TGGraphicsDevice& Device, TGDeviceEvent OnLost, TGDeviceEvent OnReset) {
  Unlink();
  Device.RegisterDeviceObject({this, std::move(OnLost), std::move(OnReset)});
  FDevice = &Device;
}

void DeviceLink::Unlink() {
  if (!FDevice) return;
  FDevice->UnregisterDeviceObject(this);
  FDevice = nullptr;
}
