#!/usr/bin/env bash
# How long the door must wait at its end on a terminal so that a telnet
# daemon that stops reading when the door exits still carries its last
# bytes: doors built with each wait, each called CALLS times (default 200)
# behind Debian's inetutils-telnetd by an entry that execs the door (the
# telnet-daemon test's MOXPEEK_ENTRY_EXEC mode); prints, for each wait, how
# many calls received the whole page and the final clear.
#   bench/linger.sh [CALLS [MS...]]
set -euo pipefail
cd "$(dirname "$0")/.."
calls=${1:-200}
shift || true
waits=("$@")
((${#waits[@]})) || waits=(0 5 10 20 50 100)
. scripts/packages.sh
need_packages cmake make g++ python3 inetutils-telnetd
for ms in "${waits[@]}"; do
  dir=build-linger-$ms
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DMOXPEEK_TESTS=OFF -DMOXPEEK_LINGER_MS="$ms" >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target moxpeek >/dev/null
  printf 'linger %3s ms: ' "$ms"
  { MOXPEEK_ENTRY_EXEC=1 python3 tests/telnetd/telnetd_test.py "$PWD/$dir/moxpeek" "$PWD" "$calls" 2>&1 || true; } |
    grep -E 'calls received' || echo "no result"
done
