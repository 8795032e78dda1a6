// Helpers shared by the tests.
#pragma once
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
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

// Writes Bytes as the whole of the file P, making its folders.
inline void WriteFile(const std::filesystem::path& P, const std::string& Bytes) {
  std::filesystem::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary) << Bytes;
}

// Copies the build's data folder (the shipped configuration and the
// generated art) into To. Other tests read the shipped configuration in
// place at the same time, which writes its ".cr" cache there aside and
// renames it: the caches are left out (every copy rebuilds its own) and a
// file that vanishes while the folder is walked is skipped.
inline void CopyShippedData(const std::filesystem::path& To) {
  namespace fs = std::filesystem;
  const fs::path from = fs::path(ZV_BINARY_DIR) / "data";
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path rel = fs::relative(it->path(), from);
    if (it->is_directory(ec)) {
      fs::create_directories(To / rel);
    } else if (it->path().extension() != ".cr" && it->is_regular_file(ec)) {
      fs::create_directories((To / rel).parent_path());
      std::error_code copy_ec;
      fs::copy_file(it->path(), To / rel, fs::copy_options::overwrite_existing, copy_ec);
      if (copy_ec && fs::exists(it->path()))
        throw fs::filesystem_error("CopyShippedData", it->path(), copy_ec);
    }
  }
  if (ec) throw fs::filesystem_error("CopyShippedData", from, ec);
}

// A fresh copy of the build's data folder, in a new scratch folder named after Tag.
inline std::filesystem::path CopyOfShippedData(const std::string& Tag) {
  const std::filesystem::path copy = MakeTempDir(Tag);
  CopyShippedData(copy);
  return copy;
}

// Runs the rest of a scope with Dir as the current folder (as the game runs
// from its own folder), and goes back afterwards.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& Dir) : FOld(std::filesystem::current_path()) {
    std::filesystem::current_path(Dir);
  }
  // Never throws: a rig kept in a function-local static is freed after the
  // test main has removed the scratch folders, the folder it came from
  // included.
  ~InFolder() {
    std::error_code ec;
    std::filesystem::current_path(FOld, ec);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path FOld;
};

// A message box a test has caused. The test main installs a recorder in
// place of the real box, so no test can open one.
struct RecordedBox {
  std::string Text, Caption;
  platform::MessageIcon Icon;
};
// Every box shown since the process started or the test cleared the list.
std::vector<RecordedBox>& MessageBoxes();

// The message of any exception f raises (engine errors and stream or range
// errors alike), or "" when it returns. CoreErrors.h has the engine-only form.
inline std::string AnyErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Prefix followed by the number N ("P3", "Bonus12"): the numbered names of
// profiles, markers and buttons. Appended, never "P" + a temporary string,
// which GCC 12 at -O3 takes for a possible overlap and warns about.
inline std::string Numbered(const std::string& Prefix, int64_t N) {
  std::string name = Prefix;
  name += std::to_string(N);
  return name;
}

}  // namespace testsupport
