#!/usr/bin/env python3
"""The Windows door on a Windows host's DOOR32.SYS socket, under wine.

A host program of the tests' own (test_host.exe) accepts the caller on
loopback, makes the socket inheritable, writes DOOR32.SYS with its handle
and starts the door with handle inheritance; this script is the caller on
the other end. Every byte the caller receives is compared with what the
POSIX door sends for the same files on a socket DOOR32.SYS names, the
date's second aside.

    door32_test.py WINDOWS_BUILD_DIR POSIX_DOOR SOURCE_DIR
"""
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

# The loader of the build's width, as scripts/cross-test.sh chose it.
WINE = os.environ.get("MOXPEEK_WINE", "wine")

PROMPT_END = b"\x1b[0;1;33m): "
PASS_START = b"\x1b[1;34;40mPRESS A KEY"
CLEARED = b"\x1b[2J\x1b[H"  # the screen cleared, the cursor at the top left
KEY_WAIT_END = b"\x1b[0;0;40m" + CLEARED
DATE = re.compile(rb"\x1b\[6;16H[^\r]*\r\n")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def talk(sock, script, limit=20.0):
    """Plays the caller: for each (marker, keys), waits for the marker,
    then sends the keys (None: hangs up). Returns what arrived."""
    got = b""
    sock.settimeout(limit)
    for marker, keys in script:
        while marker and marker not in got:
            chunk = sock.recv(65536)
            if not chunk:
                return got
            got += chunk
        if keys is None:
            sock.close()
            return got
        if keys:
            # A script's last step sends nothing: by then the door may have
            # closed its end, and even an empty send to a closed socket
            # pair fails with EPIPE.
            sock.sendall(keys)
    try:
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            got += chunk
    except (socket.timeout, ConnectionResetError):
        pass
    return got


def windows_run(build, node, script, bbs=None, handle=None, line_type=None):
    host = [os.path.join(build, "tests", "test_host.exe"), windows_path(node),
            windows_path(os.path.join(build, "moxpeek.exe"))]
    if bbs or handle or line_type:
        host.append(bbs or "Moxie BBS")
    if handle or line_type:
        host.append(handle or "")
    if line_type:
        host.append(line_type)
    started = subprocess.Popen([WINE] + host, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    first = started.stdout.readline().decode()
    if not first.startswith("port "):
        raise RuntimeError(f"the host did not listen: {first!r}")
    caller = socket.create_connection(("127.0.0.1", int(first.split()[1])), timeout=20)
    got = talk(caller, script)
    gone = time.monotonic()
    rest = started.stdout.read().decode()
    started.wait(timeout=60)
    took = time.monotonic() - gone
    status = re.search(r"exit (\d+)", rest)
    return got, int(status.group(1)) if status else None, rest, took


def posix_run(door, node, script, bbs="Moxie BBS"):
    a, b = socket.socketpair()
    with open(os.path.join(node, "DOOR32.SYS"), "wb") as f:
        f.write(f"2\r\n{b.fileno()}\r\n38400\r\n{bbs}\r\n2\r\nAda Lovelace\r\nAda\r\n30\r\n90\r\n1\r\n1\r\n".encode())
    started = subprocess.Popen([door, "DOOR32.SYS"], cwd=node, pass_fds=[b.fileno()], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL)
    b.close()
    got = talk(a, script)
    return got, started.wait(timeout=30)


def door_sys(seconds):
    """A DOOR.SYS of 52 lines with `seconds` left (line 18)."""
    lines = ["COM0:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "ADA LOVELACE", "LONDON, UK", "", "", "",
             "30", "212", "12/22/26", str(seconds), "90", "GR"] + ["0"] * 32
    return ("\r\n".join(lines) + "\r\n").encode()


def time_limit(build, node, source, check):
    """The caller's time bounds the wait for an answer and a write that
    never drains, on pipes."""
    with open(os.path.join(node, "DOOR.SYS"), "wb") as f:
        f.write(door_sys(3))
    door = [windows_path(os.path.join(build, "moxpeek.exe")), "DOOR.SYS"]
    start = time.monotonic()
    asked = subprocess.Popen([WINE] + door, cwd=node, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    output = asked.stdout.read()  # the caller's input stays open, unanswered
    status = asked.wait(timeout=30)
    took = time.monotonic() - start
    check("3 s left, no answer: the question ends, status 0",
          status == 0 and output.endswith(PROMPT_END + b"\r\n\r\n") and 2.5 < took < 8,
          f"{status} after {took:.1f} s")
    shutil.copy(os.path.join(source, "data", "MOXPEEK.ANS"), os.path.join(node, "SAVED.ANS"))
    with open(os.path.join(node, "MOXPEEK.ANS"), "wb") as f:
        f.write(b"x" * (8 << 20))
    start = time.monotonic()
    held = subprocess.Popen([WINE] + door, cwd=node, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    held.stdin.write(b"y")
    held.stdin.flush()
    try:
        status = held.wait(timeout=30)  # nobody reads its output
    except subprocess.TimeoutExpired:
        held.kill()
        status = None
    took = time.monotonic() - start
    os.replace(os.path.join(node, "SAVED.ANS"), os.path.join(node, "MOXPEEK.ANS"))
    check("3 s left, a line that stops draining: status 0 near the caller's time", status == 0 and 2.5 < took < 8,
          f"{status} after {took:.1f} s")


def local_console(build, source, check):
    """Local mode: the door on wine's console, on a pseudo-terminal. Wine's
    console draws what the door writes as a terminal would (its own
    cursor moves, its own character set), so only what a caller sees is
    compared: the question, the page's text and the status."""
    import pty
    work = tempfile.mkdtemp(prefix="moxpeek-win-local-")
    try:
        subprocess.run(["bash", os.path.join(source, "scripts", "sample-host.sh"), work], check=True,
                       stdout=subprocess.DEVNULL)
        door = windows_path(os.path.join(build, "moxpeek.exe"))
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(work)
            os.execvp(WINE, [WINE, door, "MOXPEEK.DRP"])
        seen = b""

        def read_until(marker, limit=20.0):
            nonlocal seen
            end = time.monotonic() + limit
            while marker not in seen and time.monotonic() < end:
                if not select.select([fd], [], [], 0.2)[0]:
                    continue
                try:
                    seen += os.read(fd, 65536)
                except OSError:
                    return
        read_until(b"statistics")  # wine draws the question in pieces of its own
        os.write(fd, b"y")
        read_until(b"KEY")
        os.write(fd, b"k")
        read_until(b"\x00never", 5)
        status = None
        for _ in range(100):
            done, code = os.waitpid(pid, os.WNOHANG)
            if done == pid:
                status = os.waitstatus_to_exitcode(code)
                break
            time.sleep(0.1)
        else:
            os.kill(pid, 9)
        text = seen.decode("utf-8", "replace")
        check("local console: the question, the page, status 0",
              status == 0 and "Would you like to view your" in text and "PRESS A KEY" in text and
              "ADA LOVELACE #1" in text, f"status {status}; {len(seen)} bytes")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    build, posix_door, source = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    work = tempfile.mkdtemp(prefix="moxpeek-win-")
    node = os.path.join(work, "node")
    os.mkdir(node)
    shutil.copy(os.path.join(source, "data", "MOXPEEK.ANS"), node)
    whole = [(PROMPT_END, b"y"), (PASS_START, b"k"), (None, b"")]
    failures = []

    def check(name, ok, detail=""):
        print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail and not ok else ''}")
        if not ok:
            failures.append(name)

    try:
        for name, script, bbs in [("yes, the page and a key", whole, None),
                                  ("no", [(PROMPT_END, b"n"), (None, b"")], None),
                                  ("Synchronet's raw line", whole, "Synchronet BBS for Moxie  Version 3.20")]:
            got, status, rest, _ = windows_run(build, node, script, bbs)
            want, want_status = posix_run(posix_door, node, script, bbs or "Moxie BBS")
            same = DATE.sub(b"DATE", got) == DATE.sub(b"DATE", want)
            check(f"{name}: the POSIX door's bytes", same and len(got) > 100,
                  f"{len(got)} bytes against {len(want)}; last {got[-40:]!r}")
            check(f"{name}: status {want_status}", status == want_status, f"status {status}; {rest!r}")
        got, status, rest, took = windows_run(build, node, [(PROMPT_END, b"y"), (PASS_START, None)])
        check("the caller hangs up mid-animation: 129 within a second", status == 129 and took < 1.5,
              f"status {status} after {took:.2f} s")
        got, status, rest, _ = windows_run(build, node, [(None, b"")], handle="12345")
        check("a handle that is no socket: status 2", status == 2 and "unable to use the caller's line" in rest,
              f"status {status}; {rest!r}")
        got, status, rest, _ = windows_run(build, node, [(None, b"")], handle="12345", line_type="1")
        check("a COM port where there is none: status 2", status == 2 and "unable to use the caller's line" in rest,
              f"status {status}; {rest!r}")
        time_limit(build, node, source, check)
        local_console(build, source, check)
        # A Windows sysop's text ends its lines as Windows programs do.
        for option in ("--help", "--version", "--check"):
            arguments = [option] + ([windows_path(os.path.join(source, "data", "sample", "DOOR.SYS"))]
                                    if option == "--check" else [])
            said = subprocess.run([WINE, windows_path(os.path.join(build, "moxpeek.exe"))] + arguments,
                                  cwd=node, capture_output=True, timeout=120).stdout
            check(f"{option}: CR LF line ends", b"\r\n" in said and b"\n" not in said.replace(b"\r\n", b""),
                  f"{said[:80]!r}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
