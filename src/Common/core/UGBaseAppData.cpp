/*
 * Brings the engine's services up from the configuration, drives them once per frame and keeps
 * small text settings on disk. Create must run before the frame, font and sequence methods, which
 * use the timer and resource pointers unchecked. The settings methods need only Config, so the
 * cache check can use them while Create is still under way. They take their folder from
 * SettingsFolder, which refuses unsuitable names.
 */
#include "UGBaseAppData.h"

#include <unistd.h>

#include "FileIO.h"
#include "UGCoreClasses.h"
#include "UGFont.h"
#include "UGSeqPool.h"
#include "UGUtils.h"

TGBaseAppData::TGBaseAppData(const IGXMLNodePtr& Config) : Config(Config) {}

TGBaseAppData::~TGBaseAppData() {
  Sound.reset();
  GameTimer.reset();
  InterfaceTimer.reset();
  RealTimer.reset();
  // Resources goes before Device, because its context was given a raw pointer to the device.
  Resources.reset();
  Device.reset();
}

void TGBaseAppData::Create(SDL_Window* Window, bool AppWindow, const TGProgressEvent& OnProgress,
                           bool MultiSampling, const TGDeviceApiFactory& ApiFactory) {
  TGDeviceParamsRec params;
  params.Width = Config->GetIntDef("ScreenWidth", 800);
  params.Height = Config->GetIntDef("ScreenHeight", 600);
  Device = std::make_unique<TGGraphicsDevice>(Config, AppWindow, ApiFactory);
  params.Window = Window;
  params.ViewportScale = Config->GetFloatDef("ViewportScale", 1.0);
  params.Fullscreen32Bit = Config->GetBoolDef("Fullscreen32Bit", false);
  params.DepthBits = 16;
  params.StencilBits = 0;
  params.VSync = Config->GetBoolDef("VSync", false);
  params.MultiSampling = Config->GetIntDef("MultiSampling", 0);
  params.MultiSamplingOn = MultiSampling;
  Device->Initialize(params);

  CheckGfxCache();

  UGCoreClasses::RegisterClasses();
  RegisterResourceClasses();
  TGResContextRec context;
  context.Device = Device.get();
  context.Config = Config;
  context.OnProgress = OnProgress;
  Resources = std::make_unique<TGResManager>(context);

  const double speed = Config->GetFloatDef("Speed", 1.0);
  GameTimer = std::make_unique<TGTimer>(speed);
  InterfaceTimer = std::make_unique<TGTimer>(speed);
  RealTimer = std::make_unique<TGTimer>(1.0);

  // With sounds off a silent engine takes the place, so Sound is set after Create either way.
  if (Config->GetBool("SoundsEnabled"))
    Sound = UGBassEngine::CreateSoundEngine(Config);
  else
    Sound = std::make_shared<TGSilentBassEngine>();
  Sound->LoadFromConfig();
}

void TGBaseAppData::CheckGfxCache() {
  // Asking also stores the new stamp, so once that succeeds a second call finds nothing to do
  // until the folder changes again.
  if (FolderChanged("gfx")) UGUtils::DeleteFiles(UGUtils::CacheDir(), "*.*");
}

void TGBaseAppData::ToggleFullscreen() {
  Device->SetFullScreen(!Device->FullScreen);
  UpdateTimers(false);
}

void TGBaseAppData::UpdateTimers(bool Active) {
  GameTimer->Update(Active);
  InterfaceTimer->Update(Active);
  RealTimer->Update(true);
  if (Sound) Sound->Update();
}

std::string TGBaseAppData::SettingsFolder() const {
  const std::string key = Config->GetString("RegistryKey");
  bool bad = key.empty() || key[0] == '/' || key[0] == '\\';
  size_t start = 0;
  // The comparison includes the length itself: after a trailing separator, as in "a/", start is 2
  // and substr still gives a valid empty part.
  while (!bad && start <= key.size()) {
    const size_t end = key.find_first_of("/\\", start);
    const std::string part = key.substr(start, end == std::string::npos ? std::string::npos : end - start);
    bad = part == "..";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (bad)
    UGUtils::RaiseError("TGBaseAppData.SettingsFolder",
                        "RegistryKey \"" + key + "\" must name a folder inside the per-user data folder");
  return key;
}

std::string TGBaseAppData::ReadSetting(const std::string& Key) const {
  return UGUtils::LoadTextFile(SettingsFolder(), Key);
}

void TGBaseAppData::WriteSetting(const std::string& Key, const std::string& Value) {
  UGUtils::SaveTextFile(SettingsFolder(), Key, Value);
}

std::string TGBaseAppData::SettingPath(const std::string& Key) const {
  return UGUtils::DataSubFolder(SettingsFolder()) + UGUtils::SafeFileName(Key);
}

void TGBaseAppData::RemoveSettingLeftovers(const std::string& Key) const {
  fileio::RemoveStaleTemporaries(SettingPath(Key));
}

TGFont& TGBaseAppData::GetFont(const std::string& FontId) const {
  return Resources->GetFont(FontId);
}

TGSequence& TGBaseAppData::GetSequence(const std::string& Name) const {
  return Resources->GetSeq(Name);
}

bool TGBaseAppData::FolderChanged(const std::string& Folder) {
  // The stamp only spares the caches a rebuild, so a settings folder that
  // cannot be read or written (read-only, a full disk) must not stop the
  // game: a stamp that cannot be read counts as changed, and one that cannot
  // be stored goes, where it can, so that the next start rebuilds again.
  const std::string key = "folder:" + Folder;
  const std::string current = UGUtils::IntToStr(UGUtils::FolderStamp(Folder));
  std::string stored;
  try {
    // If this throws, stored keeps its empty value, which never equals the digits in current, so
    // the folder counts as changed.
    stored = ReadSetting(key);
  } catch (const fileio::FileError& e) {
    UGUtils::Log("TGBaseAppData: the stamp of \"" + Folder + "\" cannot be read (" + e.what() +
                 "); the caches are rebuilt");
  }
  try {
    WriteSetting(key, current);
  } catch (const fileio::FileError& e) {
    UGUtils::Log("TGBaseAppData: the stamp of \"" + Folder + "\" cannot be stored (" + e.what() +
                 "); the caches are rebuilt at the next start");
    // A stamp equal to current is still right and stays. One that differs or could not be read
    // goes, because a later start could find it matching, for example after the folder went back
    // to an earlier state, and keep caches made in between.
    if (stored != current) ::unlink(SettingPath(key).c_str());
  }
  return stored != current;
}
