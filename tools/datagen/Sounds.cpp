// The default sounds: the menu and comic music, the poem's reading, and the
// interface clicks, all synthesised. "Loop" and the poem are OGG streams,
// "ComixLoop" a small ProTracker module, the clicks WAV samples.
#include <stdexcept>

#include "Generators.h"
#include "SoundFiles.h"
#include "SoundSynth.h"

namespace datagen {

void GenerateSounds(const std::filesystem::path& dataDir) {
  using audio::ToneFormat;
  WriteToneFile(dataDir / kMenuLoopFile, ToneFormat::Ogg,
                {.Seconds = 4.0, .Frequency = 220, .Amplitude = 0.2f, .Sweep = 5, .Channels = 2});
  WriteToneFile(dataDir / kPoemFile, ToneFormat::Ogg,
                {.Seconds = 3.0, .Frequency = 330, .Amplitude = 0.2f, .Decay = 0.3});
  WriteToneFile(dataDir / kClickFile, ToneFormat::Wav,
                {.Seconds = 0.06, .Frequency = 1200, .Amplitude = 0.5f, .Decay = 60});
  const auto comix = dataDir / kComixLoopFile;
  std::filesystem::create_directories(comix.parent_path());
  if (!audio::WriteModule(comix.string(), audio::ModuleSpec{{0, 1, 2, 3, 2, 1}, 16, 6, 125}))
    throw std::runtime_error("cannot write " + comix.string());
}

}  // namespace datagen
