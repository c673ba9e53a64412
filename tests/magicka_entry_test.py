#!/usr/bin/env python3
"""Magicka's door command says a failure to the caller where the caller is.

Magicka runs the entry's command with the node number and the caller's
socket; on its stdio = false entry the command's standard output is
Magicka's own console, so the one line of a setup that cannot work must go
to the socket. On the stdio = true entry the caller is on standard output.

    magicka_entry_test.py SOURCE_DIR
"""
import os
import socket
import subprocess
import sys
import tempfile

source = os.path.abspath(sys.argv[1])
LINE = b"moxPeek is not available at the moment.\r\n"
failures = []
with tempfile.TemporaryDirectory() as work:
    for name, on_socket in (("moxpeek-magicka-socket", True), ("moxpeek-magicka", False)):
        command = os.path.join(work, name)
        os.symlink(os.path.join(source, "examples", "magicka", "moxpeek-magicka"), command)
        caller, ours = socket.socketpair()
        fd = ours.fileno()
        os.set_inheritable(fd, True)
        # A door directory that is not there: a setup that cannot work.
        done = subprocess.run([command, "1", str(fd)], pass_fds=(fd,), capture_output=True,
                              env=dict(os.environ, MOXPEEK_DIR=os.path.join(work, "none")), timeout=30)
        ours.close()
        caller.settimeout(2)
        try:
            said = caller.recv(200)
        except socket.timeout:
            said = b""
        where, elsewhere = (said, done.stdout) if on_socket else (done.stdout, said)
        if done.returncode != 2 or where != LINE or elsewhere != b"":
            failures.append(f"{name}: status {done.returncode}, socket {said!r}, standard output {done.stdout!r}")
for f in failures:
    print("FAIL: " + f)
print("magicka entry: the failure's line reaches the caller on both entries" if not failures else "")
sys.exit(1 if failures else 0)
