#!/usr/bin/env bash
# Formatting and the clang-tidy checks, run by `make test`:
#  1. every C++ file of the tree is as clang-format (.clang-format) leaves it;
#  2. clang-tidy (.clang-tidy) finds nothing in the sources changed since BASE (default: the
#     last commit, plus what is not committed yet), or in every source of src/ and tools/ when
#     BASE is `all` (`make tidy`), when clang-tidy and BUILD's compile_commands.json are there.
#   scripts/check-format.sh [BUILD] [BASE|all]     (default: build HEAD~1)
# `clang-format -i FILE` mends what the first check reports.
set -u
cd "$(dirname "$0")/.."
build=${1:-build}
base=${2:-HEAD~1}
status=0

files=$(git ls-files -- '*.cpp' '*.h')
if ! command -v clang-format >/dev/null; then
  echo "format: clang-format is not installed (scripts/install-deps.sh installs it)"
  exit 1
fi
if ! clang-format --dry-run -Werror $files; then
  echo "format: the files above differ from clang-format's layout (clang-format -i FILE)"
  status=1
fi

if command -v clang-tidy >/dev/null && [ -f "$build/compile_commands.json" ]; then
  if [ "$base" = all ]; then
    changed=$( { git ls-files -- 'src/*.cpp' 'tools/*.cpp'; git ls-files --others --exclude-standard -- 'src/*.cpp' 'tools/*.cpp'; } | sort -u)
  else
    git rev-parse -q --verify "$base^{commit}" >/dev/null || base=$(git hash-object -t tree /dev/null)
    changed=$( { git diff --name-only "$base" -- 'src/*.cpp' 'tools/*.cpp'; git ls-files --others --exclude-standard -- 'src/*.cpp' 'tools/*.cpp'; } | sort -u)
  fi
  # One clang-tidy per file, as many at once as there are cores.
  existing=$(for f in $changed; do [ -f "$f" ] && echo "$f"; done)
  if [ -n "$existing" ] && ! xargs -P "$(nproc)" -n 1 sh -c \
       'clang-tidy -p "$0" --quiet --warnings-as-errors="*" "$1" 2>/dev/null || { echo "tidy: $1 has findings"; exit 1; }' \
       "$build" <<<"$existing"; then
    status=1
  fi
  scope="changed files"
  [ "$base" = all ] && scope="files of src/ and tools/"
  [ -n "$changed" ] && [ $status -eq 0 ] && echo "tidy: $(wc -w <<<"$changed") $scope clean"
fi

[ $status -eq 0 ] && echo "format: $(wc -w <<<"$files") files as clang-format leaves them"
exit $status
