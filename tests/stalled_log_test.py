#!/usr/bin/env python3
"""The door behind a system log that listens and does not read.

A datagram socket is bound in /dev/log's place (a private mount namespace,
so the machine's own log is untouched) and filled until it takes no more:
a log daemon that is busy or wedged. Every run must still end within its
time with its status, the question must still come with no POSIX timer to
be had (the notice that says so goes to the full log), and a log that
reads gets each line as the C library's syslog() would send it.

    stalled_log_test.py DOOR
"""
import os
import resource
import socket
import subprocess
import sys
import tempfile
import time

door = os.path.abspath(sys.argv[1])


def skip(why):
    print(f"skipped: {why}")
    sys.exit(0)


def fail(why):
    print(f"FAIL: {why}")
    sys.exit(1)


if os.geteuid() != 0:
    skip("a private mount namespace needs root")
if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
    skip("no private mount namespace to be had here")

work = tempfile.mkdtemp()
LOG = os.path.join(work, "log")
listener = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1)
listener.bind(LOG)
os.chmod(LOG, 0o666)


def fill():
    sender = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    sender.setblocking(False)
    try:
        while True:
            sender.sendto(b"x" * 256, LOG)
    except BlockingIOError:
        pass
    sender.close()


def drain():
    listener.setblocking(False)
    got = []
    try:
        while True:
            got.append(listener.recv(4096))
    except BlockingIOError:
        pass
    return got


def door_sys(seconds):
    lines = ["COM0:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "ADA LOVELACE", "LONDON, UK", "555", "555",
             "PASS", "30", "212", "12/22/26", str(seconds), "1", "GR"]
    return "".join(line + "\r\n" for line in lines)


# In the namespace: a /dev of its own, with /dev/null and the test's socket
# as /dev/log, then the door.
IN_NAMESPACE = ('mount -t tmpfs none /dev && mknod -m 666 /dev/null c 1 3 && : > /dev/log && '
                'mount --bind "$0" /dev/log && exec "$@"')


def run(name, keys, screen, seconds, bound, status, said, no_timers=False, least=0):
    directory = tempfile.mkdtemp(dir=work)
    with open(os.path.join(directory, "DOOR.SYS"), "w") as f:
        f.write(door_sys(seconds))
    if screen:
        with open(os.path.join(directory, "MOXPEEK.ANS"), "wb") as f:
            f.write(b"art\n")
    limits = (lambda: resource.setrlimit(resource.RLIMIT_SIGPENDING, (0, 0))) if no_timers else None
    # The caller's keys, and a line kept open after them: a caller who
    # types nothing more.
    keys_in, keys_out = os.pipe()
    os.write(keys_out, keys)
    started = time.monotonic()
    door_process = subprocess.Popen(["unshare", "-m", "sh", "-c", IN_NAMESPACE, LOG, door, "DOOR.SYS"],
                                    cwd=directory, stdin=keys_in, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, preexec_fn=limits)
    os.close(keys_in)
    try:
        out, err = door_process.communicate(timeout=bound + 10)
    except subprocess.TimeoutExpired:
        door_process.kill()
        fail(f"{name}: the door was still running {bound + 10} s on")
    finally:
        os.close(keys_out)
    took = time.monotonic() - started
    if door_process.returncode != status:
        fail(f"{name}: status {door_process.returncode}, not {status} ({err!r})")
    if took > bound:
        fail(f"{name}: {took:.1f} s, past its {bound} s")
    if took < least:
        fail(f"{name}: {took:.1f} s, before the caller's {least} s were up")
    if said.encode() not in out:
        fail(f"{name}: no {said!r} in {out[:300]!r}")
    print(f"{name}: status {status} in {took:.1f} s")


fill()
run("a missing screen file, the log full", b"y", False, 60, 3, 2, "unable to display MOXPEEK.ANS")
run("no POSIX timer and the log full: the question still comes, the time still ends it",
    b"", True, 3, 8, 0, "Would you like to view your statistics?", no_timers=True, least=3)
drain()

# A log that reads: each line as syslog() sends it to the local socket.
run("a missing screen file, the log reading", b"y", False, 60, 3, 2, "unable to display MOXPEEK.ANS")
run("no POSIX timer, the log reading", b"", True, 3, 8, 0, "Would you like", no_timers=True, least=3)
lines = [line.decode("ascii", "replace") for line in drain()]
errors = [line for line in lines if line.startswith("<11>") and "moxpeek[" in line and
          "]: unable to display MOXPEEK.ANS" in line and "drop file DOOR.SYS, node 1)" in line]
notices = [line for line in lines if line.startswith("<13>") and "interval timer" in line and
           "drop file DOOR.SYS, node 1)" in line]
if not errors:
    fail(f"no error line as syslog() writes it among {lines!r}")
if not notices:
    fail(f"no notice with the run's context among {lines!r}")
print("stalled log: every run ended in its time; a reading log got the error and the notice")
