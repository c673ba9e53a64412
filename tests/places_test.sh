#!/usr/bin/env bash
# The page's one table of places (hostdata/page_places.hpp) and everything
# made from it or written beside it: data/places.tsv, the default screen
# made by data/make_screen.py, and the manual page's SCREEN DESIGN tables.
#   places_test.sh SOURCE_DIR PLACES_TABLE
set -euo pipefail
source_dir=$1
places_table=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$places_table" > "$work/places.tsv"
diff -u "$source_dir/data/places.tsv" "$work/places.tsv" >&2 ||
  fail "data/places.tsv is not the door's table: run build/places-table > data/places.tsv"

python3 "$source_dir/data/make_screen.py" "$work/MOXPEEK.ANS"
cmp -s "$source_dir/data/MOXPEEK.ANS" "$work/MOXPEEK.ANS" ||
  fail "data/MOXPEEK.ANS is not what make_screen.py makes from the table"

# Place, row, column and label as the manual page's first table gives them,
# and place and label as its second one does.
awk -F'|' '/^#\|Row\|Col\|Label/ { on = 1; next } on && /^\.TE/ { exit }
           on && $1 ~ /^[0-9]+$/ { print $1 "\t" $2 "\t" $3 "\t" $4 }' "$source_dir/docs/moxpeek.1" > "$work/man-1"
awk -F'\t' '$1 ~ /^[0-9]+$/ { print $1 "\t" $2 "\t" $3 "\t" $5 }' "$work/places.tsv" > "$work/table-1"
diff -u "$work/table-1" "$work/man-1" >&2 || fail "the manual page's SCREEN DESIGN table is not the door's"
awk -F'|' '/^#\|Label\|DOOR.SYS/ { on = 1; next } on && /^\.TE/ { exit }
           on && $1 ~ /^[0-9]+$/ { print $1 "\t" $2 }' "$source_dir/docs/moxpeek.1" > "$work/man-2"
awk -F'\t' '{ print $1 "\t" $4 }' "$work/table-1" > "$work/table-2"
diff -u "$work/table-2" "$work/man-2" >&2 || fail "the manual page's table of other hosts' files is not the door's"
echo "places: the table, places.tsv, the default screen and the manual page agree"
