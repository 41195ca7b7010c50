#!/usr/bin/env bash
# Fails when a file outside src/platform includes SDL, GTK, GLib or libopenmpt headers:
# the platform seam is enforced here, not only written down.
set -u
cd "$(dirname "$0")/.."
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|SDL2/|gtk/|gdk/|glib|gio/|libopenmpt/)'
hits=$(grep -rEn "$pattern" src tools tests bench fuzz issue 2>/dev/null | grep -v '^src/platform/')
if [ -n "$hits" ]; then
  echo "platform headers outside src/platform:"
  echo "$hits"
  exit 1
fi
echo "rules: platform seam intact"
