/*
 * Turns game requests for music, sound effects and single MOD patterns into calls on one audio
 * mixer. LoadFromConfig opens the files up front; the play methods then find entries by name and
 * set volume, syncs and position on handles that already exist. Music alternates between two
 * slots, so one track can fade out while the next comes in. The play methods keep a Hold on the
 * mixer for their whole body, since sync callbacks run on its thread. Update has to be called
 * regularly, because it alone starts the fade-out of an ambient sound.
 */
#include "UGBassEngine.h"

#include <algorithm>
#include <chrono>

#include "TextCodec.h"
#include "UGUtils.h"

using namespace audio;

namespace {

// The flags of every MOD file: volume ramps, notes cut on a jump, the
// length scanned at load.
constexpr uint32_t kModFlags = kMusicPrescan | kMusicPosReset | kMusicRamps;  // 0x28400
static_assert(kModFlags == 0x28400);

// AddTrack compares this with the raw Src, before the data folder is added; a match opens as a
// plain stream without the tempo wrapper.
const char* const kPoemSrc = "sfx/tracks/ZVPoem.ogg";

std::string Code(int32_t E) {
  return "Code: " + UGUtils::IntToStr(E);
}

[[noreturn]] void Fail(const std::string& Where, int32_t E) {
  UGUtils::RaiseError(Where, Code(E));
}

void Check(const std::string& Where, int32_t E) {
  if (E != kOk) Fail(Where, E);
}

std::string Quoted(const std::string& S) {
  return "\"" + S + "\"";
}

bool EndsWith(const std::string& S, const std::string& Tail) {
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// Decides by the ending alone, and case counts: "a.ogg" is a stream, while "a.OGG" goes to the MOD
// loader.
bool IsStreamFile(const std::string& Src) {
  for (const char* Ext : {".mp3", ".mp2", ".mp1", ".ogg", ".wav", ".aiff"}) {
    if (EndsWith(Src, Ext)) return true;
  }
  return false;
}

// Volumes are kept in whole percent and the mixer is given factors: 80 becomes 0.8. Nothing is
// clamped here, so 150 gives 1.5.
float Level(int32_t V) {
  return static_cast<float>(V) / 100.0f;
}

// 1.5 seconds give 1500. Negative times become 0 and long ones stop at INT32_MAX, about 24.8 days,
// which also keeps the ambient due time within the range that the signed comparison in Update can
// tell apart.
uint32_t Ms(double Seconds) {
  const int64_t M = UGUtils::Round(Seconds * 1000);
  return static_cast<uint32_t>(std::clamp<int64_t>(M, 0, INT32_MAX));
}

int32_t NonNegative(const IGXMLNodePtr& Node, const std::string& Name, int32_t Default,
                    const std::string& Where) {
  const int32_t V = Node->GetIntDef(Name, Default);
  if (V < 0) UGUtils::RaiseError(Where, "\"" + Name + "\" must not be negative: " + UGUtils::IntToStr(V));
  return V;
}

// Syncs run on the mixer thread: they report a failed jump to the log and
// never raise.
SyncProc JumpTo(int64_t Position) {
  return [Position](AudioMixer& M, Handle C) {
    const int32_t E = M.SetPosition(C, Position);
    if (E != kOk) UGUtils::Log("LoopSyncProc: " + UGBassEngine::SyncErrorText(E));
  };
}

SyncProc StopIt() {
  return [](AudioMixer& M, Handle C) { M.Stop(C); };
}

}  // namespace

namespace UGBassEngine {

std::string SyncErrorText(int32_t Code) {
  switch (Code) {
    case kErrHandle:
      return "Handle is not a valid channel";
    case kErrPosition:
      return "The requested position is illegal";
    case kErrNotFile:
      return "The stream is not a file stream";
    case 37:
      return "The download has not yet reached the requested position";
    case kErrUnknown:
      return "Unknown problem";
    default:
      return "Very unknown problem";
  }
}

IGBassEnginePtr CreateSoundEngine(const IGXMLNodePtr& Config, TGBassEngineOptions Options) {
  // The probe runs whatever output the options ask for. A device that passes it but then fails to
  // open is handled by the constructor of TGBassEngine.
  if (AudioMixer::ProbeDefaultDevice() != kOk) return std::make_shared<TGSilentBassEngine>();
  return std::make_shared<TGBassEngine>(Config, std::move(Options));
}

}  // namespace UGBassEngine

TGBassEngine::TGBassEngine(IGXMLNodePtr Config, TGBassEngineOptions Options)
    : FConfig(std::move(Config)), FOptions(std::move(Options)) {
  int32_t E = FMixer.Open(FOptions.Output);
  // Only a real device falls back to the no-sound output, which keeps the mixer usable for loading
  // and playing. A failure of another output kind, or of the fallback itself, raises.
  if (E != kOk && FOptions.Output == OutputKind::Device) {
    FNoSound = true;
    E = FMixer.Open(OutputKind::NoSound);
  }
  if (E != kOk) Fail("TGBassEngine.Create", E);
}

// The handles are freed while the mixer is still open. The MOD sounds go before the libraries,
// because they point into them.
TGBassEngine::~TGBassEngine() {
  FAmbientTimerOn = false;
  for (auto& T : FTracks) {
    if (T->Channel) FMixer.Free(T->Channel);
  }
  FTracks.clear();
  FModSounds.clear();
  for (auto& S : FSounds) FMixer.Free(S->Handle);
  FSounds.clear();
  for (auto& L : FSoundLibs) {
    for (Handle C : L->Channels) FMixer.Free(C);
  }
  FSoundLibs.clear();
  FMixer.Close();
}

// The milliseconds are cut to 32 bits and wrap after about 49.7 days, so only the difference of
// two values means anything.
uint32_t TGBassEngine::Now() const {
  if (FOptions.Clock) return FOptions.Clock();
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string TGBassEngine::PathOf(const std::string& Src) const {
  // Src is taken as Windows-1251 text and converted to UTF-8; plain ASCII names come out
  // unchanged.
  const std::string Path = textcodec::Cp1251ToUtf8(Src);
  return FOptions.DataFolder.empty() ? Path : FOptions.DataFolder + "/" + Path;
}

// ------------------------------------------------------------------ loading

void TGBassEngine::LoadFromConfig() {
  const auto Tracks = FConfig->GetCollection("Track");
  for (int32_t I = 0; I < Tracks->Count(); ++I) AddTrack(Tracks->Item(I));
  const auto Sounds = FConfig->GetCollection("Sound");
  for (int32_t I = 0; I < Sounds->Count(); ++I) AddSound(Sounds->Item(I));
  const auto Libs = FConfig->GetCollection("ModSoundLib");
  for (int32_t I = 0; I < Libs->Count(); ++I) AddSoundLib(Libs->Item(I));
}

void TGBassEngine::AddTrack(const IGXMLNodePtr& Node) {
  const std::string Where = "TGBassEngine.AddTrack";
  auto T = std::make_unique<TGTrack>();
  T->Name = Node->GetString("Name");
  T->Src = Node->GetString("Src");
  T->From = NonNegative(Node, "From", 0, Where);
  T->To = NonNegative(Node, "To", 0, Where);
  T->Volume = Node->GetIntDef("Volume", 100);
  const std::string Path = PathOf(T->Src);
  T->IsStream = IsStreamFile(T->Src);
  if (T->IsStream) {
    // The poem's stream is itself the channel. Other streams are opened for decoding only and
    // wrapped in a looping tempo stream, which becomes the channel and lets SetTempo change its
    // speed.
    const bool Plain = T->Src == kPoemSrc;
    Handle S = 0;
    if (FMixer.CreateStream(Path, Plain ? 0u : static_cast<uint32_t>(kDecode), S) != kOk)
      UGUtils::RaiseError(Where, "Can't create stream from file " + Quoted(T->Src));
    if (Plain) {
      T->Channel = S;
    } else if (FMixer.CreateTempoStream(S, kLoop, T->Channel) != kOk) {
      // The track is not in FTracks yet, so the destructor would never reach this stream.
      FMixer.Free(S);
      UGUtils::RaiseError(Where, "Can't create tempo channel.");
    }
    // The rate at load is the 100 percent that SetTempo scales from.
    FMixer.GetRate(T->Channel, T->BaseRate);
  } else {
    // A MOD track that does not load is reported when it is played.
    T->LoadError = FMixer.LoadMusic(Path, kModFlags, T->Channel);
  }
  FTracks.push_back(std::move(T));
}

void TGBassEngine::AddSound(const IGXMLNodePtr& Node) {
  const std::string Where = "TGBassEngine.AddSound";
  auto S = std::make_unique<TGSound>();
  S->Name = Node->GetString("Name");
  const std::string Src = Node->GetString("Src");
  const int32_t Polyphony = Node->GetIntDef("Polyphony", 1);
  S->Volume = Node->GetIntDef("Volume", 100);
  S->AsStream = Node->GetBoolDef("AsStream", false);
  const std::string Path = PathOf(Src);
  // Polyphony matters only for samples. A streamed sound has a single handle, so playing it again
  // restarts it and cannot overlap.
  const int32_t E =
      S->AsStream ? FMixer.CreateStream(Path, 0, S->Handle) : FMixer.LoadSample(Path, Polyphony, S->Handle);
  if (E != kOk) UGUtils::RaiseError(Where, "Can't load sound " + Quoted(Src));
  FSounds.push_back(std::move(S));
}

void TGBassEngine::AddSoundLib(const IGXMLNodePtr& Node) {
  const std::string Where = "TGBassEngine.AddSoundLib";
  auto L = std::make_unique<TGSoundLib>();
  L->Src = Node->GetString("Src");
  const int32_t Polyphony = Node->GetIntDef("Polyphony", 1);
  // PlayModSound takes its channel index modulo the channel count, so a library without channels
  // would divide by zero.
  if (Polyphony < 1) Fail(Where, kErrIllegalParam);
  TGSoundLib* Lib = L.get();
  FSoundLibs.push_back(std::move(L));  // owned from here, so a failure frees what loaded
  for (int32_t I = 0; I < Polyphony; ++I) {
    Handle C = 0;
    Check(Where, FMixer.LoadMusic(PathOf(Lib->Src), kModFlags, C));
    // Channels and StopSyncs stay parallel: one index gives a channel and the stop sync pending on
    // it, with 0 for none.
    Lib->Channels.push_back(C);
    Lib->StopSyncs.push_back(0);
  }
  const auto Items = Node->GetCollection("ModSound");
  for (int32_t I = 0; I < Items->Count(); ++I) {
    const auto Item = Items->Item(I);
    auto M = std::make_unique<TGModSound>();
    M->Name = Item->GetString("Name");
    M->Pattern = Item->GetInt("Pattern");
    if (M->Pattern < 0)
      UGUtils::RaiseError(Where, "\"Pattern\" must not be negative: " + UGUtils::IntToStr(M->Pattern));
    // The raw pointer stays valid while FSoundLibs grows, because the vector moves the owning
    // pointers and not the libraries.
    M->Lib = Lib;
    FModSounds.push_back(std::move(M));
  }
}

// ------------------------------------------------------------------ look-ups

TGTrack& TGBassEngine::GetTrack(const std::string& Name) {
  for (auto It = FTracks.rbegin(); It != FTracks.rend(); ++It) {
    if ((*It)->Name == Name) return **It;
  }
  UGUtils::RaiseError("TGBassEngine.GetTrack", "Track " + Quoted(Name) + " not found");
}

TGSound& TGBassEngine::GetSound(const std::string& Name) {
  for (auto It = FSounds.rbegin(); It != FSounds.rend(); ++It) {
    if ((*It)->Name == Name) return **It;
  }
  UGUtils::RaiseError("TGBassEngine.GetSound", "Sound " + Quoted(Name) + " not found");
}

TGModSound& TGBassEngine::GetModSound(const std::string& Name) {
  for (auto It = FModSounds.rbegin(); It != FModSounds.rend(); ++It) {
    if ((*It)->Name == Name) return **It;
  }
  UGUtils::RaiseError("TGBassEngine.GetModSound", "Sound " + Quoted(Name) + " not found");
}

// ------------------------------------------------------------------ queries

int32_t TGBassEngine::GetMusicVolume() const {
  // While muted the live volume is 0, so callers are given the one that unmuting will bring back.
  return FMuted ? FSavedMusicVolume : FMusicVolume;
}

int32_t TGBassEngine::GetAmbientVolume() const {
  return FMuted ? FSavedAmbientVolume : FAmbientVolume;
}

bool TGBassEngine::IsMusicPlaying() const {
  // Only the current slot counts; an older track still fading out in the other slot does not.
  const Handle C = FMusicChannels[FMusicSlot];
  return C != 0 && FMixer.State(C) == ChannelState::Playing;
}

bool TGBassEngine::IsSoundPlaying(const std::string& Name) const {
  // The cast is needed because GetSound is not declared const, though it changes nothing.
  const auto& S = const_cast<TGBassEngine*>(this)->GetSound(Name);
  return FMixer.State(S.Handle) == ChannelState::Playing;
}

int64_t TGBassEngine::GetMusicPosition() const {
  int64_t P = -1;
  FMixer.GetPosition(FMusicChannels[FMusicSlot], P);
  return P;
}

// ------------------------------------------------------------------ volumes

void TGBassEngine::SetMusicVolume(int32_t V) {
  // While muted the value is only remembered, and SetMuted applies it later.
  if (FMuted) {
    FSavedMusicVolume = V;
    return;
  }
  FMusicVolume = V;
  // Both percentages multiply: volume 50 on a track with Volume 80 gives 0.5 * 0.8 = 0.4.
  FMixer.SetVolume(FMusicChannels[FMusicSlot], Level(V) * Level(FTrackVolumes[FMusicSlot]));
}

void TGBassEngine::SetSoundVolume(int32_t V) {
  FSoundVolume = V;
  // Only the MOD sound started last follows at once. Samples and streams take the new value when
  // they are next played.
  FMixer.SetVolume(FLastModChannel, Level(V));
}

void TGBassEngine::SetAmbientVolume(int32_t V) {
  if (FMuted) {
    FSavedAmbientVolume = V;
    return;
  }
  // Read when the next ambient sound starts; one already running keeps its level.
  FAmbientVolume = V;
}

void TGBassEngine::SlideMusicVolume(int32_t V, double Time) {
  if (FMuted) {
    FSavedMusicVolume = V;
    return;
  }
  FMixer.SlideVolume(FMusicChannels[FMusicSlot], Level(V) * Level(FTrackVolumes[FMusicSlot]), Ms(Time));
  FMusicVolume = V;
}

void TGBassEngine::SlideSoundVolume(int32_t V, double Time) {
  FMixer.SlideVolume(FLastModChannel, Level(V), Ms(Time));
  FSoundVolume = V;
}

void TGBassEngine::SetMuted(bool On) {
  // Without this check a second mute would save the zeros as the volumes to restore.
  if (On == FMuted) return;
  if (On) {
    FSavedMusicVolume = FMusicVolume;
    FSavedAmbientVolume = FAmbientVolume;
    // The zeros are set before FMuted turns true, because the setters then touch only the saved
    // values. Unmuting clears the flag first for the same reason.
    SetMusicVolume(0);
    SetAmbientVolume(0);
    FMuted = true;
    return;
  }
  FMuted = false;
  // A saved 0 needs no call, since the live volume is already 0.
  if (FSavedMusicVolume > 0) SetMusicVolume(FSavedMusicVolume);
  if (FSavedAmbientVolume > 0) SetAmbientVolume(FSavedAmbientVolume);
}

// Covers the MOD library channels and the streamed sounds; music and samples play on. Resuming
// starts only channels found paused, so one that had stopped before stays silent.
void TGBassEngine::Pause(bool On) {
  const auto Batch = FMixer.Hold();
  std::vector<Handle> Channels;
  for (const auto& L : FSoundLibs) Channels.insert(Channels.end(), L->Channels.begin(), L->Channels.end());
  for (const auto& S : FSounds) {
    if (S->AsStream) Channels.push_back(S->Handle);
  }
  for (Handle C : Channels) {
    const ChannelState State = FMixer.State(C);
    if (On && State == ChannelState::Playing) FMixer.Pause(C);
    if (!On && State == ChannelState::Paused) FMixer.Play(C, false);
  }
}

void TGBassEngine::SetTempo(float Percent) {
  const auto Batch = FMixer.Hold();
  // Only tempo streams take a rate; the plain "Poem" stream and MOD tracks
  // refuse it and keep their speed.
  for (const auto& T : FTracks) {
    // The percentage applies to the rate at load and not to the present one, so calls do not add
    // up: 150 on a base of 44100 gives 66150 each time.
    if (T->Channel) FMixer.SetTempoRate(T->Channel, Percent * T->BaseRate / 100.0f);
  }
}

// ------------------------------------------------------------------ music

void TGBassEngine::PlayMusic(const std::string& Name, bool Loop, double FadeTime, bool FadeIn,
                             int64_t Position) {
  const auto Batch = FMixer.Hold();
  // The poem is spoken at the louder of the two volumes, but mute silences
  // it as it does the music.
  const int32_t V = Name == "Poem" && !FMuted ? std::max(FMusicVolume, FSoundVolume) : FMusicVolume;
  // A track that is already running keeps its position and volume. The same name starts afresh
  // once the track has stopped.
  if (Name == FCurrentMusic && IsMusicPlaying()) return;
  FCurrentMusic = Name;
  TGTrack& T = GetTrack(Name);
  // The slide target is -1 where a sound is meant to end with its fade, and not just to go quiet.
  if (FMusicChannels[FMusicSlot]) FMixer.SlideVolume(FMusicChannels[FMusicSlot], -1, Ms(FadeTime));
  // With slot 0 in use, 1 - 0 picks slot 1, and slot 0 keeps the fading channel until a later
  // track takes it over. The switch happens even for a track without a channel, so later volume
  // and position calls do not reach the fading music.
  FMusicSlot = 1 - FMusicSlot;
  FMusicChannels[FMusicSlot] = T.Channel;
  FTrackVolumes[FMusicSlot] = T.Volume;
  const Handle C = T.Channel;
  if (!C) {
    // A MOD track is not checked at load; one that cannot be opened is not
    // worth a match: the old music fades as asked and this one stays silent.
    if (!T.Reported)
      UGUtils::Log("TGBassEngine.PlayMusic: track \"" + Name + "\" (" + T.Src + ") cannot be played, Code: " +
                   UGUtils::IntToStr(T.LoadError != kOk ? T.LoadError : kErrHandle));
    // Limits the log to one line per track, however often it is asked for.
    T.Reported = true;
    return;
  }
  // One loop sync per track: a replay replaces the one set before.
  if (T.LoopSync) {
    FMixer.RemoveSync(C, T.LoopSync);
    T.LoopSync = 0;
  }
  if (Loop) {
    // To is the last part included in the loop: with From 2 and To 5 the sync sits at (6, 0) and
    // jumps back to (2, 0). When both are 0 the whole track repeats from its end.
    if (T.From != 0 || T.To != 0) {
      FMixer.SetSync(C, SyncKind::MusicPosition, MusicPosition(T.To + 1, 0), JumpTo(MusicPosition(T.From, 0)),
                     T.LoopSync);
      FMixer.SetPosition(C, MusicPosition(T.From, 0));
    } else {
      FMixer.SetSync(C, SyncKind::End, 0, JumpTo(0), T.LoopSync);
    }
  }
  // A fade-in has to start from silence, whatever level an earlier play left on the channel.
  FMixer.SetVolume(C, 0);
  const float Target = Level(V) * Level(T.Volume);
  if (FadeIn) {
    FMixer.SlideVolume(C, Target, Ms(FadeTime));
  } else {
    FMixer.SetVolume(C, Target);
  }
  Check("TGBassEngine.PlayMusic/2", FMixer.Play(C, false));
  // This call comes last and so decides where play begins, even over the jump to From above. With
  // From 2, To 5 and Position -1, the music runs from 0 through 5 once and then repeats 2 to 5.
  FMixer.SetPosition(C, Position == -1 ? MusicPosition(0, 0) : Position);
}

void TGBassEngine::SetMusicPosition(int64_t Position) {
  if (FNoSound) return;
  FMixer.SetPosition(FMusicChannels[FMusicSlot], Position);
}

void TGBassEngine::FadeOutMusic(double Time) {
  // The slot and the track name stay as they are, so RestartMusic can still address this track.
  if (FMusicChannels[FMusicSlot]) FMixer.SlideVolume(FMusicChannels[FMusicSlot], -1, Ms(Time));
}

void TGBassEngine::RestartMusic() {
  const auto Batch = FMixer.Hold();
  const Handle C = FMusicChannels[FMusicSlot];
  if (!C) return;
  FMixer.Play(C, true);
  int32_t From = 0;
  // There is no break, so of several tracks with one name the last wins, as in GetTrack. A restart
  // goes to From, while PlayMusic with Position -1 goes to the very beginning.
  for (const auto& T : FTracks) {
    if (T->Name == FCurrentMusic) From = T->From;
  }
  FMixer.SetPosition(C, MusicPosition(From, 0));
}

// ------------------------------------------------------------------ sounds

uint32_t TGBassEngine::PlaySound(const std::string& Name) {
  const auto Batch = FMixer.Hold();
  // The mute check comes before the look-up, so an unknown name raises only while sound is on.
  if (FMuted) return 0;
  TGSound& S = GetSound(Name);
  // The product is rounded to whole percent first: a sound volume of 70 with Volume 50 gives 35,
  // so 0.35.
  const float V = static_cast<float>(UGUtils::Round(FSoundVolume * S.Volume / 100.0)) / 100.0f;
  if (S.AsStream) {
    FMixer.SetVolume(S.Handle, V);
    Check("TGBassEngine.PlaySound (Stream play)", FMixer.Play(S.Handle, true));
    return S.Handle;
  }
  Handle C = 0;
  const int32_t E = FMixer.SampleGetChannel(S.Handle, C);
  // When no channel is to be had or the sample handle is refused, the sound is dropped and 0
  // returned; other errors raise.
  if (E == kErrNoChannel || E == kErrHandle) return 0;
  Check("TGBassEngine.PlaySound/1", E);
  FMixer.SetVolume(C, V);
  Check("TGBassEngine.PlaySound/2", FMixer.Play(C, false));
  return C;
}

void TGBassEngine::StopSound(const std::string& Name) {
  TGSound& S = GetSound(Name);
  if (S.AsStream) {
    FMixer.Stop(S.Handle);
  } else {
    FMixer.SampleStop(S.Handle);
  }
}

void TGBassEngine::StopAllSamples() {
  for (const auto& S : FSounds) {
    if (!S->AsStream) FMixer.SampleStop(S->Handle);
  }
}

void TGBassEngine::StopChannel(uint32_t Channel) {
  FMixer.Stop(Channel);
}

int32_t TGBassEngine::GetChannelLevel(uint32_t Channel) const {
  return static_cast<int32_t>(FMixer.GetLevel(Channel));
}

void TGBassEngine::PlayModSound(const std::string& Name) {
  const auto Batch = FMixer.Hold();
  if (FMuted) return;
  TGModSound& M = GetModSound(Name);
  TGSoundLib& L = *M.Lib;
  // Next moves on before use, so the channels take turns: with three of them and Next at 2, (2 +
  // 1) % 3 gives 0. A sound still playing there is cut off. Afterwards Next names the channel just
  // used, which StopModSound and PlayAmbientSound rely on.
  L.Next = (L.Next + 1) % static_cast<int32_t>(L.Channels.size());
  const Handle C = L.Channels[L.Next];
  FMixer.Stop(C);
  // The channel's previous pattern end, or an ambient loop on it, goes.
  if (L.StopSyncs[L.Next]) FMixer.RemoveSync(C, L.StopSyncs[L.Next]);
  L.StopSyncs[L.Next] = 0;
  // The ambient loop sync would throw the new sound back to the ambient pattern, and a timer left
  // running would have Update act on an ambient sound that is gone.
  if (C == FAmbientChannel) {
    FMixer.RemoveSync(C, FAmbientSync);
    FAmbientSync = 0;
    FAmbientChannel = 0;
    FAmbientTimerOn = false;
  }
  // A sound is one pattern long: Pattern 4 starts at (4, 0) and stops on reaching (5, 0).
  FMixer.SetSync(C, SyncKind::MusicPosition, MusicPosition(M.Pattern + 1, 0), StopIt(), L.StopSyncs[L.Next]);
  FMixer.SetPosition(C, MusicPosition(M.Pattern, 0));
  FMixer.SetVolume(C, Level(FSoundVolume));
  FLastModChannel = C;
  Check("TGBassEngine.PlaySound", FMixer.Play(C, false));
}

void TGBassEngine::StopModSound(const std::string& Name) {
  // The name only selects the library. Whatever runs on the channel it used last is stopped, even
  // if that is another sound.
  const TGSoundLib& L = *GetModSound(Name).Lib;
  FMixer.Stop(L.Channels[L.Next]);
}

void TGBassEngine::PlayAmbientSound(const std::string& Name, double FadeIn, double Duration, double FadeOut) {
  const auto Batch = FMixer.Hold();
  if (FMuted) return;
  TGModSound& M = GetModSound(Name);
  TGSoundLib& L = *M.Lib;
  // Next is not advanced, so the ambient sound replaces the library's latest MOD sound. The next
  // PlayModSound moves on to another channel if there is one; with a Polyphony of 1 it takes this
  // one over.
  const Handle C = L.Channels[L.Next];
  FMixer.Stop(C);
  FAmbientTimerOn = true;
  // The due time marks the start of the fade-out: FadeIn 2 and Duration 10 put it 12000 ms from
  // now. The sum may wrap, which Update allows for.
  FAmbientTimerDue = Now() + Ms(FadeIn + Duration);
  FAmbientFadeOut = Ms(FadeOut);
  // The previous loop sync goes from the channel it was set on, which need
  // not be this one.
  if (FAmbientSync) FMixer.RemoveSync(FAmbientChannel, FAmbientSync);
  FAmbientSync = 0;
  // A stop sync left by a MOD sound could end the ambient loop when it reaches that sound's
  // pattern end.
  if (L.StopSyncs[L.Next]) FMixer.RemoveSync(C, L.StopSyncs[L.Next]);
  L.StopSyncs[L.Next] = 0;
  FAmbientChannel = C;
  // The MOD sound that played here is gone; sound-volume changes must not
  // reach the ambient sound (they would end its fade-out, and it would loop on).
  if (FLastModChannel == C) FLastModChannel = 0;
  FMixer.SetSync(C, SyncKind::MusicPosition, MusicPosition(M.Pattern + 1, 0),
                 JumpTo(MusicPosition(M.Pattern, 0)), FAmbientSync);
  FMixer.SetPosition(C, MusicPosition(M.Pattern, 0));
  FMixer.SetVolume(C, 0);
  FMixer.SlideVolume(C, Level(FAmbientVolume), Ms(FadeIn));
  Check("TGBassEngine.PlayAmbientSound", FMixer.Play(C, false));
}

void TGBassEngine::Update() {
  if (!FAmbientTimerOn) return;
  // Reading the difference as signed keeps the order right across the clock's wrap: with the due
  // time at 5, a clock of 0xFFFFFFFB gives -10, not yet due, and a clock of 7 gives 2.
  if (static_cast<int32_t>(Now() - FAmbientTimerDue) < 0) return;
  // The timer fires once; later frames must not start the fade again.
  FAmbientTimerOn = false;
  FMixer.SlideVolume(FAmbientChannel, -1, FAmbientFadeOut);
}
