#!/usr/bin/env bash
# The rules that matter, checked on every `make test` rather than only written down:
#  1. only src/platform includes SDL, GTK, GLib or libopenmpt headers (and the bare SDL floors
#     in bench/);
#  2. each folder of src/ includes only the folders beneath it (one-way layers);
#  3. no unbounded string calls (strcpy, strcat, sprintf, vsprintf, gets) in src/ or tools/.
set -u
cd "$(dirname "$0")/.."
status=0

pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|SDL2/|gtk/|gdk/|glib|gio/|libopenmpt/)'
# The floors in bench/ are bare SDL on purpose: the reader's figures are set against them.
hits=$(grep -rEn "$pattern" src tools tests bench fuzz issue 2>/dev/null | grep -v '^src/platform/' |
       grep -vE '^bench/(bare_window|present_floor)\.cpp:')
if [ -n "$hits" ]; then
  echo "platform headers outside src/platform:"
  echo "$hits"
  status=1
fi

# What each folder may include besides itself. display and sprites are one layer: the
# Display owns the sprite list and every sprite is made of the Display's surfaces.
declare -A allowed=(
  [base]=""
  [platform]="base"
  [vdisk]="base"
  [markup]="base vdisk"
  [images]="base vdisk"
  [settings]="base platform"
  [display]="base vdisk markup images platform sprites"
  [sprites]="base vdisk markup images platform display"
  [documents]="base vdisk markup images platform settings display sprites"
  [effects]="base vdisk markup images platform settings display sprites documents"
  [navigation]="base vdisk markup images platform settings display sprites documents effects"
  [setup]="base vdisk markup images platform settings display sprites documents effects navigation"
  [app]="base vdisk markup images platform settings display sprites documents effects navigation setup"
)
for dir in src/*/; do
  folder=$(basename "$dir")
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "src/$folder: a folder without a place in the layers (add it to scripts/check-rules.sh)"
    status=1
    continue
  fi
  while IFS=: read -r file line include; do
    target=${include%%/*}
    [ "$target" = "$folder" ] && continue
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *) echo "$file:$line: $folder may not include $include (a layer above it)"; status=1 ;;
    esac
  done < <(grep -rEno '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/[^"]+"' "$dir" |
           sed -E 's/:[[:space:]]*#[[:space:]]*include[[:space:]]*"/:/; s/"$//')
done

unsafe=$(grep -rEn '\b(strcpy|strcat|sprintf|vsprintf|gets)[[:space:]]*\(' src tools 2>/dev/null)
if [ -n "$unsafe" ]; then
  echo "unbounded string calls (use snprintf or std::string):"
  echo "$unsafe"
  status=1
fi

[ $status -eq 0 ] && echo "rules: platform seam intact, layers one-way, no unbounded string calls"
exit $status
