// Where the game's data lives. Every file the game reads is addressed from
// the current folder, so the entry finds the data folder and enters it
// before anything else.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The folder holding the running executable (from /proc/self/exe), without
// a trailing "/"; "" when it cannot be read.
std::string ExecutableFolder();

// The data folder: the one named on the command line ("--data DIR" or
// "--data=DIR", taken as given), else "data" beside the executable (the
// build tree), else the installed "../share/zorvex7" beside it. A folder
// found beside the executable counts only when it holds "CoreConfig.xml".
// Args are the program arguments without the program name.
std::optional<std::string> FindDataFolder(const std::vector<std::string>& Args, const std::string& ExeFolder);

// Makes Folder the current folder; false (errno set) when it cannot be entered.
bool EnterFolder(const std::string& Folder);

}  // namespace platform
