// Failures made to happen: a preload library of the tests fails one call
// of the door at a chosen use (tests/fault/inject.c), and each row says
// how the run must end: its status, its words, the terminal's modes back,
// and no wait past its bound.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "e2e/expect.hpp"

namespace moxpeek::e2e {
namespace {

// Why the rows cannot run here; empty when they can.
std::string why_no_injection() {
#ifndef MOXPEEK_FAULT_LIBRARY
    return "the sanitizers' runtime interposes the C library's calls itself";
#else
    if (const char* wrapper = std::getenv("MOXPEEK_TEST_WRAPPER"); wrapper && *wrapper) {
        return "the door runs under a tool (valgrind, qemu, wine) that a preload does not reach as it should";
    }
    return "";
#endif
}

std::string preload() {
#ifdef MOXPEEK_FAULT_LIBRARY
    return std::string("LD_PRELOAD=") + MOXPEEK_FAULT_LIBRARY;
#else
    return "";
#endif
}

void no_queued_signals() {
    const struct rlimit none = {0, 0};
    setrlimit(RLIMIT_SIGPENDING, &none);
}

void standard_input_closed() {
    close(STDIN_FILENO);
}

struct FaultRow {
    const char* name;
    std::string fault;  // MOXPEEK_FAULT: CALL[@WHICH]:NTH[:TIMES[:ERROR]]
    Line line;
    int status;
    std::string said;  // in what the door wrote
    // What the caller does: answers at the question ("" to wait for no
    // question), then presses `key` once the key wait has begun ("": none).
    std::string answer = "y";
    std::string key = "x";
    // The host's files: the door's own (with `own` over its lines), or
    // another host's file of this name and text.
    std::map<int, std::string> own = {};
    const char* file = nullptr;
    std::string text = "";
    std::vector<std::string> before = {};  // arguments before the drop file (--check)
    StartOptions options = {};
    std::string screen = "";  // "" for a small one
    std::chrono::milliseconds bound = 5s;
    // How many calls the rule must fail: AT_LEAST_ONCE for a rule of every
    // call from the NTH on, 0 for a row with no rule.
    int fired = 1;
};

constexpr int AT_LEAST_ONCE = -1;

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.name << " (" << row.fault << ")";
}

// A row whose rule fails every call from its NTH on.
FaultRow every_one(FaultRow row) {
    row.fired = AT_LEAST_ONCE;
    return row;
}

std::string big_screen() {
    return std::string(20 * 1024 * 1024, '\xb1');
}

StartOptions with(void (*in_child)()) {
    StartOptions options;
    options.in_child = in_child;
    return options;
}

StartOptions handed_socket() {
    StartOptions options;
    options.hand_over_fd = 5;
    options.standard = StartOptions::Standard::Terminal;
    return options;
}

// A caller with 4 seconds left, a yes, and a screen of 20 MB that nobody
// reads: the run must end with status 0 near the caller's time.
FaultRow time_row(const char* name, const char* fault, StartOptions options = {}) {
    FaultRow row{name, fault, Line::Pipes, 0, "", "y", ""};
    row.file = "DOOR.SYS";
    row.text = testing::door_sys({{18, "4"}});
    row.options = options;
    row.screen = "big";
    row.bound = 7s;
    row.fired = *fault ? 1 : 0;
    return row;
}

const FaultRow ROWS[] = {
    // The drop file.
    {"a read error on the drop file, its gate closed",
     "read@file:1:1:EIO",
     Line::Pipes,
     2,
     "## Error:  unable to read data from ",
     "",
     "",
     {{14, "0"}}},
    {"a read error on DOOR.SYS",
     "read@file:1:1:EIO",
     Line::Pipes,
     2,
     "## Error:  unable to read data from ",
     "",
     "",
     {},
     "DOOR.SYS",
     testing::door_sys()},
    {"a read error on the drop file, checked",
     "read@file:1:1:EIO",
     Line::Pipes,
     2,
     ": Input/output error.\n",
     "",
     "",
     {},
     nullptr,
     "",
     {"--check"}},
    {"a seek on the drop file refused", "lseek@file:1:1:EIO", Line::Pipes, 2, "## Error:  unable to read data from ",
     "", ""},
    // The terminal's modes.
    {"the restore interrupted", "tcsetattr:2:1:EINTR", Line::Terminal, 0, "): \r\n\r\n", "n", ""},
    {"raw mode interrupted", "tcsetattr:1:1:EINTR", Line::Terminal, 0, "): \r\n\r\n", "n", ""},
    {"the modes' reading interrupted", "tcgetattr:1:1:EINTR", Line::Terminal, 0, "): \r\n\r\n", "n", ""},
    {"the last drain refused", "tcdrain:1:1:EIO", Line::Terminal, 0, "\x1b[2J\x1b[H"},
    // The caller's line.
    {"a read error at the question, pipes", "read@pipe:1:1:EIO", Line::Pipes, 129, "", "y", ""},
    {"a read error at the question, a socket", "read@socket:1:1:EIO", Line::Socket, 129, "", "y", ""},
    {"a read error at the question, a terminal", "read@tty:1:1:EIO", Line::Terminal, 129, "", "y", ""},
    {"a read error at the question, a handed socket",
     "read@socket:1:1:EIO",
     Line::Socket,
     129,
     "",
     "y",
     "",
     {},
     "DOOR32.SYS",
     testing::door32_sys({{1, "3"}, {2, "5"}}),
     {},
     handed_socket()},
    {"a write error on a terminal", "write@tty:1:1:EIO", Line::Terminal, 129, "", "", ""},
    every_one({"every write half done", "write@pipe:1:0:short", Line::Pipes, 0, PASS_START}),
    every_one({"a wait in the key wait that cannot be made", "poll:2:0:ENOMEM", Line::Pipes, 2,
               "## Error:  unable to wait for the caller's line: Cannot allocate memory. ", "y", ""}),
    // Interrupted calls are made again: the run goes on as if none was.
    {"a write interrupted, pipes", "write@pipe:2:1:EINTR", Line::Pipes, 0, PASS_START},
    {"a read interrupted at the question, pipes", "read@pipe:1:1:EINTR", Line::Pipes, 0, PASS_START},
    {"a wait interrupted, pipes", "poll:1:1:EINTR", Line::Pipes, 0, PASS_START},
    {"a write interrupted, a terminal", "write@tty:2:1:EINTR", Line::Terminal, 0, PASS_START},
    // The clock.
    every_one({"the monotonic clock cannot be read",
               "clock_gettime@monotonic:3:0:EINVAL",
               Line::Pipes,
               2,
               "## Error:  unable to read the clock: Invalid argument. ",
               "y",
               "",
               {},
               "DOOR.SYS",
               testing::door_sys()}),
    {"the sysop's text on a full non-blocking pipe",
     "write:1:1:EAGAIN",
     Line::Pipes,
     0,
     "\nA caller's run would succeed.\n",
     "",
     "",
     {},
     nullptr,
     "",
     {"--check"}},
    // The screen file.
    {"the screen file refused", "open@MOXPEEK.ANS:1:1:EACCES", Line::Pipes, 2,
     "## Error:  unable to display MOXPEEK.ANS. ", "y", ""},
    // The fifth look at a file is the screen file's size, after its open's.
    every_one({"the screen file's size cannot be had", "fstat@file:5:0:EIO", Line::Pipes, 2,
               "## Error:  unable to display MOXPEEK.ANS. ", "y", ""}),
    // What the door makes for itself.
    {"no signal pipe", "pipe2:1:1:EMFILE", Line::Pipes, 2, "unable to open the door's signal pipe: Too many open files",
     "", ""},
    {"a closed standard input that cannot be held",
     "open@/dev/null:1:1:EMFILE",
     Line::Pipes,
     2,
     "unable to hold the closed standard descriptors: Too many open files",
     "",
     "",
     {},
     nullptr,
     "",
     {},
     with(standard_input_closed)},
    {"a signal the system refuses is left as it is", "sigaction:1:1:EINVAL", Line::Pipes, 0, PASS_START},
    {"allocations: the third fails", "malloc:3", Line::Pipes, 2, "\r\ncannot allocate memory\r\n", "", ""},
    {"allocations: the third fails, on a terminal", "malloc:3", Line::Terminal, 2, "cannot allocate memory", "", ""},
    // The caller's time.
    time_row("no timer to be had", "timer_create:1:1:EAGAIN"),
    time_row("no queued signals at all (ulimit -i 0)", "", with(no_queued_signals)),
    time_row("a timer that cannot be set", "timer_settime:1:1:EINVAL"),
};

class Injected : public ::testing::TestWithParam<FaultRow> {};

TEST_P(Injected, EndsSoundly) {
    if (const std::string why = why_no_injection(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const FaultRow& row = GetParam();
    PageInstall install;
    if (row.file) {
        install.drop_file = install.dir.write(row.file, row.text);
    } else if (!row.own.empty()) {
        install.set_drop_file(row.own);
    }
    const bool nobody_reads = row.screen == "big";
    install.set_screen(nobody_reads ? big_screen() : "art\n");
    StartOptions options = row.options;
    const std::string fired = install.dir.path() + "/fired";
    options.environment.push_back(preload());
    options.environment.push_back("MOXPEEK_FAULT=" + row.fault);
    options.environment.push_back("MOXPEEK_FAULT_FIRED=" + fired);
    std::vector<std::string> args = row.before;
    args.push_back(install.drop_file);
    const auto started = std::chrono::steady_clock::now();
    DoorProcess door(row.line, args, install.dir.path(), {}, options);
    if (!row.answer.empty() && arrived(door, PROMPT, 3s)) {
        door.type(row.answer);
        if (!row.key.empty() && arrived(door, PASS_START, 3s)) {
            door.type(row.key);
        }
    }
    const Finished end = nobody_reads ? door.finish_unread(row.bound) : door.finish(row.bound);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(end.exited) << "killed after " << row.bound.count() << " ms";
    EXPECT_LT(took, row.bound);
    EXPECT_EQ(end.status, row.status) << escaped(end.output.substr(0, 2000));
    EXPECT_NE(end.output.find(row.said), std::string::npos)
        << "no \"" << escaped(row.said) << "\" in " << escaped(end.output.substr(0, 2000));
    EXPECT_EQ(end.errors, "");
    if (row.line == Line::Terminal) {
        EXPECT_TRUE(same_modes(door.terminal_modes(), cooked_modes())) << "the terminal was left as the door had it";
    }
    // The row tested its fault only if the fault was made.
    std::ifstream record(fired);
    int times = 0;
    for (std::string rule; std::getline(record, rule);) {
        ++times;
    }
    if (row.fired == AT_LEAST_ONCE) {
        EXPECT_GE(times, 1) << "the rule never fired";
    } else {
        EXPECT_EQ(times, row.fired) << "the rule fired " << times << " times";
    }
}

TEST(InjectedRules, ARuleThatCannotFireStopsTheRun) {
    if (const std::string why = why_no_injection(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const struct {
        const char* rule;
        const char* said;
    } cases[] = {
        {"bogus:1", "no such call"}, {"read:1:1:EFOO", "no such errno"}, {"read", "no count"}, {"read:x", "no count"},
        {"read:0", "no count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        PageInstall install;
        StartOptions options;
        options.environment = {preload(), std::string("MOXPEEK_FAULT=") + c.rule};
        DoorProcess door(Line::Pipes, {install.drop_file}, install.dir.path(), {}, options);
        const Finished end = door.finish(5s);
        EXPECT_EQ(end.status, 125);
        EXPECT_NE(end.errors.find(c.said), std::string::npos) << end.errors;
        EXPECT_EQ(end.output, "") << "the door ran";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, Injected, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Every allocation of a whole run, failed in turn: each ends as a run
// with that memory or as one without it ("cannot allocate memory",
// status 2), never with an abort.
TEST(InjectedEveryAllocation, EachEndsAsTheDoorSays) {
    if (const std::string why = why_no_injection(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    PageInstall install;
    install.set_screen("art\n");
    const std::string counts = install.dir.path() + "/counts";
    StartOptions counting;
    counting.environment = {preload(), "MOXPEEK_FAULT_COUNTS=" + counts};
    Finished whole;
    {
        DoorProcess door(Line::Pipes, {install.drop_file}, install.dir.path(), {}, counting);
        door.type("yx");
        whole = door.finish();
    }
    ASSERT_EQ(whole.status, 0);
    std::ifstream in(counts);
    std::map<std::string, unsigned long> made;
    for (std::string call; in >> call;) {
        in >> made[call];
    }
    ASSERT_GT(made["malloc"], 0u) << "the counts were not written";
    for (unsigned long n = 1; n <= made["malloc"]; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        StartOptions options;
        options.environment = {preload(), "MOXPEEK_FAULT=malloc:" + std::to_string(n)};
        DoorProcess door(Line::Pipes, {install.drop_file}, install.dir.path(), {}, options);
        door.type("yx");
        const Finished end = door.finish(5s);
        EXPECT_TRUE(end.exited);
        if (end.status == 2) {
            EXPECT_NE(end.output.find("cannot allocate memory"), std::string::npos) << escaped(end.output);
        } else {
            EXPECT_EQ(end.status, 0) << escaped(end.output);
        }
        EXPECT_EQ(end.errors, "");
    }
}

}  // namespace
}  // namespace moxpeek::e2e
