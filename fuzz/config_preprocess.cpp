// The configuration preprocessor over a small folder of includes: the input
// is split at zero bytes into the texts of Top.xml, a.xml, sub/b.xml and
// sub/c.xml; Top.xml is expanded and parsed. Any shape of directives, masks,
// circles and nesting either expands or raises the program's error, and an
// XML error is located in the file and line its text came from.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "FileIO.h"
#include "UGConfigProcessor.h"

namespace {

const std::string& Folder() {
  static const std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "zv-fuzz-cfg-XXXXXX").string();
    if (!mkdtemp(t.data())) std::abort();
    std::filesystem::create_directories(t + "/sub");
    return t;
  }();
  // Registered once the name exists, so it runs before the name goes.
  static const bool removed = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return true;
  }();
  (void)removed;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view in(reinterpret_cast<const char*>(Data), Size);
  // Few directives: files that include each other many times over are
  // refused only at 64 MB of text, which is the preprocessor's case but
  // not a fast fuzz run.
  size_t directives = 0;
  for (size_t at = in.find("[%"); at != std::string_view::npos; at = in.find("[%", at + 2)) ++directives;
  if (directives > 8) return 0;
  // Paths stay inside the fuzz folder: a mask may name "sub/" but neither
  // the root nor a parent folder (a recursive include of "/" walks the
  // whole disk, which is finite but no fuzz run).
  for (size_t at = in.find_first_of("/\\"); at != std::string_view::npos;
       at = in.find_first_of("/\\", at + 1))
    if (at < 3 || in.substr(at - 3, 3) != "sub") return 0;
  static const char* const kNames[] = {"/Top.xml", "/a.xml", "/sub/b.xml", "/sub/c.xml"};
  size_t from = 0;
  for (const char* name : kNames) {
    const std::string path = Folder() + name;
    if (from > in.size()) {
      std::filesystem::remove(path);
      continue;
    }
    const size_t end = std::min(in.find('\0', from), in.size());
    fileio::WriteWholeFile(path, in.substr(from, end - from));
    from = end + 1;
  }
  try {
    const TGConfigText text = TGConfigPreprocessor().Expand(Folder() + "/Top.xml");
    for (size_t at = 0; at <= text.Text.size(); at += 1 + text.Text.size() / 7) text.Locate(at);
    UGConfigProcessor::ParseText(text, "Top.xml");
  } catch (const TMyException&) {
  }
  return 0;
}
