#!/usr/bin/env bash
# Measures start-up to the first presented frame under an X server, median of several runs,
# split into SDL and the X server versus the reader's own work, and sets it against the floor:
# bench/bare_window, a bare SDL program that opens a 640x480 window on a software surface and
# presents once. The two are run interleaved (wirlo, bare, wirlo, bare, ...) so that a change in
# the machine's load falls on both. Each reader run starts "wirlo --run" (no setup dialog) in a
# fresh folder holding the sample issue, with first-run settings (covers and the animated cursor
# on) and SDL_AUDIODRIVER=dummy, and WIRLO_TRACE_STARTUP=1, with which the reader (and the bare
# program, for its one present) writes one line per start-up step to standard error:
#   wirlo: start-up <step> <wall ms since the epoch> <process CPU ms>
# Wall times here are from the moment the script launched the process ($EPOCHREALTIME), so
# they include exec and the dynamic linker. The X server's CPU over the same span comes from
# /proc/PID/stat of the Xvfb serving $DISPLAY (utime + stime, 10 ms ticks).
# A third argument stores that screen mode first (0 windowed, 2 the first-run default: 16 bits
# full screen, which under an X server without a window manager waits in SDL for a full-screen
# change nobody makes); a fourth stores the covers setting (1, the default, opens the run with
# them and shows black first; 0 shows the panel first, after the skin is read).
#   scripts/measure-startup.sh [build folder] [runs] [mode] [covers]    (default: build-dev 9, first run)
# The build folder needs the targets wirlo, wirlo-issue and bare_window.
# Run it inside an X server: xvfb-run -a -s '-screen 0 1024x768x24' scripts/measure-startup.sh
set -euo pipefail

build=$(cd "${1:-build-dev}" && pwd)
runs=${2:-9}
mode=${3:-}
covers=${4:-}
[ -x "$build/wirlo" ] && [ -f "$build/issue/wirlo.res" ] && [ -x "$build/bench/bare_window" ] ||
  { echo "needs $build/wirlo, issue/wirlo.res and bench/bare_window" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run" >&2; exit 2; }

work=$(mktemp -d /tmp/wirlo-startup-XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
ticks=$(getconf CLK_TCK)

# The X server of this display, when it is an Xvfb of ours to look at (only read, never signalled).
xserver=$(pgrep -n -x Xvfb || true)
xcpu() { if [ -n "$xserver" ] && [ -r "/proc/$xserver/stat" ]; then awk '{print $14 + $15}' "/proc/$xserver/stat"; else echo 0; fi; }

# One launch of program (the rest: its arguments) in folder dir until its first loop frame;
# appends one line of figures to file: step=wall-ms-from-launch ... plus the CPU of the
# process and the X server.
launch_once() {
  local dir=$1 file=$2; shift 2
  local xBefore xAfter launch
  xBefore=$(xcpu)
  launch=$EPOCHREALTIME
  (cd "$dir" && exec env XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" SDL_VIDEODRIVER=x11 \
     SDL_AUDIODRIVER=dummy WIRLO_TRACE_STARTUP=1 "$@" 2>"$dir/trace") &
  pid=$!
  for _ in $(seq 1 2000); do
    grep -q ' first-loop-frame ' "$dir/trace" 2>/dev/null && break
    sleep 0.01
  done
  xAfter=$(xcpu)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  grep -q ' first-loop-frame ' "$dir/trace" || { echo "$dir: no first frame within 20 s" >&2; cat "$dir/trace" >&2; exit 1; }
  awk -v launch="$launch" -v xcpu=$(( (xAfter - xBefore) * 1000 / ticks )) '
    $1 == "wirlo:" && $2 == "start-up" { wall[$3] = $4 - launch * 1000; cpu[$3] = $5 }
    END {
      line = ""
      for (s in wall) line = line s "=" sprintf("%.1f", wall[s]) " "
      print line "cpu-first-present=" cpu["first-present"] " cpu-first-loop-frame=" cpu["first-loop-frame"] " xserver-cpu=" xcpu
    }' "$dir/trace" >> "$file"
}

: > "$work/figures"
: > "$work/bare"
for run in $(seq 1 "$runs"); do
  dir="$work/run$run"
  mkdir -p "$dir/config" "$dir/state"
  cp "$build/issue/wirlo.res" "$dir/"
  if [ -n "$mode$covers" ]; then
    mkdir -p "$dir/config/wirlo5"
    { echo '[wirlo5]'; [ -n "$mode" ] && echo "mode=$mode"; [ -n "$covers" ] && echo "covers=$covers"; } \
      > "$dir/config/wirlo5/settings.ini"
  fi
  launch_once "$dir" "$work/figures" "$build/wirlo" --run
  mkdir -p "$dir/bare"
  launch_once "$dir/bare" "$work/bare" "$build/bench/bare_window"
done

median() {  # median of the values of key over the runs (of the reader, or of the file given)
  tr ' ' '\n' < "${2:-$work/figures}" | awk -F= -v k="$1" '$1 == k { print $2 }' | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) printf "%.1f", v[(NR + 1) / 2]; else printf "%.1f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The steps of each run in the order they happened, each with the wall time since the step
# before it ("main": since the launch); the black first frame of the covers comes before the
# skin, the panel after it.
spans() {
  awk '{
    n = 0
    for (i = 1; i <= NF; ++i) {
      split($i, kv, "=")
      if (kv[1] ~ /^(cpu-|xserver-)/) continue
      ++n; step[n] = kv[1]; at[n] = kv[2]
    }
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && at[j] < at[j - 1]; --j) {
      t = at[j]; at[j] = at[j - 1]; at[j - 1] = t; t = step[j]; step[j] = step[j - 1]; step[j - 1] = t
    }
    line = ""
    for (i = 1; i <= n; ++i) line = line step[i] "=" (i == 1 ? at[i] : at[i] - at[i - 1]) " "
    print line
  }' "$work/figures" > "$work/spans"
  # The order of the median run's steps.
  head -n 1 "$work/spans" | tr ' ' '\n' | cut -d= -f1 | grep -v '^$'
}
label() {
  case $1 in
    main) echo "exec and dynamic linking" ;;
    reader-start) echo "static set-up" ;;
    setup-done) echo "log, disk, settings (ours)" ;;
    video-init) echo "SDL_Init video, X connection" ;;
    window) echo "window creation (SDL, X)" ;;
    display) echo "renderer and surfaces (SDL, ours)" ;;
    skin) echo "skin (ours)" ;;
    first-present) echo "first frame drawn and presented" ;;
    main-loop) echo "music, documents, covers (ours)" ;;
    first-loop-frame) echo "first loop frame" ;;
    *) echo "$1" ;;
  esac
}

echo "start-up under X, $runs runs each of wirlo and a bare SDL window interleaved, mode ${mode:-of the first run}, covers ${covers:-on (first run)}, cursor on, medians, wall ms from launch (load: $(cut -d' ' -f1-3 /proc/loadavg))"
echo "  first presented frame:             $(median first-present) ms   (process CPU $(median cpu-first-present) ms)"
echo "  first frame of the main loop:      $(median first-loop-frame) ms   (process CPU $(median cpu-first-loop-frame) ms)"
echo "  X server CPU until then:           $(median xserver-cpu) ms"
bare=$(median first-present "$work/bare")
echo "  bare SDL window, first present:    $bare ms   (process CPU $(median cpu-first-present "$work/bare") ms)"
echo "  ratio wirlo/bare, first present:   $(awk -v a="$(median first-present)" -v b="$bare" 'BEGIN { printf "%.2f", a / b }')"
echo "split of the wall time (medians of each span, in the order the steps happen):"
for step in $(spans); do
  printf '  %-34s %s ms\n' "$(label "$step"):" "$(median "$step" "$work/spans")"
done
echo "  bare SDL window, exec and linking: $(median main "$work/bare") ms"
