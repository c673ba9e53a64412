#!/usr/bin/env python3
"""The Windows door's key wait under wine, beside a Windows program that
only sleeps (tests/windows/floor.cpp: 18 ms pauses, a byte after each), on
pipes: processor time as the scheduler charged it (/proc/PID/schedstat).

    windows_wait.py WINDOWS_BUILD_DIR SOURCE_DIR SECONDS
"""
import os
import subprocess
import sys
import tempfile
import time

# The loader of the build's width, as scripts/cross-test.sh chose it.
WINE = os.environ.get("MOXPEEK_WINE", "wine")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def cpu_ms(pid):
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e6


def windows_process(name):
    """The process wine runs a program in: its command line is the
    program's Windows path (wine's own launcher may have started it)."""
    for _ in range(100):
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    first = f.read().split(b"\0")[0]
            except OSError:
                continue
            if first.lower().endswith(name.encode()):
                return int(entry)
        time.sleep(0.1)
    raise RuntimeError(f"no process runs {name}")


def main():
    build, source, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    host = tempfile.mkdtemp(prefix="moxpeek-bench-win-")
    subprocess.run(["bash", os.path.join(source, "scripts", "sample-host.sh"), host], check=True,
                   stdout=subprocess.DEVNULL)
    door = subprocess.Popen([WINE, windows_path(os.path.join(build, "moxpeek.exe")), "MOXPEEK.DRP"], cwd=host,
                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    floor = subprocess.Popen([WINE, windows_path(os.path.join(build, "tests", "windows_floor.exe"))],
                             stdout=subprocess.DEVNULL)
    time.sleep(3)  # past wine's start and the question
    door.stdin.write(b"y")
    door.stdin.flush()
    time.sleep(2)  # into the key wait
    door_pid, floor_pid = windows_process("moxpeek.exe"), windows_process("windows_floor.exe")
    d0, f0 = cpu_ms(door_pid), cpu_ms(floor_pid)
    time.sleep(seconds)
    d, f = cpu_ms(door_pid) - d0, cpu_ms(floor_pid) - f0
    for pid in (door_pid, floor_pid):
        os.kill(pid, 9)
    for p in (door, floor):
        p.kill()
        p.wait()
    subprocess.run(["rm", "-rf", host])
    ratio = d / f if f else float("inf")
    print(f"| processor time while waiting, Windows door under wine ({seconds:.0f} s) | {d:.1f} ms ({ratio:.2f} x) "
          f"| <= 2 x floor: no busy poll | Windows floor under wine: {f:.1f} ms | {'met' if ratio <= 2 else 'MISSED'} |")


if __name__ == "__main__":
    sys.exit(main())
