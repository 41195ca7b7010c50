#!/usr/bin/env bash
# Measures the reader under Xvfb: time to the first picture in its window, CPU used while a
# still page is shown, CPU used on a page with an animation while the animated cursor is on,
# and peak RSS. CPU figures come from /proc/PID/stat (utime + stime), so
# they hold on a loaded machine where wall time does not.
#   scripts/measure-idle.sh [build folder] [seconds of idle]    (default: build-dev 10)
# Run it inside an X server: xvfb-run -a -s '-screen 0 1024x768x24' scripts/measure-idle.sh
set -euo pipefail

build=$(cd "${1:-build-dev}" && pwd)
seconds=${2:-10}
[ -x "$build/wirlo" ] && [ -f "$build/issue/wirlo.res" ] || { echo "needs $build/wirlo and issue/wirlo.res" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run" >&2; exit 2; }

work=$(mktemp -d /tmp/wirlo-measure-XXXXXX)
pid=""
# wait gives the killed reader's status, which under set -e would end the trap before rm.
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
cp "$build/issue/wirlo.res" "$work/"
cd "$work"
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now_ms() { date +%s%3N; }

start=$(now_ms)
XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$build/wirlo" --run &
pid=$!

# The first picture: the window exists and its middle is no longer all black.
window=""
first=""
while [ -z "$first" ] && [ $(( $(now_ms) - start )) -lt 20000 ]; do
  [ -z "$window" ] && window=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1 || true)
  if [ -n "$window" ]; then
    mean=$(import -window "$window" -crop 320x240+160+120 -format '%[fx:mean]' info: 2>/dev/null || echo 0)
    awk -v m="$mean" 'BEGIN { exit !(m > 0) }' && first=$(now_ms)
  fi
  [ -z "$first" ] && sleep 0.01
done
startupCpu=$(cpu_ticks "$pid")
echo "first picture after: $(( ${first:-0} - start )) ms wall (poll of about 30 ms), $(( startupCpu * 1000 / ticks )) ms CPU"

# Let the covers and the first page settle, then count the CPU of a still page.
sleep 8
before=$(cpu_ticks "$pid")
sleep "$seconds"
after=$(cpu_ticks "$pid")
echo "idle CPU: $(awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * d / t / s }') % of one core over ${seconds} s"
# The animated page: "Pixels and plasma" on the contents page (its ring is an ANIM of eight
# pictures), clicked at its place in the 640x480 frame, which the window shows centred. Then
# the pointer is moved a pixel every half second over the page (not over a link): the
# animated cursor fades out after 2000 idle units (200 frames) without a mouse event.
read -r width height < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/ {w = $2} /HEIGHT/ {h = $2} END {print w, h}')
ox=$(( width > 640 ? (width - 640) / 2 : 0 ))
oy=$(( height > 480 ? (height - 480) / 2 : 0 ))
# The link is found under the pointer in the frame after the move; the click comes after that.
xdotool mousemove --window "$window" $(( ox + 78 )) $(( oy + 166 ))
sleep 0.3
xdotool click 1
sleep 3
before=$(cpu_ticks "$pid")
steps=$(( seconds * 2 ))
for i in $(seq 1 "$steps"); do
  xdotool mousemove --window "$window" $(( ox + 560 + i % 2 )) $(( oy + 420 ))
  sleep 0.5
done
after=$(cpu_ticks "$pid")
echo "animated page and cursor CPU: $(awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * d / t / s }') % of one core over ${seconds} s"
# WIRLO_MEASURE_SHOT=file.png keeps a picture of the window, to see that the page was reached.
if [ -n "${WIRLO_MEASURE_SHOT:-}" ]; then import -window "$window" "$WIRLO_MEASURE_SHOT" 2>/dev/null || true; fi
echo "peak RSS: $(awk '/VmHWM/ {print $2, $3}' "/proc/$pid/status")"
