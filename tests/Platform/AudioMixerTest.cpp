/*
 * Drives AudioMixer through its handles and checks the states, positions, levels and error codes
 * it reports. Fixture tests write a tone or module to a temporary directory, load it, start it
 * with Play and then move time forward with Run, which renders a given number of frames. Expected
 * results therefore follow from frame counts: output runs at 44100 frames a second, so 0.1 s is
 * 4410 frames. Sync callbacks fire during these renders and may call back into the mixer. The last
 * test opens mixers of its own for the device and silent outputs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "AudioMixer.h"
#include "SoundSynth.h"
#include "TestSupport.h"

namespace {

using namespace audio;

class AudioMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = testsupport::MakeTempDir("mixer");
    ASSERT_EQ(Mixer.Open(OutputKind::Synchronous), kOk);
  }
  // Returns the path for the load calls. The check is an EXPECT because a fatal ASSERT cannot be
  // used in a function that returns a value.
  std::string Tone(const std::string& Name, ToneSpec Spec, ToneFormat Format = ToneFormat::Wav) {
    const auto P = (Dir / Name).string();
    EXPECT_TRUE(WriteTone(P, Format, Spec));
    return P;
  }
  // The file name is fixed, so a second call in one test overwrites the first module.
  std::string Module(const ModuleSpec& Spec) {
    const auto P = (Dir / "tones.mod").string();
    EXPECT_TRUE(WriteModule(P, Spec));
    return P;
  }
  // Renders Frames and returns the buffer.
  std::vector<float> Run(int32_t Frames) {
    // Two floats per frame, one for each side.
    std::vector<float> Out(2 * static_cast<size_t>(Frames));
    EXPECT_EQ(Mixer.Render(Out.data(), Frames), kOk);
    return Out;
  }
  std::filesystem::path Dir;
  AudioMixer Mixer;
};

// Six orders of four rows at speed 2, tempo 125: 7056 frames per order.
constexpr int32_t kOrderFrames = 4 * 2 * 882;
ModuleSpec SixOrders() {
  return ModuleSpec{{0, 1, 2, 3, 4, 5}, 4, 2, 125};
}

TEST_F(AudioMixerTest, SamplePlaysOnAtMostItsLimitOfChannels) {
  Handle S = 0, A = 0, B = 0;
  // The limit is 1, so a single channel is enough to make the next request fail.
  ASSERT_EQ(Mixer.LoadSample(Tone("beep.wav", {.Seconds = 0.1}), 1, S), kOk);
  ASSERT_EQ(Mixer.SampleGetChannel(S, A), kOk);
  ASSERT_EQ(Mixer.Play(A, false), kOk);
  EXPECT_EQ(Mixer.SampleGetChannel(S, B), kErrNoChannel);
  EXPECT_EQ(B, 0u);
  Mixer.Pause(A);
  EXPECT_EQ(Mixer.SampleGetChannel(S, B), kErrNoChannel) << "a paused channel still counts";
  Mixer.Play(A, false);
  Run(4410 + 10);  // the tone ends
  EXPECT_EQ(Mixer.State(A), ChannelState::Stopped);
  EXPECT_EQ(Mixer.SampleGetChannel(S, B), kOk);
  EXPECT_EQ(Mixer.SampleStop(S), kOk);
  EXPECT_EQ(Mixer.SampleGetChannel(12345, B), kErrHandle);
}

TEST_F(AudioMixerTest, LevelFollowsTheAmplitudeAndVolume) {
  Handle S = 0;
  // At 441 Hz a period is 100 output frames, so each run of 1000 covers ten whole waves and is
  // sure to meet the peak.
  ASSERT_EQ(Mixer.CreateStream(Tone("sine.wav", {.Seconds = 1, .Frequency = 441, .Amplitude = 0.5f}), 0, S),
            kOk);
  EXPECT_EQ(Mixer.GetLevel(S), 0xFFFFFFFFu) << "not playing";
  Mixer.Play(S, false);
  Run(1000);
  // The left level is in the low 16 bits and the right in the high 16, with full scale at 32768:
  // amplitude 0.5 gives 16384, and volume 0.25 brings that to 4096. The level is asked for anew at
  // each call, so it follows the latest run.
  auto Left = [&] { return static_cast<double>(Mixer.GetLevel(S) & 0xFFFF); };
  auto Right = [&] { return static_cast<double>(Mixer.GetLevel(S) >> 16); };
  EXPECT_NEAR(Left(), 16384, 200);
  EXPECT_NEAR(Right(), 16384, 200);
  Mixer.SetVolume(S, 0.25f);
  Run(1000);
  EXPECT_NEAR(Left(), 4096, 100);
  EXPECT_EQ(Mixer.GetLevel(9999), 0xFFFFFFFFu);
}

TEST_F(AudioMixerTest, SlideToMinusOneFadesOutAndStops) {
  Handle S = 0;
  ASSERT_EQ(Mixer.CreateStream(Tone("long.wav", {.Seconds = 2}), 0, S), kOk);
  Mixer.Play(S, false);
  ASSERT_EQ(Mixer.SlideVolume(S, -1, 100), kOk);
  EXPECT_TRUE(Mixer.IsSliding(S));
  // Half of the 100 ms slide. The volume is 0.5 here, so the fade runs from 1 to 0 and -1 only
  // marks the stop at the end; a straight slide to -1 would already be at 0.
  Run(2205);
  float V = 0;
  Mixer.GetVolume(S, V);
  EXPECT_NEAR(V, 0.5f, 0.01f);
  EXPECT_EQ(Mixer.State(S), ChannelState::Playing);
  // 4505 frames in all, past the slide's 4410. The tone itself lasts 2 s, so the stop comes from
  // the slide and not from the end of the file.
  Run(2300);
  EXPECT_EQ(Mixer.State(S), ChannelState::Stopped);
  // An ordinary slide ends at its target and keeps playing.
  Mixer.Play(S, false);
  Mixer.SlideVolume(S, 0.8f, 10);
  Run(1000);
  Mixer.GetVolume(S, V);
  EXPECT_FLOAT_EQ(V, 0.8f);
  EXPECT_FALSE(Mixer.IsSliding(S));
  EXPECT_EQ(Mixer.State(S), ChannelState::Playing);
}

TEST_F(AudioMixerTest, TempoStreamRateMovesPlaybackAndLoops) {
  Handle Src = 0, T = 0;
  const auto Path = Tone("loop.ogg", {.Seconds = 0.5, .Rate = 22050}, ToneFormat::Ogg);
  ASSERT_EQ(Mixer.CreateStream(Path, kDecode, Src), kOk);
  EXPECT_EQ(Mixer.Play(Src, false), kErrHandle) << "a decoding stream does not play";
  ASSERT_EQ(Mixer.CreateTempoStream(Src, kLoop, T), kOk);
  EXPECT_EQ(Mixer.Free(Src), kErrHandle) << "the source belongs to the tempo stream";
  float Rate = 0;
  Mixer.GetRate(T, Rate);
  EXPECT_EQ(Rate, 22050.0f);
  Mixer.Play(T, false);
  Run(4410);  // 0.1 s
  int64_t P = 0;
  Mixer.GetPosition(T, P);
  // Positions count the source's frames and not the output's: 0.1 s at 22050 is 2205. At half the
  // rate the next 0.1 s adds only 1102.
  EXPECT_NEAR(static_cast<double>(P), 2205, 3);
  ASSERT_EQ(Mixer.SetTempoRate(T, 11025), kOk);
  Run(4410);
  Mixer.GetPosition(T, P);
  EXPECT_NEAR(static_cast<double>(P), 2205 + 1102, 3);
  // One second at rate 11025 is exactly the file's 11025 frames, so playback passes the end once
  // and must come back below it.
  Run(44100);  // past the end: wraps
  EXPECT_EQ(Mixer.State(T), ChannelState::Playing);
  Mixer.GetPosition(T, P);
  EXPECT_LT(P, 11025);
  Handle Plain = 0;
  ASSERT_EQ(Mixer.CreateStream(Path, 0, Plain), kOk);
  EXPECT_EQ(Mixer.SetTempoRate(Plain, 11025), kErrIllegalType);
  EXPECT_EQ(Mixer.CreateTempoStream(Plain, 0, T), kErrIllegalType);
}

TEST_F(AudioMixerTest, TempoRateTakesATenthToTenTimesTheSourceRate) {
  // The game's tempo runs from 10 to 1000 percent of the file's own rate.
  for (const int32_t Source : {8000, 22050, 44100, 48000, 96000}) {
    Handle Src = 0, T = 0;
    ASSERT_EQ(Mixer.CreateStream(Tone("r.wav", {.Seconds = 0.05, .Rate = Source}), kDecode, Src), kOk);
    ASSERT_EQ(Mixer.CreateTempoStream(Src, kLoop, T), kOk);
    for (const float Percent : {10.0f, 1000.0f}) {
      // For a 22050 Hz source this gives 2205 and 220500.
      const float Rate = Percent * static_cast<float>(Source) / 100.0f;
      EXPECT_EQ(Mixer.SetTempoRate(T, Rate), kOk) << Source << " Hz at " << Percent << "%";
      float Got = 0;
      Mixer.GetRate(T, Got);
      EXPECT_EQ(Got, Rate);
    }
    EXPECT_EQ(Mixer.SetTempoRate(T, 0), kErrIllegalParam);
    Mixer.Play(T, false);
    // The rate is still ten times the source's, so the 0.05 s tone lasts about 220 output frames
    // and loops several times within this run.
    Run(1024);
    EXPECT_EQ(Mixer.State(T), ChannelState::Playing);
    Mixer.Free(T);
  }
}

TEST_F(AudioMixerTest, StreamEndSyncCanRewindItsOwnChannel) {
  Handle S = 0;
  SyncHandle Sync = 0;
  ASSERT_EQ(Mixer.CreateStream(Tone("short.wav", {.Seconds = 0.05}), 0, S), kOk);
  int32_t Fired = 0;
  ASSERT_EQ(Mixer.SetSync(
                S, SyncKind::End, 0,
                [&](AudioMixer& M, Handle C) {
                  ++Fired;
                  // With the position back at 0 the channel plays on instead of stopping.
                  M.SetPosition(C, 0);  // re-enters the mixer lock on the mixer's own call
                },
                Sync),
            kOk);
  Mixer.Play(S, false);
  // Five lengths of the 2205-frame tone. At least four ends are asked for, since the fifth falls
  // on the very edge of the run.
  Run(2205 * 5);
  EXPECT_GE(Fired, 4);
  EXPECT_EQ(Mixer.State(S), ChannelState::Playing);
  // Without the callback nothing rewinds the stream, so the next run carries it past its end to a
  // stop.
  ASSERT_EQ(Mixer.RemoveSync(S, Sync), kOk);
  Run(2205 * 2);
  EXPECT_EQ(Mixer.State(S), ChannelState::Stopped);
  EXPECT_EQ(Mixer.RemoveSync(S, Sync), kErrHandle);
  // Playing an ended stream starts it again.
  Mixer.Play(S, false);
  // Starts at -1 so that the 0 below must come from GetPosition.
  int64_t P = -1;
  Mixer.GetPosition(S, P);
  EXPECT_EQ(P, 0);
}

TEST_F(AudioMixerTest, MusicPositionSyncsFireOnEnteringTheOrder) {
  Handle M = 0;
  ASSERT_EQ(Mixer.LoadMusic(Module(SixOrders()), kMusicPosReset | kMusicRamps | kMusicPrescan, M), kOk);
  std::vector<int32_t> Seen;
  SyncHandle Sync = 0;
  // Loops orders 1..2: entering order 3 jumps back to order 1.
  ASSERT_EQ(Mixer.SetSync(
                M, SyncKind::MusicPosition, MusicPosition(3, 0),
                [&](AudioMixer& Mx, Handle C) {
                  Seen.push_back(3);
                  Mx.SetPosition(C, MusicPosition(1, 0));
                },
                Sync),
            kOk);
  ASSERT_EQ(Mixer.SetPosition(M, MusicPosition(1, 0)), kOk);
  Mixer.Play(M, false);
  int32_t MaxOrder = 0;
  for (int32_t I = 0; I < 40; ++I) {
    // A quarter of an order is one row, so a stay in order 3 would show up in the position read
    // after each run. The 40 rows make ten orders, or five rounds of the two-order loop, enough
    // for the three callbacks expected.
    Run(kOrderFrames / 4);
    int64_t P = 0;
    Mixer.GetPosition(M, P);
    ASSERT_TRUE(IsMusicPosition(P));
    MaxOrder = std::max(MaxOrder, MusicOrder(P));
  }
  EXPECT_EQ(MaxOrder, 2);
  EXPECT_GE(Seen.size(), 3u);
  // Orders count from 0, so 6 is one past the last.
  EXPECT_EQ(Mixer.SetPosition(M, MusicPosition(6, 0)), kErrPosition);
  // A plain number is not an order-and-row position, so this kind of sync refuses it.
  EXPECT_EQ(Mixer.SetSync(
                M, SyncKind::MusicPosition, 5, [](AudioMixer&, Handle) {}, Sync),
            kErrIllegalType);
}

TEST_F(AudioMixerTest, MusicStopsAtItsEndUnlessLooped) {
  Handle M = 0, L = 0;
  const auto Path = Module(ModuleSpec{{0, 1}, 4, 2, 125});
  ASSERT_EQ(Mixer.LoadMusic(Path, 0, M), kOk);
  ASSERT_EQ(Mixer.LoadMusic(Path, kLoop, L), kOk);
  int32_t Ends = 0;
  SyncHandle Sync = 0;
  Mixer.SetSync(
      M, SyncKind::End, 0, [&](AudioMixer&, Handle) { ++Ends; }, Sync);
  Mixer.Play(M, false);
  Mixer.Play(L, false);
  // Three orders' time for a module of two: the plain one ends and fires its sync once, while the
  // looped one goes on in the same render.
  Run(3 * kOrderFrames);
  EXPECT_EQ(Ends, 1);
  EXPECT_EQ(Mixer.State(M), ChannelState::Stopped);
  EXPECT_EQ(Mixer.State(L), ChannelState::Playing);
  // The value for a channel that is not playing would also pass the test for sound below, so it is
  // ruled out first.
  EXPECT_NE(Mixer.GetLevel(L), 0xFFFFFFFFu);
  EXPECT_GT(Mixer.GetLevel(L), 0u);
}

TEST_F(AudioMixerTest, LoadFailuresGiveTheirCodes) {
  Handle H = 0;
  EXPECT_EQ(Mixer.CreateStream((Dir / "missing.wav").string(), 0, H), kErrFileOpen);
  EXPECT_EQ(Mixer.LoadSample((Dir / "missing.wav").string(), 1, H), kErrFileOpen);
  EXPECT_EQ(Mixer.LoadMusic((Dir / "missing.xm").string(), 0, H), kErrFileOpen);
  const auto Junk = (Dir / "junk.ogg").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // loads read it.
  std::ofstream(Junk) << "not a sound at all";
  EXPECT_EQ(Mixer.CreateStream(Junk, 0, H), kErrFormat);
  EXPECT_EQ(Mixer.LoadMusic(Junk, 0, H), kErrFormat);
  // No failed load gave out a handle, and 0 is itself refused as one.
  EXPECT_EQ(H, 0u);
  EXPECT_EQ(Mixer.Play(0, false), kErrHandle);
}

TEST(AudioMixerDevice, DeviceOpensOnTheDummyDriverAndFailsOnAMissingOne) {
  AudioMixer M;
  ASSERT_EQ(M.Open(OutputKind::Device), kOk);
  float Buf[2];
  EXPECT_EQ(M.Render(Buf, 1), kErrIllegalType) << "a device renders by itself";
  M.Close();
  // Copied into a string because setenv may invalidate the pointer that getenv returned. The
  // variable belongs to the whole process, so it is set back before the second probe.
  const std::string Old = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(AudioMixer::ProbeDefaultDevice(), kErrDriver);
  setenv("SDL_AUDIODRIVER", Old.c_str(), 1);
  EXPECT_EQ(AudioMixer::ProbeDefaultDevice(), kOk);
  AudioMixer Quiet;
  EXPECT_EQ(Quiet.Open(OutputKind::NoSound), kOk);
  // An open mixer refuses another Open, even for the same output.
  EXPECT_EQ(Quiet.Open(OutputKind::NoSound), kErrAlready);
}

}  // namespace
