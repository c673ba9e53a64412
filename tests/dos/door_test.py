#!/usr/bin/env python3
"""The DOS door in DOSBox, as a DOS host starts it: "MOXPEEK path" with the
keys on its standard input and the page on its standard output, both
redirected to files. Every byte it writes is compared with what the POSIX
door writes for the same files and keys, and each run's exit status with
the one the row expects. The page's date, written minutes before the
POSIX door's, is checked on its own: DOSBox's clock is the machine's local
time, so it lies within the DOSBox run, field by field.

    door_test.py DOS_BUILD_DIR POSIX_DOOR SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dosbox  # noqa: E402

DATE = re.compile(rb"\x1b\[6;16H[^\r]*\r\n")
DATE_TEXT = re.compile(rb"\x1b\[6;16H([^\r]*)\r\n")


def date_within(page, started, ended):
    """True when the page's date (as the C library's asctime writes it,
    "Fri Dec 25 21:37:00 2026") is a local time from STARTED to ENDED."""
    found = DATE_TEXT.search(page)
    if not found:
        return False
    for second in range(int(started) - 1, int(ended) + 2):
        if time.strftime("%a %b %d %H:%M:%S %Y", time.localtime(second)).encode() == found.group(1):
            return True
    return False


def own_drop_file(data_directory, gate="1"):
    """The door's own drop file for caller 1 of DATA_DIRECTORY on "Moxie
    BBS"."""
    lines = [f"L{n}" for n in range(1, 23)]
    lines[0], lines[13], lines[17], lines[21] = "1", gate, data_directory, "Moxie BBS"
    return "".join(line + "\r\n" for line in lines).encode()


def sample(source, name):
    with open(os.path.join(source, "data", "sample", name), "rb") as f:
        return f.read()


def door32_sys(line_type, handle):
    lines = [line_type, handle, "38400", "Moxie BBS", "1", "Ada Lovelace", "ADA LOVELACE", "30", "90", "1", "1"]
    return "".join(line + "\r\n" for line in lines).encode()


# name, drop file's name, its bytes for a data directory, keys, screen
# file there, exit status, compared with the POSIX door
def rows(source):
    bbsdev = sample(source, "BBSDEV.DRP").split(b"\r\n")
    bbsdev[1], bbsdev[2] = b"socket", b"5"
    return [
        ("own_yes_and_key", "MOXPEEK.DRP", own_drop_file, b"Yx", True, 0, True),
        ("own_no", "MOXPEEK.DRP", own_drop_file, b"N", True, 0, True),
        # Keys that end before an answer: a no, not a key 0.
        ("own_input_ends_at_the_question", "MOXPEEK.DRP", own_drop_file, b"", True, 0, True),
        ("own_gate_closed", "MOXPEEK.DRP", lambda d: own_drop_file(d, gate="0"), b"Y", True, 1, True),
        ("own_no_screen_file", "MOXPEEK.DRP", own_drop_file, b"Yx", False, 2, True),
        ("door_sys_yes_and_key", "DOOR.SYS", lambda d: sample(source, "DOOR.SYS"), b"Yx", True, 0, True),
        ("dorinfo1_def_yes_and_key", "DORINFO1.DEF", lambda d: sample(source, "DORINFO1.DEF"), b"Yx", True, 0,
         True),
        # Lines a DOS door cannot take: a handed socket.
        ("door32_sys_socket", "DOOR32.SYS", lambda d: door32_sys("2", "5"), b"Yx", True, 2, False),
        ("bbsdev_drp_socket", "BBSDEV.DRP", lambda d: b"\r\n".join(bbsdev), b"Yx", True, 2, False),
    ]


# name, arguments, exit status, lines the output must hold (CR LF ended)
SYSOP_ROWS = [
    ("usage_without_an_argument", "", 1,
     [b"moxPeek v1.1 \r\n", b"this build runs on DOS. \r\n", b"On a DOS host: moxpeek DROPFILE",
      b"Syntax as a logon event or chain is: \r\n", b"    MOXPEEK %1 \r\n"]),
    ("check_of_door_sys", "--check C:\\SYSOP\\DOOR.SYS", 0,
     [b"Format:         DOOR.SYS", b"Gate:           open\r\n", b"MOXPEEK.ANS (%d bytes)\r\n"]),
    ("version", "--version", 0, [b"moxPeek v1.1", b"\r\n"]),
]


def lay_out(directory, drop_name, drop_bytes, keys, screen, source):
    os.makedirs(os.path.join(directory, "DATA"))
    shutil.copy(os.path.join(source, "data", "sample", "USER.LST"), os.path.join(directory, "DATA", "USER.LST"))
    if screen:
        shutil.copy(os.path.join(source, "data", "MOXPEEK.ANS"), os.path.join(directory, "MOXPEEK.ANS"))
    with open(os.path.join(directory, drop_name), "wb") as f:
        f.write(drop_bytes)
    with open(os.path.join(directory, "IN.TXT"), "wb") as f:
        f.write(keys)


def posix_run(door, directory, drop_name):
    with open(os.path.join(directory, "IN.TXT"), "rb") as keys:
        done = subprocess.run([door, os.path.join(directory, drop_name)], cwd=directory, stdin=keys,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
    return done.stdout, done.returncode


def main():
    build, posix_door, source = (os.path.abspath(a) for a in sys.argv[1:4])
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        drive = os.path.join(scratch, "c")
        os.makedirs(drive)
        shutil.copy(os.path.join(build, "moxpeek.exe"), os.path.join(drive, "MOXPEEK.EXE"))
        commands = []
        table = rows(source)
        for n, (name, drop_name, drop, keys, screen, _, _) in enumerate(table, 1):
            row = f"R{n}"
            lay_out(os.path.join(drive, row), drop_name, drop(f"C:\\{row}\\DATA\\"), keys, screen, source)
            commands += [f"CD \\{row}", f"C:\\MOXPEEK.EXE C:\\{row}\\{drop_name} < IN.TXT > OUT.TXT"]
            commands += dosbox.status_lines("ST.TXT") + ["CD \\"]
        sysop = os.path.join(drive, "SYSOP")
        lay_out(sysop, "DOOR.SYS", sample(source, "DOOR.SYS"), b"", True, source)
        for n, (name, arguments, _, _) in enumerate(SYSOP_ROWS, 1):
            commands += ["CD \\SYSOP", f"C:\\MOXPEEK.EXE {arguments} < IN.TXT > OUT{n}.TXT"]
            commands += dosbox.status_lines(f"ST{n}.TXT") + ["CD \\"]
        started = time.time()
        log = dosbox.run(drive, commands, timeout=300,
                         cwsdpmi=os.path.join(source, "third_party", "dos", "cwsdpmi", "CWSDPMI.EXE"))
        ended = time.time()

        for n, (name, drop_name, drop, keys, screen, status, compared) in enumerate(table, 1):
            row = os.path.join(drive, f"R{n}")
            got_status = dosbox.read_status(os.path.join(row, "ST.TXT"))
            with open(os.path.join(row, "OUT.TXT"), "rb") as f:
                got = f.read()
            problems = []
            if got_status != status:
                problems.append(f"exit status {got_status}, expected {status}")
            if compared:
                posix = os.path.join(scratch, "posix", f"R{n}")
                lay_out(posix, drop_name, drop(os.path.join(posix, "DATA") + "/"), keys, screen, source)
                want, want_status = posix_run(posix_door, posix, drop_name)
                if want_status != status:
                    problems.append(f"the POSIX door ended {want_status}, expected {status}")
                if DATE.sub(b"", got) != DATE.sub(b"", want):
                    problems.append(f"bytes differ from the POSIX door's:\n  DOS   {got[:600]!r}\n"
                                    f"  POSIX {want[:600]!r}")
                if DATE.search(got) and not date_within(got, started, ended):
                    problems.append(f"the date is not the DOS clock's during the run: {DATE.search(got).group(0)!r}")
                if not DATE.search(got) and status == 0 and b"Y" in keys and b"x" in keys:
                    problems.append("no date on the page")
            elif b"unable to use the caller's line" not in got:
                problems.append(f"no refusal of the line: {got!r}")
            print(f"{'ok  ' if not problems else 'FAIL'} {name}: status {got_status}, {len(got)} bytes")
            for p in problems:
                print("     " + p)
            if problems:
                failures.append(name)
        for n, (name, arguments, status, lines) in enumerate(SYSOP_ROWS, 1):
            got_status = dosbox.read_status(os.path.join(sysop, f"ST{n}.TXT"))
            with open(os.path.join(sysop, f"OUT{n}.TXT"), "rb") as f:
                got = f.read()
            problems = [f"exit status {got_status}, expected {status}"] if got_status != status else []
            # %d: the default screen's size
            screen_size = os.path.getsize(os.path.join(source, "data", "MOXPEEK.ANS"))
            lines = [line % screen_size if b"%d" in line else line for line in lines]
            problems += [f"no {line!r} in {got!r}" for line in lines if line not in got]
            if b"\n" in got.replace(b"\r\n", b""):
                problems.append("a line feed without its CR")
            print(f"{'ok  ' if not problems else 'FAIL'} {name}: status {got_status}, {len(got)} bytes")
            for p in problems:
                print("     " + p)
            if problems:
                failures.append(name)
        if failures:
            print(log[-2000:])
    total = len(table) + len(SYSOP_ROWS)
    print(f"{total - len(failures)} of {total} DOS rows passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
