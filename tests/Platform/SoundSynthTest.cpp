// The synthesised tones' noise and tremolo: the same seed gives the same
// samples and another seed others; a plain tone is unchanged by them being
// there; the tremolo starts silent and peaks half a period in.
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

}  // namespace
