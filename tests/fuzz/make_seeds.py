#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: drop file, user file, screen file and
keys, joined by "MOX|". A drop file that starts with "32|" or "DI|" is
named DOOR32.SYS or DORINFO1.DEF; any other is DOOR.SYS."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus")
os.makedirs(out, exist_ok=True)


def drop(lines):
    text = [f"L{n}" for n in range(1, 23)]
    text[0], text[13], text[17], text[21] = "1", "1", "/bbs/data/", "Moxie BBS"
    for n, value in lines.items():
        text[n - 1] = value
    return ("\r\n".join(text) + "\r\n").encode("latin-1")


with open(os.path.join(root, "data", "sample", "USER.LST"), "rb") as f:
    users = f.read()
with open(os.path.join(root, "data", "MOXPEEK.ANS"), "rb") as f:
    screen = f.read()

seeds = {
    "whole-run": [drop({}), users, screen, b"yk"],
    "declined": [drop({}), users, screen, b"n"],
    "gate-closed": [drop({14: "0"}), users, screen, b"y"],
    "negative-user": [drop({1: "-7"}), users, b"art\n", b"Y"],
    "long-lines": [drop({1: "9" * 90, 18: "d" * 130}), users[:1500], b"\r\n" * 50, b"\x1b[Ay\x03"],
    "break": [drop({}), users, b"", b"y\x03"],
}
with open(os.path.join(root, "data", "sample", "DOOR.SYS"), "rb") as f:
    seeds["door-sys"] = [f.read(), b"", screen, b"yk"]
with open(os.path.join(root, "data", "sample", "DOOR32.SYS"), "rb") as f:
    door32 = f.read()
seeds["door32-sys"] = [b"32|" + door32, b"", screen, b"yk"]
seeds["door32-sys-telnet"] = [b"32|" + door32.replace(b"0\r\n0\r\n", b"2\r\n5\r\n", 1), b"", screen, b"y"]
with open(os.path.join(root, "data", "sample", "DORINFO1.DEF"), "rb") as f:
    seeds["dorinfo"] = [b"DI|" + f.read(), b"", screen, b"yk"]
for name, parts in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(b"MOX|".join(parts))
