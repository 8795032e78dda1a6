#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless.
# With CI=true it also checks the formatting of the C++ files the change
# touches, fails on any compiler warning, runs the fuzz targets briefly and
# the whole suite a second time under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
# ZV_JOBS caps the parallel builds and tests (build.sh reads it too).
jobs=${ZV_JOBS:-$(nproc)}
# CI builds fail on any compiler warning.
werror=()
if [ "${CI:-}" = "true" ]; then werror=(-DZORVEX_WERROR=ON); fi

if [ "${CI:-}" = "true" ]; then
  # The C++ files a change touches keep the repository's .clang-format.
  bash scripts/check-format.sh
  # Fuzz targets: clang with libFuzzer, 30 seconds each on the committed seeds.
  if ls fuzz/*.cpp >/dev/null 2>&1; then
    CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DZORVEX_FUZZ=ON -DZORVEX_TESTS=OFF -DZORVEX_BENCH=OFF \
      "${werror[@]}"
    bash scripts/fuzz.sh build-fuzz 30
  fi
  # The sanitizer build.
  bash scripts/build.sh build-asan -DZORVEX_SANITIZE=ON -DZORVEX_BENCH=OFF "${werror[@]}"
  (
    # intercept_tls_get_addr=0: GCC 12's runtime misreads the thread-local
    # block of a dlopen'd library (Mesa's drivers) that starts 16 bytes into
    # a page, and LeakSanitizer's end-of-run scan then dies on the made-up
    # range it took from the heap ("Tracer caught signal 11"), after the
    # tests have passed; where malloc puts the block decides it. The scan
    # still sees those blocks, as the dynamic linker's own allocations.
    # tests/Sanitizer holds such a block on purpose.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
    export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600 -LE soak
  )
fi

bash scripts/build.sh build "${werror[@]}"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 600 -LE soak
