#!/usr/bin/env python3
"""Writes sample/USER.LST: four callers for the demo and the preview.

Records are 1,024 bytes, numbers little-endian, texts NUL-terminated, at
the offsets the door reads. Record 1 is the demo's caller; record 3 has the widest values.
"""
import struct
import sys

RECORD = 1024


def record(name, city, comment, protocol, security, page_length, conference, mail_waiting,
           forward_user, forward_system, calls, msgs_left, files_down, files_up, speed, msgs_read,
           kb_down, kb_up, seconds_left):
    r = bytearray(RECORD)

    def text(offset, value):
        raw = value.encode("latin-1")
        r[offset:offset + len(raw)] = raw

    text(0, name)
    text(116, city)
    text(174, comment)
    r[496] = ord(protocol)
    r[575] = security
    r[584] = page_length
    r[585] = conference
    r[628] = mail_waiting
    struct.pack_into("<H", r, 688, forward_user)
    struct.pack_into("<H", r, 690, forward_system)
    struct.pack_into("<H", r, 694, calls)
    # The page shows these three together as messages left.
    struct.pack_into("<H", r, 696, msgs_left[0])
    struct.pack_into("<H", r, 698, msgs_left[1])
    struct.pack_into("<H", r, 722, msgs_left[2])
    struct.pack_into("<H", r, 714, files_down)
    struct.pack_into("<H", r, 716, files_up)
    struct.pack_into("<H", r, 718, speed)
    struct.pack_into("<H", r, 720, msgs_read)
    struct.pack_into("<I", r, 788, kb_down)
    struct.pack_into("<I", r, 792, kb_up)
    struct.pack_into("<f", r, 876, seconds_left)
    return bytes(r)


CALLERS = [
    record("SYSOP", "THE BACK ROOM", "Runs the place", "Z", 255, 25, 0, 0,
           0, 0, 1520, (140, 310, 22), 96, 410, 28800, 2210, 51200, 184320, 720000.0),
    record("ADA LOVELACE", "LONDON, UK", "Loves engines", "Z", 30, 24, 2, 3,
           0, 0, 212, (10, 20, 30), 48, 5, 33600, 17, 15360, 2048, 5400.0),
    record("CHARLES BABBAGE", "MARYLEBONE", "Away; see Ada", "Y", 20, 24, 1, 0,
           1, 7, 88, (4, 2, 1), 12, 0, 14400, 96, 3100, 0, 2250.0),
    # The widest values a designer should leave room for: a 30-character
    # name and city, a 39-character comment, the largest numbers of each
    # width (the messages-left total stays at 16 bits) and 65,535 minutes.
    record("W" * 30, "C" * 30, "M" * 39, "P", 255, 255, 255, 255,
           65535, 65535, 65535, (65535, 0, 0), 65535, 65535, 65535, 65535,
           4294967295, 4294967295, 3932100.0),
]


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "USER.LST"
    with open(target, "wb") as f:
        f.write(b"".join(CALLERS))


if __name__ == "__main__":
    main()
