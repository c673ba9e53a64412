#!/usr/bin/env python3
"""The door behind a real telnet daemon, called by a client that speaks telnet.

Debian's inetutils telnetd runs on a loopback port (this script accepts the
connections and starts one telnetd for each, as inetd does) with the very
command line of examples/telnetd/inetd.conf (the same as the systemd
service's), whose door entry is examples/telnetd/moxpeek-node: it takes a
node, writes its DOOR.SYS, runs the door in the sample host's directory and
notes the door's status in the nodes' calls.log. The client answers the
daemon's negotiation as a plain telnet client does, calls the door again
and again, and checks that the whole page and the final colour reset and
clear arrive every time; then it hangs up in the middle of the animation
and checks the door ended with 129 within a second.

With MOXPEEK_ENTRY_EXEC set, the entry is instead one that execs the door
on the sample host's DOOR.SYS (the entry of hosts that run a door as their
last step): it shows how far the door's own linger carries its last bytes.

    telnetd_test.py DOOR SOURCE_DIR [CALLS]
    telnetd_test.py --call PORT CALLS_LOG SOURCE_DIR   (one call to a daemon already listening)
"""
import datetime
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA = 1, 3

PROMPT = (b"\r\n\x1b[0;34m\xdc\xb1 \x1b[0;1;34mmoxPeek\x1b[0;1;33m:\x1b[0;34m\xb0 \x1b[0;1mWould you like to view "
          b"your statistics? \x1b[0;34m\xb0\x1b[0;1;33m(\x1b[0;1mY\x1b[0;1;33m/\x1b[0;1mn\x1b[0;1;33m): ")
PASS_START = b"\x1b[1;34;40mPRESS A KEY"
CLEARED = b"\x1b[2J\x1b[H"  # the screen cleared, the cursor at the top left
KEY_WAIT_END = b"\x1b[0;0;40m" + CLEARED


class Client:
    """A telnet client: agrees to the server's echo and suppress-go-ahead,
    refuses every other option, and keeps what the door sent."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.data = bytearray()
        self.state = "data"
        self.after_cr = False
        self.closed = False

    def _reply(self, verb, option):
        self.sock.sendall(bytes([IAC, verb, option]))

    def _feed(self, chunk):
        for b in chunk:
            if self.state == "data":
                if b == IAC:
                    self.state = "iac"
                elif self.after_cr and b in (0, 10):
                    self.after_cr = False
                    if b == 10:
                        self.data.append(10)
                else:
                    self.after_cr = b == 13
                    self.data.append(b)
            elif self.state == "iac":
                if b == IAC:
                    self.data.append(IAC)
                    self.state = "data"
                elif b in (WILL, WONT, DO, DONT):
                    self.verb = b
                    self.state = "option"
                elif b == SB:
                    self.state = "sb"
                else:
                    self.state = "data"
            elif self.state == "option":
                if self.verb == WILL:
                    self._reply(DO if b in (ECHO, SGA) else DONT, b)
                elif self.verb == DO:
                    self._reply(WONT, b)
                self.state = "data"
            elif self.state == "sb":
                if b == IAC:
                    self.state = "sb-iac"
            elif self.state == "sb-iac":
                self.state = "data" if b == SE else "sb"

    def wait_for(self, marker, limit=10.0):
        deadline = time.monotonic() + limit
        while marker not in self.data and not self.closed:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                return False
            if not chunk:
                self.closed = True
            self._feed(chunk)
        return marker in self.data

    def read_to_end(self, limit=10.0):
        self.wait_for(b"\x00never\x00", limit)

    def type(self, keys):
        self.sock.sendall(keys)



def inetd_command(path):
    """The server program and its arguments from an inetd.conf line."""
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields and not fields[0].startswith("#"):
                return [fields[5]] + fields[6:]
    return []


def service_command(path):
    """A systemd service's ExecStart, as a program and its arguments."""
    with open(path) as f:
        for line in f:
            if line.startswith("ExecStart="):
                words = line[len("ExecStart="):].split()
                return [words[0], os.path.basename(words[0])] + words[1:]
    return []


def entries_running(entry):
    """The processes running ENTRY (bash and the entry's path on their
    command line)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/cmdline", "rb") as f:
                words = f.read().split(b"\0")
        except OSError:
            continue
        if entry.encode() in words[:3]:
            found.append(int(name))
    return found


def read_lines(path):
    try:
        with open(path) as f:
            return f.read().split("\n")[:-1]
    except FileNotFoundError:
        return []


def whole_page(c, screen, caller, prompt=PROMPT):
    """Answers yes, presses a key and reads to the end: True when the whole
    page and the final clear arrived."""
    ok = c.wait_for(prompt)
    c.type(b"y")
    ok = ok and c.wait_for(PASS_START)
    c.type(b"k")
    c.read_to_end()
    # Not in binary mode, telnetd sends the door's CR LF as CR NUL CR
    # LF, which a terminal shows as the door meant: as CR LF.
    out = bytes(c.data).replace(b"\r\r\n", b"\r\n")
    page = out.find(CLEARED + screen)
    return (ok and out.find(prompt) >= 0 and page >= 0 and b"\x1b[9;20H" + caller in out
            and out.endswith(KEY_WAIT_END)), out


def one_call(port, calls_log, source):
    """A call to a daemon someone else started (the installed setup): the
    whole page, and one more calls.log line with status 0."""
    with open(os.path.join(source, "data", "MOXPEEK.ANS"), "rb") as f:
        screen = f.read().replace(b"\n", b"\r\n")
    before = len(read_lines(calls_log))
    good, out = whole_page(Client(port), screen, b"GUEST #1")
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and len(read_lines(calls_log)) == before:
        time.sleep(0.05)
    logged = read_lines(calls_log)
    line = logged[-1] if len(logged) > before else ""
    print(f"telnetd: port {port}: {'the whole page and the final clear' if good else 'NOT the whole page'}; "
          f"calls.log: {line or 'no new line'}")
    if not good:
        print(f"FAIL: last bytes {out[-40:]!r}", file=sys.stderr)
    return 0 if good and " status 0 (" in line else 1


def main():
    if sys.argv[1] == "--call":
        return one_call(int(sys.argv[2]), sys.argv[3], sys.argv[4])
    door, source = sys.argv[1], sys.argv[2]
    calls = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    work = tempfile.mkdtemp(prefix="moxpeek-telnetd-")
    host = os.path.join(work, "host")
    subprocess.run(["bash", os.path.join(source, "scripts", "sample-host.sh"), host], check=True)
    with open(os.path.join(source, "data", "MOXPEEK.ANS"), "rb") as f:
        screen = f.read().replace(b"\n", b"\r\n")
    examples = os.path.join(source, "examples", "telnetd")
    installed_entry = "/usr/local/sbin/moxpeek-node"
    telnetd = inetd_command(os.path.join(examples, "inetd.conf"))
    service = service_command(os.path.join(examples, "moxpeek-telnet@.service"))
    if service != telnetd:
        print(f"FAIL: the systemd service runs {service}, the inetd.conf line {telnetd}", file=sys.stderr)
        return 1
    nodes = os.path.join(work, "nodes")
    calls_log = os.path.join(nodes, "calls.log")
    if os.environ.get("MOXPEEK_ENTRY_EXEC"):
        entry = os.path.join(work, "entry")
        with open(entry, "w") as f:
            f.write(f"#!/bin/bash\ncd {host} && exec {door} {host}/DOOR.SYS\n")
        os.chmod(entry, 0o755)
        caller = b"ADA LOVELACE #1"
    else:
        entry = os.path.join(examples, "moxpeek-node")
        caller = b"GUEST #1"
    telnetd = [entry if arg == installed_entry else arg for arg in telnetd]
    if entry not in telnetd:
        print(f"FAIL: the inetd.conf line runs no {installed_entry}", file=sys.stderr)
        return 1
    # The entry's settings (telnetd gives it an empty environment), as a
    # sysop edits them: a board name with a blank, UTF-8 callers, one node
    # (so that a node a killed call held must come free for the next), and
    # a line that shell would run.
    settings = os.path.join(work, "moxpeek-node.conf")
    ran = os.path.join(work, "settings-ran")
    with open(os.path.join(examples, "moxpeek-node.conf")) as f:
        conf = f.read()
    exec_entry = bool(os.environ.get("MOXPEEK_ENTRY_EXEC"))
    with open(settings, "w") as f:
        f.write(conf + f"door={door}\ndoor_dir={host}\nnodes={nodes}\nboard=Grimwood BBS\ncharset=utf-8\n"
                f"max_nodes=1\ncaller=$(touch {ran})\ncaller=GUEST\n")
    prompt = PROMPT
    if not exec_entry:
        # The entry's caller sees the question and the page in UTF-8.
        screen = screen.decode("cp437").encode("utf-8")
        prompt = PROMPT.decode("cp437").encode("utf-8")
    telnetd = [f"{arg} {settings}" if arg == entry and not os.environ.get("MOXPEEK_ENTRY_EXEC") else arg
               for arg in telnetd]

    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    port = listener.getsockname()[1]
    server = os.fork()
    if server == 0:
        signal.signal(signal.SIGCHLD, signal.SIG_IGN)  # no zombies
        while True:
            conn, _ = listener.accept()
            if os.fork() == 0:
                for fd in (0, 1, 2):
                    os.dup2(conn.fileno(), fd)
                os.execv(telnetd[0], telnetd[1:])
            conn.close()
    listener.close()

    failures = []
    try:
        whole = 0
        for n in range(calls):
            try:
                good, out = whole_page(Client(port), screen, caller, prompt)
            except OSError as refused:  # refused, reset, or a pipe the entry closed
                failures.append(f"call {n + 1}: the connection failed: {refused}")
                continue
            named = exec_entry or b"\x1b[5;23HGrimwood BBS" in out  # the board
            good = good and named
            whole += good
            if not good:
                failures.append(f"call {n + 1}: the page or its end did not arrive whole; last bytes {out[-40:]!r}")
        print(f"telnetd: {whole} of {calls} calls received the whole page and the final clear")
        if os.path.exists(ran):
            failures.append("the entry ran a line of its settings file as a command")

        # A caller who hangs up in the middle of the animation (the entry
        # notes the door's status only when it does not exec the door).
        if os.environ.get("MOXPEEK_ENTRY_EXEC"):
            return 1 if failures else 0
        calls = len(read_lines(calls_log))
        c = Client(port)
        c.wait_for(prompt)
        c.type(b"y")
        c.wait_for(PASS_START)
        time.sleep(0.3)
        gone = time.time()
        c.sock.close()
        deadline = time.monotonic() + 5
        line = ""
        while time.monotonic() < deadline and not line:
            logged = read_lines(calls_log)
            line = logged[-1] if len(logged) > calls else ""
            time.sleep(0.05)
        if not line:
            failures.append("hang-up: the door did not end")
        else:
            fields = line.split()
            ended, status = fields[0], fields[4]
            if not line.endswith(" the caller from 127.0.0.1"):
                failures.append(f"hang-up: calls.log does not name the caller's address: {line}")
            took = datetime.datetime.fromisoformat(ended).timestamp() - gone
            print(f"telnetd: hung up mid-animation: status {status} after {took:.2f} s")
            if status != "129" or took > 1.0:
                failures.append(f"hang-up: status {status} after {took:.2f} s, not 129 within a second")

        # A call whose entry is killed (kill -9, as a crash or a power cut
        # ends it) frees its node: the next caller, on the one node, gets
        # the page, not "All 1 nodes are busy".
        deadline = time.monotonic() + 5
        while entries_running(entry) and time.monotonic() < deadline:
            time.sleep(0.05)  # the last call's entry, in its moment after the door
        c = Client(port)
        c.wait_for(prompt)
        killed = entries_running(entry)
        for pid in killed:
            os.kill(pid, signal.SIGKILL)
        c.sock.close()
        good, out = False, b""
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and not good:
            try:
                good, out = whole_page(Client(port), screen, caller, prompt)
            except OSError as refused:
                out = str(refused).encode()
        print(f"telnetd: after kill -9 of {len(killed)} entry: "
              f"{'the next call got the node' if good else 'the next call did NOT get the node'}")
        if not killed or not good:
            failures.append(f"after kill -9: {len(killed)} entries killed; the next call got {out[-60:]!r}")
    finally:
        os.kill(server, signal.SIGKILL)
        subprocess.run(["rm", "-rf", work])
    for f in failures:
        print("FAIL: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
