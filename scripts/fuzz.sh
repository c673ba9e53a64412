#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for SECONDS (default 60)
# from the seed corpus. Fails on any crash, sanitizer report or leak.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOXPEEK_FUZZ=ON -DMOXPEEK_SANITIZE=OFF \
  -DMOXPEEK_TESTS=OFF -DMOXPEEK_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target door_fuzzer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
build-fuzz/door_fuzzer -max_total_time="$seconds" -print_final_stats=1 -max_len=65536 -timeout=20 \
  -artifact_prefix="$work/" "$work" tests/fuzz/corpus >"$work/log" 2>&1 || status=$?
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss)' "$work/log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log"
  for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-*; do
    [ -e "$crash" ] && { echo "finding: $crash"; od -c "$crash" | head -20; }
  done
  echo "fuzzing found a fault (status $status)" >&2
fi
exit "$status"
