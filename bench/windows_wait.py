#!/usr/bin/env python3
"""The Windows door's key wait under wine, beside the floor any key wait on
a pipe stands on (tests/windows/floor.cpp: the door's own frames and
pauses, recorded from the POSIX door here, written so while a thread waits
in a read of the input), both on pipes: processor time as the scheduler
charged it (/proc/PID/schedstat), and the bytes each wrote.

    windows_wait.py WINDOWS_BUILD_DIR POSIX_DOOR SOURCE_DIR SECONDS
"""
import os
import select
import struct
import subprocess
import sys
import tempfile
import threading
import time

# The loader of the build's width, as scripts/cross-test.sh chose it.
WINE = os.environ.get("MOXPEEK_WINE", "wine")
# As hosts start the door: with the caller's time, which every write is
# held to.
DROP_FILE = "DOOR.SYS"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def cpu_ms(pid):
    """Every thread's, the process's own and wine's alike."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that ended meanwhile
    return total / 1e6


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


def record_frames(posix_door, host, count):
    """The POSIX door's key wait on pipes: `count` frames after its first
    second, each one write (a frame's bytes leave together) with the number
    of the sweep's 18 ms pauses before it."""
    door = subprocess.Popen([posix_door, DROP_FILE], cwd=host, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    door.stdin.write(b"y")
    door.stdin.flush()
    frames, began, last = [], time.monotonic(), None
    while len(frames) < count:
        ready, _, _ = select.select([door.stdout], [], [], 5)
        if not ready:
            raise RuntimeError("the POSIX door stopped writing")
        chunk, now = os.read(door.stdout.fileno(), 65536), time.monotonic()
        if last is not None and now - began > 1.0:
            frames.append((max(1, round((now - last) / 0.018)), chunk))
        last = now
    door.kill()
    door.wait()
    return frames


def counted(stream, total):
    def drain():
        while chunk := stream.read1(65536):
            total[0] += len(chunk)
    thread = threading.Thread(target=drain, daemon=True)
    thread.start()
    return thread


def main():
    build, source, seconds = sys.argv[1], sys.argv[3], float(sys.argv[4])
    posix_door = os.path.abspath(sys.argv[2])
    host = tempfile.mkdtemp(prefix="moxpeek-bench-win-")
    subprocess.run(["bash", os.path.join(source, "scripts", "sample-host.sh"), host], check=True,
                   stdout=subprocess.DEVNULL)
    frames = record_frames(posix_door, host, 132)  # two passes of the sweep
    frame_file = os.path.join(host, "frames")
    with open(frame_file, "wb") as f:
        for pauses, frame in frames:
            f.write(struct.pack("<BI", pauses, len(frame)) + frame)
    door = subprocess.Popen([WINE, windows_path(os.path.join(build, "moxpeek.exe")), DROP_FILE], cwd=host,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    floor = subprocess.Popen([WINE, windows_path(os.path.join(build, "tests", "windows_floor.exe")),
                              windows_path(frame_file)], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    door_bytes, floor_bytes = [0], [0]
    drains = [counted(door.stdout, door_bytes), counted(floor.stdout, floor_bytes)]
    time.sleep(3)  # past wine's start and the question
    door.stdin.write(b"y")
    door.stdin.flush()
    time.sleep(2)  # into the key wait
    door_pid, floor_pid = windows_process("moxpeek.exe"), windows_process("windows_floor.exe")
    # Three windows of the same wait, the middle ratio taken: one window's
    # figure moves by a tenth with what else the machine does.
    windows = []
    for _ in range(3):
        d0, f0, db0, fb0 = cpu_ms(door_pid), cpu_ms(floor_pid), door_bytes[0], floor_bytes[0]
        time.sleep(seconds)
        windows.append((cpu_ms(door_pid) - d0, cpu_ms(floor_pid) - f0, door_bytes[0] - db0, floor_bytes[0] - fb0))
    windows.sort(key=lambda w: w[0] / w[1] if w[1] else float("inf"))
    d, f, db, fb = windows[1]
    low, high = (w[0] / w[1] if w[1] else float("inf") for w in (windows[0], windows[2]))
    for pid in (door_pid, floor_pid):
        os.kill(pid, 9)
    for p in (door, floor):
        p.kill()
        p.wait()
    for drain in drains:
        drain.join(5)
    subprocess.run(["rm", "-rf", host])
    ratio = d / f if f else float("inf")
    print(f"| processor time while waiting, Windows door under wine ({seconds:.0f} s, {db} bytes; the middle of "
          f"three, {low:.2f}-{high:.2f} x) | {d:.1f} ms ({ratio:.2f} x) | <= 1.1 x floor | Windows floor under wine, the door's frames ({fb} bytes): {f:.1f} ms "
          f"| {'met' if ratio <= 1.1 else 'MISSED'} |")


if __name__ == "__main__":
    sys.exit(main())
