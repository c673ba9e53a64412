// Every way a caller's line ends, at either wait, as one table: what kind
// of line, how it ends, in which wait, the status the host sees, the last
// bytes the door writes, and the terminal's modes afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>

#include "e2e/expect.hpp"

namespace moxpeek::e2e {
namespace {

enum class End {
    InputEnds,   // the host shuts its sending side; on a terminal, a hang-up
    OutputGone,  // nobody reads the door's output any more
    Signal,      // the host signals the door
};

enum class LastBytes {
    Unchecked,
    TwoLineEnds,  // the question answered as Enter: exactly the prompt and two line ends
    KeyWaitEnd,   // the key wait ended as by a key: whole passes, the colour reset and the clear
};

struct LineEnd {
    std::string name;
    Line line;
    End how;
    int signal_number = 0;
    bool key_wait = false;
    int status = 0;
    LastBytes last = LastBytes::Unchecked;
    std::vector<int> ignored = {};  // signals the host leaves ignored
    bool handed = false;            // a DOOR32.SYS telnet line at descriptor 7, not standard input and output
};

void PrintTo(const LineEnd& row, std::ostream* out) {
    *out << row.name;
}

std::vector<LineEnd> rows() {
    std::vector<LineEnd> all;
    for (bool key_wait : {false, true}) {
        const std::string wait = key_wait ? "_in_the_key_wait" : "_at_the_question";
        for (Line line : {Line::Pipes, Line::Socket}) {
            const std::string kind = line_name(line);
            all.push_back({kind + "_input_ends" + wait, line, End::InputEnds, 0, key_wait, 0,
                           key_wait ? LastBytes::KeyWaitEnd : LastBytes::TwoLineEnds});
            all.push_back({kind + "_reader_gone" + wait, line, End::OutputGone, 0, key_wait, 129});
        }
        all.push_back({"terminal_hangs_up" + wait, Line::Terminal, End::InputEnds, 0, key_wait, 129});
        // A terminal for keys and a pipe for output: a raw terminal's input
        // ends only by a hang-up, even when SIGHUP is not the door's to see.
        all.push_back({"input_terminal_hangs_up" + wait, Line::TerminalInput, End::InputEnds, 0, key_wait, 129});
        all.push_back({"input_terminal_hangs_up_with_sighup_ignored" + wait,
                       Line::TerminalInput,
                       End::InputEnds,
                       0,
                       key_wait,
                       129,
                       LastBytes::Unchecked,
                       {SIGHUP}});
        // The same ends on a socket a DOOR32.SYS host hands over as telnet,
        // where the end of the caller's input is the caller gone.
        all.push_back({"handed_telnet_input_ends" + wait,
                       Line::Socket,
                       End::InputEnds,
                       0,
                       key_wait,
                       129,
                       LastBytes::Unchecked,
                       {},
                       true});
        // A caller closing a real TCP connection, or only its sending side.
        for (End how : {End::OutputGone, End::InputEnds}) {
            all.push_back(
                {std::string(how == End::OutputGone ? "handed_tcp_caller_closes" : "handed_tcp_input_ends") + wait,
                 Line::Tcp,
                 how,
                 0,
                 key_wait,
                 129,
                 LastBytes::Unchecked,
                 {},
                 true});
        }
        all.push_back({"handed_telnet_hangs_up" + wait,
                       Line::Socket,
                       End::OutputGone,
                       0,
                       key_wait,
                       129,
                       LastBytes::Unchecked,
                       {},
                       true});
        all.push_back({"handed_telnet_sigterm" + wait,
                       Line::Socket,
                       End::Signal,
                       SIGTERM,
                       key_wait,
                       143,
                       LastBytes::Unchecked,
                       {},
                       true});
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            const std::string name = sig == SIGTERM ? "sigterm" : sig == SIGINT ? "sigint" : "sighup";
            for (Line line : {Line::Terminal, Line::Pipes}) {
                all.push_back(
                    {std::string(line_name(line)) + "_" + name + wait, line, End::Signal, sig, key_wait, 128 + sig});
            }
        }
    }
    return all;
}

class LineEnds : public ::testing::TestWithParam<LineEnd> {};

TEST_P(LineEnds, EndTheDoorAsTheHostExpects) {
    const LineEnd& row = GetParam();
    PageInstall install;
    StartOptions options;
    options.ignored = row.ignored;
    if (row.handed) {
        install.drop_file = install.dir.write("DOOR32.SYS",
                                              "2\r\n7\r\n38400\r\nMoxie BBS\r\n1\r\nAda\r\n\r\n30\r\n"
                                              "90\r\n1\r\n1\r\n");
        options.hand_over_fd = 7;
        options.standard = StartOptions::Standard::Socket;
    }
    DoorProcess door = install.start(row.line, options);
    ASSERT_TRUE(reach_wait(door, row.key_wait));
    const auto ended = std::chrono::steady_clock::now();
    switch (row.how) {
    case End::InputEnds:
        door.end_input();
        break;
    case End::OutputGone:
        door.close_output();
        break;
    case End::Signal:
        door.signal(row.signal_number);
        break;
    }
    Finished end = door.finish(4s);
    EXPECT_TRUE(end.exited) << "the door waited on";
    EXPECT_EQ(end.status, row.status);
    EXPECT_EQ(end.errors, "");
    if (row.status != 0) {
        // An end the door did not ask for comes at once, not after a pass;
        // an input that ends in the key wait is seen where keys are, when
        // the pass in progress ends.
        const bool at_pass_end = row.how == End::InputEnds && row.key_wait && row.handed;
        EXPECT_LT(std::chrono::steady_clock::now() - ended, at_pass_end ? 2500ms : 1500ms);
    }
    std::string after;
    switch (row.last) {
    case LastBytes::Unchecked:
        break;
    case LastBytes::TwoLineEnds:
        EXPECT_EQ(end.output, PROMPT + "\r\n\r\n");
        break;
    case LastBytes::KeyWaitEnd:
        EXPECT_EQ(whole_passes(end.output, after), 1u);
        EXPECT_EQ(after, KEY_WAIT_END);
        break;
    }
    // A terminal the test still holds gets back the modes it had.
    if (row.line == Line::Terminal && row.how == End::Signal) {
        const struct termios modes = door.terminal_modes(), cooked = cooked_modes();
        EXPECT_EQ(modes.c_lflag, cooked.c_lflag);
        EXPECT_EQ(modes.c_iflag, cooked.c_iflag);
        EXPECT_EQ(modes.c_oflag, cooked.c_oflag);
        EXPECT_EQ(std::memcmp(modes.c_cc, cooked.c_cc, sizeof modes.c_cc), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, LineEnds, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace moxpeek::e2e
