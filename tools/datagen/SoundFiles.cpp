/*
 * Puts one synthesised tone on disk, turning a false result into an exception.
 */
#include "SoundFiles.h"

#include <stdexcept>

namespace datagen {

void WriteToneFile(const std::filesystem::path& File, audio::ToneFormat Format, const audio::ToneSpec& Spec) {
  // A folder that already exists is no error.
  std::filesystem::create_directories(File.parent_path());
  if (!audio::WriteTone(File.string(), Format, Spec))
    throw std::runtime_error("cannot write " + File.string());
}

}  // namespace datagen
