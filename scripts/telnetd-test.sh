#!/usr/bin/env bash
# The door behind Debian's inetutils telnetd on a loopback port, called by
# a client that speaks telnet (tests/telnetd/telnetd_test.py): every call
# must receive the whole page and the final clear, with the setup of
# examples/telnetd (its inetd.conf line, moxpeek-node and its settings, the
# README's) and with an entry that execs the door; a caller hanging up in
# the animation must end the door with 129 within a second.
#   scripts/telnetd-test.sh [DOOR]   (build/moxpeek by default)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
need_packages inetutils-telnetd python3
door=$(readlink -f "${1:-build/moxpeek}")
[ -x "$door" ] || { echo "telnetd-test.sh: no door at $door (build it first)" >&2; exit 69; }
calls=${MOXPEEK_TELNET_CALLS:-20}
echo "-- examples/telnetd: inetd.conf's command, moxpeek-node (no exec, a moment before it ends)"
python3 tests/telnetd/telnetd_test.py "$door" "$PWD" "$calls"
echo "-- an entry that execs the door"
MOXPEEK_ENTRY_EXEC=1 python3 tests/telnetd/telnetd_test.py "$door" "$PWD" "$calls"
