// The engine's application root: the core configuration, the graphics
// device, the sound engine, the resource manager, the three frame timers and
// the settings store.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "UGBassEngine.h"
#include "UGGraphicsDevice.h"
#include "UGResManager.h"
#include "UGTimer.h"
#include "UGXML.h"

class TGBaseAppData {
 public:
  using TGProgressEvent = std::function<void(const std::string& Text, int32_t Percent)>;

  // Stores the configuration root; Create builds the services.
  explicit TGBaseAppData(const IGXMLNodePtr& Config);
  // Releases Sound, then frees GameTimer, InterfaceTimer, RealTimer,
  // Resources and Device, in that order.
  virtual ~TGBaseAppData();
  TGBaseAppData(const TGBaseAppData&) = delete;
  TGBaseAppData& operator=(const TGBaseAppData&) = delete;

  // Empties the texture cache when the art folder "gfx" has changed.
  virtual void CheckGfxCache();
  // The game's own resource types, registered by Create right after the
  // engine's and before the resource manager exists.
  virtual void RegisterResourceClasses() {}
  // The construction proper, run once right after the object exists (so
  // that CheckGfxCache reaches the derived class): device, cache check,
  // resource manager, timers, sound engine. ApiFactory chooses the device's
  // back end (empty: GL on Window).
  virtual void Create(SDL_Window* Window, bool AppWindow, const TGProgressEvent& OnProgress,
                      bool MultiSampling, const TGDeviceApiFactory& ApiFactory = {});
  // Switches between full screen and window; the switch is no frame time.
  virtual void ToggleFullscreen();
  // Once per frame: game and interface timers with Active, the real-time
  // timer always; then the sound engine's timed work (the ambient fade).
  virtual void UpdateTimers(bool Active);

  // The settings store: one file per key in the folder "RegistryKey" inside
  // the per-user data folder. A missing key reads as empty.
  std::string ReadSetting(const std::string& Key) const;
  void WriteSetting(const std::string& Key, const std::string& Value);
  // The file that holds Key's value (its folder created when missing).
  std::string SettingPath(const std::string& Key) const;
  // Removes the temporaries that writes of Key killed half-way left beside
  // its file (only unheld "<key>.XXXXXX"); the key's own file stays.
  void RemoveSettingLeftovers(const std::string& Key) const;
  // Whether the stamp of Folder (relative to the working folder) differs
  // from the stored one; the new stamp is stored in any case. A settings
  // folder that refuses the stamp is logged, never raised: the stamp is a
  // cache, and without it the next start counts the folder as changed.
  bool FolderChanged(const std::string& Folder);

  // Short-cuts to the resource manager's look-ups.
  TGFont& GetFont(const std::string& FontId) const;
  TGSequence& GetSequence(const std::string& Name) const;

  IGXMLNodePtr Config;
  std::unique_ptr<TGGraphicsDevice> Device;
  IGBassEnginePtr Sound;
  std::unique_ptr<TGResManager> Resources;
  std::unique_ptr<TGTimer> GameTimer;
  std::unique_ptr<TGTimer> InterfaceTimer;
  std::unique_ptr<TGTimer> RealTimer;

 private:
  // "RegistryKey", checked to name a folder inside the per-user folder.
  std::string SettingsFolder() const;
};
