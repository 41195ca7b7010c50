#!/usr/bin/env bash
# Measures the reader's share of a core under an X server while nothing happens: a still page
# of the sample issue (covers off, pointer resting over the panel's empty corner, no animation
# in view), once with the music off and once with it on at 44100 Hz; then a page with an
# animation while the pointer moves now and then. Each run is "wirlo --run --window --scale S"
# in a fresh folder with its own settings file, so a scaled window is measured as shown. CPU
# figures come from /proc/PID/stat (utime + stime), so they hold on a loaded machine where wall
# time does not; the figures are counted after the page has settled (the pointer's idle count
# and the cursor's fade run for a few seconds after the last mouse event).
#   DURATION=60 SCALE=1 scripts/measure-idle.sh [build folder]    (defaults: 60 s, scale 1, build-dev)
# A second argument still gives the seconds, as DURATION does.
# Run it inside an X server: xvfb-run -a -s '-screen 0 1920x1080x24' scripts/measure-idle.sh
set -euo pipefail

build=$(cd "${1:-build-dev}" && pwd)
seconds=${2:-${DURATION:-60}}
scale=${SCALE:-1}
settle=${SETTLE:-8}
[ -x "$build/wirlo" ] && [ -f "$build/issue/wirlo.res" ] || { echo "needs $build/wirlo and issue/wirlo.res" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run" >&2; exit 2; }

work=$(mktemp -d /tmp/wirlo-measure-XXXXXX)
pid=""
# wait gives the killed reader's status, which under set -e would end the trap before rm.
stop_reader() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  pid=""
}
trap 'stop_reader; rm -rf "$work"' EXIT
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent() { awk -v d="$1" -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / t / s }'; }
result=""

window=""
ox=0
oy=0
# Starts the reader with music (0 off, 3 44100 Hz) and waits for its window; the window's
# 640x480 frame is shown scaled and centred, so screen places are given in frame pixels.
start_reader() {
  local music=$1 dir="$work/run$1"
  mkdir -p "$dir/config/wirlo5" "$dir/state"
  cp "$build/issue/wirlo.res" "$dir/"
  printf '[wirlo5]\nmode=0\ncovers=0\nmusic=%s\nscale=%s\n' "$music" "$scale" > "$dir/config/wirlo5/settings.ini"
  (cd "$dir" && exec env XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" SDL_VIDEODRIVER=x11 \
     SDL_AUDIODRIVER=dummy "$build/wirlo" --run --window --scale "$scale" >/dev/null 2>&1) &
  pid=$!
  window=""
  for _ in $(seq 1 200); do
    window=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window within 20 s" >&2; exit 1; }
  sleep 1
  local width height
  read -r width height < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/WIDTH/ {w = $2} /HEIGHT/ {h = $2} END {print w, h}')
  shown=$(( scale > 0 ? scale : 1 ))  # scale 0 (fit) is taken as 1 here
  ox=$(( width > 640 * shown ? (width - 640 * shown) / 2 : 0 ))
  oy=$(( height > 480 * shown ? (height - 480 * shown) / 2 : 0 ))
}
# The pointer at (x, y) of the 640x480 frame.
point_at() { xdotool mousemove --window "$window" $(( ox + $1 * shown )) $(( oy + $2 * shown )); }

# CPU of a still page (into result): the pointer rests over the panel's empty corner, the page
# settles, then the count runs for the duration. Not in a subshell: the reader is this shell's.
still_page() {
  start_reader "$1"
  point_at 630 470
  sleep "$settle"
  local before after
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  result=$(percent $(( after - before )))
}

still_page 0
off=$result
rss=$(awk '/VmHWM/ {print $2, $3}' "/proc/$pid/status")
stop_reader
still_page 3
on=$result
# The animated page: "Pixels and plasma" on the contents page (its ring is an ANIM of eight
# pictures), clicked at its place; then the pointer moves a pixel every half second over the
# page (not over a link), so that the animated cursor stays shown.
point_at 78 166
sleep 0.3
xdotool click 1
sleep 3
before=$(cpu_ticks "$pid")
for i in $(seq 1 $(( seconds * 2 ))); do
  point_at $(( 560 + i % 2 )) 420
  sleep 0.5
done
after=$(cpu_ticks "$pid")
animated=$(percent $(( after - before )))
# WIRLO_MEASURE_SHOT=file.png keeps a picture of the window, to see that the page was reached.
if [ -n "${WIRLO_MEASURE_SHOT:-}" ]; then import -window "$window" "$WIRLO_MEASURE_SHOT" 2>/dev/null || true; fi
stop_reader

# The floor of the music: libopenmpt alone rendering the same module at the same rate, paced
# to real time (bench/wirlo-music-floor, built in every tree).
floor="n/a" ratio="n/a"
if [ -x "$build/bench/wirlo-music-floor" ]; then
  ms=$("$build/bench/wirlo-music-floor" "$build/issue/wirlo.res" "$seconds" | awk '{print $3}')
  floor=$(awk -v m="$ms" -v s="$seconds" 'BEGIN { printf "%.2f", m / 10 / s }')
  ratio=$(awk -v on="$on" -v f="$floor" 'BEGIN { if (f > 0) printf "%.2f", on / f; else print "n/a" }')
fi

printf '%-44s %s\n' "case (scale $scale, ${seconds} s each)" "% of one core"
printf '%-44s %s\n' "still page, music off" "$off"
printf '%-44s %s\n' "still page, music on (44100 Hz)" "$on"
printf '%-44s %s\n' "floor: libopenmpt alone, same module and rate" "$floor"
printf '%-44s %s\n' "music on / floor" "$ratio"
printf '%-44s %s\n' "animated page, pointer moving, music on" "$animated"
printf '%-44s %s\n' "peak RSS (music off)" "$rss"
