#!/usr/bin/env bash
# Fails when a C++ file that the change touches differs from the
# repository's .clang-format. The change is the diff against the merge base
# with the main line (FORMAT_BASE, else origin/main); where there is no such
# base, or it is this very commit, every tracked C++ file is checked.
set -euo pipefail
cd "$(dirname "$0")/.."

base_ref=${FORMAT_BASE:-origin/main}
files=()
if base=$(git merge-base HEAD "$base_ref" 2>/dev/null) && [ "$base" != "$(git rev-parse HEAD)" ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h')
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "format: no C++ files changed"
  exit 0
fi

bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    bad+=("$f")
  fi
done

if [ ${#bad[@]} -gt 0 ]; then
  echo "format: these files differ from .clang-format (run clang-format -i on them):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "format: ${#files[@]} C++ files match .clang-format"
