#!/bin/sh
# Runs a Windows program under wine (the loader WINELOADER names, plain
# "wine" without it) with the address space laid out as the loader was
# linked: no randomization. The tests and the benchmark start their Windows
# programs through it.
#
# Wine's 64-bit loader is linked at 0x7d000000, and the kernel starts its
# heap at a random page up to 1 GiB past it. About one start in two
# thousand, that heap covers the page wine must map at 0x7ffe0000 (the
# shared user data), and the program ends before any of its code runs:
# status 1 and "failed to map the shared user data: c0000018", which
# WINEDEBUG=-all hides. Without randomization the heap starts right after
# the loader every time; the programs wine starts inherit the layout.
loader=${WINELOADER:-wine}
if setarch -R true 2>/dev/null; then
  exec setarch -R "$loader" "$@"
fi
# A sandbox that refuses the personality change: wine as it is.
exec "$loader" "$@"
