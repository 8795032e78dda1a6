/*
 * Synthesises short sounds in memory and writes them out, as tones through libsndfile or as a
 * tracker module laid out by hand. A tone is computed sample by sample from a running phase,
 * shaped by noise, tremolo and decay, and for Ogg the closed file is then patched so that its
 * stream serial is constant. The module path fills a zeroed byte buffer at fixed offsets and saves
 * it in one write. Random-looking noise comes from a seeded integer generator, so equal specs give
 * equal samples.
 */
#include "SoundSynth.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>

namespace audio {

namespace {

// The Ogg page checksum: most significant bit first, starting from 0 with no final inversion. A
// single byte 0x01 gives 0x04C11DB7. The page's own checksum field must be zero while this runs.
uint32_t OggCrc(const uint8_t* Data, size_t Size) {
  uint32_t Crc = 0;
  for (size_t I = 0; I < Size; ++I) {
    Crc ^= static_cast<uint32_t>(Data[I]) << 24;
    for (int B = 0; B < 8; ++B) Crc = (Crc & 0x80000000u) ? (Crc << 1) ^ 0x04C11DB7u : Crc << 1;
  }
  return Crc;
}

// libsndfile gives every Ogg stream a random serial number; a fixed one
// makes the file the same on every run. Each page's checksum is renewed.
bool FixOggSerial(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::vector<uint8_t> B((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  In.close();
  size_t At = 0;
  while (At + 27 <= B.size()) {
    if (B[At] != 'O' || B[At + 1] != 'g' || B[At + 2] != 'g' || B[At + 3] != 'S') return false;
    const size_t Segments = B[At + 26];
    if (At + 27 + Segments > B.size()) return false;
    // A page is a 27-byte header, a table of segment lengths and the segments themselves, so the
    // table's sum gives the distance to the next page. The bounds are tested before the table is
    // read and again before the page is changed.
    size_t Size = 27 + Segments;
    for (size_t I = 0; I < Segments; ++I) Size += B[At + 27 + I];
    if (At + Size > B.size()) return false;
    const uint32_t Serial = 0x5A564537;  // "ZVE7"
    for (int I = 0; I < 4; ++I) B[At + 14 + I] = static_cast<uint8_t>(Serial >> (8 * I));
    std::fill_n(B.begin() + static_cast<long>(At + 22), 4, uint8_t{0});
    const uint32_t Crc = OggCrc(B.data() + At, Size);
    for (int I = 0; I < 4; ++I) B[At + 22 + I] = static_cast<uint8_t>(Crc >> (8 * I));
    At += Size;
  }
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
  return At == B.size() && static_cast<bool>(Out);
}

// One sample of the voice at the fundamental's Phase: its harmonics below
// 5 kHz, each weighted by how near it lies to the two resonances at time T,
// normalised (and kept within -1..1) so that the mix peaks near 1. The sines of the
// harmonics come from the recurrence sin((k+1)x) = 2 cos(x) sin(kx) -
// sin((k-1)x), one cosine a sample.
double VoiceSample(const ToneSpec& Spec, double Phase, double Freq, double T) {
  const double u = Spec.Seconds > 0 ? std::clamp(T / Spec.Seconds, 0.0, 1.0) : 0;
  const auto glide = [u](double From, double To) { return To > 0 ? From + (To - From) * u : From; };
  const double f1 = glide(Spec.Formant1, Spec.Formant1End), f2 = glide(Spec.Formant2, Spec.Formant2End);
  const double f0 = std::max(Freq, 40.0);
  // The 40 Hz floor keeps the division valid for a zero or negative frequency. 440 Hz gives 11
  // harmonics, 40 Hz would give 125 and is cut to 64, and above 5 kHz the fundamental alone
  // remains.
  const int32_t harmonics = std::clamp(static_cast<int32_t>(5000 / f0), 1, 64);
  const double c = 2 * std::cos(Phase);
  double prev = 0, cur = std::sin(Phase), sum = 0, weights = 0;
  for (int32_t k = 1; k <= harmonics; ++k) {
    const double f = k * f0;
    // Without a second formant the huge distance makes its share of the weight vanish. The
    // divisors 90 and 130 are the distances in Hz at which a resonance has fallen to half.
    const double d1 = (f - f1) / 90, d2 = f2 > 0 ? (f - f2) / 130 : 1e9;
    const double w = (1 / (1 + d1 * d1) + 0.6 / (1 + d2 * d2)) / std::sqrt(k);
    sum += w * cur;
    weights += w;
    const double next = c * cur - prev;
    prev = cur;
    cur = next;
  }
  // The weighted mean of sines cannot leave -1..1 by itself; the gain of 1.6 can push it out,
  // hence the clamp.
  return weights > 0 ? std::clamp(sum / weights * 1.6, -1.0, 1.0) : 0;
}

}  // namespace

bool WriteTone(const std::string& Path, ToneFormat Format, const ToneSpec& Spec) {
  SF_INFO Info{};
  Info.samplerate = Spec.Rate;
  Info.channels = Spec.Channels;
  switch (Format) {
    case ToneFormat::Wav:
      Info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
      break;
    case ToneFormat::Aiff:
      Info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
      break;
    case ToneFormat::Ogg:
      Info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
      break;
  }
  SNDFILE* F = sf_open(Path.c_str(), SFM_WRITE, &Info);
  if (!F) return false;
  const auto Frames = static_cast<int64_t>(Spec.Seconds * Spec.Rate);
  std::vector<float> Buf(static_cast<size_t>(Frames * Spec.Channels));
  double Phase = 0;
  uint32_t Noise = Spec.Seed * 2654435761u + 12345u;
  for (int64_t I = 0; I < Frames; ++I) {
    const double T = static_cast<double>(I) / Spec.Rate;
    const double Freq = Spec.Frequency + Spec.Sweep * T;
    // The phase is accumulated rather than computed as Freq * T, which would make a sweep move the
    // pitch twice as fast as asked.
    Phase += 2 * std::numbers::pi * Freq / Spec.Rate;
    double Wave = Spec.Formant1 > 0 ? VoiceSample(Spec, Phase, Freq, T) : std::sin(Phase);
    if (Spec.Noise > 0) {
      // A linear congruential step that relies on unsigned wrap-around. The upper 24 bits, which
      // vary better than the low ones, are scaled to -1 up to just below 1.
      Noise = Noise * 1664525u + 1013904223u;
      const double R = static_cast<double>(Noise >> 8) / static_cast<double>(1u << 24) * 2 - 1;
      Wave = (1 - Spec.Noise) * Wave + Spec.Noise * R;
    }
    // Starts silent and peaks half a period in: at 5 Hz the first full loudness comes at 0.1 s.
    if (Spec.Tremolo > 0) Wave *= 0.5 - 0.5 * std::cos(2 * std::numbers::pi * Spec.Tremolo * T);
    const double V = Spec.Amplitude * std::exp(-Spec.Decay * T) * Wave;
    for (int32_t C = 0; C < Spec.Channels; ++C)
      Buf[static_cast<size_t>(I * Spec.Channels + C)] = static_cast<float>(V);
  }
  const bool Ok = sf_writef_float(F, Buf.data(), Frames) == Frames;
  // Closed even after a short write, so the handle is released, and before FixOggSerial, which
  // reopens the finished file by path.
  const bool Closed = sf_close(F) == 0;
  if (!(Ok && Closed) || (Format == ToneFormat::Ogg && !FixOggSerial(Path))) {
    std::remove(Path.c_str());
    return false;
  }
  return true;
}

namespace {

void PutWord(std::vector<uint8_t>& B, size_t At, uint32_t V) {
  B[At] = static_cast<uint8_t>(V >> 8);
  B[At + 1] = static_cast<uint8_t>(V);
}

// Packs one note into four bytes, the sample number split across two of them. Period must fit 12
// bits and Effect 4, or they spill into the sample's bits. Sample 1, period 428 (0x1AC), effect
// 0xF, parameter 6 gives 01 AC 1F 06.
void PutCell(std::vector<uint8_t>& B, size_t At, uint32_t Sample, uint32_t Period, uint32_t Effect,
             uint32_t Param) {
  B[At] = static_cast<uint8_t>((Sample & 0xF0) | (Period >> 8));
  B[At + 1] = static_cast<uint8_t>(Period);
  B[At + 2] = static_cast<uint8_t>(((Sample & 0x0F) << 4) | Effect);
  B[At + 3] = static_cast<uint8_t>(Param);
}

}  // namespace

std::vector<uint8_t> BuildModule(const ModuleSpec& Spec) {
  // The header is 20 title bytes, 31 sample records of 30, 2 bytes for song length and restart,
  // 128 orders and the 4-byte tag: 1084. A pattern has 64 rows of 4 channels at 4 bytes each.
  constexpr size_t kHeader = 1084, kPattern = 64 * 4 * 4, kSampleWords = 16;
  constexpr uint32_t kPeriods[] = {428, 381, 339, 320, 285, 254, 226, 214};
  const size_t Orders = std::clamp<size_t>(Spec.Orders.size(), 1, 128);
  // The highest pattern number used decides how many are stored, gaps included: orders 0 and 2
  // produce three patterns.
  const int32_t Patterns =
      1 + *std::max_element(Spec.Orders.begin(), Spec.Orders.begin() + static_cast<long>(Orders));
  std::vector<uint8_t> B(kHeader + Patterns * kPattern + 2 * kSampleWords, 0);
  const char Title[] = "zorvex tones";
  std::copy_n(Title, sizeof(Title) - 1, B.begin());
  // Sample 1: a looping square wave.
  const size_t S1 = 20;
  const char Name[] = "square";
  std::copy_n(Name, sizeof(Name) - 1, B.begin() + S1);
  // Lengths and loop points are big-endian and counted in 16-bit words, so 16 means 32 bytes. The
  // loop below covers the whole sample.
  PutWord(B, S1 + 22, kSampleWords);
  B[S1 + 25] = 64;
  PutWord(B, S1 + 26, 0);
  PutWord(B, S1 + 28, kSampleWords);
  for (size_t S = 1; S < 31; ++S) PutWord(B, 20 + 30 * S + 28, 1);  // empty samples: repeat length 1
  B[950] = static_cast<uint8_t>(Orders);
  B[951] = 127;
  for (size_t I = 0; I < Orders; ++I) B[952 + I] = Spec.Orders[I];
  std::copy_n("M.K.", 4, B.begin() + 1080);
  const int32_t Rows = std::clamp(Spec.Rows, 1, 64);
  for (int32_t P = 0; P < Patterns; ++P) {
    const size_t Base = kHeader + P * kPattern;
    // Effect 0xF sets the speed for parameters below 32 and the tempo from 32 up, which is why the
    // two clamps don't overlap. A cell holds one effect, so the tempo goes in channel 2. Smaller
    // periods sound higher; pattern 8 starts again at the first note.
    PutCell(B, Base, 1, kPeriods[P % 8], 0xF, static_cast<uint32_t>(std::clamp(Spec.Speed, 1, 31)));
    PutCell(B, Base + 4, 0, 0, 0xF, static_cast<uint32_t>(std::clamp(Spec.Tempo, 32, 255)));
    // The break sits in channel 3 of the last wanted row, as playback leaves the pattern after
    // that row: 16 rows put it at offset 15 * 16 + 8 = 248.
    if (Rows < 64) PutCell(B, Base + static_cast<size_t>(Rows - 1) * 16 + 8, 0, 0, 0xD, 0);
  }
  const size_t Data = kHeader + Patterns * kPattern;
  // Samples are signed bytes, so 0x50 and 0xB0 are +80 and -80, sixteen of each making one cycle
  // of the square wave.
  for (size_t I = 0; I < 2 * kSampleWords; ++I) B[Data + I] = I < kSampleWords ? 0x50 : 0xB0;
  return B;
}

// If the file can't be opened the stream is already in a failed state, the write does nothing and
// the result is false.
bool WriteModule(const std::string& Path, const ModuleSpec& Spec) {
  const auto Bytes = BuildModule(Spec);
  std::ofstream F(Path, std::ios::binary);
  F.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  return static_cast<bool>(F);
}

}  // namespace audio
