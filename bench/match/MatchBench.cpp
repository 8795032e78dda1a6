// The one set-up of the match's benchmarks: a private scratch folder for
// the program, which also holds the per-user folder, so the player's own
// files are never seen; the headless display and silent sound; software GL
// drawing on the calling thread, since on a busy machine its worker threads
// make the waits at glFinish, not the drawing, the larger part of a frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "AllocationCounter.h"
#include "TestSupport.h"

namespace {

const std::filesystem::path& BenchScratch() {
  static const std::filesystem::path root = [] {
    char tmpl[] = "/tmp/zv-bench-match-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) throw std::runtime_error("mkdtemp failed");
    return std::filesystem::path(dir);
  }();
  return root;
}

}  // namespace

// The match rig's scratch folders, which the test programs' main makes.
std::filesystem::path testsupport::MakeTempDir(const std::string& tag) {
  std::string tmpl = (BenchScratch() / (tag + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

int main(int argc, char** argv) {
  setenv("XDG_DATA_HOME", testsupport::MakeTempDir("home").c_str(), 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("GALLIUM_DRIVER", "llvmpipe", 0);
  setenv("LP_NUM_THREADS", "0", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
