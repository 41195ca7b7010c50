#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, seeded from its corpus folder when there is one.
set -euo pipefail
dir=$(cd "$1" && pwd)
seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
  echo "== $name (${seconds}s)"
  if ! (cd "$root/build-fuzz" && "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" "${seeds[@]}" >"$corpus.log" 2>&1); then
    echo "$name failed; see $corpus.log"; tail -30 "$corpus.log"; status=1
  fi
done
exit $status
