// The main of every test executable: a headless, silent environment and a
// private per-user folder, so that no test touches the real one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestSupport.h"

namespace {

std::filesystem::path gScratch;
std::vector<testsupport::RecordedBox> gBoxes;

void SetDefault(const char* name, const char* value) {
  setenv(name, value, 0);
}

}  // namespace

namespace testsupport {

const std::filesystem::path& ScratchRoot() {
  return gScratch;
}

std::filesystem::path MakeTempDir(const std::string& tag) {
  std::string tmpl = (gScratch / (tag + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

std::filesystem::path TestDataDir() {
  return ZV_TEST_DATA_DIR;
}

std::vector<RecordedBox>& MessageBoxes() {
  return gBoxes;
}

}  // namespace testsupport

int main(int argc, char** argv) {
  SetDefault("SDL_VIDEODRIVER", "offscreen");
  SetDefault("SDL_AUDIODRIVER", "dummy");
  SetDefault("LIBGL_ALWAYS_SOFTWARE", "1");
  SetDefault("GALLIUM_DRIVER", "llvmpipe");
  SetDefault("LP_NUM_THREADS", "2");

  std::string tmpl = (std::filesystem::temp_directory_path() / "zorvex7-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 2;
  gScratch = tmpl;
  std::filesystem::create_directories(gScratch / "home");
  std::filesystem::create_directories(gScratch / "run");
  // Always private: tests never read or write the real per-user folders.
  setenv("XDG_DATA_HOME", (gScratch / "home").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (gScratch / "run").c_str(), 1);

  // No display for any test or any program a test starts: a real message
  // box needs one, and only the box's own test gives one, on its own server.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  platform::SetMessageBoxFunction(
      [](const std::string& Text, const std::string& Caption, platform::MessageIcon Icon) {
        gBoxes.push_back({Text, Caption, Icon});
      });

  testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(gScratch, ec);
  return rc;
}
