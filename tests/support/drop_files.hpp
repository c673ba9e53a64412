// Drop files of other hosts as they write them, for one sample caller (Ada
// Lovelace, user record 2), with any line replaced.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace moxpeek::testing {

using Lines = std::map<int, std::string>;

inline std::string join_lines(const std::vector<std::string>& defaults, const Lines& over, std::size_t count,
                              const char* end) {
    std::string text;
    for (std::size_t n = 1; n <= count; ++n) {
        auto it = over.find(static_cast<int>(n));
        text += it != over.end() ? it->second : n <= defaults.size() ? defaults[n - 1] : "";
        text += end;
    }
    return text;
}

// Lines 1 to `count` of the door's own drop file, each "L<n>" unless
// given, each ended by `end`; the last one without it when `last_ended` is
// false.
inline std::string numbered_lines(std::map<int, std::string> lines, int count = 22, const char* end = "\r\n",
                                  bool last_ended = true) {
    std::string text;
    for (int n = 1; n <= count; ++n) {
        if (lines.count(n)) {
            text += lines[n];
        } else {
            text += 'L';
            text += std::to_string(n);
        }
        if (n < count || last_ended) {
            text += end;
        }
    }
    return text;
}

// The door's own drop file for caller 1 of /bbs/data/ on "Moxie BBS", the
// gate open, with any line replaced.
inline std::string own_drop_file(Lines over) {
    Lines all = {{1, "1"}, {14, "1"}, {18, "/bbs/data/"}, {22, "Moxie BBS"}};
    for (auto& [n, text] : over) {
        all[n] = text;
    }
    return numbered_lines(all);
}

// The door's own drop file as its maintained host writes it, CHAIN.TXT:
// 37 lines, line feeds alone but after line 20; line 16 the seconds left as
// a decimal, line 18 the data directory without its final separator, line
// 22 the board's name. The values are a sysop's, user 1.
inline std::string chain_txt(const std::string& data_directory, const Lines& over = {}) {
    static const std::vector<std::string> defaults = {"1",
                                                      "THE SYSOP",
                                                      "Board Sysop",
                                                      "",
                                                      "41",
                                                      "F",
                                                      "    100.00",
                                                      "Never.",
                                                      "80",
                                                      "25",
                                                      "255",
                                                      "1",
                                                      "1",
                                                      "1",
                                                      "1",
                                                      "   15283.00",
                                                      "/bbs/gfiles",
                                                      "",
                                                      "inst-001.log",
                                                      "38400",
                                                      "1",
                                                      "Harbor Light BBS",
                                                      "Board Sysop",
                                                      "56533",
                                                      "17",
                                                      "0",
                                                      "0",
                                                      "0",
                                                      "0",
                                                      "8N1",
                                                      "38400",
                                                      "0",
                                                      "N",
                                                      "N",
                                                      "N",
                                                      "0",
                                                      "0"};
    Lines all = {{18, data_directory}};
    for (const auto& [n, text] : over) {
        all[n] = text;
    }
    std::string text;
    for (int n = 1; n <= static_cast<int>(defaults.size()); ++n) {
        const auto it = all.find(n);
        text += it != all.end() ? it->second : defaults[static_cast<std::size_t>(n - 1)];
        text += n == 20 ? "\r\n" : "\n";
    }
    return text;
}

// DOOR.SYS: 52 lines, or the first `count` of them.
inline std::string door_sys(const Lines& over = {}, std::size_t count = 52, const char* end = "\r\n") {
    static const std::vector<std::string> defaults = {
        "COM0:",          // 1 COM port (0: a local or network line)
        "38400",          // 2 baud rate
        "8",              // 3 data bits
        "1",              // 4 node
        "38400",          // 5 DTE rate
        "Y",              // 6 screen display
        "Y",              // 7 printer
        "Y",              // 8 page bell
        "Y",              // 9 caller alarm
        "ADA LOVELACE",   // 10 caller's name
        "LONDON, UK",     // 11 calling from
        "555-0100",       // 12 home phone
        "555-0101",       // 13 data phone
        "0SECRET",        // 14 password (a leading 0 means nothing here)
        "30",             // 15 security level
        "212",            // 16 total times on
        "12/22/26",       // 17 last date called
        "5400",           // 18 seconds left this call
        "90",             // 19 minutes left
        "GR",             // 20 graphics mode
        "24",             // 21 page length
        "N",              // 22 expert mode
        "1,2,3",          // 23 conferences registered
        "2",              // 24 conference the caller came from
        "12/31/99",       // 25 expiration date
        "2",              // 26 user record number
        "Z",              // 27 default protocol
        "5",              // 28 total files uploaded
        "48",             // 29 total files downloaded
        "0",              // 30 KB downloaded today
        "9999999",        // 31 KB a day allowed
        "12/10/15",       // 32 birthdate
        "/bbs/main/",     // 33 main directory
        "/bbs/gen/",      // 34 general directory
        "Sysop",          // 35 sysop's name
        "Ada",            // 36 alias
        "00:00",          // 37 event time
        "Y",              // 38 error-correcting connection
        "N",              // 39 ANSI in NG mode
        "Y",              // 40 record locking
        "7",              // 41 default colour
        "0",              // 42 time credits
        "12/21/26",       // 43 last new-files scan
        "14:03",          // 44 time of this call
        "09:12",          // 45 time of last call
        "9999",           // 46 files a day allowed
        "0",              // 47 files downloaded today
        "2048",           // 48 total KB uploaded
        "15360",          // 49 total KB downloaded
        "Loves engines",  // 50 comment
        "3",              // 51 doors opened
        "17",             // 52 messages left
    };
    return join_lines(defaults, over, count, end);
}

// DOOR32.SYS: 11 lines; by default a local caller on standard input and output.
inline std::string door32_sys(const Lines& over = {}, const char* end = "\r\n") {
    static const std::vector<std::string> defaults = {
        "0",             // 1 line type: local
        "0",             // 2 the line's descriptor
        "38400",         // 3 baud rate
        "Mystic 1.12",   // 4 the host's software
        "2",             // 5 user record number
        "Ada Lovelace",  // 6 real name
        "Ada",           // 7 alias
        "30",            // 8 security level
        "90",            // 9 minutes left
        "1",             // 10 emulation: ANSI
        "1",             // 11 node
    };
    return join_lines(defaults, over, defaults.size(), end);
}

// DORINFOn.DEF: 13 lines.
inline std::string dorinfo_def(const Lines& over = {}, const char* end = "\r\n") {
    static const std::vector<std::string> defaults = {
        "MOXIE BBS",         // 1 the board's name
        "SYSOP",             // 2 sysop's first name
        "",                  // 3 sysop's last name
        "COM1",              // 4 port
        "38400 BAUD,N,8,1",  // 5 the rate (some hosts write it on line 6)
        "0",                 // 6 networked
        "ADA",               // 7 caller's first name
        "LOVELACE",          // 8 last name
        "LONDON, UK",        // 9 calling from
        "1",                 // 10 graphics: ANSI
        "30",                // 11 security level
        "90",                // 12 minutes left
        "-1",                // 13 FOSSIL
    };
    return join_lines(defaults, over, defaults.size(), end);
}

// BBSDEV.DRP 1.0: 19 lines; a caller on standard input and output who
// logs off at 15:33:09 UTC on the fake clock's day (90 minutes after it).
inline std::string bbsdev_drp(const Lines& over = {}, const char* end = "\r\n") {
    static const std::vector<std::string> defaults = {
        "1.0",                   // 1 version
        "stdio",                 // 2 communications type
        "",                      // 3 its parameter
        "Ada",                   // 4 alias
        "c0ffee-42",             // 5 user key
        "80",                    // 6 screen width
        "25",                    // 7 screen height
        "Y",                     // 8 ANSI
        "N",                     // 9 RIP
        "",                      // 10 CTerm version
        "1995-07-08T15:33:09Z",  // 11 logoff time
        "IBM437",                // 12 character set
        "en-GB",                 // 13 language
        "ENiGMA 0.0.14",         // 14 BBS software
        "Caf\xc3\xa9 Mox",       // 15 the board's name: "Café Mox"
        "Sysop",                 // 16 sysop's alias
        "30",                    // 17 access level
        "1",                     // 18 node
        "N",                     // 19 local display
    };
    return join_lines(defaults, over, defaults.size(), end);
}

}  // namespace moxpeek::testing
