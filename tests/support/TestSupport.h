// Helpers shared by the tests.
#pragma once
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MessageBox.h"

namespace testsupport {

// The private scratch folder of this test process (removed at exit).
const std::filesystem::path& ScratchRoot();
// A new empty folder under the scratch root.
std::filesystem::path MakeTempDir(const std::string& tag);
// tests/data in the source tree.
std::filesystem::path TestDataDir();

// A message box a test has caused. The test main installs a recorder in
// place of the real box, so no test can open one.
struct RecordedBox {
  std::string Text, Caption;
  platform::MessageIcon Icon;
};
// Every box shown since the process started or the test cleared the list.
std::vector<RecordedBox>& MessageBoxes();

// The message of the exception f raises, or "" when it returns.
inline std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace testsupport
