// The door on hosts that write DOOR.SYS, DOOR32.SYS or DORINFOn.DEF: the
// whole run's bytes for real-looking files, their gates, the caller's time
// in real time, and DOOR32.SYS's handed-over line spoken as telnet.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <thread>

#include "e2e/expect.hpp"
#include "support/drop_files.hpp"

namespace moxpeek::e2e {
namespace {

using testing::door32_sys;
using testing::door_sys;
using testing::dorinfo_def;

const std::string SCREEN = "\x1b[1;1Hart\n";

// A host with the default screen above and `name` as its drop file.
struct OtherHost : HostInstall {
    OtherHost(const std::string& name, const std::string& text) {
        set_screen(SCREEN);
        drop_file = dir.write(name, text);
    }
};

struct FormatCase {
    const char* name;
    const char* file;
    std::string text;
    std::string values;  // after the date, up to the key wait's place
    std::string system;  // the system name's bytes before the date, if any
};

const std::string DOOR_SYS_VALUES =
    "\x1b[9;20HADA LOVELACE #2\x1b[10;23HLONDON, UK\x1b[11;26H17\x1b[12;24H38400bps\x1b[13;25H2048K"
    "\x1b[14;25H15360K\x1b[17;22H212\x1b[13;63H30\x1b[15;63H5\x1b[16;63H48\x1b[17;59H12/22/26";

const FormatCase FORMAT_CASES[] = {
    {"door_sys", "DOOR.SYS", door_sys(), DOOR_SYS_VALUES, ""},
    {"lower_case_door_sys_with_lf_alone", "door.sys", door_sys({}, 52, "\n"), DOOR_SYS_VALUES, ""},
    {"door_sys_of_31_lines_com0_without_colon", "DOOR.SYS", door_sys({{1, "COM0"}}, 31),
     "\x1b[9;20HADA LOVELACE #2\x1b[10;23HLONDON, UK\x1b[12;24H38400bps\x1b[17;22H212\x1b[13;63H30\x1b[15;63H5"
     "\x1b[16;63H48\x1b[17;59H12/22/26",
     ""},
    {"door_sys_with_placeholder_values", "DOOR.SYS",
     door_sys({{18, "0"}, {19, "0"}, {28, "0"}, {29, "0"}, {48, "0"}, {49, "0"}}),
     "\x1b[9;20HADA LOVELACE #2\x1b[10;23HLONDON, UK\x1b[11;26H17\x1b[12;24H38400bps\x1b[13;25H0K"
     "\x1b[14;25H0K\x1b[17;22H212\x1b[13;63H30\x1b[15;63H0\x1b[16;63H0\x1b[17;59H12/22/26",
     ""},
    {"door32_sys", "DOOR32.SYS", door32_sys(), "\x1b[9;20HAda #2\x1b[12;24H38400bps\x1b[13;63H30",
     "\x1b[5;23HMystic 1.12"},
    {"lower_case_door32_sys_with_lf_alone", "door32.sys", door32_sys({}, "\n"),
     "\x1b[9;20HAda #2\x1b[12;24H38400bps\x1b[13;63H30", "\x1b[5;23HMystic 1.12"},
    {"dorinfo1_def", "DORINFO1.DEF", dorinfo_def(),
     "\x1b[9;20HADA LOVELACE\x1b[10;23HLONDON, UK\x1b[12;24H38400bps\x1b[13;63H30", "\x1b[5;23HMOXIE BBS"},
    {"lower_case_dorinfoa_def_with_lf_alone", "dorinfoa.def", dorinfo_def({}, "\n"),
     "\x1b[9;20HADA LOVELACE\x1b[10;23HLONDON, UK\x1b[12;24H38400bps\x1b[13;63H30", "\x1b[5;23HMOXIE BBS"},
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class WholeRun : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WholeRun, EveryByteOnATerminal) {
    const FormatCase& c = GetParam();
    OtherHost install(c.file, c.text);
    const time_t before = door_clock_now();
    DoorProcess door = install.start(Line::Terminal);
    ASSERT_TRUE(reach_key_wait(door));
    door.type("k");
    Finished end = door.finish();
    const std::string date = date_written(end.output, before, door_clock_now());
    ASSERT_NE(date, "") << "no date at row 6";
    const std::string page = PROMPT + CLEARED + "\x1b[1;1Hart\r\n" + "\x1b[1;34;40m" + c.system + "\x1b[6;16H" + date +
                             "\r\n" + c.values + "\x1b[22;35H";
    EXPECT_EQ(end.output.substr(0, page.size()), page);
    EXPECT_EQ(end.output.substr(page.size(), PASS_START.size()), PASS_START);
    EXPECT_EQ(end.output.substr(end.output.size() - KEY_WAIT_END.size()), KEY_WAIT_END);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.errors, "");
}

INSTANTIATE_TEST_SUITE_P(OtherHosts, WholeRun, ::testing::ValuesIn(FORMAT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OtherHosts, TheDoorsOwnFileNamedDoorSysIsStillTheDoorsOwn) {
    PageInstall install;
    Finished own = run_with_keys(install, "yx");
    install.drop_file = install.dir.write(
        "DOOR.SYS", drop_file_text({{1, "1"}, {14, "1"}, {18, install.data_directory}, {22, "Moxie BBS"}}));
    Finished named = run_with_keys(install, "yx");
    EXPECT_EQ(value_at(named.output, "\x1b[9;20H"), "Ada Lovelace #1");
    EXPECT_EQ(value_at(named.output, "\x1b[5;23H"), "Moxie BBS");
    EXPECT_EQ(named.output.size(), own.output.size());
    EXPECT_EQ(named.status, 0);
}

TEST(OtherHosts, ACallerWithoutAnsiIsTurnedAwaySilently) {
    const struct {
        const char* file;
        std::string text;
    } cases[] = {
        {"DOOR.SYS", door_sys({{20, "NG"}})},
        {"door.sys", door_sys({{20, "7E"}}, 31, "\n")},
        {"DOOR32.SYS", door32_sys({{10, "0"}})},
        {"DORINFO1.DEF", dorinfo_def({{10, "0"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        OtherHost install(c.file, c.text);
        Finished end = install.start(Line::Pipes).finish(5s);
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(end.output, "");
    }
}

TEST(OtherHosts, TheCallersTimeRunsOutAtTheQuestion) {
    OtherHost install("DOOR.SYS", door_sys({{18, "2"}}));  // two seconds left
    auto start = std::chrono::steady_clock::now();
    Finished end = install.start(Line::Terminal).finish(6s);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(end.output, PROMPT + "\r\n\r\n");
    EXPECT_EQ(end.status, 0);
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 4s);
}

// Three seconds left and a screen file larger than any line holds; the
// caller stops reading once the answer is typed. The run ends as a
// time-out soon after the caller's time, its modes put back.
void expect_held_no_longer_than_the_time_left(Line line, const StartOptions& options) {
    OtherHost install("DOOR.SYS", door_sys({{18, "3"}}));
    install.set_screen(std::string(8 << 20, 'x'));
    const auto start = std::chrono::steady_clock::now();
    DoorProcess door = install.start(line, options);
    ASSERT_TRUE(arrived(door, PROMPT));
    const auto asked = std::chrono::steady_clock::now();
    door.type("y");
    Finished end = door.finish_unread(10s);
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0) << "ended as a time-out";
    // Not before the time is up, counted from before the start; not long
    // after it, counted from the question, so that a slow start under a
    // checking tool counts for nothing.
    EXPECT_GE(ended - start, 2900ms);
    EXPECT_LT(ended - asked, 4500ms) << "long past the caller's time";
    if (line == Line::Terminal) {
        EXPECT_EQ(door.terminal_modes().c_lflag, cooked_modes().c_lflag) << "modes not restored";
    }
}

TEST(OtherHosts, ALineThatStopsDrainingHoldsNobodyPastTheirTime) {
    for (Line line : {Line::Terminal, Line::Socket}) {
        SCOPED_TRACE(line_name(line));
        expect_held_no_longer_than_the_time_left(line, {});
    }
}

TEST(OtherHosts, ANonBlockingLineThatStopsDrainingHoldsNobodyPastTheirTime) {
    StartOptions options;
    options.non_blocking = true;
    for (Line line : {Line::Terminal, Line::Socket, Line::Tcp}) {
        SCOPED_TRACE(line_name(line));
        expect_held_no_longer_than_the_time_left(line, options);
    }
}

TEST(OtherHosts, TheTimeLimitHoldsWhateverTheHostDidToItsSignal) {
    // A host that blocks or ignores signals around its children: the
    // door's own timer signal among them.
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "ignored" : "blocked");
        StartOptions options;
        (ignored ? options.ignored : options.blocked) = {SIGRTMIN};
        expect_held_no_longer_than_the_time_left(Line::Terminal, options);
    }
}

TEST(OtherHosts, TheTimersSignalFromSomeoneElseIsNoTimeOut) {
    OtherHost install("DOOR.SYS", door_sys({{18, "60"}}));
    install.set_screen(std::string(8 << 20, 'x'));
    DoorProcess door = install.start(Line::Terminal);
    ASSERT_TRUE(arrived(door, PROMPT));
    door.type("y");
    std::this_thread::sleep_for(500ms);  // into the write that never drains
    door.signal(SIGRTMIN);
    Finished end = door.finish_unread(5s);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 128 + SIGRTMIN) << "taken as the end of the caller's time";
    EXPECT_EQ(door.terminal_modes().c_lflag, cooked_modes().c_lflag) << "modes not restored";
}

// Fills the door's standard output, a pipe, a second after the door
// starts, from a process of its own that dies with the door.
void fill_the_output_after_a_second() {
    if (fork() != 0) {
        return;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    sleep(1);
    const std::string flood(1 << 20, 'f');
    [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, flood.data(), flood.size());
    _exit(0);
}

TEST(OtherHosts, AWriteBegunAfterTheTimeRanOutGetsItsGraceAndNoMore) {
    // Two seconds left; by then the line holds no more, so the line ends
    // the time-out's CR LF CR LF would take must not hold the door.
    OtherHost install("DOOR.SYS", door_sys({{18, "2"}}));
    StartOptions options;
    options.in_child = fill_the_output_after_a_second;
    DoorProcess door = install.start(Line::Pipes, options);
    ASSERT_TRUE(arrived(door, PROMPT));
    // Timed from the question, which the door asks once its clock runs,
    // so that a slow start under a checking tool counts for nothing; the
    // time left and the grace are 2.25 s of it.
    const auto asked = std::chrono::steady_clock::now();
    Finished end = door.finish_unread(6s);
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0);
    EXPECT_LT(took, 3500ms) << "a write after the caller's time held the door";
}

// ------------------------------------------------------- a handed-over line

constexpr int HANDLE = 7;

// The caller's line at HANDLE; standard input and output on a socket of
// their own (a terminal there would be the caller's), or a terminal.
StartOptions handed_over(StartOptions::Standard standard = StartOptions::Standard::Socket) {
    StartOptions options;
    options.hand_over_fd = HANDLE;
    options.standard = standard;
    return options;
}

std::string door32_on(const char* type, int handle = HANDLE) {
    return door32_sys({{1, type}, {2, std::to_string(handle)}});
}

TEST(HandedLine, TelnetBothWaysAndStandardInputAndOutputUntouched) {
    OtherHost install("DOOR32.SYS", door32_on("2"));
    install.set_screen("a\xff\rb\n");  // a 0xFF byte and a lone CR
    DoorProcess door = install.start(Line::Socket, handed_over());
    ASSERT_TRUE(arrived(door, PROMPT));
    door.type_on_standard_input("n");                                         // not the caller's: never read
    door.type(std::string("\xff\xfb\x01\xff\xfa\x18\x00xterm\xff\xf0", 14));  // WILL ECHO, a terminal type
    door.type("\xff\xff");                                                    // a 0xFF key: ignored
    door.type("y");
    ASSERT_TRUE(arrived(door, PASS_START));
    const std::string screen = CLEARED + std::string("a\xff\xff\r\0b\r\n", 8);  // 0xFF doubled, CR NUL
    EXPECT_EQ(door.output().substr(PROMPT.size(), screen.size()), screen);
    door.type(std::string("\r\0", 2));
    Finished end = door.finish();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.output.substr(end.output.size() - KEY_WAIT_END.size()), KEY_WAIT_END);
    EXPECT_EQ(door.standard_output(), "") << "standard output was written to";
    EXPECT_EQ(end.errors, "");
}

TEST(HandedLine, RloginBytesAsTheyAre) {
    OtherHost install("DOOR32.SYS", door32_on("3"));
    install.set_screen("a\xff\rb");
    DoorProcess door = install.start(Line::Socket, handed_over());
    ASSERT_TRUE(arrived(door, PROMPT));
    door.type("y");
    ASSERT_TRUE(arrived(door, PASS_START));
    EXPECT_EQ(door.output().substr(PROMPT.size(), CLEARED.size() + 4), CLEARED + "a\xff\rb");
    door.type("\xff");
    EXPECT_EQ(door.finish().status, 0);
}

TEST(HandedLine, ASerialLineRunsRawAndGetsItsModesBack) {
    OtherHost install("DOOR32.SYS", door32_on("1"));
    DoorProcess door = install.start(Line::Terminal, handed_over(StartOptions::Standard::Terminal));
    ASSERT_TRUE(arrived(door, PROMPT));
    EXPECT_EQ(door.terminal_modes().c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(door.standard_modes().c_lflag, cooked_modes().c_lflag) << "standard input's modes were changed";
    door.type("y");
    ASSERT_TRUE(arrived(door, PASS_START));
    door.type("\r");
    Finished end = door.finish();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(door.terminal_modes().c_lflag, cooked_modes().c_lflag);
    EXPECT_EQ(door.standard_output(), "");
}

TEST(HandedLine, AHangUpEndsTheDoorAtEitherWait) {
    OtherHost install("DOOR32.SYS", door32_on("2"));
    for (bool in_key_wait : {false, true}) {
        SCOPED_TRACE(in_key_wait ? "key wait" : "question");
        DoorProcess door = install.start(Line::Socket, handed_over());
        ASSERT_TRUE(reach_wait(door, in_key_wait));
        auto gone = std::chrono::steady_clock::now();
        door.close_output();
        Finished end = door.finish(3s);
        EXPECT_EQ(end.status, 129);
        EXPECT_LT(std::chrono::steady_clock::now() - gone, 1500ms);
    }
}

TEST(HandedLine, ALineThatCannotBeUsedIsRefusedBeforeTheQuestion) {
    // A socket is at HANDLE in every case; the refusal goes to standard output.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"telnet on a descriptor that is not open", door32_on("2", 99)},
        {"telnet on a pipe (standard error here)", door32_on("2", 2)},
        {"a handle past any descriptor", door32_sys({{1, "2"}, {2, "99999999999"}})},
        {"a websocket", door32_on("4")},
        {"serial on a socket", door32_on("1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OtherHost install("DOOR32.SYS", c.text);
        DoorProcess door = install.start(Line::Socket, handed_over());
        Finished end = door.finish(5s);
        EXPECT_EQ(door.standard_output(), "\r\n## Error:  unable to use the caller's line. \r\n");
        EXPECT_EQ(end.output, "") << "the refused line was written to";
        EXPECT_EQ(end.status, 2);
    }
}

// A socket at the handle that no caller can be on.
void put_at_handle(int fd) {
    dup2(fd, HANDLE);
    close(fd);
}

TEST(HandedLine, ASocketThatIsNoConnectionIsRefused) {
    const struct {
        const char* name;
        void (*make)();
    } cases[] = {
        {"a listening TCP socket",
         [] {
             int s = socket(AF_INET, SOCK_STREAM, 0);
             struct sockaddr_in loopback = {};
             loopback.sin_family = AF_INET;
             loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
             bind(s, reinterpret_cast<struct sockaddr*>(&loopback), sizeof loopback);
             listen(s, 1);
             put_at_handle(s);
         }},
        {"an unconnected TCP socket", [] { put_at_handle(socket(AF_INET, SOCK_STREAM, 0)); }},
        {"a UDP socket", [] { put_at_handle(socket(AF_INET, SOCK_DGRAM, 0)); }},
        {"a Unix datagram socket", [] { put_at_handle(socket(AF_UNIX, SOCK_DGRAM, 0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OtherHost install("DOOR32.SYS", door32_on("2"));
        StartOptions options = handed_over();
        options.in_child = c.make;
        DoorProcess door = install.start(Line::Socket, options);
        Finished end = door.finish(5s);
        EXPECT_EQ(door.standard_output(), "\r\n## Error:  unable to use the caller's line. \r\n");
        EXPECT_EQ(end.status, 2);
    }
}

}  // namespace
}  // namespace moxpeek::e2e
