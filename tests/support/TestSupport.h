// Helpers shared by the tests.
#pragma once
#include <filesystem>
#include <string>

namespace testsupport {

// The private scratch folder of this test process (removed at exit).
const std::filesystem::path& ScratchRoot();
// A new empty folder under the scratch root.
std::filesystem::path MakeTempDir(const std::string& tag);
// tests/data in the source tree.
std::filesystem::path TestDataDir();

}  // namespace testsupport
