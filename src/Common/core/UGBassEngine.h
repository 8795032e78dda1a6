// The sound service: sound effects, music tracks with cross-fading and
// loops, patterns of MOD files played as sound effects, one ambient sound
// with timed fades, volumes, mute, pause and the game-speed tempo. Sounds,
// tracks and patterns are addressed by their configured names.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AudioMixer.h"
#include "UGXML.h"

class IGBassEngine {
 public:
  virtual ~IGBassEngine() = default;
  virtual void LoadFromConfig() = 0;
  virtual std::string GetCurrentMusic() const = 0;
  virtual int32_t GetMusicVolume() const = 0;
  virtual int32_t GetSoundVolume() const = 0;
  virtual int32_t GetAmbientVolume() const = 0;
  virtual bool IsMusicPlaying() const = 0;
  virtual bool IsSoundPlaying(const std::string& Name) const = 0;
  virtual bool GetMuted() const = 0;
  virtual void SetMusicVolume(int32_t V) = 0;
  virtual void SetSoundVolume(int32_t V) = 0;
  virtual void SetAmbientVolume(int32_t V) = 0;
  virtual void Pause(bool On) = 0;
  virtual void SetMuted(bool On) = 0;
  // Times in seconds.
  virtual void PlayAmbientSound(const std::string& Name, double FadeIn, double Duration, double FadeOut) = 0;
  // Position: a channel position, or -1 for the start.
  virtual void PlayMusic(const std::string& Name, bool Loop, double FadeTime, bool FadeIn,
                         int64_t Position) = 0;
  virtual void SetMusicPosition(int64_t Position) = 0;
  virtual int64_t GetMusicPosition() const = 0;
  virtual void FadeOutMusic(double Time) = 0;
  virtual void PlayModSound(const std::string& Name) = 0;
  virtual void StopModSound(const std::string& Name) = 0;
  // The channel the sound plays on, 0 when it does not play.
  virtual uint32_t PlaySound(const std::string& Name) = 0;
  virtual void StopSound(const std::string& Name) = 0;
  virtual void StopAllSamples() = 0;
  virtual void SlideMusicVolume(int32_t V, double Time) = 0;
  virtual void SlideSoundVolume(int32_t V, double Time) = 0;
  virtual void RestartMusic() = 0;
  virtual void SetTempo(float Percent) = 0;

  // A channel PlaySound handed out (a quibb's voice): stop it, and read its
  // level, left peak in the low 16 bits and right peak in the high 16 bits
  // (each 0..32768), -1 when it does not play.
  virtual void StopChannel(uint32_t Channel) = 0;
  virtual int32_t GetChannelLevel(uint32_t Channel) const = 0;
  // Called by the frame loop once a frame: ends the ambient sound when its
  // time is over.
  virtual void Update() = 0;
};
using IGBassEnginePtr = std::shared_ptr<IGBassEngine>;

// For machines without sound and configurations that switch it off.
class TGSilentBassEngine : public IGBassEngine {
 public:
  void LoadFromConfig() override {}
  std::string GetCurrentMusic() const override { return std::string(); }
  int32_t GetMusicVolume() const override { return 0; }
  int32_t GetSoundVolume() const override { return 0; }
  int32_t GetAmbientVolume() const override { return 0; }
  bool IsMusicPlaying() const override { return false; }
  bool IsSoundPlaying(const std::string&) const override { return false; }
  bool GetMuted() const override { return false; }
  void SetMusicVolume(int32_t) override {}
  void SetSoundVolume(int32_t) override {}
  void SetAmbientVolume(int32_t) override {}
  void Pause(bool) override {}
  void SetMuted(bool) override {}
  void PlayAmbientSound(const std::string&, double, double, double) override {}
  void PlayMusic(const std::string&, bool, double, bool, int64_t) override {}
  void SetMusicPosition(int64_t) override {}
  int64_t GetMusicPosition() const override { return 0; }
  void FadeOutMusic(double) override {}
  void PlayModSound(const std::string&) override {}
  void StopModSound(const std::string&) override {}
  uint32_t PlaySound(const std::string&) override { return 0; }
  void StopSound(const std::string&) override {}
  void StopAllSamples() override {}
  void SlideMusicVolume(int32_t, double) override {}
  void SlideSoundVolume(int32_t, double) override {}
  void RestartMusic() override {}
  void SetTempo(float) override {}
  void StopChannel(uint32_t) override {}
  int32_t GetChannelLevel(uint32_t) const override { return 0; }
  void Update() override {}
};

struct TGTrack {
  std::string Name;
  std::string Src;
  audio::Handle Channel = 0;
  float BaseRate = 0;
  int32_t Volume = 100;
  int32_t From = 0;
  int32_t To = 0;
  bool IsStream = false;
  int32_t LoadError = audio::kOk;  // why a MOD track has no channel
  bool Reported = false;           // its failure is in the log already
  audio::SyncHandle LoopSync = 0;  // the loop sync PlayMusic set last
};

struct TGSound {
  std::string Name;
  int32_t Volume = 100;
  audio::Handle Handle = 0;
  bool AsStream = false;
};

struct TGSoundLib {
  std::string Src;
  int32_t Next = 0;
  std::vector<audio::Handle> Channels;
  std::vector<audio::SyncHandle> StopSyncs;  // per channel: the sync that ends its pattern
};

struct TGModSound {
  std::string Name;
  int32_t Pattern = 0;
  TGSoundLib* Lib = nullptr;
};

// How the engine is set up beyond its configuration.
struct TGBassEngineOptions {
  // Device: the default device, falling back to the no-sound device.
  audio::OutputKind Output = audio::OutputKind::Device;
  // Folder the "Src" paths are relative to; empty: the current folder.
  std::string DataFolder;
  // Millisecond clock of the ambient timer (wraps); empty: a steady clock.
  std::function<uint32_t()> Clock;
};

// Operations that make several mixer calls hold the mixer across them, so
// the output never mixes a block in between (a track started but not yet
// moved to its start, one slot faded but the other not yet raised).
class TGBassEngine : public IGBassEngine {
 public:
  explicit TGBassEngine(IGXMLNodePtr Config, TGBassEngineOptions Options = {});
  ~TGBassEngine() override;

  void LoadFromConfig() override;
  std::string GetCurrentMusic() const override { return FCurrentMusic; }
  int32_t GetMusicVolume() const override;
  int32_t GetSoundVolume() const override { return FSoundVolume; }
  int32_t GetAmbientVolume() const override;
  bool IsMusicPlaying() const override;
  bool IsSoundPlaying(const std::string& Name) const override;
  bool GetMuted() const override { return FMuted; }
  void SetMusicVolume(int32_t V) override;
  void SetSoundVolume(int32_t V) override;
  void SetAmbientVolume(int32_t V) override;
  void Pause(bool On) override;
  void SetMuted(bool On) override;
  void PlayAmbientSound(const std::string& Name, double FadeIn, double Duration, double FadeOut) override;
  void PlayMusic(const std::string& Name, bool Loop, double FadeTime, bool FadeIn, int64_t Position) override;
  void SetMusicPosition(int64_t Position) override;
  int64_t GetMusicPosition() const override;
  void FadeOutMusic(double Time) override;
  void PlayModSound(const std::string& Name) override;
  void StopModSound(const std::string& Name) override;
  uint32_t PlaySound(const std::string& Name) override;
  void StopSound(const std::string& Name) override;
  void StopAllSamples() override;
  void SlideMusicVolume(int32_t V, double Time) override;
  void SlideSoundVolume(int32_t V, double Time) override;
  void RestartMusic() override;
  void SetTempo(float Percent) override;
  void StopChannel(uint32_t Channel) override;
  int32_t GetChannelLevel(uint32_t Channel) const override;
  void Update() override;

  TGTrack& GetTrack(const std::string& Name);
  TGSound& GetSound(const std::string& Name);
  TGModSound& GetModSound(const std::string& Name);

  bool NoSound() const { return FNoSound; }
  // The mixer, for the synchronous output's Render and for inspection.
  audio::AudioMixer& Mixer() { return FMixer; }
  // The channel of the current music slot, 0 when none.
  audio::Handle CurrentMusicChannel() const { return FMusicChannels[FMusicSlot]; }
  audio::Handle AmbientChannel() const { return FAmbientChannel; }

 private:
  void AddTrack(const IGXMLNodePtr& Node);
  void AddSound(const IGXMLNodePtr& Node);
  void AddSoundLib(const IGXMLNodePtr& Node);
  std::string PathOf(const std::string& Src) const;
  uint32_t Now() const;

  IGXMLNodePtr FConfig;
  TGBassEngineOptions FOptions;
  audio::AudioMixer FMixer;
  bool FNoSound = false;
  bool FMuted = false;
  int32_t FSoundVolume = 75;
  int32_t FMusicVolume = 0;
  int32_t FAmbientVolume = 80;
  int32_t FSavedMusicVolume = 0;
  int32_t FSavedAmbientVolume = 0;
  std::vector<std::unique_ptr<TGTrack>> FTracks;
  std::vector<std::unique_ptr<TGSound>> FSounds;
  std::vector<std::unique_ptr<TGModSound>> FModSounds;
  std::vector<std::unique_ptr<TGSoundLib>> FSoundLibs;
  std::string FCurrentMusic;
  int32_t FMusicSlot = 0;
  audio::Handle FMusicChannels[2] = {0, 0};
  int32_t FTrackVolumes[2] = {100, 100};
  audio::Handle FLastModChannel = 0;
  audio::Handle FAmbientChannel = 0;
  audio::SyncHandle FAmbientSync = 0;
  uint32_t FAmbientFadeOut = 0;  // ms
  // The ambient timer: a deadline on the main thread's clock.
  bool FAmbientTimerOn = false;
  uint32_t FAmbientTimerDue = 0;
};

namespace UGBassEngine {

// The real engine when the default device opens, else the silent one.
IGBassEnginePtr CreateSoundEngine(const IGXMLNodePtr& Config, TGBassEngineOptions Options = {});

// The text of an audio error code, as the loop syncs report it.
std::string SyncErrorText(int32_t Code);

}  // namespace UGBassEngine
