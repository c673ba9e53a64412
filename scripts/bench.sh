#!/usr/bin/env bash
# Builds a release door and the benchmark, and prints the table of figures.
#   scripts/bench.sh          the full run (about two minutes)
#   scripts/bench.sh --short  a brief run that shows the benchmark works
set -euo pipefail
cd "$(dirname "$0")/.."
# /usr/bin/time (package time) measures peak memory; strace counts writes.
for p in time strace; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    if [ "$(id -u)" -eq 0 ]; then
      apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$p" >/dev/null
    else
      echo "bench: please install the Debian package $p" >&2
      exit 1
    fi
  fi
done
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMOXPEEK_TESTS=OFF -DMOXPEEK_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
build-bench/bench/bench "$@"
