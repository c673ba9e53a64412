#!/usr/bin/env bash
# Lays out a host installation with the bundled sample data in DIR:
#   DIR/MOXPEEK.DRP     the door's own drop file (caller 1, gate open, DIR/data/)
#   DIR/data/USER.LST   three sample callers, for that drop file
#   DIR/DOOR.SYS        the same caller as a DOOR.SYS host describes her
#   DIR/DOOR32.SYS      ... a DOOR32.SYS host (on standard input and output)
#   DIR/DORINFO1.DEF    ... a DORINFO host
#   DIR/BBSDEV.DRP      ... a BBSDEV.DRP host, logging her off 90 minutes from now
#   DIR/MOXPEEK.ANS     the screen file (the default one unless SCREEN is given)
# Usage: sample-host.sh DIR [SCREEN [USER-NUMBER]]
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
# Installed, the sample data sits beside this script; in the source tree,
# in data/.
data=$here
[ -r "$data/sample/USER.LST" ] || data=$here/../data
dir=${1:?usage: sample-host.sh DIR [SCREEN [USER-NUMBER]]}
screen=${2:-$data/MOXPEEK.ANS}
user=${3:-1}

mkdir -p "$dir/data"
dir=$(cd "$dir" && pwd)
cp "$data/sample/USER.LST" "$dir/data/USER.LST"
cp "$data/sample/DOOR.SYS" "$data/sample/DOOR32.SYS" "$data/sample/DORINFO1.DEF" "$dir/"
logoff=$(date -u -d '+90 minutes' +%Y-%m-%dT%H:%M:%SZ)
sed "11s/^\r\$/$logoff\r/" "$data/sample/BBSDEV.DRP" > "$dir/BBSDEV.DRP"
cp "$screen" "$dir/MOXPEEK.ANS"
# Lines 1, 14, 18 and 22 are the ones the door reads; the rest are what a
# host typically writes there.
lines=(
  "$user"             # 1  user number
  "38400"             # 2
  "8"                 # 3
  "1"                 # 4  node
  "N"                 # 5
  "Y"                 # 6
  "Y"                 # 7
  "Y"                 # 8
  "Y"                 # 9
  "ADA LOVELACE"      # 10
  "LONDON, UK"        # 11
  "555-0100"          # 12
  "555-0101"          # 13
  "1"                 # 14 gate: a leading 0 turns the door away
  "212"               # 15
  "12/22/26"          # 16
  "$dir/data/"        # 17 (the door takes the data directory from 18)
  "$dir/data/"        # 18 data directory, with its final separator
  "60"                # 19
  "GR"                # 20
  "24"                # 21
  "Moxie BBS"         # 22 system name
)
printf '%s\r\n' "${lines[@]}" > "$dir/MOXPEEK.DRP"
