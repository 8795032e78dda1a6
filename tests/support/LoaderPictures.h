// The loading window's three pictures as small flat-coloured fixtures, for
// the tests that open it: the background, and the empty bar whose top row
// is transparent (so the background shows through it) and the full bar.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "ImageFixtures.h"
#include "TestSupport.h"
#include "UInfoForm.h"

namespace testsupport {

inline constexpr uint32_t kLoaderBackground = 0x203040, kLoaderEmpty = 0x505050, kLoaderFull = 0xE08020;

inline std::vector<uint32_t> FlatPixels(int32_t W, int32_t H, uint32_t Argb) {
  return std::vector<uint32_t>(size_t(W) * H, Argb);
}

// The pictures in Dir/loader; EmptyWidth mis-sizes the empty bar.
inline void WriteLoaderPictures(const std::filesystem::path& Dir, int32_t EmptyWidth = 300) {
  std::filesystem::create_directories(Dir / "loader");
  WriteBytes((Dir / TInfoForm::kBackgroundFile).string(),
             WritePngFixture(800, 600, FlatPixels(800, 600, 0xFF000000 | kLoaderBackground), false));
  std::vector<uint32_t> empty = FlatPixels(EmptyWidth, 44, 0xFF000000 | kLoaderEmpty);
  std::fill(empty.begin(), empty.begin() + EmptyWidth, 0x00FFFFFF);
  WriteBytes((Dir / TInfoForm::kBarEmptyFile).string(), WritePngFixture(EmptyWidth, 44, empty, true));
  WriteBytes((Dir / TInfoForm::kBarFullFile).string(),
             WritePngFixture(300, 44, FlatPixels(300, 44, 0xFF000000 | kLoaderFull), false));
}

}  // namespace testsupport
