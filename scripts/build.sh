#!/usr/bin/env bash
# Configures and builds one build folder: build.sh FOLDER [cmake options...]
# (options given again to a configured folder are applied before the build)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "$@"
elif [ $# -gt 0 ]; then
  # Options given to a configured folder take effect as well.
  cmake -S . -B "$dir" "$@"
fi
cmake --build "$dir" -j "${ZV_JOBS:-$(nproc)}"
