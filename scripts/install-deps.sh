#!/usr/bin/env bash
# Installs the Debian packages Wirlo builds, tests and runs with; does nothing when they are present.
# `install-deps.sh deb` also installs what `make deb` builds and checks the package with.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang ccache lld clang-format clang-tidy
  libsdl2-dev libjpeg62-turbo-dev libopenmpt-dev libgtk-3-dev zlib1g-dev libdeflate-dev
  libpng-dev libgtest-dev libbenchmark-dev libopusenc-dev libwebp-dev
  xvfb xauth xdotool imagemagick desktop-file-utils appstream man-db shared-mime-info xdg-utils libglib2.0-bin
  x11-utils xfonts-base
  fonts-dejavu-core console-setup-linux
  chromium tidy
)
# The package build and its checks: debhelper, lintian, blhc, hardening-check (devscripts),
# autopkgtest, and diffoscope to say where two builds differ.
if [ "${1:-}" = deb ]; then
  packages+=(dpkg-dev debhelper fakeroot lintian blhc devscripts autopkgtest diffoscope-minimal)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
