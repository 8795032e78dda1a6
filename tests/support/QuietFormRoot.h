// A main-form root whose device, sound and game calls do nothing: no
// configuration, no timers, every frame begun and presented into nothing.
// The widget half is Base's (TGFormRootWithWidgets or
// TGFormRootWithoutWidgets); a test or benchmark overrides only what it
// watches. Header-only and free of GoogleTest, so the benchmarks use it too.
#pragma once
#include <cstdint>

#include "UGGameForm.h"

namespace testsupport {

template <class Base>
class QuietFormRoot : public Base {
 public:
  const IGXMLNode* CoreConfig() const override { return nullptr; }
  void UpdateTimers(bool) override {}
  void DeviceClear(uint32_t, float, uint32_t) override {}
  void DevicePresent() override {}
  bool DeviceBeginFrame() override { return true; }
  void DeviceClearDepthStencil(float, uint32_t) override {}
  void DeviceEndFrame() override {}
  void DeviceRequestScreenshot() override {}
  bool DeviceFullScreen() const override { return false; }
  void ToggleFullScreen() override {}
  void SoundSetMuted(bool) override {}
  bool GetMuteSounds() const override { return false; }
  void Pause() override {}
  void Resume() override {}
};

}  // namespace testsupport
