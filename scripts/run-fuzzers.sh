#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, seeded from its corpus folder and from the shared
# test data that fuzz/shared-seeds.txt names for it (when that data is present), then prints
# per target the executions, the coverage reached and the crashes found.
#
#   run-fuzzers.sh FUZZ_BIN_DIR [SECONDS]
#
# Every run has a memory and a time limit per input (FUZZ_RSS_MB, default 1024; FUZZ_TIMEOUT
# seconds, default 10), so an input that eats the machine or hangs fails the run like a crash.
# An input that crashes a target belongs in fuzz/corpus/TARGET/ once understood: the test suite
# replays that folder (fuzz_replay.* in ctest), so the crash stays found.
set -euo pipefail
dir=$(cd "$1" && pwd)
seconds=${2:-20}
rss_mb=${FUZZ_RSS_MB:-1024}
timeout=${FUZZ_TIMEOUT:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(dirname "$dir")
shared=${WIRLO_SHARED_TESTDATA:-$root/../shared/testdata}
# The targets that read markup get its tags and attributes as a dictionary.
dict_targets=" fuzz_bml fuzz_layout fuzz_skin "
status=0
summary=()
for target in "$dir"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  log="$corpus.log"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
  while read -r seedTarget folder; do
    if [ "$seedTarget" = "$name" ] && [ -d "$shared/$folder" ]; then seeds+=("$shared/$folder"); fi
  done < <(grep '^fuzz_' "$root/fuzz/shared-seeds.txt")
  options=(-max_total_time="$seconds" -rss_limit_mb="$rss_mb" -malloc_limit_mb="$rss_mb" -timeout="$timeout"
           -print_final_stats=1 -artifact_prefix="$artifacts/")
  case "$dict_targets" in *" $name "*) options+=(-dict="$root/fuzz/bml.dict") ;; esac
  before=$(find "$artifacts" -type f | wc -l)
  echo "== $name (${seconds}s)"
  result=ok
  if ! (cd "$build" && "$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1); then
    result=FAILED
    echo "$name failed; see $log (keep the crash input in fuzz/corpus/$name/ once fixed)"
    tail -30 "$log"
    status=1
  fi
  crashes=$(( $(find "$artifacts" -type f | wc -l) - before ))
  # libFuzzer's closing figures: executions from its final stats, coverage from its last status line.
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  units=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
  summary+=("$(printf '%-14s %12s %8s %8s %8s %8s %8s  %s' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" \
    "${units:-?}" "${rss:-?}" "$crashes" "$result")")
done
echo
printf '%-14s %12s %8s %8s %8s %8s %8s  %s\n' target executions cov features corpus rss_mb crashes result
for line in "${summary[@]}"; do echo "$line"; done
exit $status
