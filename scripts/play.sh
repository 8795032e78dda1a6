#!/usr/bin/env bash
# Installs what is missing, builds the game and its data (not the tests,
# benchmarks or fuzz targets: scripts/test.sh builds those) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
ZV_TARGETS=zorvex7 bash scripts/build.sh build
exec ./build/zorvex7 "$@"
