// Small synthesised sound files: sine tones and vowel-like buzzes (with noise and tremolo) written through
// libsndfile and a ProTracker module built byte by byte. The data generator ships them as the game's default
// sounds; tests use them as fixtures. Deterministic output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace audio {

enum class ToneFormat { Wav, Aiff, Ogg };

struct ToneSpec {
  double Seconds = 0.2;
  double Frequency = 440;  // Hz
  float Amplitude = 0.5f;  // peak, 0..1
  double Decay = 0;        // the amplitude falls by exp(-Decay * t)
  double Sweep = 0;        // the frequency moves by Sweep Hz per second
  double Noise = 0;        // 0..1: the share of white noise mixed into the tone
  double Tremolo = 0;      // Hz: the loudness pulses between 0 and full at this rate
  uint32_t Seed = 1;       // of the noise, so that each sound has its own
  // A voice: with Formant1 above 0 the tone is a buzz of harmonics of the
  // frequency, loudest near two resonances (Hz) that glide from Formant1,
  // Formant2 to Formant1End, Formant2End over the sound (an end of 0 keeps
  // its start), so that it sounds like a vowel changing into another.
  double Formant1 = 0;
  double Formant2 = 0;
  double Formant1End = 0;
  double Formant2End = 0;
  int32_t Rate = 44100;
  int32_t Channels = 1;
};

// Writes the tone; false (with nothing left behind) when libsndfile refuses.
bool WriteTone(const std::string& Path, ToneFormat Format, const ToneSpec& Spec);

struct ModuleSpec {
  std::vector<uint8_t> Orders{0};  // the pattern of each order
  int32_t Rows = 64;               // rows per pattern; a pattern break ends shorter ones
  int32_t Speed = 6;               // ticks per row
  int32_t Tempo = 125;             // beats per minute
};

// A four-channel "M.K." module: each pattern starts one looping square-wave
// note, higher for higher pattern numbers, on channel 1.
std::vector<uint8_t> BuildModule(const ModuleSpec& Spec);
bool WriteModule(const std::string& Path, const ModuleSpec& Spec);

}  // namespace audio
