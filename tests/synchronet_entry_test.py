#!/usr/bin/env python3
"""Synchronet's entries as written, through a stand-in of its install step.

install-xtrn reads each [prog:CODE] section's keys; Synchronet then runs
the entry's command line with %f in the drop file's place, a double-quoted
stretch one argument with its quotes gone. Each entry (the DOOR.SYS one,
commented out, too) must run the door on the sample caller with the
board's two-word name on the page, and give its type as Synchronet's
install step takes it (the DOOR.SYS type is the number 3).

    synchronet_entry_test.py SOURCE_DIR DOOR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

source, door = (os.path.abspath(a) for a in sys.argv[1:3])
failures = []


def sections(path, commented):
    """The [prog:...] sections, as key-value dictionaries."""
    found, current = [], None
    with open(path, encoding="ascii") as f:
        for raw in f:
            line = raw.rstrip("\r\n")
            if commented and line.startswith(";") and re.match(r"^;\s*(\[prog:|\w+\s*=)", line):
                line = line[1:]
            line = line.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[prog:"):
                current = {"section": line}
                found.append(current)
            elif current is not None and "=" in line:
                key, value = (part.strip() for part in line.split("=", 1))
                current[key] = value
    return found


def split_command(command):
    """A command line split at blanks, a double-quoted stretch one argument."""
    return [part.replace('"', "") for part in re.findall(r'(?:[^\s"]+|"[^"]*")+', command)]


entries = sections(os.path.join(source, "examples", "synchronet", "install-xtrn.ini"), commented=True)
if len(entries) != 2:
    failures.append(f"{len(entries)} entries, not the DOOR32.SYS one and the DOOR.SYS one")
for entry in entries:
    drop = "DOOR.SYS" if "IO_INTS" in entry.get("settings", "") else "DOOR32.SYS"
    name = f"{entry['section']} ({drop})"
    kind = entry.get("type", "")
    if drop == "DOOR.SYS" and kind != "3":
        failures.append(f"{name}: type {kind}, not 3 (Synchronet's 52-line DOOR.SYS)")
    if "startup_dir" in entry:
        failures.append(f"{name}: a startup_dir, which install-xtrn sets itself")
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(source, "data", "MOXPEEK.ANS"), work)
        shutil.copy(os.path.join(source, "data", "sample", drop), work)
        args = split_command(entry["cmd"].replace("%f", os.path.join(work, drop)))
        args[0] = door
        done = subprocess.run(args, cwd=work, input=b"yx", capture_output=True, timeout=30)
        if done.returncode != 0 or b"\x1b[5;23HYour BBS" not in done.stdout:
            failures.append(f"{name}: {args[1:]} ended {done.returncode} without the board's name: "
                            f"{done.stdout[-200:]!r}")
for f in failures:
    print("FAIL: " + f)
print("" if failures else "synchronet entry: both entries run as written, the two-word board name whole")
sys.exit(1 if failures else 0)
