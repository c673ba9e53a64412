#!/usr/bin/env bash
# cp437-view: the upper half of code page 437 shown as UTF-8, the program's
# exit status passed on, and no processor spent on an input that has ended.
#   cp437_view_test.sh CP437_VIEW
set -euo pipefail
view=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

shown=$(true | "$view" printf 'a\xb0\xdb\xc9b')
[ "$shown" = "a░█╔b" ] || fail "translated to '$shown'"

status=0
true | "$view" sh -c 'exit 7' >/dev/null || status=$?
[ "$status" -eq 7 ] || fail "status $status, not the program's 7"

# Input that ends ends the program's input: nothing waits for ever.
status=0
shown=$(printf 'abc' | timeout 5 "$view" cat) || status=$?
[ "$status" -eq 0 ] || fail "status $status for cat of an input that ended"
[ "$shown" = "abc" ] || fail "cat passed '$shown' on"
status=0
timeout 5 "$view" cat </dev/null >/dev/null || status=$?
[ "$status" -eq 0 ] || fail "status $status for cat of /dev/null (124: it waited on)"

# A closed pipe on standard input, for two seconds.
TIMEFORMAT='%U %S'
spent=$( { time (true | "$view" sleep 2 >/dev/null); } 2>&1 )
awk -v t="$spent" 'BEGIN { split(t, p, " "); exit !(p[1] + p[2] < 0.5) }' ||
  fail "spent $spent s of processor on two seconds of nothing"
echo "cp437-view: translates, passes the status on, and sleeps on an ended input ($spent s)"
