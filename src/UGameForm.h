// The game's main form. Until the game's own application root (TGameData)
// exists, the form owns the engine's root, TGBaseAppData, built from the
// shipped "CoreConfig.xml": the frame loop then runs on its real device,
// timers and sound engine, without widgets. The developer's F1 (the
// statistics overlay) and the overlay drawn after the widgets come with the
// game's root.
#pragma once
#include <memory>

#include "UGBaseAppData.h"
#include "UGGameForm.h"

// What the form calls on the application root, forwarded to TGBaseAppData.
class TGameFormRoot : public TGFormRootWithoutWidgets {
 public:
  explicit TGameFormRoot(std::unique_ptr<TGBaseAppData> AppData) : FAppData(std::move(AppData)) {}
  TGBaseAppData& AppData() { return *FAppData; }

  const IGXMLNode* CoreConfig() const override { return FAppData->Config.get(); }
  void UpdateTimers(bool Active) override { FAppData->UpdateTimers(Active); }
  void DeviceClear(uint32_t Color, float Depth, uint32_t Stencil) override {
    FAppData->Device->Clear(Color, Depth, Stencil);
  }
  void DevicePresent() override { FAppData->Device->Present(); }
  bool DeviceBeginFrame() override { return FAppData->Device->BeginFrame(); }
  void DeviceClearDepthStencil(float Depth, uint32_t Stencil) override {
    FAppData->Device->ClearDepth(Depth, Stencil);
  }
  void DeviceEndFrame() override { FAppData->Device->EndFrame(); }
  void DeviceRequestScreenshot() override { FAppData->Device->RequestScreenShot(); }
  bool DeviceFullScreen() const override { return FAppData->Device->FullScreen; }
  void ToggleFullScreen() override { FAppData->ToggleFullscreen(); }
  void SoundSetMuted(bool Muted) override { FAppData->Sound->SetMuted(Muted); }
  // The engine root has no player settings and no match to pause.
  bool GetMuteSounds() const override { return false; }
  void Pause() override {}
  void Resume() override {}

 private:
  std::unique_ptr<TGBaseAppData> FAppData;
};

namespace UGameForm {

// The start-up cache check, then the menu's resources: with Abort set every
// resource set is activated once, so that only what the caches lack is built
// (and saved) and nothing else is loaded; then "MenuScreen" is loaded.
void LoadStartResources(TGResManager& Resources, const IGXMLNode& Config);

}  // namespace UGameForm

class TGameForm : public TGGameForm {
 public:
  // Builds the root from "CoreConfig.xml" in the current folder on the
  // form's window, then the inherited creation.
  void FormCreate() override;
  // The inherited keys, then Alt+Enter switches between full screen and window.
  void FormKeyDown(uint16_t& Key, platform::TShiftState Shift) override;
  TGFormRoot* GetAppData() override { return FRoot.get(); }

 private:
  std::unique_ptr<TGameFormRoot> FRoot;
};
