#!/usr/bin/env bash
# Builds the Debian package from this tree: copies the tree's files (those git tracks and new
# ones it does not ignore) to OUT/wirlo-VERSION, runs `dpkg-buildpackage -us -uc -b` there and
# leaves wirlo_VERSION_ARCH.deb, its debug symbols, .buildinfo, .changes and build.log in OUT
# (default build-deb) beside wirlo-data_VERSION_all.deb. Then, unless --no-checks: lintian
# --pedantic, blhc on the build log and hardening-check on every ELF file of the package, each
# failing the script on any finding.
#   scripts/build-deb.sh [--no-checks] [OUT]      JOBS (default 2) sets the build's parallelism
set -euo pipefail

checks=1
if [ "${1:-}" = --no-checks ]; then
  checks=0
  shift
fi
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build-deb}")
jobs=${JOBS:-2}
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
src="$out/wirlo-$version"

# OUT is emptied first: never the tree or a folder holding it.
case "$root/" in
  "$out/"*) echo "build-deb: OUT must not hold the tree: $out" >&2; exit 2 ;;
esac
rm -rf "$out"
mkdir -p "$src"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | tar -xf - -C "$src"
else
  (cd "$root" && tar --exclude=./.git --exclude='./build' --exclude='./build-*' -cf - .) | tar -xf - -C "$src"
fi

echo "build-deb: building wirlo $version in $src"
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}" \
  dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log" >&2
  echo "build-deb: the build failed; the whole log is $out/build.log" >&2
  exit 1
}
rm -rf "$src"
deb="$out/wirlo_${version}_$arch.deb"
changes="$out/wirlo_${version}_$arch.changes"
[ -f "$deb" ] || { echo "build-deb: no $deb" >&2; exit 1; }

if [ $checks = 1 ]; then
  status=0
  echo "build-deb: lintian"
  # Every tag counts, the pedantic ones too; the overrides in debian/ say why each one is wrong.
  lintian --pedantic --display-info --info --fail-on error,warning,info,pedantic "$changes" || status=1
  # blhc finds the flags the build asked for in the log itself (--all would also demand -fPIE,
  # which Debian's compiler has built in).
  echo "build-deb: blhc"
  blhc "$out/build.log" || status=1
  # Control-flow protection is not asked of hardening-check: the compiler marks our code, but
  # Debian 12's C start-up files are not marked, so no program linked there is. The dialog
  # module's only fortifiable calls are memcpy and memmove inside std::string and std::deque,
  # whose sizes no level of _FORTIFY_SOURCE knows; blhc proves it was built with the flag.
  echo "build-deb: hardening-check"
  unpacked=$(mktemp -d)
  dpkg-deb -x "$deb" "$unpacked"
  while IFS= read -r -d '' f; do
    if [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ]; then
      options=(--nocfprotection)
      [[ $f == */wirlo-dialogs.so ]] && options+=(--nofortify)
      hardening-check "${options[@]}" "$f" || status=1
    fi
  done < <(find "$unpacked" -type f -print0 | sort -z)
  rm -rf "$unpacked"
  [ $status = 0 ] || { echo "build-deb: $deb has findings (above)" >&2; exit 1; }
fi
echo "build-deb: $deb"
