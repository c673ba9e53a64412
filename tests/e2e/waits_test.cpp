// The two waits on a real line: the question's keys, the animation and its
// timing, the break, and a caller whose input ends.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/expect.hpp"

namespace moxpeek::e2e {
namespace {

// The output up to where the key wait starts.
std::string before_key_wait(const std::string& output) {
    auto at = output.find("\x1b[22;35H");
    return at == std::string::npos ? output : output.substr(0, at + 8);
}

// The whole passes after the key wait's start, and what follows them.
std::size_t whole_passes(const std::string& output, std::string& after) {
    std::string rest = output.substr(before_key_wait(output).size());
    const std::string pass = sweep_pass();
    std::size_t n = 0;
    while (rest.compare(0, pass.size(), pass) == 0) {
        rest.erase(0, pass.size());
        ++n;
    }
    after = rest;
    return n;
}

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
            EXPECT_EQ(end.output.substr(PROMPT.size(), 4), "\x1b[2J") << "nothing echoed before the page";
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

class EndOfInput : public ::testing::TestWithParam<Line> {};

TEST_P(EndOfInput, AtTheQuestionAnswersNo) {
    PageInstall install;
    DoorProcess door = install.start(GetParam());
    ASSERT_TRUE(arrived(door, PROMPT));
    door.end_input();
    Finished end = door.finish(3s);
    EXPECT_TRUE(end.exited) << "the door hung";
    EXPECT_EQ(end.output, PROMPT + "\r\n\r\n");
    EXPECT_EQ(end.status, 0);
}

TEST_P(EndOfInput, AtTheKeyWaitEndsItAsAKey) {
    PageInstall install;
    DoorProcess door = install.start(GetParam());
    ASSERT_TRUE(reach_key_wait(door));
    door.end_input();
    Finished end = door.finish(4s);
    EXPECT_TRUE(end.exited) << "the door hung";
    std::string after;
    EXPECT_EQ(whole_passes(end.output, after), 1u);
    EXPECT_EQ(after, KEY_WAIT_END);
    EXPECT_EQ(end.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, EndOfInput, ::testing::Values(Line::Pipes, Line::Socket),
                         [](const auto& info) { return line_name(info.param); });

// On a terminal the input ends only with the line itself: the host hangs
// up, and the door ends at once at either wait.
TEST(HangUp, EndsTheDoorAtEitherWait) {
    PageInstall install;
    for (bool in_key_wait : {false, true}) {
        SCOPED_TRACE(in_key_wait ? "key wait" : "question");
        DoorProcess door = install.start();
        ASSERT_TRUE(reach_wait(door, in_key_wait));
        auto hung_up = std::chrono::steady_clock::now();
        door.end_input();
        Finished end = door.finish(3s);
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.status, 129);
        EXPECT_LT(std::chrono::steady_clock::now() - hung_up, 1500ms);
    }
}

}  // namespace
}  // namespace moxpeek::e2e
