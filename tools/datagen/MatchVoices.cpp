// The quibbs' voices in the match: the strike calls "Turkey" and "SixPack",
// the ten comments after a throw and the 48 taunts before one, each a short
// vowel-like chirp of its own pitch, glide, vowels and syllable pace, so
// that no two sound alike. WAV files in sfx/voices, named by core/Sounds.xml.
#include <array>
#include <cstdint>
#include <string>

#include "Generators.h"
#include "SoundFiles.h"
#include "SoundSynth.h"

namespace datagen {

namespace {

// Two resonances (Hz) that make a vowel.
struct Vowel {
  double F1, F2;
};
constexpr std::array<Vowel, 6> kVowels = {{
    {750, 1200},  // a
    {500, 1800},  // e
    {300, 2300},  // i
    {500, 900},   // o
    {320, 800},   // u
    {650, 1700},  // ae
}};

struct Voice {
  double Seconds;
  double Pitch;      // Hz at the start
  double Sweep;      // Hz per second
  double Syllables;  // per second (the loudness pulses)
  int32_t From, To;  // vowels
  double Decay;
};

void WriteVoice(const std::filesystem::path& Dir, const std::string& Name, const Voice& V, uint32_t Seed) {
  const Vowel a = kVowels[size_t(V.From) % kVowels.size()], b = kVowels[size_t(V.To) % kVowels.size()];
  WriteToneFile(Dir / (Name + ".wav"), audio::ToneFormat::Wav,
                {.Seconds = V.Seconds,
                 .Frequency = V.Pitch,
                 .Amplitude = 0.6f,
                 .Decay = V.Decay,
                 .Sweep = V.Sweep,
                 .Noise = 0.04,
                 .Tremolo = V.Syllables,
                 .Seed = Seed,
                 .Formant1 = a.F1,
                 .Formant2 = a.F2,
                 .Formant1End = b.F1,
                 .Formant2End = b.F2,
                 .Rate = 22050});
}

}  // namespace

std::string VoiceFile(const std::string& SoundName) {
  std::string lower = SoundName;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return "sfx/voices/" + lower + ".wav";
}

void GenerateMatchVoices(const std::filesystem::path& dataDir) {
  uint32_t seed = 100;
  const auto write = [&](const std::string& Name, const Voice& V) {
    const std::filesystem::path file = dataDir / VoiceFile(Name);
    WriteVoice(file.parent_path(), file.stem().string(), V, seed++);
  };
  // The strike calls: a gobble that wobbles fast, and a cheer that climbs.
  write("Turkey", {1.1, 330, -60, 11, 3, 4, 0.6});
  write("SixPack", {1.3, 180, 160, 4, 0, 2, 0.3});
  // The comments, each its own phrase.
  const struct {
    const char* Name;
    Voice V;
  } comments[] = {
      {"Sandwich", {1.2, 210, 40, 3.0, 0, 2, 0.4}},  {"Splasher", {0.9, 260, -120, 5.5, 1, 3, 0.8}},
      {"Tumbler", {1.0, 170, 90, 6.5, 4, 0, 0.7}},   {"Cherry", {0.8, 300, 60, 3.5, 1, 2, 0.9}},
      {"BedPost", {0.9, 150, -40, 4.0, 3, 1, 0.6}},  {"Cincinnati", {1.4, 230, 20, 7.0, 2, 0, 0.5}},
      {"Fence", {0.6, 190, -90, 2.5, 1, 5, 1.2}},    {"MtrInLaw", {1.3, 140, -30, 5.0, 0, 4, 0.4}},
      {"Deadwood", {1.0, 120, -50, 3.0, 3, 4, 0.8}}, {"Weak", {0.7, 280, -200, 2.0, 2, 1, 1.5}},
  };
  for (const auto& c : comments) write(c.Name, c.V);
  // The taunts by group: cheeky and high before a fresh rack, mocking and
  // falling after a miss, sly after a few, amazed and rising after many.
  const struct {
    const char* Prefix;
    int32_t Count;
    double Pitch, PitchStep, Sweep;
  } groups[] = {{"Tease", 16, 230, 7, 60},
                {"Loser", 11, 170, 9, -110},
                {"FewHit", 9, 200, 11, -30},
                {"ManyHit", 12, 250, 8, 140}};
  for (size_t g = 0; g < std::size(groups); ++g)
    for (int32_t n = 1; n <= groups[g].Count; ++n) {
      const int32_t k = n - 1 + int32_t(g) * 3;
      const Voice v{0.5 + 0.07 * (k % 12),
                    groups[g].Pitch + groups[g].PitchStep * ((n * 5) % groups[g].Count),
                    groups[g].Sweep * (n % 2 ? 1.0 : 0.6),
                    2.5 + 0.6 * ((n * 7) % 9),
                    k % 6,
                    (k * 5 + 2) % 6,
                    0.3 + 0.1 * (n % 5)};
      write(groups[g].Prefix + std::to_string(n), v);
    }
}

}  // namespace datagen
