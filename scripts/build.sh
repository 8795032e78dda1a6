#!/usr/bin/env bash
# Configures and builds one build folder: build.sh FOLDER [cmake options...]
# (options given again to a configured folder are applied before the build).
# ZV_TARGETS (names separated by blanks) builds only those and what they
# need, in place of everything; ZV_JOBS caps the parallel jobs.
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
targets=()
for t in ${ZV_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "${ZV_JOBS:-$(nproc)}" "${targets[@]}"
