#!/usr/bin/env bash
# Builds the Debian package twice from this tree and compares the results byte for byte: the
# second build runs later, in a deeper folder of another name, under another time zone, locale
# and umask, so that a time stamp, a build path or an order taken from the system shows up as a
# difference. diffoscope, when installed, says what differs.
#   scripts/check-reproducible.sh [OUT]     (default build-repro; JOBS as for build-deb.sh)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build-repro}")
case "$root/" in
  "$out/"*) echo "check-reproducible: OUT must not hold the tree: $out" >&2; exit 2 ;;
esac
rm -rf "$out"
mkdir -p "$out"

first="$out/a"
second="$out/second-build/in/a/longer/path"
TZ=UTC LC_ALL=C.UTF-8 "$root/scripts/build-deb.sh" --no-checks "$first"
(umask 0002 && TZ=Pacific/Kiritimati LC_ALL=C LANG='' "$root/scripts/build-deb.sh" --no-checks "$second")

status=0
for deb in "$first"/*.deb; do
  name=$(basename "$deb")
  if [ ! -f "$second/$name" ]; then
    echo "check-reproducible: $name only in the first build" >&2
    status=1
  elif cmp -s "$deb" "$second/$name"; then
    echo "identical: $name $(sha256sum <"$deb" | cut -c1-64)"
  else
    echo "DIFFERENT: $name" >&2
    status=1
    if command -v diffoscope >/dev/null; then
      diffoscope --text "$out/$name.diff.txt" "$deb" "$second/$name" || true
      head -n 200 "$out/$name.diff.txt" >&2
    fi
  fi
done
[ $status = 0 ] && echo "check-reproducible: the two builds are identical"
exit $status
