// The sounds of the ball in play, each a short synthesised tone of its own
// character: the gutter's hollow roll "GutterBall", the rubber ball's spring
// "RBJump", the lone quibb's zoom whoosh "ZoomToQuibb", the strike replay's
// fanfare "FullStrike", the shark's two-note "Jaws", and the pin falls by
// the count down: one quibb "Strike1", a few "Strike2-5", most of the rack
// "Strike5-10".
#include <string>

#include "Generators.h"
#include "SoundFiles.h"
#include "SoundSynth.h"

namespace datagen {

void GenerateShotSounds(const std::filesystem::path& dataDir) {
  const auto dir = dataDir / "sfx/shot";
  auto wav = [&](const std::string& Name, const audio::ToneSpec& Spec) {
    WriteToneFile(dir / (Name + ".wav"), audio::ToneFormat::Wav, Spec);
  };
  wav("gutterball", {.Seconds = 0.9,
                     .Frequency = 70,
                     .Amplitude = 0.5f,
                     .Decay = 2,
                     .Sweep = -30,
                     .Noise = 0.5,
                     .Tremolo = 4,
                     .Seed = 31});
  wav("rbjump",
      {.Seconds = 0.25, .Frequency = 260, .Amplitude = 0.6f, .Decay = 7, .Sweep = 1800, .Seed = 32});
  wav("zoomtoquibb", {.Seconds = 0.8,
                      .Frequency = 900,
                      .Amplitude = 0.4f,
                      .Decay = 1.5,
                      .Sweep = -900,
                      .Noise = 0.6,
                      .Seed = 33});
  wav("fullstrike", {.Seconds = 1.2,
                     .Frequency = 523,
                     .Amplitude = 0.6f,
                     .Decay = 1.2,
                     .Sweep = 260,
                     .Tremolo = 7,
                     .Seed = 34});
  wav("jaws", {.Seconds = 1.0,
               .Frequency = 82,
               .Amplitude = 0.7f,
               .Decay = 0.8,
               .Sweep = 5,
               .Tremolo = 2,
               .Seed = 35});
  wav("strike1", {.Seconds = 0.3,
                  .Frequency = 210,
                  .Amplitude = 0.6f,
                  .Decay = 14,
                  .Sweep = -150,
                  .Noise = 0.4,
                  .Seed = 36});
  wav("strike2-5", {.Seconds = 0.45,
                    .Frequency = 180,
                    .Amplitude = 0.7f,
                    .Decay = 9,
                    .Sweep = -120,
                    .Noise = 0.55,
                    .Tremolo = 12,
                    .Seed = 37});
  wav("strike5-10", {.Seconds = 0.6,
                     .Frequency = 150,
                     .Amplitude = 0.8f,
                     .Decay = 6,
                     .Sweep = -100,
                     .Noise = 0.7,
                     .Tremolo = 20,
                     .Seed = 38});
}

}  // namespace datagen
