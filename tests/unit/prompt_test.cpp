// The question and the animated key wait, on scripted keys and a fake clock.
#include "screen/prompt.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "driver/run.hpp"
#include "multitask/multitask.hpp"
#include "support/fake_platform_test.hpp"
#include "support/key_wait.hpp"

namespace moxpeek::testing {
namespace {

// The length of one sweep: eleven letters with six pauses each, 66 pauses of 18 ms, 1188 ms in
// all.
constexpr std::uint64_t PASS_MS = 66 * 18;

class PromptTest : public FakePlatformTest {};

TEST_F(PromptTest, AnswersAndIgnoredKeys) {
    const struct {
        const char* name;
        std::string keys;
        bool yes;
        std::size_t keys_left;
    } cases[] = {
        {"y", "y", true, 0},
        {"Y", "Y", true, 0},
        {"n", "n", false, 0},
        {"N", "N", false, 0},
        {"Enter", "\r", false, 0},
        {"Escape, space, digits, Ctrl-C, then yes", "\x1b 19\x03y", true, 0},
        {"an arrow key's sequence, then no", "\x1b[A\x1b[Dn", false, 0},
        {"line feed is not Enter", "\nY", true, 0},
        {"a key without a character code: its scan code counts", std::string("\0y", 2), true, 0},
        {"keys after the answer stay for later", "yxz", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsole keys(log, clock);
        // Each case types on a console of its own, so keys left over from one case cannot answer
        // the next.
        begin_run({&keys, &clock, &files, &dos});
        keys.type(c.keys);
        EXPECT_EQ(ask_yes_no(), c.yes);
        EXPECT_EQ(keys.output, "") << "nothing echoed";
        std::size_t left = 0;
        // Peeking first keeps the count from calling receive on an empty console.
        while (keys.peek_within(0) != NOTHING_WAITING) {
            keys.receive();
            ++left;
        }
        EXPECT_EQ(left, c.keys_left);
        // The run goes back to the fixture's console before the local one is destroyed at the end
        // of this pass.
        begin_run({&console, &clock, &files, &dos});
    }
}

TEST_F(PromptTest, EndOfInputAnswersNo) {
    // The ignored key makes the question read again, and that second read meets the end of input.
    console.type("x");
    console.input_ends = true;
    EXPECT_FALSE(ask_yes_no());
}

TEST_F(PromptTest, ReleasesBeforeEveryKeyRead) {
    multitasker_flags = MT_OS2;
    // The first key is ignored and the second answers, which gives two reads and so two releases.
    console.type("ay");
    ask_yes_no();
    EXPECT_EQ(log.events, (std::vector<std::string>{"int 2f:1680", "receive", "int 2f:1680", "receive"}));
}

TEST_F(PromptTest, OnePassOfTheSweep) {
    console.type("k", 1);  // arrives during the pass
    wait_for_key();
    EXPECT_EQ(console.output, sweep_pass() + "\x1b[0;0;40m");
    // The fake clock records pauses instead of waiting, so their number and length can be compared
    // exactly.
    EXPECT_EQ(clock.sleeps, std::vector<unsigned>(66, 18));

    // Each bar with its step back, each letter, and the bytes before the
    // first pause all leave in one write apiece.
    ASSERT_EQ(console.writes.size(), 58u);  // 57 for the pass, one for the reset
    EXPECT_EQ(console.writes[0], "\x1b[1;34;40mPRESS A KEY\x1b[11D\x1b[1;36;40m");
    EXPECT_EQ(console.writes[1], "/\x1b[1D");
    EXPECT_EQ(console.writes[4], "|\x1b[1D");
    EXPECT_EQ(console.writes[5], "P");
    EXPECT_EQ(console.writes[56], "\x1b[11D");
}

TEST_F(PromptTest, KeyIsTakenOnlyBetweenPasses) {
    const struct {
        const char* name;
        // Keys are looked for at 0, 1188, 2376 ms and so on. One that arrives at 2876 is first
        // seen at 3564, after three passes and four peeks.
        std::uint64_t key_at_ms;
        std::size_t passes;
    } cases[] = {
        {"already waiting: no sweep at all", 0, 0},          {"during the first pass", 1, 1},
        {"just before the first pass ends", PASS_MS - 1, 1}, {"as the first pass ends", PASS_MS, 1},
        {"during the third pass", 2 * PASS_MS + 500, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.events.clear();
        console.output.clear();
        // The arrival times count from zero, while the previous case has moved the clock on.
        clock.now_ms = 0;
        console.type("k", c.key_at_ms);
        wait_for_key();
        std::string expected;
        for (std::size_t i = 0; i < c.passes; ++i) {
            expected += sweep_pass();
        }
        EXPECT_EQ(console.output, expected + "\x1b[0;0;40m");
        EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "peek"), static_cast<long>(c.passes + 1));
        EXPECT_EQ(log.events.back(), "send \x1b[0;0;40m");
    }
}

TEST_F(PromptTest, SharedReleaseAddsItsPausePerLetter) {
    // With these flags the release itself pauses 17 ms, ahead of the letter's six pauses of 18 ms:
    // seven per letter, 77 for the whole text.
    for (std::uint16_t flags : {5, 6, 7}) {
        SCOPED_TRACE(flags);
        multitasker_flags = flags;
        clock.sleeps.clear();
        sweep_text("PRESS A KEY");
        std::vector<unsigned> per_letter = {17, 18, 18, 18, 18, 18, 18};
        std::vector<unsigned> expected;
        for (int i = 0; i < 11; ++i) {
            expected.insert(expected.end(), per_letter.begin(), per_letter.end());
        }
        EXPECT_EQ(clock.sleeps, expected);
    }
}

TEST_F(PromptTest, SweepOrderOfReleasesWritesAndPauses) {
    // Here the release is the interrupt alone and adds no pause of its own; it comes once per
    // letter, before the first bar.
    multitasker_flags = MT_WINDOWS;
    sweep_text("A");
    EXPECT_EQ(log.events, (std::vector<std::string>{"send \x1b[1;36;40m", "int 2f:1680", "sleep 18", "send /\x1b[1D",
                                                    "sleep 18", "send -\x1b[1D", "sleep 18", "send \\\x1b[1D",
                                                    "sleep 18", "send |\x1b[1D", "sleep 18", "send A", "sleep 18"}));
}

TEST_F(PromptTest, CtrlCInTheKeyWaitIsTheBreak) {
    // The key arrives 10 ms into the first pass, but the pass is still drawn to its end before the
    // break is seen.
    console.type("\x03", 10);
    EXPECT_EQ(run_end_of([] { wait_for_key(); }), EXIT_BREAK) << "the wait ended normally";
    EXPECT_EQ(console.output, sweep_pass()) << "no colour reset after the break";
}

TEST_F(PromptTest, EndOfInputEndsTheKeyWait) {
    // The very first peek finds the input ended, so no sweep is drawn and the colour reset is the
    // whole output.
    console.input_ends = true;
    wait_for_key();
    EXPECT_EQ(console.output, "\x1b[0;0;40m");
}

}  // namespace
}  // namespace moxpeek::testing
