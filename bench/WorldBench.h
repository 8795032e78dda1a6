// What the benchmarks of the game world share: the physics library held for
// the whole program (a world rig needs it) and one scratch folder per
// program, also its per-user folder, for the world rig's data.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ODELibraryGuard.h"

namespace benchworld {

inline ODELibraryGuard& Physics() {
  static ODELibraryGuard guard;
  return guard;
}

// "<a new /tmp/zv-bench-Tag-XXXXXX>/rig", made once per program.
inline std::filesystem::path RigFolder(const std::string& Tag) {
  static const std::string dir = [&] {
    std::string tmpl = "/tmp/zv-bench-" + Tag + "-XXXXXX";
    const char* d = mkdtemp(tmpl.data());
    setenv("XDG_DATA_HOME", d ? d : "/tmp", 1);
    return std::string(d ? d : "/tmp");
  }();
  return std::filesystem::path(dir) / "rig";
}

}  // namespace benchworld
