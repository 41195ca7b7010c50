#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, seeded from its corpus folder and from the shared
# test data that fuzz/shared-seeds.txt names for it (when that data is present).
# An input that crashes a target belongs in fuzz/corpus/TARGET/ once understood: the test suite
# replays that folder (fuzz_replay.* in ctest), so the crash stays found.
set -euo pipefail
dir=$(cd "$1" && pwd)
seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(dirname "$dir")
shared=${WIRLO_SHARED_TESTDATA:-$root/../shared/testdata}
status=0
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
  while read -r seedTarget folder; do
    if [ "$seedTarget" = "$name" ] && [ -d "$shared/$folder" ]; then seeds+=("$shared/$folder"); fi
  done < <(grep '^fuzz_' "$root/fuzz/shared-seeds.txt")
  echo "== $name (${seconds}s)"
  if ! (cd "$build" && "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" "${seeds[@]}" >"$corpus.log" 2>&1); then
    echo "$name failed; see $corpus.log (keep the crash input in fuzz/corpus/$name/)"; tail -30 "$corpus.log"; status=1
  fi
done
exit $status
