// The two waits on a real line: the question's keys, the animation and its
// timing, and the break. How a line's end ends them: line_ends_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/expect.hpp"

namespace moxpeek::e2e {
namespace {

TEST(Question, AnswerKeys) {
    PageInstall install;
    const struct {
        const char* keys;
        bool yes;
    } cases[] = {{"y", true},
                 {"Y", true},
                 {"n", false},
                 {"N", false},
                 {"\r", false},
                 {"\x1b 7\x1b[A\x03n", false},
                 {"\x1b[B5 \x03Y", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        DoorProcess door = install.start();
        ASSERT_TRUE(arrived(door, PROMPT));
        door.type(c.keys);
        if (c.yes) {
            door.type("k");  // typed ahead: the page ends without animation
        }
        Finished end = door.finish();
        EXPECT_EQ(end.status, 0);
        if (c.yes) {
            EXPECT_EQ(end.output.substr(PROMPT.size(), CLEARED.size()), CLEARED) << "nothing echoed before the page";
        } else {
            EXPECT_EQ(end.output, PROMPT + "\r\n\r\n") << "two line ends and nothing echoed";
        }
    }
}

TEST(KeyWait, KeyDuringTheAnimationEndsItAfterWholePasses) {
    PageInstall install;
    DoorProcess door = install.start();
    ASSERT_TRUE(reach_key_wait(door));
    ASSERT_TRUE(arrived(door, "|\x1b[1DS", 5s));  // the sweep is in the middle of its pass
    door.type("k");
    Finished end = door.finish();
    std::string after;
    EXPECT_EQ(whole_passes(end.output, after), 1u);
    EXPECT_EQ(after, KEY_WAIT_END);
    EXPECT_EQ(end.status, 0);
}

TEST(KeyWait, PassTakesAboutASecond) {
    // 66 pauses of 18 ms make a pass of 1.19 s; the bounds leave room for
    // a loaded machine, and the benchmark measures it properly.
    PageInstall install;
    DoorProcess door = install.start();
    ASSERT_TRUE(arrived(door, PROMPT));
    door.type("y");
    ASSERT_TRUE(arrived(door, PASS_START, 5s, 1));
    auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(arrived(door, PASS_START, 10s, 3));
    auto third = std::chrono::steady_clock::now();
    double pass_s = std::chrono::duration<double>(third - first).count() / 2;
    EXPECT_GT(pass_s, 1.15);
    EXPECT_LT(pass_s, 2.5);
    door.type("k");
    EXPECT_EQ(door.finish().status, 0);
}

TEST(KeyWait, CtrlCIsTheBreak) {
    PageInstall install;
    DoorProcess door = install.start();
    ASSERT_TRUE(reach_key_wait(door));
    door.type("\x03");
    Finished end = door.finish();
    std::string after;
    EXPECT_EQ(whole_passes(end.output, after), 1u);
    EXPECT_EQ(after, "") << "no colour reset, no clearing";
    EXPECT_EQ(end.status, 130);
}

TEST(KeyWait, TwoBytesOfATelnetCommandHoldNoKeys) {
    // The door's own drop file sets no time limit: only a key ends the
    // wait, and IAC SB with nothing after it must not take the keys.
    const struct {
        const char* name;
        const char* key;
        int status;
    } cases[] = {{"a key", "x", 0}, {"Ctrl-C", "\x03", 130}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageInstall install;
        DoorProcess door = install.start();
        ASSERT_TRUE(reach_key_wait(door));
        door.type("\xff\xfa");
        ASSERT_TRUE(arrived(door, PASS_START, 10s, 2)) << "a pass after the two bytes";
        door.type(c.key);
        EXPECT_EQ(door.finish().status, c.status);
    }
}

}  // namespace
}  // namespace moxpeek::e2e
