// The synthesised tones' noise and tremolo: the same seed gives the same
// samples and another seed others; a plain tone is unchanged by them being
// there; the tremolo starts silent and peaks half a period in. The voice's
// harmonics are loudest at its resonance, which glides as asked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

#include "SoundSynth.h"
#include "TestSupport.h"

namespace {

// The 16-bit samples of a WAV file's "data" chunk.
std::vector<int16_t> Samples(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), {});
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size;
    std::memcpy(&size, b.data() + at + 4, 4);
    if (b.compare(at, 4, "data") == 0) {
      std::vector<int16_t> s(size / 2);
      std::memcpy(s.data(), b.data() + at + 8, s.size() * 2);
      return s;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

TEST(SoundSynth, NoiseFollowsItsSeedAndTremoloPulsesTheTone) {
  const std::string dir = testsupport::MakeTempDir("synth").string();
  const auto tone = [&](const std::string& Name, const audio::ToneSpec& Spec) {
    EXPECT_TRUE(audio::WriteTone(dir + "/" + Name, audio::ToneFormat::Wav, Spec));
    return Samples(dir + "/" + Name);
  };
  const std::vector<int16_t> a = tone("a.wav", {.Seconds = 0.05, .Noise = 0.8, .Seed = 7}),
                             b = tone("b.wav", {.Seconds = 0.05, .Noise = 0.8, .Seed = 7}),
                             c = tone("c.wav", {.Seconds = 0.05, .Noise = 0.8, .Seed = 8});
  ASSERT_EQ(a.size(), size_t(0.05 * 44100));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);

  // Without noise or tremolo: the plain sine of the frequency.
  const std::vector<int16_t> plain = tone("p.wav", {.Seconds = 0.01, .Frequency = 441, .Amplitude = 0.5f});
  for (size_t i = 0; i < plain.size(); ++i)
    ASSERT_NEAR(plain[i], 0.5 * 32767 * std::sin(2 * std::numbers::pi * 441 * double(i + 1) / 44100), 2) << i;

  // A 10 Hz tremolo on a 1 kHz tone: silent at the start, full at 50 ms.
  const std::vector<int16_t> t = tone("t.wav", {.Seconds = 0.1, .Frequency = 1000, .Tremolo = 10});
  const auto peak = [&](size_t From) {
    int32_t m = 0;
    for (size_t i = From; i < From + 44; ++i) m = std::max(m, std::abs(int32_t(t[i])));
    return m;
  };
  EXPECT_LT(peak(0), 200);
  EXPECT_GT(peak(2205 - 22), 0.5 * 32767 * 0.95);
}

// The strength of Hz in Samples[From, From + Count) (Goertzel).
double Strength(const std::vector<int16_t>& Samples, size_t From, size_t Count, double Hz, double Rate) {
  const double c = 2 * std::cos(2 * std::numbers::pi * Hz / Rate);
  double s1 = 0, s2 = 0;
  for (size_t i = From; i < From + Count; ++i) {
    const double s0 = Samples[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / double(Count);
}

TEST(SoundSynth, AVoiceIsLoudestAtItsResonanceAsItGlides) {
  const std::string dir = testsupport::MakeTempDir("voice").string();
  // A 200 Hz buzz whose resonance moves from 400 Hz to 1800 Hz.
  const std::string file = dir + "/v.wav";
  ASSERT_TRUE(audio::WriteTone(file, audio::ToneFormat::Wav,
                               {.Seconds = 1.0,
                                .Frequency = 200,
                                .Amplitude = 0.5f,
                                .Formant1 = 400,
                                .Formant1End = 1800,
                                .Rate = 22050}));
  const std::vector<int16_t> v = Samples(file);
  ASSERT_EQ(v.size(), size_t(22050));
  const size_t n = 2205;  // a tenth of a second at each end
  const double earlyLow = Strength(v, 0, n, 400, 22050), earlyHigh = Strength(v, 0, n, 1800, 22050);
  const double lateLow = Strength(v, v.size() - n, n, 400, 22050),
               lateHigh = Strength(v, v.size() - n, n, 1800, 22050);
  EXPECT_GT(earlyLow, 4 * earlyHigh);
  EXPECT_GT(lateHigh, 4 * lateLow);
  // Between the harmonics there is next to nothing: it is a buzz of the
  // fundamental, not noise.
  EXPECT_LT(Strength(v, 0, n, 500, 22050), earlyLow / 10);
}

}  // namespace
