// The build's data folder (beside the program's folder) entered as the
// current folder, with a private per-user folder made once per program so
// that the game's own caches and profiles are never touched: how the rigs
// and benchmarks over the shipped data start. Header-only and free of
// GoogleTest.
#pragma once
#include <stdlib.h>

#include <string>

#include "DataFolder.h"

namespace testsupport {

// False when the data folder is missing or cannot be entered.
inline bool EnterShippedDataFolder() {
  static const std::string home = [] {
    char tmpl[] = "/tmp/zv-shipped-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    return std::string(dir ? dir : "/tmp");
  }();
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  const auto data = platform::FindDataFolder({}, platform::ExecutableFolder() + "/..");
  return data && platform::EnterFolder(*data);
}

}  // namespace testsupport
