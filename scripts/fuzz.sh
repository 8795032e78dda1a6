#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build folder for SECONDS each, in parallel,
# on a copy of its committed seed corpus: fuzz.sh BUILD_FOLDER SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
secs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
names=()
for exe in "$dir"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  name=${name#fuzz_}
  mkdir -p "$work/$name"
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/$name/"; fi
  "$exe" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    "$work/$name" >"$work/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: $(grep -m1 'stat::number_of_executed_units' "$work/${names[$i]}.log" || echo ok)"
  else
    echo "fuzz ${names[$i]} FAILED:"
    tail -50 "$work/${names[$i]}.log"
    status=1
  fi
done
exit $status
