#!/usr/bin/env python3
"""Writes sample/DOOR.SYS, sample/DOOR32.SYS, sample/DORINFO1.DEF and
sample/BBSDEV.DRP.

They are the drop files four common kinds of host write for the demo's
caller, Ada Lovelace (record 1 of sample/USER.LST), with CR LF line ends,
as those hosts write them. BBSDEV.DRP is UTF-8 and leaves its logoff time
empty (no limit); scripts/sample-host.sh writes one 90 minutes ahead. The door's own drop file names a data directory
and is written by scripts/sample-host.sh where it lays out a host.
"""
import os
import sys

DOOR_SYS = [
    "COM0:",          # 1 COM port (0: a local or network line)
    "33600",          # 2 baud rate
    "8",              # 3 data bits
    "1",              # 4 node
    "33600",          # 5 DTE rate
    "Y", "Y", "Y", "Y",  # 6-9 screen, printer, page bell, caller alarm
    "ADA LOVELACE",   # 10 caller's name
    "LONDON, UK",     # 11 calling from
    "555-0100",       # 12 home phone
    "555-0101",       # 13 data phone
    "ENGINES",        # 14 password
    "30",             # 15 security level
    "212",            # 16 total times on
    "12/22/26",       # 17 last date called
    "5400",           # 18 seconds left this call
    "90",             # 19 minutes left
    "GR",             # 20 graphics mode: ANSI
    "24",             # 21 page length
    "N",              # 22 expert mode
    "1,2,3",          # 23 conferences registered
    "2",              # 24 conference the caller came from
    "12/31/99",       # 25 expiration date
    "1",              # 26 user record number
    "Z",              # 27 default protocol
    "5",              # 28 total files uploaded
    "48",             # 29 total files downloaded
    "0",              # 30 KB downloaded today
    "9999999",        # 31 KB a day allowed
    "12/10/15",       # 32 birthdate
    "/bbs/main/",     # 33 main directory
    "/bbs/gen/",      # 34 general directory
    "Sysop",          # 35 sysop's name
    "Ada",            # 36 alias
    "00:00",          # 37 event time
    "Y", "N", "Y",    # 38-40 error correction, ANSI in NG mode, record locking
    "7",              # 41 default colour
    "0",              # 42 time credits
    "12/21/26",       # 43 last new-files scan
    "14:03",          # 44 time of this call
    "09:12",          # 45 time of last call
    "9999",           # 46 files a day allowed
    "0",              # 47 files downloaded today
    "2048",           # 48 total KB uploaded
    "15360",          # 49 total KB downloaded
    "Loves engines",  # 50 comment
    "3",              # 51 doors opened
    "60",             # 52 messages left
]

DOOR32_SYS = [
    "0",             # 1 line type: local, the caller on standard input and output
    "0",             # 2 the line's descriptor
    "33600",         # 3 baud rate
    "Moxie BBS",     # 4 the host's software or the board's name
    "1",             # 5 user record number
    "Ada Lovelace",  # 6 real name
    "ADA LOVELACE",  # 7 alias
    "30",            # 8 security level
    "90",            # 9 minutes left
    "1",             # 10 emulation: ANSI
    "1",             # 11 node
]

DORINFO1_DEF = [
    "Moxie BBS",          # 1 the board's name
    "SYSOP",              # 2 sysop's first name
    "",                   # 3 sysop's last name
    "COM0",               # 4 port (0: local)
    "33600 BAUD,N,8,1",   # 5 rate
    "0",                  # 6 networked
    "ADA",                # 7 caller's first name
    "LOVELACE",           # 8 last name
    "LONDON, UK",         # 9 calling from
    "1",                  # 10 graphics: ANSI
    "30",                 # 11 security level
    "90",                 # 12 minutes left
    "-1",                 # 13 FOSSIL
]

BBSDEV_DRP = [
    "1.0",              # 1 version
    "stdio",            # 2 communications type: standard input and output
    "",                 # 3 its parameter (a descriptor, for a socket)
    "Ada Lovelace",     # 4 alias
    "ada-7f3e91",       # 5 the host's stable key for the caller
    "80",               # 6 screen width
    "25",               # 7 screen height
    "Y",                # 8 ANSI
    "N",                # 9 RIP
    "",                 # 10 CTerm version
    "",                 # 11 logoff time, YYYY-MM-DDTHH:MM:SSZ (empty: none)
    "IBM437",           # 12 the caller's character set
    "en-GB",            # 13 language
    "ENiGMA½ 0.0.14",   # 14 BBS software
    "Moxie BBS",        # 15 the board's name
    "Sysop",            # 16 sysop's alias
    "30",               # 17 access level
    "1",                # 18 node
    "N",                # 19 local display
]


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "sample"
    for name, lines, encoding in (("DOOR.SYS", DOOR_SYS, "ascii"), ("DOOR32.SYS", DOOR32_SYS, "ascii"),
                                  ("DORINFO1.DEF", DORINFO1_DEF, "ascii"), ("BBSDEV.DRP", BBSDEV_DRP, "utf-8")):
        with open(os.path.join(target, name), "wb") as f:
            f.write("".join(line + "\r\n" for line in lines).encode(encoding))


if __name__ == "__main__":
    main()
