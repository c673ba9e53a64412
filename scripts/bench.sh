#!/usr/bin/env bash
# Builds a release door and the benchmark, and prints the table of figures.
#   scripts/bench.sh          the full run (about eight minutes)
#   scripts/bench.sh --short  a brief run that shows the benchmark works
#   scripts/bench.sh [--short] FIGURE...   only those: waiting, animation,
#     calls, declined, gone, page, memory, telnet, scaling (and windows)
set -euo pipefail
cd "$(dirname "$0")/.."
# /usr/bin/time (package time) measures peak memory; strace counts writes.
. scripts/packages.sh
need_packages cmake make g++ time strace
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMOXPEEK_TESTS=OFF -DMOXPEEK_BENCH=ON -DMOXPEEK_SANITIZE=OFF \
  -DMOXPEEK_FUZZ=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
build-bench/bench/bench "$@"
# The Windows door's wait under wine, where a Windows build is there
# (scripts/cross-test.sh win64).
named=" ${*#--short} "
if [[ $named =~ ^\ *$ || $named == *" windows "* ]] && [ -x build-win64/moxpeek.exe ] &&
  [ -x build-win64/tests/windows_floor.exe ] && command -v wine >/dev/null; then
  export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$PWD/build-win64/wine}
  use_wine win64
  seconds=10
  [ "${1:-}" = --short ] && seconds=3
  python3 bench/windows_wait.py build-win64 build-bench/moxpeek "$PWD" "$seconds"
fi
