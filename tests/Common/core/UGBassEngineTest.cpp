/*
 * Drives the sound engine over small generated sounds and checks music, samples, streams, sounds
 * cut from MOD patterns, ambient loops, volumes, muting and pausing. The fixture's engine uses
 * synchronous output, so audio advances only when a test renders frames, and results can be
 * compared at exact frame positions. Ambient timers follow a separate millisecond clock that the
 * test moves by hand and the engine reads in Update. The last tests cover the fallback to a silent
 * engine and the shipped tracks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "SoundSynth.h"
#include "TestSupport.h"
#include "UGBassEngine.h"
#include "UGConfigProcessor.h"

namespace {

using namespace audio;
using ::testing::HasSubstr;

// Orders of four rows at speed 2, tempo 125: 7056 frames each.
constexpr int32_t kOrderFrames = 4 * 2 * 882;

// A data folder of small generated sounds, made once for the whole suite.
const std::filesystem::path& Data() {
  static const std::filesystem::path Dir = [] {
    auto D = testsupport::MakeTempDir("sounds");
    std::filesystem::create_directories(D / "sfx/tracks");
    // The low rate of 22050 is there for the tempo test, which needs a base rate other than 44100.
    WriteTone((D / "a.ogg").string(), ToneFormat::Ogg, {.Seconds = 1.0, .Rate = 22050});
    WriteTone((D / "b.wav").string(), ToneFormat::Wav, {.Seconds = 0.2});
    WriteTone((D / "sfx/tracks/ZVPoem.ogg").string(), ToneFormat::Ogg, {.Seconds = 0.3});
    WriteTone((D / "beep.wav").string(), ToneFormat::Wav, {.Seconds = 0.1});
    // Amplitude 0.5 and the configured volume of 50 together give the level of 8192 that the voice
    // level test expects.
    WriteTone((D / "sine.aiff").string(), ToneFormat::Aiff,
              {.Seconds = 0.5, .Frequency = 441, .Amplitude = 0.5f});
    // Order number and pattern number agree here, so a test can tell from the order which pattern
    // is playing. Two orders lie beyond the loop end 5, so running past it would show.
    WriteModule((D / "song.mod").string(), ModuleSpec{{0, 1, 2, 3, 4, 5, 6, 7}, 4, 2, 125});
    WriteModule((D / "lib.mod").string(), ModuleSpec{{0, 1, 2, 3, 4, 5}, 4, 2, 125});
    return D;
  }();
  return Dir;
}

// Paths are relative to the folder made by Data. "Gone" has no file on purpose: a module track is
// opened when it is played, so loading this configuration still succeeds, whereas a missing ogg or
// wav raises at load.
const char* const kConfig = R"(<CoreConfig>
  <Track Name="A" Src="a.ogg" Volume="50"/>
  <Track Name="B" Src="b.wav"/>
  <Track Name="Poem" Src="sfx/tracks/ZVPoem.ogg"/>
  <Track Name="Song" Src="song.mod" From="2" To="5"/>
  <Track Name="Gone" Src="gone.xm"/>
  <Sound Name="Beep" Src="beep.wav"/>
  <Sound Name="Sine" Src="sine.aiff" Polyphony="2" Volume="50"/>
  <Sound Name="Voice" Src="sine.aiff" AsStream="1"/>
  <ModSoundLib Src="lib.mod" Polyphony="3">
    <ModSound Name="Jingle" Pattern="1"/>
    <ModSound Name="Wind" Pattern="2"/>
    <ModSound Name="Rain" Pattern="3"/>
  </ModSoundLib>
</CoreConfig>)";

class BassEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { Engine = Make(kConfig); }
  // The engine reads time through the fixture's Clock, so it must not outlive the fixture.
  // LoadFromConfig is a separate step after construction and raises on missing files, which the
  // error test uses.
  std::unique_ptr<TGBassEngine> Make(const std::string& Xml) {
    TGBassEngineOptions O;
    O.Output = OutputKind::Synchronous;
    O.DataFolder = Data().string();
    O.Clock = [this] { return Clock; };
    auto E = std::make_unique<TGBassEngine>(UGXML::LoadXML(Xml), O);
    E->LoadFromConfig();
    return E;
  }
  // Renders in blocks of at most 1024 stereo frames, two floats each. Run(2205), for example,
  // renders 1024, 1024 and 157 frames. Fades and loops move on only through this call.
  void Run(int32_t Frames) {
    std::vector<float> Buf(2 * 1024);
    while (Frames > 0) {
      const int32_t N = std::min(Frames, 1024);
      ASSERT_EQ(Engine->Mixer().Render(Buf.data(), N), kOk);
      Frames -= N;
    }
  }
  // Starts at -1, which is no valid volume, so a call that sets nothing cannot pass for silence.
  float Volume(Handle C) {
    float V = -1;
    Engine->Mixer().GetVolume(C, V);
    return V;
  }
  ChannelState State(Handle C) { return Engine->Mixer().State(C); }
  // A module position packs more than the order, so MusicOrder takes the order number out of it.
  int32_t Order(Handle C) {
    int64_t P = 0;
    Engine->Mixer().GetPosition(C, P);
    return MusicOrder(P);
  }
  // Milliseconds, independent of the frames rendered: moving it does not advance audio, and Run
  // does not move it.
  uint32_t Clock = 1000;
  std::unique_ptr<TGBassEngine> Engine;
};

TEST_F(BassEngineTest, SameTrackDoesNotRestartAndAnotherCrossFades) {
  Engine->SetMusicVolume(60);
  Engine->PlayMusic("A", true, 0.1, false, -1);
  const Handle A = Engine->CurrentMusicChannel();
  EXPECT_EQ(Engine->GetCurrentMusic(), "A");
  EXPECT_TRUE(Engine->IsMusicPlaying());
  EXPECT_FLOAT_EQ(Volume(A), 0.6f * 0.5f) << "music volume times track volume";
  Run(4410);
  const int64_t Before = Engine->GetMusicPosition();
  EXPECT_GT(Before, 0);
  Engine->PlayMusic("A", true, 0.1, false, -1);
  EXPECT_EQ(Engine->GetMusicPosition(), Before);

  Engine->PlayMusic("B", true, 0.1, true, -1);
  const Handle B = Engine->CurrentMusicChannel();
  EXPECT_NE(A, B);
  EXPECT_FLOAT_EQ(Volume(B), 0.0f) << "a fade-in starts silent";
  // The fade of 0.1 s lasts 4410 frames, so 2205 is its middle: the old track has gone from 0.3 to
  // 0.15, the new one from 0 to 0.3 of its 0.6.
  Run(2205);
  EXPECT_NEAR(Volume(A), 0.15f, 0.01f);
  EXPECT_NEAR(Volume(B), 0.3f, 0.01f);
  // 4505 frames in total, a little past the end of the fade, when the old track has to be stopped
  // and not just silent.
  Run(2300);
  EXPECT_EQ(State(A), ChannelState::Stopped);
  EXPECT_FLOAT_EQ(Volume(B), 0.6f);
  // Without fade-in the new track jumps to its volume; B wraps as a loop.
  Run(44100);
  EXPECT_EQ(State(B), ChannelState::Playing);
  Engine->PlayMusic("A", false, 0, false, -1);
  EXPECT_FLOAT_EQ(Volume(A), 0.3f);
  EXPECT_EQ(State(B), ChannelState::Stopped) << "a zero fade stops at once";
  EXPECT_EQ(Engine->GetMusicPosition(), 0) << "position -1 starts from the beginning";
}

TEST_F(BassEngineTest, ModTrackLoopsBetweenItsPatterns) {
  Engine->PlayMusic("Song", true, 0, false, -1);
  const Handle C = Engine->CurrentMusicChannel();
  EXPECT_EQ(Order(C), 0) << "position -1 starts at pattern 0";
  std::vector<int32_t> Orders;
  // Steps of a quarter order, 1764 frames, so that no order is skipped. Sixty of them cover 15
  // orders, enough to play 0 to 5 once and then go round 2 to 5 more than twice.
  for (int32_t I = 0; I < 60; ++I) {
    Run(kOrderFrames / 4);
    if (Orders.empty() || Orders.back() != Order(C)) Orders.push_back(Order(C));
  }
  EXPECT_EQ(*std::max_element(Orders.begin(), Orders.end()), 5);
  const auto Five = std::find(Orders.begin(), Orders.end(), 5);
  ASSERT_NE(Five, Orders.end());
  ASSERT_NE(Five + 1, Orders.end());
  // After the last pattern, To, the track jumps back to From, not to the start of the module.
  EXPECT_EQ(*(Five + 1), 2);
  EXPECT_EQ(State(C), ChannelState::Playing);
  // RestartMusic goes back to the loop start.
  Engine->RestartMusic();
  EXPECT_EQ(Order(C), 2);
}

TEST_F(BassEngineTest, UnloopedTrackEndsAndPoemTakesTheLouderVolume) {
  Engine->SetMusicVolume(30);
  Engine->PlayMusic("Poem", false, 0, false, 0);
  const Handle P = Engine->CurrentMusicChannel();
  EXPECT_FLOAT_EQ(Volume(P), 0.75f) << "the sound volume 75 beats the music volume 30";
  // Half a second is longer than the 0.3 s of the poem, so it ends by itself.
  Run(44100 / 2);
  EXPECT_EQ(State(P), ChannelState::Stopped);
  EXPECT_FALSE(Engine->IsMusicPlaying());
  Engine->SetSoundVolume(10);
  Engine->PlayMusic("Poem", false, 0, false, 0);
  EXPECT_FLOAT_EQ(Volume(P), 0.3f);
  Engine->SetSoundVolume(75);
  Engine->SetMuted(true);
  // Asking for the track that is already playing does nothing, so another track goes in between to
  // make the poem really start while muted.
  Engine->PlayMusic("B", false, 0, false, 0);
  Engine->PlayMusic("Poem", false, 0, false, 0);
  EXPECT_FLOAT_EQ(Volume(P), 0.0f) << "muted, the poem is as silent as the music";
  Engine->SetMuted(false);
  // Unmuting applies the music volume of 30, although the sound volume is 75 again. The louder of
  // the two is picked when the poem starts.
  EXPECT_FLOAT_EQ(Volume(P), 0.3f);
}

TEST_F(BassEngineTest, TempoHalvesTempoTracksButNotPoem) {
  const float A = Engine->GetTrack("A").BaseRate, B = Engine->GetTrack("B").BaseRate;
  EXPECT_EQ(A, 22050.0f);
  // Tempo is a percentage of each track's own BaseRate: 50 turns 22050 into 11025. The poem stays
  // at its full rate, and 100 brings back the exact base rate.
  Engine->SetTempo(50);
  auto Rate = [&](const char* Name) {
    float R = 0;
    Engine->Mixer().GetRate(Engine->GetTrack(Name).Channel, R);
    return R;
  };
  EXPECT_EQ(Rate("A"), A / 2);
  EXPECT_EQ(Rate("B"), B / 2);
  EXPECT_EQ(Rate("Poem"), 44100.0f);
  Engine->SetTempo(100);
  EXPECT_EQ(Rate("A"), A);
}

TEST_F(BassEngineTest, SamplePolyphonyLimitsPlaySound) {
  const uint32_t First = Engine->PlaySound("Beep");
  EXPECT_NE(First, 0u);
  EXPECT_EQ(Engine->PlaySound("Beep"), 0u) << "Polyphony 1 while the first plays";
  EXPECT_FALSE(Engine->IsSoundPlaying("Beep")) << "a sample is no channel";
  // The beep lasts 4410 frames. The extra 100 make sure that its voice has ended and is free
  // again.
  Run(4410 + 100);
  EXPECT_NE(Engine->PlaySound("Beep"), 0u);
  EXPECT_NE(Engine->PlaySound("Sine"), 0u);
  EXPECT_NE(Engine->PlaySound("Sine"), 0u);
  // "Sine" allows two voices at once, so the third call is refused with 0 until StopAllSamples
  // frees them.
  EXPECT_EQ(Engine->PlaySound("Sine"), 0u);
  Engine->StopAllSamples();
  EXPECT_NE(Engine->PlaySound("Sine"), 0u);
  const uint32_t V = Engine->PlaySound("Voice");
  EXPECT_TRUE(Engine->IsSoundPlaying("Voice"));
  EXPECT_EQ(Engine->PlaySound("Voice"), V) << "a stream plays again from the start";
  Engine->StopSound("Voice");
  EXPECT_FALSE(Engine->IsSoundPlaying("Voice"));
}

TEST_F(BassEngineTest, VoiceLevelFollowsTheSine) {
  Engine->SetSoundVolume(100);
  const uint32_t C = Engine->PlaySound("Sine");  // amplitude 0.5 at volume 50
  Run(2000);
  // The level packs two 16-bit channels into one number, low and high word. Amplitude 0.5 times
  // volume 0.5 is 0.25, and 0.25 of 32768 is 8192.
  const int32_t L = Engine->GetChannelLevel(C);
  EXPECT_NEAR(L & 0xFFFF, 8192, 150);
  EXPECT_NEAR((L >> 16) & 0xFFFF, 8192, 150);
  Engine->StopChannel(C);
  // A stopped channel reports -1, so silence and "not playing" can be told apart.
  EXPECT_EQ(Engine->GetChannelLevel(C), -1);
}

// The library has three channels, from Polyphony="3", and hands them out in turn. After a call,
// Next is the index of the channel just used, which is how the test learns the handles.
TEST_F(BassEngineTest, ModSoundsRoundRobinAndStopAtTheirPatternEnd) {
  const TGSoundLib& L = *Engine->GetModSound("Jingle").Lib;
  std::vector<Handle> Used;
  for (int32_t I = 0; I < 4; ++I) {
    Engine->PlayModSound("Jingle");
    Used.push_back(L.Channels[L.Next]);
  }
  EXPECT_NE(Used[0], Used[1]);
  EXPECT_NE(Used[1], Used[2]);
  EXPECT_EQ(Used[3], Used[0]) << "the fourth call reuses the first channel";
  EXPECT_EQ(State(Used[1]), ChannelState::Playing);
  EXPECT_EQ(Order(Used[3]), 1);
  // One and a half orders: each sound plays its single pattern and must stop there, not run on
  // into the next one of the shared module.
  Run(kOrderFrames + kOrderFrames / 2);
  for (Handle C : Used) EXPECT_EQ(State(C), ChannelState::Stopped);
  Engine->PlayModSound("Rain");
  Engine->StopModSound("Rain");
  EXPECT_EQ(State(L.Channels[L.Next]), ChannelState::Stopped);
}

// The arguments are the sound, fade-in, duration and fade-out in seconds. The pattern loops until
// Update finds that fade-in plus duration, here 1100 ms, have passed on the clock. Only then does
// the fade-out begin.
TEST_F(BassEngineTest, AmbientLoopsItsPatternUntilItsTimerFadesIt) {
  Engine->PlayAmbientSound("Wind", 0.1, 1.0, 0.2);
  const Handle W = Engine->AmbientChannel();
  // Twelve half orders are six full rounds of the pattern, each of which would move on to order 3
  // without the loop.
  for (int32_t I = 0; I < 12; ++I) {
    Run(kOrderFrames / 2);
    ASSERT_EQ(Order(W), 2) << "step " << I;
  }
  EXPECT_FLOAT_EQ(Volume(W), 0.8f);
  Clock += 1099;
  Engine->Update();
  EXPECT_FALSE(Engine->Mixer().IsSliding(W)) << "not before fade-in plus duration";
  Clock += 1;
  Engine->Update();
  EXPECT_TRUE(Engine->Mixer().IsSliding(W));
  // The fade-out of 0.2 s is 8820 frames; the 10 extra carry it past its end.
  Run(44100 / 5 + 10);
  EXPECT_EQ(State(W), ChannelState::Stopped);
}

TEST_F(BassEngineTest, NewAmbientOnAnotherChannelFreesTheOldLoop) {
  Engine->PlayAmbientSound("Wind", 0, 10, 0);
  const Handle W = Engine->AmbientChannel();
  // An ambient takes the library's current channel without moving on, so without this call both
  // ambients would share one channel.
  Engine->PlayModSound("Jingle");  // moves the library on to its next channel
  Engine->PlayAmbientSound("Rain", 0, 10, 0);
  const Handle R = Engine->AmbientChannel();
  ASSERT_NE(W, R);
  int32_t MaxW = 0;
  for (int32_t I = 0; I < 16; ++I) {
    Run(kOrderFrames / 2);
    // W must get beyond order 2 once its loop is released, while R keeps looping pattern 3. The
    // highest order is kept because W may have stopped or moved by the last step.
    MaxW = std::max(MaxW, Order(W));
    ASSERT_EQ(Order(R), 3);
  }
  EXPECT_GT(MaxW, 2) << "the old channel no longer loops pattern 2";
}

// An ambient can sit on the channel that the library still counts as its last sound. Changing the
// sound volume must then leave that channel alone, or it would break off the running fade-out.
TEST_F(BassEngineTest, SoundVolumeLeavesAnAmbientOnTheLastModSoundChannelAlone) {
  Engine->PlayModSound("Jingle");
  const TGSoundLib& L = *Engine->GetModSound("Jingle").Lib;
  const Handle Last = L.Channels[L.Next];
  Engine->PlayAmbientSound("Wind", 0, 0.1, 0.2);  // takes the channel the jingle used
  const Handle W = Engine->AmbientChannel();
  ASSERT_EQ(W, Last);
  // Fade-in 0 plus duration 0.1 s is 100 ms, so this Update starts the fade-out.
  Clock += 100;
  Engine->Update();
  ASSERT_TRUE(Engine->Mixer().IsSliding(W));
  Engine->SetSoundVolume(50);
  Engine->SlideSoundVolume(60, 0.05);
  EXPECT_TRUE(Engine->Mixer().IsSliding(W)) << "the fade-out goes on";
  Run(44100 / 5 + 10);
  EXPECT_EQ(State(W), ChannelState::Stopped);
}

// Steps run on a fresh engine, and the other fields are what its getters must report afterwards. A
// getter gives the volume asked for, not the silence heard while muted.
struct MuteCase {
  const char* Name;
  std::function<void(TGBassEngine&)> Steps;
  int32_t Music, Ambient, Sound;
  bool Muted;
};

TEST_F(BassEngineTest, MuteAndVolumes) {
  const std::vector<MuteCase> Cases = {
      {"defaults", [](TGBassEngine&) {}, 0, 80, 75, false},
      {"mute keeps the volumes it reports",
       [](TGBassEngine& E) {
         E.SetMusicVolume(50);
         E.SetMuted(true);
       },
       50, 80, 75, true},
      {"volume set while muted",
       [](TGBassEngine& E) {
         // A volume set while muted is remembered and takes effect on unmuting.
         E.SetMuted(true);
         E.SetMusicVolume(40);
         E.SetMuted(false);
       },
       40, 80, 75, false},
      {"ambient back after unmute",
       [](TGBassEngine& E) {
         E.SetMuted(true);
         E.SetMuted(false);
       },
       0, 80, 75, false},
      {"ambient set while muted",
       [](TGBassEngine& E) {
         E.SetMuted(true);
         E.SetAmbientVolume(20);
       },
       0, 20, 75, true},
      {"slide while muted",
       [](TGBassEngine& E) {
         E.SetMuted(true);
         E.SlideMusicVolume(70, 1);
         E.SetMuted(false);
       },
       70, 80, 75, false},
      {"sound volume ignores mute",
       [](TGBassEngine& E) {
         E.SetMuted(true);
         E.SetSoundVolume(33);
       },
       0, 80, 33, true},
      {"mute twice",
       [](TGBassEngine& E) {
         // The second mute must not take the muted volume of 0 as the one to restore.
         E.SetMusicVolume(60);
         E.SetMuted(true);
         E.SetMuted(true);
         E.SetMuted(false);
       },
       60, 80, 75, false},
  };
  for (const auto& C : Cases) {
    // Built anew for each case, so mute state and volumes do not carry over to the next.
    auto E = Make(kConfig);
    C.Steps(*E);
    EXPECT_EQ(E->GetMusicVolume(), C.Music) << C.Name;
    EXPECT_EQ(E->GetAmbientVolume(), C.Ambient) << C.Name;
    EXPECT_EQ(E->GetSoundVolume(), C.Sound) << C.Name;
    EXPECT_EQ(E->GetMuted(), C.Muted) << C.Name;
  }
}

TEST_F(BassEngineTest, MutedMusicIsSilentAndSoundsDoNotStart) {
  Engine->SetMusicVolume(50);
  Engine->PlayMusic("B", true, 0, false, -1);
  const Handle B = Engine->CurrentMusicChannel();
  Engine->SetMuted(true);
  EXPECT_FLOAT_EQ(Volume(B), 0.0f);
  EXPECT_EQ(Engine->PlaySound("Beep"), 0u);
  Engine->PlayModSound("Jingle");
  const TGSoundLib& L = *Engine->GetModSound("Jingle").Lib;
  // Next still has its starting value, so the muted call has not used up a channel.
  EXPECT_EQ(L.Next, 0) << "muted MOD sounds do not advance";
  Engine->PlayAmbientSound("Wind", 0, 1, 0);
  EXPECT_EQ(Engine->AmbientChannel(), 0u);
  Engine->SetMuted(false);
  EXPECT_FLOAT_EQ(Volume(B), 0.5f);
}

// Music and plain samples play on through a pause. Channels of the MOD library and streamed sounds
// are held, and released by Pause(false).
TEST_F(BassEngineTest, PauseHoldsLibraryAndStreamSoundsOnly) {
  Engine->PlayMusic("B", true, 0, false, -1);
  const Handle Music = Engine->CurrentMusicChannel();
  const uint32_t Sample = Engine->PlaySound("Sine");
  const uint32_t Stream = Engine->PlaySound("Voice");
  Engine->PlayModSound("Jingle");
  const TGSoundLib& L = *Engine->GetModSound("Jingle").Lib;
  const Handle Mod = L.Channels[L.Next];
  Engine->Pause(true);
  EXPECT_EQ(State(Mod), ChannelState::Paused);
  EXPECT_EQ(State(Stream), ChannelState::Paused);
  EXPECT_EQ(State(Music), ChannelState::Playing);
  EXPECT_EQ(State(Sample), ChannelState::Playing);
  Run(1000);
  const int64_t Held = [&] {
    int64_t P = 0;
    Engine->Mixer().GetPosition(Stream, P);
    return P;
  }();
  Engine->Pause(false);
  EXPECT_EQ(State(Mod), ChannelState::Playing);
  EXPECT_EQ(State(Stream), ChannelState::Playing);
  int64_t P = 0;
  Engine->Mixer().GetPosition(Stream, P);
  EXPECT_EQ(P, Held) << "resumed without restart";
  // Index of a channel that was never started, wrapped at the three channels. Resuming must
  // restart only what the pause had held.
  EXPECT_EQ(State(L.Channels[(L.Next + 1) % 3]), ChannelState::Stopped) << "stopped channels stay stopped";
}

TEST_F(BassEngineTest, AModTrackThatCannotBeOpenedPlaysNothingAndTheGameGoesOn) {
  std::vector<std::string> Log;
  UGUtils::SetLogSink([&](const std::string& T) { Log.push_back(T); });
  Engine->SetMusicVolume(60);
  Engine->PlayMusic("A", true, 0.1, false, -1);
  const Handle A = Engine->CurrentMusicChannel();
  // Repeated requests for the same broken track must add just one line to the log, which the
  // comparison of the whole log checks.
  for (int I = 0; I < 3; ++I) EXPECT_NO_THROW(Engine->PlayMusic("Gone", true, 0.1, false, -1));
  UGUtils::SetLogSink(nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{
                     "TGBassEngine.PlayMusic: track \"Gone\" (gone.xm) cannot be played, Code: 2"}));
  // The failed track still becomes the current one by name, although nothing is playing.
  EXPECT_EQ(Engine->GetCurrentMusic(), "Gone");
  EXPECT_FALSE(Engine->IsMusicPlaying());
  Run(4500);
  EXPECT_EQ(State(A), ChannelState::Stopped) << "the old track fades out as asked";
  // Music goes on with the next track.
  Engine->PlayMusic("B", true, 0, false, -1);
  EXPECT_TRUE(Engine->IsMusicPlaying());
}

TEST_F(BassEngineTest, ErrorTexts) {
  // Requires the exact text. A call that raises nothing is reported as a failure, but the
  // remaining checks still run.
  auto Raises = [](const std::function<void()>& F, const std::string& Text) {
    try {
      F();
      ADD_FAILURE() << "no error, expected " << Text;
    } catch (const TMyException& E) {
      EXPECT_EQ(std::string(E.what()), Text);
    }
  };
  Raises([&] { Engine->PlayMusic("Nope", true, 0, false, -1); },
         "TGBassEngine.GetTrack: Track \"Nope\" not found");
  Raises([&] { Engine->PlaySound("Nope"); }, "TGBassEngine.GetSound: Sound \"Nope\" not found");
  Raises([&] { Engine->PlayModSound("Nope"); }, "TGBassEngine.GetModSound: Sound \"Nope\" not found");
  Raises([&] { Make(R"(<C><Track Name="X" Src="missing.ogg"/></C>)"); },
         "TGBassEngine.AddTrack: Can't create stream from file \"missing.ogg\"");
  Raises([&] { Make(R"(<C><Sound Name="X" Src="missing.wav"/></C>)"); },
         "TGBassEngine.AddSound: Can't load sound \"missing.wav\"");
  Raises([&] { Make(R"(<C><ModSoundLib Src="missing.xm"/></C>)"); }, "TGBassEngine.AddSoundLib: Code: 2");
  // The last of equal names counts.
  auto E = Make(R"(<C><Sound Name="X" Src="beep.wav"/><Sound Name="X" Src="sine.aiff" Volume="7"/></C>)");
  EXPECT_EQ(E->GetSound("X").Volume, 7);
}

// SDL_AUDIODRIVER picks the audio driver by name, so an unknown name makes opening the device
// fail. The setting goes back before the second engine is made, since that one has to open a real
// device.
TEST(BassEngineFactory, FailingDeviceGivesTheSilentEngine) {
  const auto Config = UGXML::LoadXML("<CoreConfig/>");
  const std::string Old = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const auto Silent = UGBassEngine::CreateSoundEngine(Config);
  setenv("SDL_AUDIODRIVER", Old.c_str(), 1);
  ASSERT_NE(dynamic_cast<TGSilentBassEngine*>(Silent.get()), nullptr);
  EXPECT_EQ(Silent->PlaySound("Anything"), 0u);
  EXPECT_EQ(Silent->GetCurrentMusic(), "");
  const auto Real = UGBassEngine::CreateSoundEngine(Config);
  auto* Engine = dynamic_cast<TGBassEngine*>(Real.get());
  ASSERT_NE(Engine, nullptr);
  EXPECT_FALSE(Engine->NoSound());
  EXPECT_EQ(Real->GetSoundVolume(), 75);
  EXPECT_EQ(Real->GetMusicVolume(), 0);
  EXPECT_EQ(Real->GetAmbientVolume(), 80);
}

TEST(BassEngineLoopSync, ErrorTexts) {
  EXPECT_EQ(UGBassEngine::SyncErrorText(5), "Handle is not a valid channel");
  EXPECT_EQ(UGBassEngine::SyncErrorText(7), "The requested position is illegal");
  // -1 has a text of its own, while a code outside the known ones, such as 99, falls through to
  // the last text.
  EXPECT_EQ(UGBassEngine::SyncErrorText(-1), "Unknown problem");
  EXPECT_EQ(UGBassEngine::SyncErrorText(99), "Very unknown problem");
}

}  // namespace

namespace {

TEST(BassEngineShipped, ShippedTracksAndSoundsLoadAndPlay) {
  const std::string Dir = std::string(ZV_BINARY_DIR) + "/data";
  std::ifstream F(Dir + "/CoreConfig.xml");
  ASSERT_TRUE(F) << Dir;
  // The shipped file with its fragments included, as the game reads it.
  const std::string Xml = TGConfigPreprocessor().ProcessFile(Dir + "/CoreConfig.xml");
  TGBassEngineOptions O;
  O.Output = audio::OutputKind::Synchronous;
  O.DataFolder = Dir;
  TGBassEngine E(UGXML::LoadXML(Xml), O);
  E.LoadFromConfig();
  E.SetMusicVolume(100);
  // Room for 4410 stereo frames, a tenth of a second, in a single Render call.
  std::vector<float> Buf(2 * 4410);
  for (const char* Track : {"Loop", "ComixLoop"}) {
    E.PlayMusic(Track, true, 0.5, false, -1);
    E.Mixer().Render(Buf.data(), 4410);
    EXPECT_TRUE(E.IsMusicPlaying()) << Track;
    // The low word is one channel's level, where full scale is 32768. More than 1000 shows that
    // the track is audible, not merely marked as playing.
    EXPECT_GT(E.GetChannelLevel(E.CurrentMusicChannel()) & 0xFFFF, 1000) << Track;
  }
  EXPECT_NE(E.PlaySound("ComPress"), 0u);
}

}  // namespace
