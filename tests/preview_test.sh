#!/usr/bin/env bash
# The preview of a screen file: a PNG of 80 columns of 8 x 16 pixel cells,
# rendered from bytes the real door wrote for that screen file.
#   preview_test.sh SOURCE_DIR DOOR
set -euo pipefail
source_dir=$1
door=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A screen file of our own, so the page can only have come from it.
printf '\x1b[1;1H\x1b[0;33mPREVIEW-MARKER\nsecond line\x1b[0m' > "$work/TEST.ANS"
"$source_dir/tools/moxpeek-preview" -d "$door" -a "$work/page.ans" -o "$work/page.png" "$work/TEST.ANS" >/dev/null

[ -s "$work/page.png" ] || fail "no picture"
header=$(od -An -tx1 -N24 "$work/page.png" | tr -d ' \n')
[ "${header:0:16}" = 89504e470d0a1a0a ] || fail "not a PNG"
width=$((16#${header:32:8}))
height=$((16#${header:40:8}))
[ "$width" -eq 640 ] || fail "width $width, not 80 columns of 8 pixels"
[ "$height" -eq 384 ] || fail "height $height, not 24 rows of 16 pixels (SyncTERM's screen)"

# The rendered bytes are the door's: its clear screen, the screen file with
# CR LF line ends, the sample caller's values, and its "PRESS A KEY".
expected_start=$'\x1b[2J\x1b[H\x1b[1;1H\x1b[0;33mPREVIEW-MARKER\r\nsecond line\x1b[0m\x1b[1;34;40m\x1b[5;23HMoxie BBS'
[ "$(head -c ${#expected_start} "$work/page.ans")" = "$expected_start" ] || fail "the page does not start as the door draws it"
grep -qaF $'\x1b[9;20HADA LOVELACE #1\x1b[10;23HLONDON, UK' "$work/page.ans" || fail "no sample values"
[ "$(tail -c 21 "$work/page.ans")" = $'\x1b[1;34;40mPRESS A KEY' ] || fail "does not end at the key wait"

# And the picture is the screen an ANSI-BBS terminal of 24 rows shows
# after those bytes, rendered.
cells=$(dirname "$door")/moxpeek-screen
"$cells" ansi-bbs 24 < "$work/page.ans" > "$work/cells.ans"
ansilove -q -c 80 -o "$work/again.png" "$work/cells.ans" >/dev/null
cmp -s "$work/page.png" "$work/again.png" || fail "the picture is not the caller's screen after the door's bytes"

# Rows of 80 columns, each with its line end: an ANSI-BBS terminal has
# moved on at column 80 already, and its picture has a blank row after
# each; a VT one's has none. Both get --check's warning.
for n in $(seq 1 22); do printf '%80s\r\n' '' | tr ' ' '#'; done > "$work/WIDE.ANS"
"$source_dir/tools/moxpeek-preview" -d "$door" -o "$work/wide-bbs.png" "$work/WIDE.ANS" 2> "$work/wide-warned" >/dev/null
"$source_dir/tools/moxpeek-preview" -k vt -d "$door" -o "$work/wide-vt.png" "$work/WIDE.ANS" 2>/dev/null >/dev/null
grep -q 'warning: on an ANSI-BBS terminal (SyncTERM, ANSI.SYS) of 24 or 25 rows, the art.s row 1 fills column 80' \
  "$work/wide-warned" || fail "no warning of rows that wrap: $(cat "$work/wide-warned")"
! cmp -s "$work/wide-bbs.png" "$work/wide-vt.png" || fail "-k vt draws what an ANSI-BBS terminal draws"
# The model's cells: two full rows are rows 1 and 2 on VT, 1 and 3 on ANSI-BBS.
for kind in ansi-bbs vt; do
  printf '%80s\r\n%80s\r\n' '' '' | tr ' ' '#' | "$cells" "$kind" 6 > "$work/two-$kind.ans"
done
grep -qaF $'\x1b[2;1H\x1b[0;37;40m#' "$work/two-vt.ans" || fail "a VT terminal's second row is not the second line"
grep -qaF $'\x1b[2;1H\x1b[0;37;40m \x1b[3;1H\x1b[0;37;40m#' "$work/two-ansi-bbs.ans" ||
  fail "an ANSI-BBS terminal does not leave a blank row after a full one"

# The board's name as the door takes it.
"$source_dir/tools/moxpeek-preview" --system="Grimwood BBS" -f DOOR.SYS -d "$door" -a "$work/named.ans" \
  -o "$work/named.png" >/dev/null || fail "--system is no option of the preview"
grep -qaF $'\x1b[5;23HGrimwood BBS' "$work/named.ans" || fail "--system did not reach the page"

# Marking changes the picture, and names all twenty places.
"$source_dir/tools/moxpeek-preview" -m -d "$door" -a "$work/marked.ans" -o "$work/marked.png" "$work/TEST.ANS" >/dev/null
! cmp -s "$work/page.png" "$work/marked.png" || fail "-m marks nothing"
[ "$(grep -oaE $'\x1b\\[0;1;37;41m[0-9]+' "$work/marked.ans" | wc -l)" -eq 20 ] || fail "not twenty marks"

# Every sample drop file draws its page; DOOR.SYS carries twelve of the places.
for drop in DOOR.SYS DOOR32.SYS DORINFO1.DEF; do
  "$source_dir/tools/moxpeek-preview" -m -f "$drop" -d "$door" -a "$work/$drop.ans" -o "$work/$drop.png" >/dev/null ||
    fail "no preview from $drop"
done
grep -qaF $'\x1b[9;20HADA LOVELACE #1\x1b[10;23HLONDON, UK\x1b[11;26H60' "$work/DOOR.SYS.ans" || fail "no DOOR.SYS values"
[ "$(grep -oaE $'\x1b\\[0;1;37;41m[0-9]+' "$work/DOOR.SYS.ans" | wc -l)" -eq 12 ] || fail "DOOR.SYS: not twelve marks"

# A UTF-8 caller's page is the same picture: the same bytes once turned
# back into code page 437, but for the clock's second.
"$source_dir/tools/moxpeek-preview" -u -d "$door" -a "$work/utf8.ans" -o "$work/utf8.png" "$work/TEST.ANS" >/dev/null
undated() { LC_ALL=C sed $'s/\x1b\\[6;16H[^\r]*/DATE/' "$1"; }
[ "$(undated "$work/page.ans")" = "$(undated "$work/utf8.ans")" ] || fail "-u draws another picture"
"$source_dir/tools/moxpeek-preview" -f BBSDEV.DRP -d "$door" -a "$work/bbsdev.ans" -o "$work/bbsdev.png" >/dev/null ||
  fail "no preview from BBSDEV.DRP"
grep -qaF $'\x1b[5;23HMoxie BBS' "$work/bbsdev.ans" || fail "no BBSDEV.DRP values"
grep -qaF $'\x1b[13;63H30' "$work/bbsdev.ans" || fail "BBSDEV.DRP: its access level is not the security level"
! grep -qaF $'\x1b[15;28H' "$work/bbsdev.ans" || fail "BBSDEV.DRP: its time left is on the page"

# A screen file saved as UTF-8 is warned about, and still drawn.
printf '\x1b[1;1H\xe2\x96\x88\xe2\x96\x91 art\n' > "$work/UTF8.ANS"
"$source_dir/tools/moxpeek-preview" -d "$door" -o "$work/utf8-art.png" "$work/UTF8.ANS" 2> "$work/warned" >/dev/null ||
  fail "no preview of a UTF-8 screen file"
grep -q 'warning: the screen file looks like UTF-8' "$work/warned" || fail "no warning about a UTF-8 screen file"
[ -s "$work/utf8-art.png" ] || fail "a UTF-8 screen file was not drawn"

# Art saved with a SAUCE record (a Ctrl-Z, a comment block, the record),
# as ANSI editors save it, is drawn with its values and "PRESS A KEY".
{
  printf '\x1b[1;1HSAUCY ART\n\x1a'
  printf 'COMNT%-64s' 'a comment line'
  printf 'SAUCE00%-35s%-20s%-20s%-8s' 'Grimwood caller card' 'Ada' 'Moxie' '20261225'
  # size, ANSi character art, 80 x 25, one comment line, then its font
  printf '\0\0\0\0\x01\x01\x50\0\x19\0\0\0\0\0\x01\0%-22s' 'IBM VGA'
} > "$work/SAUCE.ANS"
[ "$(tail -c 128 "$work/SAUCE.ANS" | head -c 7)" = SAUCE00 ] && [ "$(wc -c < "$work/SAUCE.ANS")" -eq 214 ] ||
  fail "the SAUCE fixture is not as an editor saves it"
"$source_dir/tools/moxpeek-preview" -d "$door" -a "$work/sauce.ans" -o "$work/sauce.png" "$work/SAUCE.ANS" >/dev/null ||
  fail "no preview of a screen file with a SAUCE record"
grep -qaF 'SAUCY ART' "$work/sauce.ans" || fail "SAUCE: no art"
grep -qaF $'\x1b[9;20HADA LOVELACE #1' "$work/sauce.ans" || fail "SAUCE: no values"
[ "$(tail -c 21 "$work/sauce.ans")" = $'\x1b[1;34;40mPRESS A KEY' ] || fail "SAUCE: no key wait"
! grep -qaE 'SAUCE00|COMNT|Grimwood' "$work/sauce.ans" || fail "SAUCE: the record was sent"

# A door that stops before its key wait, and a screen file that is no file,
# are explained, with the statuses the manual page gives.
explained() {  # status, words of the message, the preview's arguments...
  local want=$1 words=$2 status=0
  shift 2
  "$source_dir/tools/moxpeek-preview" -o "$work/x.png" "$@" >/dev/null 2>"$work/err" || status=$?
  [ "$status" -eq "$want" ] || fail "moxpeek-preview $*: status $status, not $want"
  grep -qF -- "$words" "$work/err" || fail "moxpeek-preview $*: no explanation: $(cat "$work/err")"
}
explained 70 "did not reach its key wait" -d /bin/true "$work/TEST.ANS"
mkdir "$work/dir.ans"
explained 66 "cannot read the screen file" -d "$door" "$work/dir.ans"
explained 66 "cannot read the drop file" -d "$door" -f NOSUCH.SYS
explained 64 "0 to 3" -d "$door" -c 4
explained 64 "does not go with" -d "$door" -c 2 -f DOOR.SYS
explained 73 "cannot write the picture" -d "$door" -o "$work/no/such/dir/x.png"
"$source_dir/tools/moxpeek-preview" -h | grep -q "^usage: moxpeek-preview" || fail "-h prints no usage"

# A drop file of the sysop's own, by its path.
sed $'s/^ADA LOVELACE\r$/GRACE HOPPER\r/' "$source_dir/data/sample/DOOR.SYS" > "$work/DOOR.SYS"
"$source_dir/tools/moxpeek-preview" -f "$work/DOOR.SYS" -d "$door" -a "$work/own.ans" -o "$work/own.png" >/dev/null ||
  fail "no preview from a drop file's path"
grep -qaF $'\x1b[9;20HGRACE HOPPER' "$work/own.ans" || fail "the page is not from the file named"

echo "preview: ${width}x${height}, rendered from the door's output"
