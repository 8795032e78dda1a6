// The model textures: each fills one texture page (a power-of-two square),
// since a model's texture coordinates address the whole page.
#include "ArtImage.h"
#include "Generators.h"

namespace datagen {

void GenerateModelTextures(const std::filesystem::path& dataDir) {
  // The test character's skin: a warm tone banded along v, so that a wrong
  // mapping shows, with a darker seam at the borders.
  constexpr int kSize = kTestCharacterSkinSize;
  RgbImage skin(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool band = (y / 16) % 2 == 0;
      const bool seam = x < 2 || y < 2 || x >= kSize - 2 || y >= kSize - 2;
      const uint32_t base = band ? 0xE0A070 : 0xC88458;
      skin.Set(x, y, seam ? 0x6A3A20 : MixColour(base, 0xF0C090, uint32_t(x * 255 / (kSize - 1)) / 4));
    }
  WritePng(dataDir / kTestCharacterSkinFile, skin);
}

}  // namespace datagen
