#!/usr/bin/env python3
"""The screen model's ANSI-BBS kind against DOS's own console: DOSBox draws
each case with TYPE (its ANSI driver, as ANSI.SYS would), a program of the
tests' own dumps the screen's text, and it must be the model's, row for
row. The cases keep to what ANSI.SYS knows (no CHA or VPA) and hold no
Ctrl-Z, where TYPE stops.

    screen_test.py DOS-BUILD POSIX-BUILD SOURCE-DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox  # noqa: E402

dos_build, posix_build, source = (os.path.abspath(a) for a in sys.argv[1:4])
cwsdpmi = os.path.join(source, "third_party", "dos", "cwsdpmi", "CWSDPMI.EXE")
model = os.path.join(posix_build, "moxpeek-screen")
ROW = b"#" * 80

CASES = [
    ("80-column rows, each with its line end", b"".join(ROW + b"\r\n" for _ in range(5))),
    ("a right border placed with a move right", b"".join(b"|\x1b[78C|\r\n" for _ in range(5))),
    ("a clear homes the cursor", b"one\r\ntwo\x1b[2Jthree"),
    ("a line end on the bottom row scrolls", b"".join(b"row %d\r\n" % n for n in range(1, 31))),
    ("the bottom-right cell scrolls", b"top\x1b[25;1H" + ROW),
    ("saved and restored, moves up and down", b"ab\x1b[s\x1b[5;10Hc\x1b[uD\x1b[3Bx\x1b[2Ay"),
    ("erasing to a line's end", b"abcdef\x1b[1;3H\x1b[K\r\nsecond"),
]


def main():
    failures = []
    with tempfile.TemporaryDirectory() as drive:
        shutil.copy(os.path.join(dos_build, "tests", "scrdump.exe"), os.path.join(drive, "SCRDUMP.EXE"))
        commands = []
        for n, (_, art) in enumerate(CASES, 1):
            with open(os.path.join(drive, f"CASE{n}.ANS"), "wb") as f:
                f.write(art)
            commands += ["CLS", f"TYPE CASE{n}.ANS", f"SCRDUMP SCR{n}.TXT"]
        dosbox.run(drive, commands, timeout=180, cwsdpmi=cwsdpmi)
        for n, (name, art) in enumerate(CASES, 1):
            drawn_path = os.path.join(drive, f"SCR{n}.TXT")
            if not os.path.exists(drawn_path):
                failures.append(f"{name}: no screen dump")
                continue
            with open(drawn_path, "rb") as f:
                drawn = f.read()
            modelled = subprocess.run([model, "ansi-bbs", "25", "--text"], input=art, stdout=subprocess.PIPE,
                                      check=True).stdout
            ok = drawn == modelled
            print(f"{'ok  ' if ok else 'FAIL'} screen model against DOSBox's console: {name}")
            if not ok:
                failures.append(name)
                print("     DOSBox: " + repr(drawn.rstrip(b'\r\n').split(b'\r\n')[:8]))
                print("     model:  " + repr(modelled.rstrip(b'\r\n').split(b'\r\n')[:8]))
    print(f"{len(CASES) - len(failures)} of {len(CASES)} screen rows agree with DOSBox's console")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
