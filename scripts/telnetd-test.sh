#!/usr/bin/env bash
# The door behind Debian's inetutils telnetd on a loopback port, called by
# a client that speaks telnet (tests/telnetd/telnetd_test.py): every call
# must receive the whole page and the final clear, with the setup of
# examples/telnetd (its inetd.conf line, moxpeek-node and its settings, the
# README's) and with an entry that execs the door; a caller hanging up in
# the animation must end the door with 129 within a second. Then, as root
# on a machine where moxpeek is not installed, the README's setup as it
# stands: the moxpeek account, the files where the README puts them, the
# inetd.conf line run by inetutils-inetd (on a loopback port) and the
# systemd units run by systemd-socket-activate as the service says (and
# checked by systemd-analyze verify); one call through each. What it
# installed it takes away again.
#   scripts/telnetd-test.sh [DOOR]   (build/moxpeek by default)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
need_packages inetutils-telnetd inetutils-inetd systemd adduser util-linux python3
door=$(readlink -f "${1:-build/moxpeek}")
[ -x "$door" ] || { echo "telnetd-test.sh: no door at $door (build it first)" >&2; exit 69; }
calls=${MOXPEEK_TELNET_CALLS:-20}
echo "-- examples/telnetd: inetd.conf's command, moxpeek-node (no exec, a moment before it ends)"
python3 tests/telnetd/telnetd_test.py "$door" "$PWD" "$calls"
echo "-- an entry that execs the door"
MOXPEEK_ENTRY_EXEC=1 python3 tests/telnetd/telnetd_test.py "$door" "$PWD" "$calls"

echo "-- the README's setup as it stands: inetutils-inetd, and the systemd units"
if ((EUID != 0)); then
  echo "skipped: installing the setup takes root"
  exit 0
fi
if [ -e /usr/bin/moxpeek ] || [ -e /usr/local/sbin/moxpeek-node ] || [ -e /etc/moxpeek ] || [ -e /var/lib/moxpeek ]; then
  echo "skipped: moxpeek is installed on this machine; the test installs only where it is not"
  exit 0
fi
work=$(mktemp -d)
made_user=0
servers=()
take_away() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work" /usr/bin/moxpeek /usr/local/sbin/moxpeek-node /etc/moxpeek /var/lib/moxpeek
  if ((made_user)); then deluser --system moxpeek >/dev/null 2>&1 || true; fi
}
trap take_away EXIT
if ! getent passwd moxpeek >/dev/null; then
  adduser --system --group --home /var/lib/moxpeek moxpeek >/dev/null
  made_user=1
fi
# The README's steps, the package's door standing in for the installed one.
install -m 755 "$door" /usr/bin/moxpeek
mkdir -p /var/lib/moxpeek && chown moxpeek:moxpeek /var/lib/moxpeek
cp data/MOXPEEK.ANS /var/lib/moxpeek/
install -m 755 examples/telnetd/moxpeek-node /usr/local/sbin/
install -D -m 644 examples/telnetd/moxpeek-node.conf /etc/moxpeek/moxpeek-node.conf
calls_log=/var/lib/moxpeek/nodes/calls.log
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
listening() {  # port: waits until something listens there (a test connection would be a call)
  local hex
  hex=$(printf '%04X' "$1")
  for _ in $(seq 50); do
    awk -v a="0100007F:$hex" '$2 == a && $4 == "0A" { found = 1 } END { exit !found }' /proc/net/tcp && return 0
    sleep 0.1
  done
  return 1
}
status=0

# inetd: the line of examples/telnetd/inetd.conf, on a loopback port.
port=$(free_port)
sed -E "/^[^#]/ s/^telnet([[:space:]])/127.0.0.1:$port\1/" examples/telnetd/inetd.conf > "$work/inetd.conf"
grep -q "^127.0.0.1:$port " "$work/inetd.conf" || { echo "FAIL: no telnet line in inetd.conf" >&2; exit 1; }
inetutils-inetd -d -p "$work/inetd.pid" "$work/inetd.conf" > "$work/inetd.log" 2>&1 &
servers+=($!)
listening "$port" || { echo "FAIL: inetutils-inetd does not listen" >&2; cat "$work/inetd.log" >&2; exit 1; }
echo "inetutils-inetd, as inetd.conf says:"
python3 tests/telnetd/telnetd_test.py --call "$port" "$calls_log" "$PWD" || status=1

# systemd: both units verified, and the service's ExecStart as it is
# written, as its User and Group, for each connection to the socket.
cp examples/telnetd/moxpeek-telnet.socket examples/telnetd/moxpeek-telnet@.service "$work/"
(cd "$work" && systemd-analyze verify ./moxpeek-telnet.socket ./moxpeek-telnet@.service) ||
  { echo "FAIL: systemd-analyze verify" >&2; status=1; }
read -r -a exec_start < <(sed -n 's/^ExecStart=//p' examples/telnetd/moxpeek-telnet@.service)
user=$(sed -n 's/^User=//p' examples/telnetd/moxpeek-telnet@.service)
group=$(sed -n 's/^Group=//p' examples/telnetd/moxpeek-telnet@.service)
port=$(free_port)
setpriv --reuid="$user" --regid="$group" --clear-groups \
  systemd-socket-activate -l "127.0.0.1:$port" -a --inetd "${exec_start[@]}" > "$work/activate.log" 2>&1 &
servers+=($!)
listening "$port" || { echo "FAIL: systemd-socket-activate does not listen" >&2; cat "$work/activate.log" >&2; exit 1; }
echo "systemd-socket-activate, as the units say:"
python3 tests/telnetd/telnetd_test.py --call "$port" "$calls_log" "$PWD" || status=1
exit "$status"
