// Writes the game's generated default data (art, models, sounds) into the
// data folder given on the command line. Deterministic: the same bytes on
// every run.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "Generators.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zv_datagen DATA_FOLDER\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "zv_datagen: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  try {
    datagen::GenerateAll(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zv_datagen: %s\n", e.what());
    return 1;
  }
  return 0;
}
