// The door on the hosts sysops run, one row per host: its drop file as
// that host writes it, the door started as that host starts its doors, the
// host's relay between the caller and the door where the host has one, and
// every byte the caller receives up to the key that ends the page.
#include <gtest/gtest.h>

#include <ctime>

#include "e2e/expect.hpp"
#include "support/drop_files.hpp"

namespace moxpeek::e2e {
namespace {

using testing::door32_sys;
using testing::door_sys;
using testing::dorinfo_def;
using Standard = StartOptions::Standard;

// A 0xFF byte and a lone CR: what a telnet line must not double or pad
// twice.
const std::string SCREEN = "\x1b[1;1Hart\xb2\xff\rb\n";
const std::string SCREEN_SENT = "\x1b[1;1Hart\xb2\xff\rb\r\n";

// ---------------------------------------------------------- host relays

std::string as_sent(std::string bytes) {
    return bytes;
}

// Synchronet's relay speaks telnet to the caller for the door: it doubles
// every 0xFF the door writes, and takes telnet commands out of the
// caller's input, CR LF and CR NUL becoming one CR.
std::string synchronet_to_caller(std::string bytes) {
    std::string out;
    for (char c : bytes) {
        out += c;
        if (c == '\xff') {
            out += c;
        }
    }
    return out;
}

std::string synchronet_to_door(std::string bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0xff && i + 1 < bytes.size()) {
            const unsigned char command = static_cast<unsigned char>(bytes[++i]);
            if (command == 0xff) {
                out += '\xff';
            } else if (command == 0xfa) {  // SB ... IAC SE
                while (i + 1 < bytes.size() && !(bytes[i] == '\xff' && bytes[i + 1] == '\xf0')) {
                    ++i;
                }
                ++i;
            } else if (command >= 0xfb) {  // WILL, WONT, DO, DONT and their option
                ++i;
            }
        } else if (c == '\r' && i + 1 < bytes.size() && (bytes[i + 1] == '\n' || bytes[i + 1] == '\0')) {
            out += '\r';
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// What a caller's telnet client makes of a line the door speaks telnet
// on: IAC IAC is one 0xFF, CR NUL a CR.
std::string telnet_decoded(std::string bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        const char next = i + 1 < bytes.size() ? bytes[i + 1] : 'x';
        if ((bytes[i] == '\xff' && next == '\xff') || (bytes[i] == '\r' && next == '\0')) {
            ++i;
        }
    }
    return out;
}

// ----------------------------------------------------------------- hosts

// DOOR.SYS without its line 5 (the DTE rate), as icy_board writes it.
std::string without_line_5(const std::string& text) {
    std::size_t start = 0;
    for (int line = 1; line < 5; ++line) {
        start = text.find("\r\n", start) + 2;
    }
    return text.substr(0, start) + text.substr(text.find("\r\n", start) + 2);
}

const std::string NAWS_78_BY_25 = std::string("\xff\xfa\x1f\x00\x4e\x00\x19\xff\xf0", 9);  // 78 is "N"
const std::string DO_BINARY = std::string("\xff\xfd\x00", 3);

const std::string DOOR32_VALUES = "\x1b[9;20HAda #2\x1b[12;24H38400bps\x1b[13;63H30";
const std::string DOOR_SYS_VALUES =
    "\x1b[9;20HADA LOVELACE #2\x1b[10;23HLONDON, UK\x1b[11;26H17\x1b[12;24H38400bps\x1b[13;25H2048K"
    "\x1b[14;25H15360K\x1b[17;22H212\x1b[13;63H30\x1b[15;63H5\x1b[16;63H48\x1b[17;59H12/22/26";

struct HostRow {
    const char* host;
    const char* file;
    std::string text;
    Line line;  // the caller's line: standard input and output, or the handed one
    StartOptions options;
    std::string before_answer;  // what the host passes the door before the caller's "y"
    std::string in_key_wait;    // what it passes during the animation, before the key
    std::string key;            // the key that ends the page, as the caller sends it
    std::string system;         // the system name's place and bytes, before the date
    std::string values;         // after the date, up to the key wait's place
    std::string (*to_caller)(std::string) = as_sent;
    std::string (*to_door)(std::string) = as_sent;
};

void PrintTo(const HostRow& row, std::ostream* out) {
    *out << row.host;
}

StartOptions handed(int fd, Standard standard, std::vector<std::string> environment = {}) {
    StartOptions options;
    options.hand_over_fd = fd;
    options.standard = standard;
    options.environment = std::move(environment);
    return options;
}

StartOptions stray_socket(int fd, int processes_above = 0) {
    StartOptions options;
    options.stray_socket_fd = fd;
    options.processes_above = processes_above;
    return options;
}

StartOptions below_its_session_leader(StartOptions options, int processes_above) {
    options.processes_above = processes_above;
    return options;
}

std::vector<HostRow> host_rows() {
    const std::string door32_system = "\x1b[5;23HMystic 1.12";
    return {
        // Names its telnet socket and starts the door on a terminal that it
        // relays that socket to.
        {"mystic_on_linux", "DOOR32.SYS", door32_sys({{1, "2"}, {2, "7"}}), Line::Terminal, stray_socket(7), "", "",
         "k", door32_system, DOOR32_VALUES},
        // The same, with the caller's own telnet socket left open in the
        // door (accepted without close-on-exec) while its relay reads it.
        {"magicka", "DOOR32.SYS", door32_sys({{1, "2"}, {2, "7"}, {4, "Magicka BBS"}}), Line::Terminal, stray_socket(7),
         "", "", "k", "\x1b[5;23HMagicka BBS", DOOR32_VALUES},
        // With stdio = true: a terminal of its own (forkpty) relayed to the
        // caller, the sysop's script leading its session and running the
        // door, the caller's TCP socket left open in the door.
        {"magicka_stdio_true_through_a_script", "DOOR32.SYS", door32_sys({{1, "2"}, {2, "7"}, {4, "Magicka BBS"}}),
         Line::Terminal, stray_socket(7, 1), "", "", "k", "\x1b[5;23HMagicka BBS", DOOR32_VALUES},
        // With stdio = false, started by its sysop from a shell: system()
        // runs the door two shells below that session's leader, on the
        // sysop's terminal, which nobody relays; the caller's TCP socket at 4.
        {"magicka_stdio_false_from_the_sysops_shell", "DOOR32.SYS",
         door32_sys({{1, "2"}, {2, "4"}, {4, "Magicka BBS"}}), Line::Tcp,
         below_its_session_leader(handed(4, Standard::Terminal), 2), "", "", "k", "\x1b[5;23HMagicka BBS",
         DOOR32_VALUES, telnet_decoded},
        // xtern_door32: the door forked from max, which leads the session
        // of a terminal its telnet front end only watches; DOOR32.SYS names
        // the Unix socket to that front end.
        {"maximus_ng_xtern_door32", "DOOR32.SYS", door32_sys({{1, "2"}, {2, "5"}, {10, "ANSI"}}), Line::Socket,
         below_its_session_leader(handed(5, Standard::Terminal), 1), "", "", "k", door32_system, DOOR32_VALUES,
         telnet_decoded},
        // xtern_run: a new terminal bridged to the caller, the session
        // descriptor DOOR32.SYS names closed in the door.
        {"maximus_ng_xtern_run",
         "DOOR32.SYS",
         door32_sys({{1, "2"}, {2, "5"}, {10, "ANSI"}}),
         Line::Terminal,
         {},
         "",
         "",
         "k",
         door32_system,
         DOOR32_VALUES},
        // "local" in the file, standard input and output on /dev/null, the
        // caller on a socket pair at 3 named in the environment.
        {"vision_3", "DOOR32.SYS", door32_sys({{1, "0"}, {2, "0"}}), Line::Socket,
         handed(3, Standard::DevNull, {"DOOR_SOCKET_FD=3"}), "", "", "k", door32_system, DOOR32_VALUES},
        // A loopback socket of its own, with telnet spoken by its relay.
        {"synchronet_door32_sys", "DOOR32.SYS",
         door32_sys({{1, "2"}, {2, "7"}, {4, "Synchronet BBS for Moxie  Version 3.20"}}), Line::Socket,
         handed(7, Standard::DevNull), std::string("\xff\xfb\x01", 3), "", "\r\n",
         "\x1b[5;23HSynchronet BBS for Moxie  Version 3.20", DOOR32_VALUES, synchronet_to_caller, synchronet_to_door},
        // Line 18 capped at 32767 seconds, the real ten hours on line 19.
        {"synchronet_door_sys",
         "DOOR.SYS",
         door_sys({{18, "32767"}, {19, "600"}}),
         Line::Terminal,
         {},
         "",
         "",
         "k",
         "",
         DOOR_SYS_VALUES},
        // A terminal bridged to the caller's telnet connection with no
        // telnet filter: the caller's window size and option requests come
        // in among the keys. Line 10 is the word.
        {"maximus_ng",
         "DOOR32.SYS",
         door32_sys({{10, "ANSI"}}),
         Line::Terminal,
         {},
         NAWS_78_BY_25,
         DO_BINARY,
         "k",
         door32_system,
         DOOR32_VALUES},
        // 51 lines, the DTE rate left out.
        {"icy_board", "DOOR.SYS", without_line_5(door_sys()), Line::Terminal, {}, "", "", "k", "", DOOR_SYS_VALUES},
        // Its rate without "BAUD"; a type 2 line with handle -1 is its own
        // standard input and output.
        {"enigma_dorinfo",
         "DORINFO1.DEF",
         dorinfo_def({{5, "38400"}}),
         Line::Terminal,
         {},
         "",
         "",
         "k",
         "\x1b[5;23HMOXIE BBS",
         "\x1b[9;20HADA LOVELACE\x1b[10;23HLONDON, UK\x1b[12;24H38400bps\x1b[13;63H30"},
        {"enigma_door32_sys",
         "DOOR32.SYS",
         door32_sys({{1, "2"}, {2, "-1"}}),
         Line::Terminal,
         {},
         "",
         "",
         "k",
         door32_system,
         DOOR32_VALUES},
    };
}

class RealHosts : public ::testing::TestWithParam<HostRow> {};

TEST_P(RealHosts, ThePageAndTheKeyThatEndsIt) {
    const HostRow& row = GetParam();
    HostInstall install;
    install.set_screen(SCREEN);
    install.drop_file = install.dir.write(row.file, row.text);
    const time_t before = door_clock_now();
    DoorProcess door = install.start(row.line, row.options);
    ASSERT_TRUE(arrived(door, PROMPT));
    door.type(row.to_door(row.before_answer + "y"));
    ASSERT_TRUE(arrived(door, PASS_START));
    door.type(row.to_door(row.in_key_wait));
    ASSERT_TRUE(arrived(door, PASS_START, 5s, 2)) << "the page ended before the key";
    door.type(row.to_door(row.key));
    Finished end = door.finish();
    EXPECT_EQ(end.status, 0);
    const std::string seen = row.to_caller(end.output);
    const std::string date = date_written(seen, before, door_clock_now());
    ASSERT_NE(date, "") << "no date at row 6: " << escaped(seen);
    const std::string page = PROMPT + CLEARED + row.to_caller(SCREEN_SENT) + "\x1b[1;34;40m" + row.system +
                             "\x1b[6;16H" + date + "\r\n" + row.values + "\x1b[22;35H";
    EXPECT_EQ(escaped(before_key_wait(seen)), escaped(page));
    std::string after;
    EXPECT_GE(whole_passes(seen, after), 2u);
    EXPECT_EQ(escaped(after), escaped(KEY_WAIT_END));
    EXPECT_EQ(end.errors, "");
    if (row.options.hand_over_fd >= 0 && row.options.standard != Standard::DevNull) {
        EXPECT_EQ(door.standard_output(), "") << "standard output is not the caller's";
    }
    if (row.options.stray_socket_fd >= 0) {
        EXPECT_EQ(door.stray_output(), "") << "the host's own socket was written to";
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, RealHosts, ::testing::ValuesIn(host_rows()),
                         [](const auto& info) { return std::string(info.param.host); });

// MaximusNG's "ASCII" is a caller without ANSI: turned away silently.
TEST(RealHostGates, MaximusNgAsciiCaller) {
    HostInstall install;
    install.set_screen(SCREEN);
    install.drop_file = install.dir.write("DOOR32.SYS", door32_sys({{10, " ascii "}}));
    Finished end = install.start(Line::Terminal).finish(5s);
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.output, "");
}

}  // namespace
}  // namespace moxpeek::e2e
