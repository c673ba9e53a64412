#!/usr/bin/env bash
# The door's layers, bottom to top: platform/ (and posix/, windows/ and
# dos/, its implementations), the terminal channel (screen/terminal),
# hostdata/ and multitask/, the rest of screen/, driver/. A file may
# include headers of its own layer and the layers below, never above; only
# a platform layer itself and the entry point (driver/main.cpp) may include
# it, and no platform layer another.
#   layers_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
rank() {
  case $1 in
    platform/*) echo 0 ;;
    posix/* | windows/* | dos/*) echo 0 ;;
    screen/terminal.*) echo 1 ;;
    hostdata/* | multitask/*) echo 2 ;;
    screen/*) echo 3 ;;
    driver/*) echo 4 ;;
    *) echo 9 ;;
  esac
}
bad=0
for file in $(git ls-files 'platform/*' 'posix/*' 'windows/*' 'dos/*' 'screen/*' 'hostdata/*' 'multitask/*' 'driver/*' | grep -E '\.(cpp|hpp)$'); do
  own=$(rank "$file")
  while read -r included; do
    [ -n "$included" ] || continue
    layer=${included%%/*}
    if [[ ($layer == posix || $layer == windows || $layer == dos) && ${file%%/*} != "$layer" && $file != driver/main.cpp ]]; then
      echo "layers: $file includes $included: only that platform layer and the entry point may" >&2
      bad=1
    elif (($(rank "$included") > own)); then
      echo "layers: $file includes $included, from a layer above its own" >&2
      bad=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done
# Above the platform no code writes a path separator of its own: the file
# system joins names with its own ('/' on POSIX, '\' on DOS and Windows).
while read -r found; do
  echo "layers: $found: a '/' joined into a path above the platform (FileSystem::join)" >&2
  bad=1
done < <(git grep -nE '\+ *"/"|"/" *\+' -- 'driver/*.cpp' 'hostdata/*.cpp' 'screen/*.cpp' 'multitask/*.cpp' || true)
# Nor does it ask which system it was built for: each platform layer gives
# its own words (SystemWords).
while read -r found; do
  echo "layers: $found: the build's system named above the platform (give the platform's words)" >&2
  bad=1
done < <(git grep -nE 'BUILT_FOR|MOXPEEK_SYSTEM|"(Windows|DOS|POSIX)" *[=!]=|[=!]= *"(Windows|DOS|POSIX)"' -- \
  'driver/*' 'hostdata/*' 'screen/*' 'multitask/*' || true)
((bad == 0)) && echo "layers: every include keeps to the layer order, no path is joined by hand, no system asked"
exit "$bad"
