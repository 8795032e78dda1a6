// Writing the generated sounds: a synthesised tone as a file of the data
// folder, its folder made first.
#pragma once
#include <filesystem>

#include "SoundSynth.h"

namespace datagen {

// Writes the tone Spec to File in Format, creating the folder; throws
// std::runtime_error when the file cannot be written.
void WriteToneFile(const std::filesystem::path& File, audio::ToneFormat Format, const audio::ToneSpec& Spec);

}  // namespace datagen
