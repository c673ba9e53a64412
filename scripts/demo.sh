#!/usr/bin/env bash
# Runs the door in this terminal on the bundled sample data, as a caller
# would see it. Builds it first if needed (and, as root, installs the
# Debian packages that takes).
#
# The door writes code page 437, as BBS terminals expect. On a UTF-8
# terminal the demo runs it inside cp437-view, which translates on the way
# to the screen; the door's own bytes are unchanged.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

. "$root/scripts/packages.sh"

# A build of its own, so the demo never changes the test build's settings.
build=$root/build-demo
if [ ! -x "$build/moxpeek" ] || [ ! -x "$build/cp437-view" ]; then
  need_packages cmake make g++
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOXPEEK_TESTS=OFF -DMOXPEEK_SANITIZE=OFF \
    -DMOXPEEK_FUZZ=OFF -DMOXPEEK_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" >/dev/null

host=$(mktemp -d)
trap 'rm -rf "$host"' EXIT
"$root/scripts/sample-host.sh" "$host"

# True when the terminal draws UTF-8: a two-byte character moves its
# cursor one column, as its answer to a position report tells. A fresh
# root shell has no LANG, on a terminal that is UTF-8 all the same.
terminal_is_utf8() {
  [ -t 0 ] && [ -t 1 ] || return 1
  local saved reply=""
  saved=$(stty -g)
  stty -echo -icanon min 0 time 10
  printf '\r\xc3\xa9\033[6n'
  IFS= read -r -d R reply || true
  stty "$saved"
  printf '\r\033[K'
  [[ $reply =~ \[[0-9]+\;2$ ]]
}

# DOOR.SYS names no board: the sysop gives its name, as hosts' entries do.
run=("$build/moxpeek" --system="Moxie BBS" "$host/DOOR.SYS")
if [ "$(locale charmap 2>/dev/null)" = "UTF-8" ] || terminal_is_utf8; then
  run=("$build/cp437-view" "${run[@]}")
fi
cd "$host"
status=0
"${run[@]}" || status=$?
echo
echo "(the door ended with exit status $status)"
