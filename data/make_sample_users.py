#!/usr/bin/env python3
"""Writes sample/USER.LST: four callers for the demo and the preview.

Records are 1,024 bytes, numbers little-endian, texts NUL-terminated, at
the offsets the door reads, each holding what the host of the door's own
format keeps there. Record 1 is the demo's caller; record 3 has the widest
values.
"""
import struct
import sys

RECORD = 1024


def record(name, city, last_call, sex, age, security, transfer, mail_waiting,
           forward_user, forward_system, posted, mail_sent, files_up, files_down, rate, calls,
           kb_up, kb_down, seconds_online):
    r = bytearray(RECORD)

    def text(offset, value):
        raw = value.encode("latin-1")
        r[offset:offset + len(raw)] = raw

    text(0, name)
    text(116, city)
    text(174, last_call)            # the date of the last call, MM/DD/YY
    r[496] = ord(sex)
    r[575] = age                    # 0 in newer records
    r[584] = security
    r[585] = transfer               # the download security level
    r[628] = mail_waiting
    struct.pack_into("<H", r, 688, forward_user)
    struct.pack_into("<H", r, 690, forward_system)
    struct.pack_into("<H", r, 694, posted)
    # E-mail, feedback and network mail sent: the page shows their total.
    struct.pack_into("<H", r, 696, mail_sent[0])
    struct.pack_into("<H", r, 698, mail_sent[1])
    struct.pack_into("<H", r, 722, mail_sent[2])
    struct.pack_into("<H", r, 714, files_up)
    struct.pack_into("<H", r, 716, files_down)
    struct.pack_into("<H", r, 718, rate)
    struct.pack_into("<H", r, 720, calls)
    struct.pack_into("<I", r, 788, kb_up)
    struct.pack_into("<I", r, 792, kb_down)
    struct.pack_into("<f", r, 876, seconds_online)  # all calls together
    return bytes(r)


CALLERS = [
    record("SYSOP", "THE BACK ROOM", "12/22/26", "M", 0, 255, 255, 0,
           0, 0, 410, (140, 22, 310), 96, 410, 28800, 1520, 51200, 184320, 720000.0),
    # The same caller as the sample DOOR.SYS and the others.
    record("ADA LOVELACE", "LONDON, UK", "12/22/26", "F", 36, 30, 30, 3,
           0, 0, 60, (10, 30, 20), 5, 48, 33600, 212, 2048, 15360, 90000.0),
    record("CHARLES BABBAGE", "MARYLEBONE", "11/30/26", "M", 0, 20, 10, 0,
           1, 7, 96, (4, 1, 2), 0, 12, 14400, 88, 0, 3100, 2250.0),
    # The widest values a designer should leave room for: a 30-character
    # name and city, the largest numbers of each width (the mail-sent
    # total stays at 16 bits) and 65,535 minutes.
    record("W" * 30, "C" * 30, "12/31/99", "M", 255, 255, 255, 255,
           65535, 65535, 65535, (65535, 0, 0), 65535, 65535, 65535, 65535,
           4294967295, 4294967295, 3932100.0),
]


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "USER.LST"
    with open(target, "wb") as f:
        f.write(b"".join(CALLERS))


if __name__ == "__main__":
    main()
