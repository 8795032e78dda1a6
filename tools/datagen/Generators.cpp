/*
 * Runs the data generators one after another from a constant table of function pointers, handing
 * each the same data folder.
 */
#include "Generators.h"

namespace datagen {

namespace {

using GeneratorFn = void (*)(const std::filesystem::path&);

// Add a new kind of art here.
constexpr GeneratorFn kGenerators[] = {
    GenerateLoadingMovie,
    GenerateImageFonts,
    GenerateTestCharacter,
    GenerateModelTextures,
    GenerateSounds,
    GenerateLoaderPictures,
    GenerateInterfaceArt,
    GenerateAvatars,
    GenerateParticles,
    GenerateQuibb,
    GenerateLevelArt,
    GenerateSplashArt,
    GenerateBall,
    GenerateRocketArea,
    GenerateControlsArt,
    GenerateLaneObjects,
    GenerateCleanerAndPickups,
    GenerateOverlayArt,
    GenerateMatchArt,
    GenerateLevelScenes,
    GenerateSlotMachine,
    GenerateMatchVoices,
    GenerateScorePanels,
    GenerateMatchResultArt,
    GenerateGameScreenArt,
    GenerateShotSounds,
};

}  // namespace

// Nothing is caught or undone here: a std::exception from one generator skips the rest of the
// table and reaches main, which prints it and returns 1.
void GenerateAll(const std::filesystem::path& dataDir) {
  // Table order is call order, so an entry can rely only on files written by those above it.
  for (GeneratorFn gen : kGenerators) gen(dataDir);
}

}  // namespace datagen
