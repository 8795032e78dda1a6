// The game's audio layer: one mixer with samples, decoded streams, looping
// tempo streams and MOD music, mixed to 44100 Hz stereo. Output goes to the
// SDL2 audio device, to a no-sound device that only advances time, or, in
// the synchronous mode, into buffers the caller asks for (no thread at all).
//
// Objects are addressed by handles (0 is never a handle). Every call takes
// the mixer lock; the lock is recursive, so a sync running on the mixer
// thread may call back into the mixer for its own channel without
// deadlocking. Calls report failures as error codes (kOk on success).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace audio {

using Handle = uint32_t;
using SyncHandle = uint32_t;

// Error codes. The numbers are the ones the game's error texts quote.
enum : int32_t {
  kOk = 0,
  kErrMemory = 1,
  kErrFileOpen = 2,
  kErrDriver = 3,
  kErrHandle = 5,
  kErrFormat = 6,
  kErrPosition = 7,
  kErrInit = 8,
  kErrAlready = 14,
  kErrNoChannel = 18,
  kErrIllegalType = 19,
  kErrIllegalParam = 20,
  kErrNoPlay = 24,
  kErrNotFile = 27,
  kErrUnknown = -1,
};

constexpr int32_t kOutputRate = 44100;

// Creation flags.
enum : uint32_t {
  kLoop = 0x4,              // streams and music: wrap at the end
  kMusicRamps = 0x400,      // music: smooth volume changes (always on here)
  kMusicPosReset = 0x8000,  // music: cut every playing note on a position jump
  kMusicPrescan = 0x20000,  // music: length known at load (always so here)
  kDecode = 0x200000,       // streams: decode only, a source for a tempo stream
};

enum class OutputKind { Device, NoSound, Synchronous };
enum class ChannelState { Stopped, Playing, Paused };
enum class SyncKind {
  MusicPosition,  // music: playback enters the order and row of the parameter
  End,            // any channel: playback reaches the end
};

// A music position: the order in the low 16 bits, the row in the high 16
// bits, the top bit of the 32 set. Positions without that bit are frames
// of the channel's own sample rate.
constexpr int64_t MusicPosition(int32_t Order, int32_t Row) {
  return static_cast<int64_t>(0x80000000u | (static_cast<uint32_t>(Row & 0x7FFF) << 16) |
                              static_cast<uint32_t>(Order & 0xFFFF));
}
constexpr bool IsMusicPosition(int64_t P) {
  return P >= 0 && (P & 0x80000000) != 0 && P <= 0xFFFFFFFF;
}
constexpr int32_t MusicOrder(int64_t P) {
  return static_cast<int32_t>(P & 0xFFFF);
}
constexpr int32_t MusicRow(int64_t P) {
  return static_cast<int32_t>((P >> 16) & 0x7FFF);
}

class AudioMixer;
// Runs on the mixer thread (in the synchronous mode: inside Render) with the
// mixer lock held. It must act only on its own channel and must not throw.
using SyncProc = std::function<void(AudioMixer& Mixer, Handle Channel)>;

class AudioMixer {
 public:
  AudioMixer();
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // Opens the output. Device: the default SDL audio device at 44100 Hz
  // stereo (float or 16-bit); NoSound: a thread that advances time without
  // output; Synchronous: nothing runs until Render is called.
  int32_t Open(OutputKind Kind);
  // Stops the output and frees every object.
  void Close();
  bool IsOpen() const;
  OutputKind Kind() const;
  // Whether the default device opens (it is closed again at once).
  static int32_t ProbeDefaultDevice();

  // Synchronous mode only (other modes: kErrIllegalType): mixes Frames
  // stereo frames into Out (interleaved, overwritten), running slides,
  // syncs and channel ends as the device would.
  int32_t Render(float* Out, int32_t Frames);
  // Stereo frames mixed since Open.
  int64_t FramesMixed() const;

  // A sound file decoded to memory, playable on at most Max channels at once.
  int32_t LoadSample(const std::string& Path, int32_t Max, Handle& Sample);
  // A new channel of the sample; kErrNoChannel while Max channels play or pause.
  int32_t SampleGetChannel(Handle Sample, Handle& Channel);
  // Stops every channel of the sample.
  int32_t SampleStop(Handle Sample);
  // A stream decoded from the file while it plays (WAV, AIFF, OGG, MP3...).
  int32_t CreateStream(const std::string& Path, uint32_t Flags, Handle& Stream);
  // Wraps a decoding stream (kDecode) in a playable stream whose sample rate
  // can change; the source belongs to the new stream from then on.
  int32_t CreateTempoStream(Handle Source, uint32_t Flags, Handle& Stream);
  // MOD music (MOD, XM, IT, S3M...) through libopenmpt.
  int32_t LoadMusic(const std::string& Path, uint32_t Flags, Handle& Music);
  // Frees a sample (with its channels), a stream or a music.
  int32_t Free(Handle H);

  // Starts or resumes the channel; Restart, or a channel that ended, plays
  // from the start.
  int32_t Play(Handle Channel, bool Restart);
  int32_t Stop(Handle Channel);
  int32_t Pause(Handle Channel);
  // Stopped for what is no playable channel.
  ChannelState State(Handle Channel) const;

  // Volume 0..1.
  int32_t SetVolume(Handle Channel, float Volume);
  int32_t GetVolume(Handle Channel, float& Volume) const;
  // Moves the volume to Target over Ms milliseconds of mixed time; a Target
  // of -1 fades to silence and then stops the channel.
  int32_t SlideVolume(Handle Channel, float Target, uint32_t Ms);
  bool IsSliding(Handle Channel) const;

  // Tempo streams only: the sample rate (100 Hz to 1 MHz), which moves speed
  // and pitch together.
  int32_t SetTempoRate(Handle Channel, float Rate);
  int32_t GetRate(Handle Channel, float& Rate) const;

  // Positions: frames of the channel's own rate; music channels report
  // music positions and take both forms. A stream takes the music position
  // of order 0, row 0 as its start.
  int32_t GetPosition(Handle Channel, int64_t& Position) const;
  int32_t SetPosition(Handle Channel, int64_t Position);

  // Holds the mixer lock for a sequence of calls, so that they all take
  // effect between the same two mixed blocks (the lock is recursive).
  [[nodiscard]] std::unique_lock<std::recursive_mutex> Hold() const { return std::unique_lock(FLock); }

  int32_t SetSync(Handle Channel, SyncKind Kind, int64_t Param, SyncProc Proc, SyncHandle& Sync);
  int32_t RemoveSync(Handle Channel, SyncHandle Sync);

  // The peaks of the last mixed block, left in the low 16 bits and right in
  // the high 16 bits, each 0..32768; 0xFFFFFFFF when the channel is not
  // playing or is no channel.
  uint32_t GetLevel(Handle Channel) const;

  struct Object;

 private:
  Object* Find(Handle H) const;
  Object* FindChannel(Handle H) const;
  // Takes the lock, finds the playable channel and hands it to F, returning
  // what F returns; Absent (kErrHandle in the first form) when Channel is no
  // playable channel.
  template <class Fn>
  int32_t WithChannel(Handle Channel, Fn&& F) const;
  template <class R, class Fn>
  R WithChannel(Handle Channel, R Absent, Fn&& F) const;
  Handle Add(std::unique_ptr<Object> O);
  void MixLocked(float* Out, int32_t Frames);
  void MixChannel(Object& C, float* Out, int32_t Frames);
  void FireSyncs(Object& C, SyncKind Kind);
  void CheckMusicSyncs(Object& C);
  int32_t SetPositionLocked(Object& C, int64_t Position);
  void RewindLocked(Object& C);
  void DeviceCallback(uint8_t* Stream, int32_t Len);
  struct Output;
  void NoSoundLoop(Output& Out);

  mutable std::recursive_mutex FLock;
  OutputKind FKind = OutputKind::Synchronous;
  bool FOpen = false;
  std::map<Handle, std::unique_ptr<Object>> FObjects;
  Handle FNextHandle = 1;
  SyncHandle FNextSync = 1;
  int64_t FFramesMixed = 0;
  std::unique_ptr<Output> FOutput;
};

}  // namespace audio
