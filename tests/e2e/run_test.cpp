// The door's run as a host sees it: the command line, the gate, the error
// ends, and a terminal left as it was found.
#include <gtest/gtest.h>

#include <ctime>

#include "e2e/expect.hpp"

namespace moxpeek::e2e {
namespace {

const std::string USAGE =
    "\r\n\r\nmoxPeek v1.1 \r\n"
    "A door that shows callers their own statistics. \r\n"
    "Written for DOS bulletin-board hosts; this build runs on POSIX systems. \r\n"
    "On a POSIX host: moxpeek DROPFILE, run in the directory of MOXPEEK.ANS. \r\n"
    "Compiled under " MOXPEEK_TOOLCHAIN
    " on Jul 08 1995 \r\n"
    "Syntax as a logon event or chain is: \r\n"
    "    MOXPEEK %1 \r\n";

class RunTest : public ::testing::TestWithParam<Line> {};

TEST_P(RunTest, WithoutArgumentPrintsUsage) {
    ScratchDir dir;
    DoorProcess door(GetParam(), std::vector<std::string>{}, dir.path());
    Finished end = door.finish();
    EXPECT_EQ(end.output, USAGE);
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.errors, "");
}

TEST_P(RunTest, ClosedGateEndsSilently) {
    HostInstall install;
    install.set_drop_file({{14, "0"}});
    Finished end = install.start(GetParam()).finish();
    EXPECT_EQ(end.output, "");
    EXPECT_EQ(end.status, 1);
}

TEST_P(RunTest, UnopenableDropFile) {
    HostInstall install;
    const std::string missing = install.dir.path() + "/NOPE.SYS";
    const std::string directory = install.dir.make_dir("DOOR.DIR");
    for (const std::string& path : {missing, directory}) {
        SCOPED_TRACE(path);
        DoorProcess door(GetParam(), {path}, install.dir.path());
        Finished end = door.finish();
        EXPECT_EQ(end.output, "\r\n## Error:  unable to read data from " + path + ". \r\n");
        EXPECT_EQ(end.status, 2);
        EXPECT_EQ(end.errors, "");
    }
}

TEST_P(RunTest, OnlyTheFirstArgumentCounts) {
    HostInstall install;
    DoorProcess door = install.start(GetParam(), {"/nowhere/else", "more"});
    ASSERT_TRUE(arrived(door, PROMPT));
    door.type("n");
    Finished end = door.finish();
    EXPECT_EQ(end.output, PROMPT + "\r\n\r\n");
    EXPECT_EQ(end.status, 0);
}

TEST_P(RunTest, MissingUserFile) {
    HostInstall install;
    Finished end = run_with_keys(install, "y", GetParam());
    EXPECT_EQ(end.output,
              PROMPT + "\r\n## Error:  unable to read data from " + install.data_directory + "USER.LST. \r\n");
    EXPECT_EQ(end.status, 2);
}

TEST_P(RunTest, UnshowableScreenFile) {
    HostInstall install;
    install.set_users({sample_caller(), sample_caller()});
    {
        SCOPED_TRACE("missing");
        Finished end = run_with_keys(install, "y", GetParam());
        EXPECT_EQ(end.output, PROMPT + CLEARED + "\r\n## Error:  unable to display MOXPEEK.ANS. \r\n");
        EXPECT_EQ(end.status, 2);
    }
    {
        SCOPED_TRACE("a directory");
        install.dir.make_dir("MOXPEEK.ANS");
        Finished end = run_with_keys(install, "y", GetParam());
        EXPECT_EQ(end.output, PROMPT + CLEARED + "\r\n## Error:  unable to display MOXPEEK.ANS. \r\n");
        EXPECT_EQ(end.status, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, RunTest, ::testing::Values(Line::Terminal, Line::Pipes, Line::Socket),
                         [](const auto& info) { return line_name(info.param); });

// Every way out leaves the terminal's modes as the door found them.
TEST(TerminalModes, RestoredOnEveryEnd) {
    const struct termios cooked = cooked_modes();
    HostInstall install;
    install.set_users({sample_caller(), sample_caller()});
    install.set_screen("screen\n");
    const struct {
        const char* name;
        bool missing_drop_file;
        bool key_wait;     // reach the key wait before the keys
        const char* keys;  // typed at the question, or in the key wait
        int status;
    } cases[] = {
        {"declined", false, false, "n", 0},
        {"error end", true, false, "", 2},
        {"page shown", false, false, "yx", 0},
        {"Ctrl-C in the key wait", false, true, "\x03", 130},
    };
    // The host's signals and the line's ends: line_ends_test.cpp.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoorProcess door = c.missing_drop_file
                               ? DoorProcess(Line::Terminal, {install.dir.path() + "/NOPE"}, install.dir.path())
                               : install.start();
        if (!c.missing_drop_file) {
            ASSERT_TRUE(c.key_wait ? reach_key_wait(door) : arrived(door, PROMPT));
            door.type(c.keys);
        }
        EXPECT_EQ(door.finish().status, c.status);
        EXPECT_TRUE(same_modes(door.terminal_modes(), cooked));
    }
}

}  // namespace
}  // namespace moxpeek::e2e

namespace moxpeek::e2e {
namespace {

// The harness itself: a program that writes the question with one byte
// wrong must fail both the wait for the question and the comparison of
// every byte, and the failure must show what arrived.
TEST(Harness, TellsANearMissFromTheDoor) {
    ScratchDir dir;
    std::string near_miss = PROMPT;
    near_miss[near_miss.size() / 2] ^= 0x20;
    DoorProcess impostor(Line::Pipes, Command{{"printf", "%s", near_miss}}, dir.path());
    const ::testing::AssertionResult asked = arrived(impostor, PROMPT, 500ms);
    EXPECT_FALSE(asked);
    EXPECT_NE(std::string(asked.message()).find(escaped(near_miss.substr(near_miss.size() - 20))), std::string::npos)
        << asked.message();
    Finished end = impostor.finish();
    EXPECT_EQ(end.output.size(), PROMPT.size());
    EXPECT_NE(end.output, PROMPT);
}

}  // namespace
}  // namespace moxpeek::e2e
