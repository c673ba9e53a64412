#!/usr/bin/env python3
"""Writes MOXPEEK.ANS, the statistics page a new installation starts with.

The page is code page 437 ANSI art: a double frame on rows 1 to 23 and
columns 1 to 79 (nothing on column 80 or row 24, so no terminal wraps or
scrolls), lines ended by a bare line feed (the door sends CR LF), and a
label with a dotted leader ending just before the column where the door
writes each value. Run it again after changing a label.
"""
import os
import sys

ESC = "\x1b"
WIDTH = 79          # columns 1..79
ROWS = 23           # rows 1..23

FRAME = f"{ESC}[0;36m"      # cyan
TITLE = f"{ESC}[1;37m"      # bright white
ACCENT = f"{ESC}[1;36m"     # bright cyan
LABEL = f"{ESC}[0;37m"      # light grey; the door's values are bold blue
LEADER = f"{ESC}[1;30m"     # dark grey
COLON = f"{ESC}[0;36m"
RESET = f"{ESC}[0m"

H, V = "\xcd", "\xba"                       # double lines
TL, TR, BL, BR = "\xc9", "\xbb", "\xc8", "\xbc"
TEE_L, TEE_R, THIN = "\xc7", "\xb6", "\xc4"  # double-to-single tees, single line
DOT = "\xfa"                                 # small middle dot
SHADES = "\xb0\xb1\xb2\xdb"                  # light, medium, dark shade, full block

# (row, value column, label start, label) for each value the door writes,
# from the door's own table of places (places.tsv, made by places-table);
# each label starts at `start` and its leader runs to two columns before
# the value. Values on the left half of the page have their labels at
# LEFT, the others at RIGHT.
LEFT, RIGHT = 4, 41
PLACES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "places.tsv")


def labels():
    rows = []
    with open(PLACES, encoding="ascii") as table:
        for line in table:
            if line.startswith("#") or line.startswith("key-wait"):
                continue
            _, row, column, _, label = line.rstrip("\n").split("\t")
            column = int(column)
            rows.append((int(row), column, LEFT if column < RIGHT else RIGHT, label))
    return rows


class Row:
    """One row of cells, each a character with the colour it is drawn in."""

    def __init__(self):
        self.cells = [(" ", FRAME)] * WIDTH

    def put(self, column, text, colour):
        for i, ch in enumerate(text):
            self.cells[column - 1 + i] = (ch, colour)

    def render(self):
        out, current = [], None
        for ch, colour in self.cells:
            if ch != " " and colour != current:
                out.append(colour)
                current = colour
            out.append(ch)
        return "".join(out).rstrip(" ")


def page():
    rows = [Row() for _ in range(ROWS)]

    def row(n):
        return rows[n - 1]

    row(1).put(1, TL + H * (WIDTH - 2) + TR, FRAME)
    row(ROWS).put(1, BL + H * (WIDTH - 2) + BR, FRAME)
    for n in range(2, ROWS):
        row(n).put(1, V, FRAME)
        row(n).put(WIDTH, V, FRAME)
    for n in (3, 7, 20):
        row(n).put(1, TEE_L + THIN * (WIDTH - 2) + TEE_R, FRAME)

    title = " moxPeek "
    row(2).put(3, SHADES, ACCENT)
    row(2).put(3 + len(SHADES), title, TITLE)
    row(2).put(3 + len(SHADES) + len(title), SHADES[::-1], ACCENT)
    subtitle = "your statistics on this board"
    row(2).put(WIDTH - 2 - len(subtitle), subtitle, ACCENT)
    row(8).put(LEFT, "Your account", TITLE)
    row(8).put(RIGHT, "Your settings and files", TITLE)

    for n, value_column, start, label in labels():
        colon = value_column - 2
        if start + len(label) >= colon:
            sys.exit(f"label {label!r} does not fit before column {value_column}")
        row(n).put(start, label, LABEL)
        row(n).put(start + len(label), " " + DOT * (colon - start - len(label) - 1), LEADER)
        row(n).put(colon, ":", COLON)

    row(22).put(LEFT, SHADES, ACCENT)
    row(22).put(35 - 2 - len(SHADES), SHADES[::-1], ACCENT)
    # The door clears the screen first; the page homes the cursor itself,
    # since not every terminal's clear does.
    return f"{ESC}[1;1H" + "\n".join(r.render() for r in rows) + RESET


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "MOXPEEK.ANS"
    with open(target, "wb") as f:
        f.write(page().encode("latin-1"))


if __name__ == "__main__":
    main()
