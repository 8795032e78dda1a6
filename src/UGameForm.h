// The game's main form: it owns the game's application root, TGameData,
// made by the whole start-up behind the loading window and freed (with the
// settings and profiles saved) when the form goes. Beside the engine's keys
// it has F1, the developer's statistics overlay, and Alt+Enter, full
// screen; after the widgets of each frame it lets the game data switch
// screens.
#pragma once
#include <functional>
#include <memory>

#include "UGGameForm.h"
#include "UGameData.h"

// What the form calls on the application root, forwarded to TGameData.
class TGameFormRoot : public TGFormRootWithWidgets {
 public:
  explicit TGameFormRoot(std::unique_ptr<TGameData> GameData) : FGameData(std::move(GameData)) {}
  TGameData& GameData() { return *FGameData; }
  // Frees the game data, which saves the settings and profiles; false when
  // that failed (its box has shown). Later calls answer the same.
  bool FreeGameData();

  TGAppData* WidgetsAppData() const override { return FGameData.get(); }
  const IGXMLNode* CoreConfig() const override { return FGameData->Config.get(); }
  void UpdateTimers(bool Active) override { FGameData->UpdateTimers(Active); }
  void DeviceClear(uint32_t Color, float Depth, uint32_t Stencil) override {
    FGameData->Device->Clear(Color, Depth, Stencil);
  }
  void DevicePresent() override { FGameData->Device->Present(); }
  bool DeviceBeginFrame() override { return FGameData->Device->BeginFrame(); }
  void DeviceClearDepthStencil(float Depth, uint32_t Stencil) override {
    FGameData->Device->ClearDepth(Depth, Stencil);
  }
  void DeviceEndFrame() override { FGameData->Device->EndFrame(); }
  void DeviceRequestScreenshot() override { FGameData->Device->RequestScreenShot(); }
  bool DeviceFullScreen() const override { return FGameData->Device->FullScreen; }
  void ToggleFullScreen() override { FGameData->ToggleFullscreen(); }
  void SoundSetMuted(bool Muted) override { FGameData->Sound->SetMuted(Muted); }
  bool GetMuteSounds() const override { return FGameData->GetMuteSounds(); }
  void Pause() override { FGameData->Pause(); }
  void Resume() override { FGameData->Resume(); }

 private:
  std::unique_ptr<TGameData> FGameData;
  bool FSaved = true;
};

class TGameForm : public TGGameForm {
 public:
  // The device back end (empty: GL on the form's window) and the loading
  // window (empty: the loading window of the shell) the start-up uses.
  explicit TGameForm(TGDeviceApiFactory ApiFactory = {}, TGProgressWindowFactory ProgressWindow = {});
  ~TGameForm() override;

  // The start-up from "GameConfig.xml" and "CoreConfig.xml" in the current
  // folder on the form's window, then the inherited creation.
  void FormCreate() override;
  // The inherited keys; then F1 toggles the statistics for the developer
  // profile, and Alt+Enter switches between full screen and window.
  void FormKeyDown(uint16_t& Key, platform::TShiftState Shift) override;
  TGFormRoot* GetAppData() override { return FRoot.get(); }
  // The inherited overlay, then the game data's per-frame switch.
  void DrawOverlay() override;
  // Frees the game data; false when saving the settings failed.
  bool FormDestroy();
  // The game data, nullptr before FormCreate and after FormDestroy.
  TGameData* GameData() { return FRoot ? &FRoot->GameData() : nullptr; }

 private:
  TGDeviceApiFactory FApiFactory;
  TGProgressWindowFactory FProgressWindow;
  std::unique_ptr<TGameFormRoot> FRoot;
};

namespace UGameForm {

// F1: the developer's statistics overlay.
inline constexpr uint16_t kStatsKey = 112;

// The game's run: the form with the whole start-up, its message loop
// (BeforeRun, when given, sees the form first), then the form freed. A
// start-up failure shows its one box and, like a failed save of the
// settings at the end, gives exit code 1.
int32_t RunGame(const std::function<void(TGameForm&)>& BeforeRun = {}, TGDeviceApiFactory ApiFactory = {});

}  // namespace UGameForm
