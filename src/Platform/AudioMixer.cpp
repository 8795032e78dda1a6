/*
 * Mixes sounds, streamed files and tracker modules into one stereo float signal, delivered to an
 * SDL device, to a timed thread that discards it, or to a caller of Render. Everything hangs off a
 * handle table guarded by FLock: public calls look a handle up and change its state, and MixLocked
 * later reads that state, pulling frames from libsndfile or libopenmpt. Loading decodes or parses
 * outside the lock and then adds the object, which fails unless the mixer is open. Sync procedures
 * run on the mixing thread while it holds FLock.
 */
#include "AudioMixer.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <thread>
#include <utility>
#include <vector>

namespace audio {

namespace {

// Frames mixed per step: short enough for music syncs to land within a row.
constexpr int32_t kChunk = 256;
// Tempo-stream rates: a tenth to ten times any usual file rate.
constexpr float kMinRate = 100.0f;
constexpr float kMaxRate = 1000000.0f;
// libopenmpt's limit of virtual channels; notes are cut on all of them.
constexpr int32_t kMaxModChannels = 256;

// Stereo frames from some decoder at the decoder's own rate.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Up to Frames stereo frames into Dst; 0 at the end.
  virtual int32_t Read(float* Dst, int32_t Frames) = 0;
  // In both sources a failed seek returns false and leaves the tracked position as it was.
  virtual bool Seek(int64_t Frame) = 0;
  // Counts frames already handed out by Read, including those still buffered in a channel;
  // Object::Position subtracts these.
  virtual int64_t Tell() const = 0;
  virtual int32_t Rate() const = 0;
};

// Mono is copied to both sides, and of files with more than two channels just the first two are
// kept.
void ToStereo(const float* Src, int32_t Channels, int32_t Frames, float* Dst) {
  for (int32_t I = 0; I < Frames; ++I) {
    const float L = Src[I * Channels];
    const float R = Channels > 1 ? Src[I * Channels + 1] : L;
    Dst[2 * I] = L;
    Dst[2 * I + 1] = R;
  }
}

// Owns the libsndfile handle from Open until destruction. Objects come from Open alone, so FFile
// is set in each one.
class FileSource : public FrameSource {
 public:
  static std::unique_ptr<FileSource> Open(const std::string& Path, int32_t& Error) {
    SF_INFO Info{};
    SNDFILE* F = sf_open(Path.c_str(), SFM_READ, &Info);
    if (!F) {
      // libsndfile reports one failure for both cases, so a plain open tells them apart: a file
      // that can be read has an unsupported format, otherwise it could not be opened.
      Error = std::ifstream(Path).good() ? kErrFormat : kErrFileOpen;
      return nullptr;
    }
    // No FileSource owns the handle yet, so it is closed by hand here.
    if (Info.channels < 1 || Info.samplerate < 1) {
      sf_close(F);
      Error = kErrFormat;
      return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach.
    auto S = std::unique_ptr<FileSource>(new FileSource);
    S->FFile = F;
    S->FInfo = Info;
    Error = kOk;
    return S;
  }
  ~FileSource() override { sf_close(FFile); }
  int32_t Read(float* Dst, int32_t Frames) override {
    // sf_readf_float counts frames but writes one float per channel: 256 frames of a six-channel
    // file need 1536 floats.
    FScratch.resize(static_cast<size_t>(Frames) * FInfo.channels);
    const auto Got = static_cast<int32_t>(sf_readf_float(FFile, FScratch.data(), Frames));
    if (Got <= 0) return 0;
    ToStereo(FScratch.data(), FInfo.channels, Got, Dst);
    FPos += Got;
    return Got;
  }
  bool Seek(int64_t Frame) override {
    const sf_count_t P = sf_seek(FFile, Frame, SEEK_SET);
    if (P < 0) return false;
    FPos = P;
    return true;
  }
  int64_t Tell() const override { return FPos; }
  int32_t Rate() const override { return FInfo.samplerate; }

 private:
  FileSource() = default;
  SNDFILE* FFile = nullptr;
  SF_INFO FInfo{};
  int64_t FPos = 0;
  std::vector<float> FScratch;
};

// Decoded once and then shared read-only by the sample and its channels. The frame count is
// Frames.size() / 2.
struct SampleData {
  std::vector<float> Frames;  // interleaved stereo
  int32_t Rate = kOutputRate;
};

class MemorySource : public FrameSource {
 public:
  explicit MemorySource(std::shared_ptr<const SampleData> Data) : FData(std::move(Data)) {}
  int32_t Read(float* Dst, int32_t Frames) override {
    const int64_t Total = static_cast<int64_t>(FData->Frames.size() / 2);
    // Limits the copy to what is left: with 1000 frames in total and FPos at 900, a request for
    // 256 yields 100, and the next one yields 0.
    const auto N = static_cast<int32_t>(std::clamp<int64_t>(Total - FPos, 0, Frames));
    std::copy_n(FData->Frames.data() + 2 * FPos, 2 * N, Dst);
    FPos += N;
    return N;
  }
  bool Seek(int64_t Frame) override {
    // A seek to exactly the end is accepted; the next Read then returns 0.
    if (Frame < 0 || Frame > static_cast<int64_t>(FData->Frames.size() / 2)) return false;
    FPos = Frame;
    return true;
  }
  int64_t Tell() const override { return FPos; }
  int32_t Rate() const override { return FData->Rate; }

 private:
  std::shared_ptr<const SampleData> FData;
  int64_t FPos = 0;
};

struct SyncRec {
  SyncHandle Id;
  SyncKind Kind;
  int64_t Param;
  SyncProc Proc;
};

// NaN needs its own test because it fails every comparison in std::clamp and would pass through
// into the mix.
float Clamp01(float V) {
  return std::isnan(V) ? 0.0f : std::clamp(V, 0.0f, 1.0f);
}

}  // namespace

// One record serves all kinds, and Kind decides which fields count. A Sample holds Data and the
// list of its channels, Music plays through Mod, and the other kinds read from Source through the
// resampler. A decode stream that was turned into a tempo stream has given its Source away and is
// erased at once.
struct AudioMixer::Object {
  enum class Type { Sample, SampleChannel, Stream, TempoStream, Music } Kind;
  Handle Self = 0;
  uint32_t Flags = 0;
  // Sample
  std::shared_ptr<const SampleData> Data;
  // Limit on channels of this sample that are playing or paused; checked when a new one is
  // requested.
  int32_t Max = 1;
  std::vector<Handle> Channels;
  Handle Owner = 0;  // the sample of a sample channel
  // Channel state
  ChannelState State = ChannelState::Stopped;
  // Set when playback ran out rather than being stopped by a call, so that the next Play rewinds
  // even without Restart.
  bool Ended = false;
  float Volume = 1;
  float SlideTarget = 0;
  // Output frames left in the volume slide; 0 means no slide. It counts down only while the
  // channel is being mixed, so a paused channel keeps its slide pending.
  int64_t SlideLeft = 0;
  bool SlideStops = false;
  std::vector<SyncRec> Syncs;
  float PeakL = 0, PeakR = 0;
  bool Moved = false;  // a position was set while mixing
  // Decoded channels: the source and the resampler between its frames
  std::unique_ptr<FrameSource> Source;
  // Source frames consumed per second of output. It starts as the source's own rate, and
  // SetTempoRate may change it for tempo streams, shifting speed and pitch together.
  float Rate = kOutputRate;
  std::vector<float> In;  // buffered source frames
  int32_t InPos = 0, InCount = 0;
  // The two neighbouring source frames around the playing point; Frac is the distance from A
  // towards B. Both are valid only while Primed is set.
  float A[2] = {0, 0}, B[2] = {0, 0};
  double Frac = 0;
  bool Primed = false;
  bool SourceEnded = false;
  // Music
  std::unique_ptr<openmpt::module_ext> Mod;
  int32_t LastOrder = 0, LastRow = 0;

  bool IsChannel() const { return Kind != Type::Sample; }
  // A stream made with kDecode is raw material for CreateTempoStream, so FindChannel treats its
  // handle as unknown.
  bool Playable() const { return IsChannel() && !(Kind == Type::Stream && (Flags & kDecode)); }

  // Must follow every successful seek of Source, or frames buffered from the old position would
  // still be heard.
  void ResetResampler() {
    InPos = InCount = 0;
    Frac = 0;
    Primed = false;
    SourceEnded = false;
  }
  // Hands out one source frame, refilling the buffer when it runs dry. Once the source has ended
  // it is not read again until ResetResampler clears SourceEnded.
  bool NextInput(float* F) {
    if (InPos >= InCount) {
      if (SourceEnded) return false;
      In.resize(2 * kChunk);
      InCount = Source->Read(In.data(), kChunk);
      InPos = 0;
      if (InCount <= 0) {
        InCount = 0;
        SourceEnded = true;
        return false;
      }
    }
    F[0] = In[2 * InPos];
    F[1] = In[2 * InPos + 1];
    ++InPos;
    return true;
  }
  // Frames at the output rate, linearly interpolated; fewer at the end.
  int32_t ReadResampled(float* Dst, int32_t Frames) {
    // Equal rates need no interpolation, so the source is read straight into Dst. This is allowed
    // only with nothing buffered; a channel that began resampling stays on the slow path until a
    // reset, as its held frames would otherwise be skipped.
    if (Source->Rate() == kOutputRate && Rate == kOutputRate && !Primed && InPos >= InCount)
      return Source->Read(Dst, Frames);
    if (!Primed) {
      if (!NextInput(A)) return 0;
      // A source of a single frame has no neighbour, so A is used on both sides.
      if (!NextInput(B)) std::copy_n(A, 2, B);
      Primed = true;
    }
    // Source frames to advance per output frame: a Rate of half kOutputRate gives 0.5, so each
    // source frame spans two output frames. The lower bound keeps the step positive, without which
    // the loop below would never advance.
    const double Step = std::max(1.0, static_cast<double>(Rate)) / kOutputRate;
    int32_t N = 0;
    while (N < Frames) {
      // With a step above 1 several source frames may pass per output frame. When input runs out
      // Frac stays at 1 or more, so the next call returns 0 and the end is noticed.
      while (Frac >= 1.0) {
        std::copy_n(B, 2, A);
        if (!NextInput(B)) return N;
        Frac -= 1.0;
      }
      const auto T = static_cast<float>(Frac);
      Dst[2 * N] = A[0] + (B[0] - A[0]) * T;
      Dst[2 * N + 1] = A[1] + (B[1] - A[1]) * T;
      ++N;
      Frac += Step;
    }
    return N;
  }
  // The source frame that plays next.
  int64_t Position() const {
    // B has been read but not passed yet, hence the extra one. After 256 frames read and two taken
    // to prime A and B, 254 + 1 are pending and the position is 1.
    const int64_t Buffered = InCount - InPos + (Primed ? 1 : 0);
    return std::max<int64_t>(0, Source->Tell() - Buffered);
  }
};

// What belongs to one Open. Close takes it out of the mixer as a whole, so the device or thread
// can be shut down without holding FLock. Quit is guarded by WakeLock, not by FLock.
struct AudioMixer::Output {
  SDL_AudioDeviceID Device = 0;
  SDL_AudioFormat Format = AUDIO_F32SYS;
  std::vector<float> Buffer;
  std::thread Thread;
  std::mutex WakeLock;
  std::condition_variable Wake;
  bool Quit = false;
};

AudioMixer::AudioMixer() = default;

AudioMixer::~AudioMixer() {
  Close();
}

// Opens a throwaway mixer on the default device and passes on the error code, kOk if it works.
int32_t AudioMixer::ProbeDefaultDevice() {
  AudioMixer M;
  const int32_t E = M.Open(OutputKind::Device);
  M.Close();
  return E;
}

// Members change only after the device has opened, so a failed Open leaves the mixer closed and
// can be tried again.
int32_t AudioMixer::Open(OutputKind Kind) {
  std::unique_lock Guard(FLock);
  if (FOpen) return kErrAlready;
  auto Out = std::make_unique<Output>();
  if (Kind == OutputKind::Device) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return kErrDriver;
    SDL_AudioSpec Want{};
    Want.freq = kOutputRate;
    Want.format = AUDIO_F32SYS;
    Want.channels = 2;
    Want.samples = 1024;
    Want.callback = [](void* Self, Uint8* Stream, int Len) {
      static_cast<AudioMixer*>(Self)->DeviceCallback(Stream, Len);
    };
    Want.userdata = this;
    SDL_AudioSpec Have{};
    Out->Device = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, SDL_AUDIO_ALLOW_FORMAT_CHANGE);
    // DeviceCallback can write float and 16-bit samples only. For another native format the device
    // is reopened with no changes allowed, which makes SDL convert from float itself.
    if (Out->Device != 0 && Have.format != AUDIO_F32SYS && Have.format != AUDIO_S16SYS) {
      SDL_CloseAudioDevice(Out->Device);
      Out->Device = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, 0);
      Have.format = AUDIO_F32SYS;
    }
    if (Out->Device == 0) {
      // Balances the SDL_InitSubSystem above; on success Close does this.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return kErrDriver;
    }
    Out->Format = Have.format;
  }
  FKind = Kind;
  FOpen = true;
  FFramesMixed = 0;
  FOutput = std::move(Out);
  // The thread gets a plain reference to the Output. That holds because the object lives on the
  // heap and Close joins the thread before destroying it.
  if (Kind == OutputKind::NoSound)
    FOutput->Thread = std::thread([this, Out = FOutput.get()] { NoSoundLoop(*Out); });
  const SDL_AudioDeviceID Device = FOutput->Device;
  Guard.unlock();
  // SDL's audio thread holds the device lock while it calls back into ours,
  // so the device is started outside our lock.
  if (Device != 0) SDL_PauseAudioDevice(Device, 0);
  return kOk;
}

// Stops the output first and drops all objects last, so no mixing pass can meet a freed object. A
// second call returns early. It waits for the mixing thread, so it must not be called from a sync
// procedure.
void AudioMixer::Close() {
  std::unique_ptr<Output> Out;
  {
    std::unique_lock Guard(FLock);
    if (!FOpen) return;
    Out = std::move(FOutput);
    FOpen = false;
  }
  // The output stops outside the lock: its thread may be waiting for it.
  if (Out->Device != 0) {
    SDL_CloseAudioDevice(Out->Device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (Out->Thread.joinable()) {
    {
      // Setting Quit under WakeLock keeps the notification from falling between the loop's test of
      // Quit and its sleep.
      std::lock_guard W(Out->WakeLock);
      Out->Quit = true;
    }
    Out->Wake.notify_all();
    Out->Thread.join();
  }
  std::unique_lock Guard(FLock);
  FObjects.clear();
}

bool AudioMixer::IsOpen() const {
  std::unique_lock Guard(FLock);
  return FOpen;
}

OutputKind AudioMixer::Kind() const {
  std::unique_lock Guard(FLock);
  return FKind;
}

int64_t AudioMixer::FramesMixed() const {
  std::unique_lock Guard(FLock);
  return FFramesMixed;
}

void AudioMixer::DeviceCallback(uint8_t* Stream, int32_t Len) {
  std::unique_lock Guard(FLock);
  // Close empties FOutput before it stops the device, so a late callback lands here and plays
  // silence.
  if (!FOutput) {
    std::fill_n(Stream, Len, uint8_t{0});
    return;
  }
  const bool Float = FOutput->Format == AUDIO_F32SYS;
  // A stereo frame is 8 bytes as float and 4 as 16-bit: a Len of 8192 is 1024 float frames or 2048
  // 16-bit ones.
  const int32_t Frames = Len / (Float ? 8 : 4);
  auto& Buf = FOutput->Buffer;
  Buf.resize(static_cast<size_t>(2 * Frames));
  MixLocked(Buf.data(), Frames);
  if (Float) {
    std::copy_n(reinterpret_cast<const uint8_t*>(Buf.data()), static_cast<size_t>(8 * Frames), Stream);
    return;
  }
  // Summed channels can exceed full scale, and an unclamped value would not fit into 16 bits.
  auto* S16 = reinterpret_cast<int16_t*>(Stream);
  for (int32_t I = 0; I < 2 * Frames; ++I)
    S16[I] = static_cast<int16_t>(std::lrint(std::clamp(Buf[I], -1.0f, 1.0f) * 32767.0f));
}

// Stands in for a device: it mixes at real-time pace and throws the result away, so positions,
// slides and syncs advance as usual.
void AudioMixer::NoSoundLoop(Output& Out) {
  using Clock = std::chrono::steady_clock;
  const auto Start = Clock::now();
  std::vector<float> Buf(2 * kChunk);
  for (;;) {
    {
      std::unique_lock W(Out.WakeLock);
      if (Out.Wake.wait_for(W, std::chrono::milliseconds(10), [&Out] { return Out.Quit; })) return;
    }
    const double Elapsed = std::chrono::duration<double>(Clock::now() - Start).count();
    // Computed from the start time rather than by adding up waits, so inexact sleeps do not
    // accumulate into drift.
    const auto Due = static_cast<int64_t>(Elapsed * kOutputRate);
    std::unique_lock Guard(FLock);
    // After a long stall the mixer catches up by at most half a second.
    if (Due - FFramesMixed > kOutputRate / 2) FFramesMixed = Due - kOutputRate / 2;
    // Buf holds just kChunk frames, so the debt is paid in pieces: 441 frames due become 256 and
    // 185. MixLocked advances FFramesMixed, which ends the loop.
    while (FFramesMixed < Due) {
      MixLocked(Buf.data(), static_cast<int32_t>(std::min<int64_t>(kChunk, Due - FFramesMixed)));
    }
  }
}

// Only for mixers opened as Synchronous, where the caller alone drives time. Out needs room for 2
// * Frames floats.
int32_t AudioMixer::Render(float* Out, int32_t Frames) {
  std::unique_lock Guard(FLock);
  if (!FOpen || FKind != OutputKind::Synchronous) return kErrIllegalType;
  if (Frames < 0) return kErrIllegalParam;
  MixLocked(Out, Frames);
  return kOk;
}

// The caller holds FLock and provides 2 * Frames floats. Out is cleared first because the channels
// add to it.
void AudioMixer::MixLocked(float* Out, int32_t Frames) {
  std::fill_n(Out, 2 * Frames, 0.0f);
  // Channels can be added by syncs only on their own channel; collect first.
  std::vector<Object*> Playing;
  for (auto& [H, O] : FObjects) {
    if (O->IsChannel() && O->State == ChannelState::Playing) Playing.push_back(O.get());
  }
  for (Object* C : Playing) MixChannel(*C, Out, Frames);
  FFramesMixed += Frames;
}

// Works on copies of the records, since a procedure may add or remove syncs on the same channel
// and so invalidate the list. One removed during the round still runs in it.
void AudioMixer::FireSyncs(Object& C, SyncKind Kind) {
  std::vector<SyncRec> Due;
  for (const auto& S : C.Syncs) {
    if (S.Kind == Kind) Due.push_back(S);
  }
  for (auto& S : Due) S.Proc(*this, C.Self);
}

// Fires a sync when its row is reached or passed within its order, since a chunk can skip rows.
// For a sync at order 3, row 16, a step from row 14 to 17 fires it; the step from 17 to 18 does
// not, as it was already passed.
void AudioMixer::CheckMusicSyncs(Object& C) {
  const int32_t Order = C.Mod->get_current_order();
  const int32_t Row = C.Mod->get_current_row();
  if (Order == C.LastOrder && Row == C.LastRow) return;
  const int32_t PrevOrder = C.LastOrder, PrevRow = C.LastRow;
  // Stored before any procedure runs: one that sets the position updates these itself, and that
  // must not be overwritten.
  C.LastOrder = Order;
  C.LastRow = Row;
  std::vector<SyncRec> Due;
  for (const auto& S : C.Syncs) {
    if (S.Kind != SyncKind::MusicPosition) continue;
    const int32_t O = MusicOrder(S.Param), R = MusicRow(S.Param);
    const bool Now = Order == O && Row >= R;
    const bool Before = PrevOrder == O && PrevRow >= R;
    if (Now && !Before) Due.push_back(S);
  }
  if (Due.empty()) return;
  for (auto& S : Due) S.Proc(*this, C.Self);
}

// Adds one channel to Out in pieces of at most kChunk. State is tested again for each piece,
// because syncs, slides and the end of the source can change it midway.
void AudioMixer::MixChannel(Object& C, float* Out, int32_t Frames) {
  float Tmp[2 * kChunk];
  // The peaks cover a single mixing pass; GetLevel reports those of the latest one.
  C.PeakL = C.PeakR = 0;
  int32_t Done = 0;
  int32_t EmptyReads = 0;
  while (Done < Frames && C.State == ChannelState::Playing) {
    const int32_t Want = std::min(kChunk, Frames - Done);
    int32_t Got = 0;
    if (C.Mod) {
      Got = static_cast<int32_t>(C.Mod->read_interleaved_stereo(kOutputRate, static_cast<size_t>(Want), Tmp));
    } else {
      Got = C.ReadResampled(Tmp, Want);
    }
    if (Got > 0) {
      EmptyReads = 0;
      int32_t I = 0;
      for (; I < Got; ++I) {
        if (C.SlideLeft > 0) {
          // Dividing the remaining distance by the remaining frames gives a straight line: from 1
          // to 0 in four frames the volume goes 0.75, 0.5, 0.25, 0. The last frame is set to the
          // target outright, removing rounding error.
          C.Volume += (C.SlideTarget - C.Volume) / static_cast<float>(C.SlideLeft);
          if (--C.SlideLeft == 0) C.Volume = C.SlideTarget;
        }
        const float L = Tmp[2 * I] * C.Volume, R = Tmp[2 * I + 1] * C.Volume;
        Out[2 * (Done + I)] += L;
        Out[2 * (Done + I) + 1] += R;
        C.PeakL = std::max(C.PeakL, std::fabs(L));
        C.PeakR = std::max(C.PeakR, std::fabs(R));
        // A fade that ends in a stop cuts the piece short here. The increment before the break
        // counts the current frame as mixed.
        if (C.SlideLeft == 0 && C.SlideStops) {
          C.SlideStops = false;
          C.State = ChannelState::Stopped;
          ++I;
          break;
        }
      }
      Done += I;
      if (C.Mod && C.State == ChannelState::Playing) CheckMusicSyncs(C);
      continue;
    }
    // The end: a sync may move the position; else loop or stop.
    if (++EmptyReads > 2) {
      C.State = ChannelState::Stopped;
      break;
    }
    // Cleared so that the test below sees only position changes made by the End syncs.
    C.Moved = false;
    FireSyncs(C, SyncKind::End);
    if (C.State != ChannelState::Playing || C.Moved) continue;
    // Rewinding inside the loop fills the rest of the same buffer, so a loop has no gap.
    if (C.Flags & kLoop) {
      SetPositionLocked(C, 0);
      continue;
    }
    C.State = ChannelState::Stopped;
    C.Ended = true;
  }
}

AudioMixer::Object* AudioMixer::Find(Handle H) const {
  const auto It = FObjects.find(H);
  return It == FObjects.end() ? nullptr : It->second.get();
}

AudioMixer::Object* AudioMixer::FindChannel(Handle H) const {
  Object* O = Find(H);
  return O && O->Playable() ? O : nullptr;
}

template <class Fn>
int32_t AudioMixer::WithChannel(Handle Channel, Fn&& F) const {
  return WithChannel(Channel, int32_t{kErrHandle}, std::forward<Fn>(F));
}

// Looks the channel up and runs F with FLock held for the whole call, so F may use only the Locked
// helpers and the object itself. Absent is returned for handles that are unknown, samples or
// decode streams.
template <class R, class Fn>
R AudioMixer::WithChannel(Handle Channel, R Absent, Fn&& F) const {
  std::unique_lock Guard(FLock);
  Object* C = FindChannel(Channel);
  return C ? static_cast<R>(F(*C)) : Absent;
}

// The caller holds FLock. Handle 0 is skipped because the creating calls use it for failure, and
// handles in use are passed over when the counter wraps.
Handle AudioMixer::Add(std::unique_ptr<Object> O) {
  while (FNextHandle == 0 || FObjects.count(FNextHandle)) ++FNextHandle;
  const Handle H = FNextHandle++;
  O->Self = H;
  FObjects.emplace(H, std::move(O));
  return H;
}

// Decodes the whole file into memory before taking the lock, so mixing is not held up by a long
// load. Sample stays 0 on any error.
int32_t AudioMixer::LoadSample(const std::string& Path, int32_t Max, Handle& Sample) {
  Sample = 0;
  if (Max < 1) return kErrIllegalParam;
  int32_t Error = kOk;
  auto Src = FileSource::Open(Path, Error);
  if (!Src) return Error;
  auto Data = std::make_shared<SampleData>();
  Data->Rate = Src->Rate();
  float Buf[2 * kChunk];
  for (int32_t N; (N = Src->Read(Buf, kChunk)) > 0;)
    Data->Frames.insert(Data->Frames.end(), Buf, Buf + 2 * N);
  auto O = std::make_unique<Object>();
  O->Kind = Object::Type::Sample;
  O->Data = std::move(Data);
  O->Max = Max;
  std::unique_lock Guard(FLock);
  if (!FOpen) return kErrInit;
  Sample = Add(std::move(O));
  return kOk;
}

// A new channel begins Stopped, and the clean-up here frees stopped ones. It therefore has to be
// played before the next request for the same sample, or its handle is gone. Paused channels keep
// their place.
int32_t AudioMixer::SampleGetChannel(Handle Sample, Handle& Channel) {
  std::unique_lock Guard(FLock);
  Channel = 0;
  Object* S = Find(Sample);
  if (!S || S->Kind != Object::Type::Sample) return kErrHandle;
  // Channels that stopped are freed; the rest count against the limit.
  std::vector<Handle> Busy;
  for (Handle H : S->Channels) {
    if (FObjects.at(H)->State == ChannelState::Stopped) {
      FObjects.erase(H);
    } else {
      Busy.push_back(H);
    }
  }
  // Stored even when the limit is then hit, as the list must not name erased channels: SampleStop
  // looks them up with at(), which throws on a missing handle.
  S->Channels = Busy;
  if (static_cast<int32_t>(Busy.size()) >= S->Max) return kErrNoChannel;
  auto C = std::make_unique<Object>();
  C->Kind = Object::Type::SampleChannel;
  C->Source = std::make_unique<MemorySource>(S->Data);
  C->Rate = static_cast<float>(S->Data->Rate);
  C->Owner = Sample;
  Channel = Add(std::move(C));
  S->Channels.push_back(Channel);
  return kOk;
}

int32_t AudioMixer::SampleStop(Handle Sample) {
  std::unique_lock Guard(FLock);
  Object* S = Find(Sample);
  if (!S || S->Kind != Object::Type::Sample) return kErrHandle;
  for (Handle H : S->Channels) FObjects.at(H)->State = ChannelState::Stopped;
  return kOk;
}

int32_t AudioMixer::CreateStream(const std::string& Path, uint32_t Flags, Handle& Stream) {
  Stream = 0;
  int32_t Error = kOk;
  auto Src = FileSource::Open(Path, Error);
  if (!Src) return Error;
  auto O = std::make_unique<Object>();
  O->Kind = Object::Type::Stream;
  O->Flags = Flags;
  O->Rate = static_cast<float>(Src->Rate());
  O->Source = std::move(Src);
  std::unique_lock Guard(FLock);
  if (!FOpen) return kErrInit;
  Stream = Add(std::move(O));
  return kOk;
}

// Takes over the decoder of a kDecode stream. On success the source handle ceases to exist and
// only the new one may be used; on error the source is left intact.
int32_t AudioMixer::CreateTempoStream(Handle Source, uint32_t Flags, Handle& Stream) {
  std::unique_lock Guard(FLock);
  Stream = 0;
  Object* S = Find(Source);
  if (!S) return kErrHandle;
  if (S->Kind != Object::Type::Stream || !(S->Flags & kDecode)) return kErrIllegalType;
  auto O = std::make_unique<Object>();
  O->Kind = Object::Type::TempoStream;
  O->Flags = Flags & ~kDecode;
  O->Rate = S->Rate;
  O->Source = std::move(S->Source);
  FObjects.erase(Source);
  Stream = Add(std::move(O));
  return kOk;
}

int32_t AudioMixer::LoadMusic(const std::string& Path, uint32_t Flags, Handle& Music) {
  Music = 0;
  std::ifstream F(Path, std::ios::binary);
  if (!F) return kErrFileOpen;
  const std::vector<char> Bytes((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
  std::unique_ptr<openmpt::module_ext> Mod;
  try {
    Mod = std::make_unique<openmpt::module_ext>(Bytes);
    // Playing once makes the end show up as an empty read, so End syncs and kLoop are handled in
    // MixChannel as for other channels.
    Mod->set_repeat_count(0);
    Mod->ctl_set_text("play.at_end", "continue");
  } catch (const std::exception&) {
    return kErrFormat;
  }
  auto O = std::make_unique<Object>();
  O->Kind = Object::Type::Music;
  O->Flags = Flags;
  O->Mod = std::move(Mod);
  // The starting row counts as already reached, so a sync placed on it does not fire at the first
  // start.
  O->LastOrder = O->Mod->get_current_order();
  O->LastRow = O->Mod->get_current_row();
  std::unique_lock Guard(FLock);
  if (!FOpen) return kErrInit;
  Music = Add(std::move(O));
  return kOk;
}

int32_t AudioMixer::Free(Handle H) {
  std::unique_lock Guard(FLock);
  Object* O = Find(H);
  // Sample channels are freed only through their sample, whose list would otherwise keep a dead
  // handle.
  if (!O || O->Kind == Object::Type::SampleChannel) return kErrHandle;
  if (O->Kind == Object::Type::Sample) {
    for (Handle C : O->Channels) FObjects.erase(C);
  }
  FObjects.erase(H);
  return kOk;
}

void AudioMixer::RewindLocked(Object& C) {
  SetPositionLocked(C, 0);
  C.Ended = false;
}

// Continues from the current position after Pause or Stop; rewinds if asked to or if the channel
// had run to its end.
int32_t AudioMixer::Play(Handle Channel, bool Restart) {
  return WithChannel(Channel, [&](Object& C) {
    if (Restart || C.Ended) RewindLocked(C);
    C.State = ChannelState::Playing;
    return kOk;
  });
}

int32_t AudioMixer::Stop(Handle Channel) {
  return WithChannel(Channel, [](Object& C) {
    C.State = ChannelState::Stopped;
    C.SlideLeft = 0;
    C.SlideStops = false;
    return kOk;
  });
}

int32_t AudioMixer::Pause(Handle Channel) {
  return WithChannel(Channel, [](Object& C) {
    if (C.State != ChannelState::Playing) return kErrNoPlay;
    C.State = ChannelState::Paused;
    return kOk;
  });
}

// An unknown handle reads as Stopped, so a freed channel needs no special case.
ChannelState AudioMixer::State(Handle Channel) const {
  return WithChannel(Channel, ChannelState::Stopped, [](const Object& C) { return C.State; });
}

int32_t AudioMixer::SetVolume(Handle Channel, float Volume) {
  return WithChannel(Channel, [&](Object& C) {
    // A direct volume cancels a running slide, including the stop it may have been heading for.
    C.Volume = Clamp01(Volume);
    C.SlideLeft = 0;
    C.SlideStops = false;
    return kOk;
  });
}

int32_t AudioMixer::GetVolume(Handle Channel, float& Volume) const {
  return WithChannel(Channel, [&](const Object& C) {
    Volume = C.Volume;
    return kOk;
  });
}

// A negative Target means fade to silence and then stop. With Ms at 0 the result is applied at
// once, since the mixer acts on slides only while frames are left to count.
int32_t AudioMixer::SlideVolume(Handle Channel, float Target, uint32_t Ms) {
  return WithChannel(Channel, [&](Object& C) {
    const bool Stops = Target < 0;
    C.SlideTarget = Stops ? 0.0f : Clamp01(Target);
    C.SlideStops = Stops;
    // Widened to 64 bits before multiplying, as a long slide would overflow 32 bits.
    C.SlideLeft = static_cast<int64_t>(Ms) * kOutputRate / 1000;
    if (C.SlideLeft == 0) {
      C.Volume = C.SlideTarget;
      if (Stops) {
        C.State = ChannelState::Stopped;
        C.SlideStops = false;
      }
    }
    return kOk;
  });
}

bool AudioMixer::IsSliding(Handle Channel) const {
  return WithChannel(Channel, false, [](const Object& C) { return C.SlideLeft > 0; });
}

int32_t AudioMixer::SetTempoRate(Handle Channel, float Rate) {
  return WithChannel(Channel, [&](Object& C) {
    if (C.Kind != Object::Type::TempoStream) return kErrIllegalType;
    // Written as a negated range so that NaN is refused too.
    if (!(Rate >= kMinRate && Rate <= kMaxRate)) return kErrIllegalParam;
    C.Rate = Rate;
    return kOk;
  });
}

int32_t AudioMixer::GetRate(Handle Channel, float& Rate) const {
  return WithChannel(Channel, [&](const Object& C) {
    Rate = C.Mod ? static_cast<float>(kOutputRate) : C.Rate;
    return kOk;
  });
}

// Music reports an encoded order and row, other channels a frame number at the source's own rate.
int32_t AudioMixer::GetPosition(Handle Channel, int64_t& Position) const {
  return WithChannel(Channel, [&](const Object& C) {
    Position = C.Mod ? MusicPosition(C.Mod->get_current_order(), C.Mod->get_current_row()) : C.Position();
    return kOk;
  });
}

int32_t AudioMixer::SetPosition(Handle Channel, int64_t Position) {
  return WithChannel(Channel, [&](Object& C) { return SetPositionLocked(C, Position); });
}

// A plain number means output frames for music, so kOutputRate is one second, but source frames
// for other channels. An encoded order and row suits music; elsewhere only order 0, row 0 is
// accepted, as the start. The caller holds FLock.
int32_t AudioMixer::SetPositionLocked(Object& C, int64_t Position) {
  if (Position < 0) return kErrPosition;
  if (C.Mod) {
    if (IsMusicPosition(Position)) {
      const int32_t Order = MusicOrder(Position), Row = MusicRow(Position);
      if (Order >= C.Mod->get_num_orders()) return kErrPosition;
      C.Mod->set_position_order_row(Order, Row);
    } else {
      C.Mod->set_position_seconds(static_cast<double>(Position) / kOutputRate);
    }
    // Notes still sounding from the old position are cut only if the music was loaded with this
    // flag.
    if (C.Flags & kMusicPosReset) {
      auto* Interactive =
          static_cast<openmpt::ext::interactive*>(C.Mod->get_interface(openmpt::ext::interactive_id));
      for (int32_t I = 0; Interactive && I < kMaxModChannels; ++I) {
        try {
          Interactive->stop_note(I);
        } catch (const openmpt::exception&) {
          break;  // past the last channel
        }
      }
    }
    // Takes the new place as the last one seen, so a jump does not itself fire music syncs.
    C.LastOrder = C.Mod->get_current_order();
    C.LastRow = C.Mod->get_current_row();
  } else {
    if (IsMusicPosition(Position)) {
      if (MusicOrder(Position) != 0 || MusicRow(Position) != 0) return kErrPosition;
      Position = 0;
    }
    if (!C.Source->Seek(Position)) return kErrPosition;
    // Only after a successful seek; a refused one leaves the buffered frames playing on.
    C.ResetResampler();
  }
  C.Ended = false;
  C.Moved = true;
  return kOk;
}

// Param matters only for MusicPosition, which needs a music channel and an encoded order and row.
// Sync stays 0 on failure.
int32_t AudioMixer::SetSync(Handle Channel, SyncKind Kind, int64_t Param, SyncProc Proc, SyncHandle& Sync) {
  Sync = 0;
  return WithChannel(Channel, [&](Object& C) {
    if (!Proc) return kErrIllegalParam;
    if (Kind == SyncKind::MusicPosition && (!C.Mod || !IsMusicPosition(Param))) return kErrIllegalType;
    Sync = FNextSync++;
    C.Syncs.push_back(SyncRec{Sync, Kind, Param, std::move(Proc)});
    return kOk;
  });
}

int32_t AudioMixer::RemoveSync(Handle Channel, SyncHandle Sync) {
  return WithChannel(Channel, [&](Object& C) {
    const auto It =
        std::find_if(C.Syncs.begin(), C.Syncs.end(), [&](const SyncRec& S) { return S.Id == Sync; });
    if (It == C.Syncs.end()) return kErrHandle;
    C.Syncs.erase(It);
    return kOk;
  });
}

// Packs the left peak into the low and the right into the high 16 bits, with 32768 as full scale:
// peaks of 0.5 and 1.0 give 0x80004000. A half never exceeds 0x8000, so kSilent cannot be mistaken
// for a level, and a playing but quiet channel returns 0.
uint32_t AudioMixer::GetLevel(Handle Channel) const {
  constexpr uint32_t kSilent = 0xFFFFFFFFu;
  return WithChannel(Channel, kSilent, [](const Object& C) {
    if (C.State != ChannelState::Playing) return kSilent;
    const auto Scale = [](float P) {
      return static_cast<uint32_t>(std::lrint(std::min(P, 1.0f) * 32768.0f));
    };
    return Scale(C.PeakL) | (Scale(C.PeakR) << 16);
  });
}

}  // namespace audio
