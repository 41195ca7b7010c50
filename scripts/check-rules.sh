#!/usr/bin/env bash
# The rules that matter, checked on every `make test` rather than only written down:
#  1. only src/platform includes SDL, GTK, GLib or libopenmpt headers (and the bare SDL floors
#     in bench/);
#  2. each folder of src/ includes only its own layer and those beneath it (src/layers.txt);
#  3. no unbounded string calls (strcpy, strcat, sprintf, vsprintf, gets) in src/ or tools/;
#  4. within a folder, no two modules (a .cpp, its .h and its _internal.h) include each other,
#     directly or round a loop, unless the comment above the include begins "Each way with".
#  5. DirectDraw's result codes (DdResult, DD_OK, DDERR_*) stay out: the display device answers
#     bool or a DeviceError.
set -u
cd "$(dirname "$0")/.."
status=0

pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|SDL2/|gtk/|gdk/|glib|gio/|libopenmpt/)'
# The floors in bench/ are bare SDL and libopenmpt on purpose: the reader's figures are set against them.
hits=$(grep -rEn "$pattern" src tools tests bench fuzz issue 2>/dev/null | grep -v '^src/platform/' |
       grep -vE '^bench/(bare_window|present_floor|music_floor)\.cpp:')
if [ -n "$hits" ]; then
  echo "platform headers outside src/platform:"
  echo "$hits"
  status=1
fi

# What each folder may include besides itself, from src/layers.txt: the folders of its own
# layer and of every layer beneath it.
declare -A layerOf=() below=() folders=() allowed=()
while IFS= read -r line; do
  line=${line%%#*}
  [[ $line == *:* ]] || continue
  names=(${line%%:*})
  layer=${names[0]}
  folders[$layer]="${names[*]}"
  for f in "${names[@]}"; do layerOf[$f]=$layer; done
  deps=""
  for d in ${line#*:}; do
    [ -n "${folders[$d]+set}" ] || { echo "src/layers.txt: $layer builds on $d, which is not listed above it"; exit 1; }
    deps="$deps $d ${below[$d]}"
  done
  below[$layer]=$(tr ' ' '\n' <<<"$deps" | sort -u | tr '\n' ' ')
done < src/layers.txt
for f in "${!layerOf[@]}"; do
  layer=${layerOf[$f]}
  list="${folders[$layer]}"
  for l in ${below[$layer]}; do list="$list ${folders[$l]}"; done
  allowed[$f]=$list
done
for dir in src/*/; do
  folder=$(basename "$dir")
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "src/$folder: a folder without a place in the layers (add it to src/layers.txt)"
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

ddresults=$(grep -rEn '\b(DdResult|DD_OK|DDERR_[A-Z]+)\b' src tools tests bench fuzz 2>/dev/null)
if [ -n "$ddresults" ]; then
  echo "DirectDraw result codes (the device answers bool or a DeviceError):"
  echo "$ddresults"
  status=1
fi

unsafe=$(grep -rEn '\b(strcpy|strcat|sprintf|vsprintf|gets)[[:space:]]*\(' src tools 2>/dev/null)
if [ -n "$unsafe" ]; then
  echo "unbounded string calls (use snprintf or std::string):"
  echo "$unsafe"
  status=1
fi

# The edges "module included-module" of one folder, leaving out the includes a comment explains.
folder_edges() {
  local folder=$1 f module line explained
  for f in src/"$folder"/*.cpp src/"$folder"/*.h; do
    module=$(basename "${f%.*}")
    module=${module%_internal}
    explained=0
    while IFS= read -r line; do
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$folder/([a-z_]+)\.h\" ]]; then
        target=${BASH_REMATCH[1]%_internal}
        [ "$target" != "$module" ] && [ $explained -eq 0 ] && echo "$module $target"
        explained=0
      elif [[ $line == "// Each way with"* ]]; then
        explained=1
      elif [[ $line != //* ]]; then
        explained=0
      fi
    done < "$f"
  done
}
for dir in src/*/; do
  folder=$(basename "$dir")
  edges=$(folder_edges "$folder")
  [ -n "$edges" ] || continue
  if ! loop=$(tsort <<<"$edges" 2>&1 >/dev/null) || [ -n "$loop" ]; then
    echo "src/$folder: modules that include each other (say why above the include, or break the loop):"
    grep -v 'input contains a loop' <<<"$loop" | sed 's/^tsort: /  /'
    status=1
  fi
done

[ $status -eq 0 ] && echo "rules: platform seam intact, layers one-way, no include loops, no unbounded string calls, no DirectDraw results"
exit $status
