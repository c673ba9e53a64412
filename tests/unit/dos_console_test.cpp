// The DOS console's decisions on scripted DOS calls: keys read whole,
// Ctrl-Break, a redirected input that fails or ends, a bounded wait, and
// output that a device stops taking.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "dos/dos_internal.hpp"
#include "support/fake_platform.hpp"

namespace moxpeek::testing {
namespace {

using dos::ConsoleCalls;
using dos::DosConsole;

// The BIOS keyboard's buffer of key words (scan code above character), a
// redirected input, and an output that takes a chosen number of bytes a
// write. Function 07h gives a word's character, then, for a character of
// 00h, or E0h beside a scan code (a grey key), the scan code on the next
// call. Each status check is a millisecond on the fake clock.
class ScriptedDos final : public ConsoleCalls {
public:
    explicit ScriptedDos(FakeClock& clock) : clock_(clock) {}

    bool is_device(int handle) override { return handle == 0 ? input_is_device : output_is_device; }
    bool key_waiting() override {
        clock_.now_ms += 1;
        return scan_code_ >= 0 || !keyboard.empty();
    }
    int read_key() override {
        if (scan_code_ >= 0) {
            return std::exchange(scan_code_, -1);
        }
        EXPECT_FALSE(keyboard.empty()) << "function 07h would wait for ever";
        const int word = keyboard.front();
        keyboard.pop_front();
        const int character = word & 0xff, scan = word >> 8;
        if (character == 0x00 || (character == 0xe0 && scan != 0)) {
            scan_code_ = scan;
        }
        return character;
    }
    int next_key_word() override { return keyboard.empty() ? -1 : keyboard.front(); }
    // What a read left of a key: its scan code, which DOS keeps for the next.
    bool half_read() const { return scan_code_ >= 0; }
    bool break_hit() override { return std::exchange(ctrl_break, false); }
    int read(void* buffer, unsigned n) override {
        if (read_fails) {
            return -1;
        }
        if (input.empty() || n == 0) {
            return 0;
        }
        *static_cast<char*>(buffer) = input.front();
        input.erase(0, 1);
        return 1;
    }
    int write(const void* bytes, unsigned n) override {
        ++writes;
        const unsigned taken = std::min(n, takes);
        if (taken == 0) {
            return refusal;
        }
        written.append(static_cast<const char*>(bytes), taken);
        if (stops_after != 0 && written.size() >= stops_after) {
            takes = 0;
        }
        return static_cast<int>(taken);
    }

    bool input_is_device = true;
    bool output_is_device = true;
    std::deque<int> keyboard;
    bool ctrl_break = false;
    std::string input;  // a redirected standard input
    bool read_fails = false;
    unsigned takes = 1u << 20;    // bytes a write takes
    std::size_t stops_after = 0;  // takes nothing once this much is written (0: never)
    int refusal = 0;              // what a write that takes nothing returns
    std::string written;
    int writes = 0;

private:
    FakeClock& clock_;
    int scan_code_ = -1;
};

class DosConsoleTest : public ::testing::Test {
protected:
    EventLog events;
    FakeClock clock{events};
    ScriptedDos calls{clock};
};

int exit_status_of(auto&& call) {
    try {
        call();
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    return -1;
}

TEST_F(DosConsoleTest, AKeyWithAScanCodeIsReadWhole) {
    const struct {
        const char* name;
        std::deque<int> typed;
        int key;
        std::size_t left;  // keys left in the keyboard's buffer
    } cases[] = {
        {"a letter", {0x1579}, 'y', 0},
        {"Shift+F6, whose scan code is 'Y'", {0x5900}, 0x00, 0},
        {"Alt+F7, whose scan code is 'n'", {0x6e00}, 0x00, 0},
        {"F3, whose scan code is '='", {0x3d00}, 0x00, 0},
        {"a grey arrow", {0x48e0}, 0xe0, 0},
        {"Alt+224 alone", {0x00e0}, 0xe0, 0},
        {"Alt+224 typed ahead of a letter", {0x00e0, 0x1579}, 0xe0, 1},
        {"a letter before a function key", {0x316e, 0x3d00}, 'n', 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool waiting_first : {true, false}) {
            calls.keyboard = c.typed;
            DosConsole console(calls, clock);
            if (waiting_first) {
                EXPECT_EQ(console.peek_within(0), c.key);  // the wait's poll
                EXPECT_EQ(calls.keyboard.size(), c.left);
            }
            EXPECT_EQ(console.receive(), c.key);
            EXPECT_EQ(calls.keyboard.size(), c.left);
            EXPECT_FALSE(calls.half_read()) << "a scan code left for whoever reads next";
        }
    }
}

TEST_F(DosConsoleTest, CtrlBreakArrivesAsCtrlCWithItsKey) {
    // The BIOS leaves Ctrl-Break's 0000h key alone in the buffer.
    for (const bool with_key : {true, false}) {
        SCOPED_TRACE(with_key ? "its 0000h key waiting" : "no key waiting");
        calls.ctrl_break = true;
        calls.keyboard = with_key ? std::deque<int>{0x0000} : std::deque<int>{};
        DosConsole console(calls, clock);
        EXPECT_EQ(console.peek_within(0), 0x03);
        EXPECT_EQ(console.receive(), 0x03);
        EXPECT_TRUE(calls.keyboard.empty());  // nothing for the next program
        calls.keyboard = {'y'};
        EXPECT_EQ(console.receive(), 'y');  // and a key typed after it is the next one
    }
}

TEST_F(DosConsoleTest, ABoundedWaitPollsUntilItsBound) {
    DosConsole console(calls, clock);
    EXPECT_EQ(console.peek_within(50), NOTHING_WAITING);
    EXPECT_GE(clock.now_ms, 50u);
    EXPECT_LE(clock.now_ms, 52u);
}

TEST_F(DosConsoleTest, RedirectedInputIsReadToItsEnd) {
    calls.input_is_device = false;
    calls.input = "y";
    calls.keyboard = {'n'};  // the status check and function 07h are never asked
    DosConsole console(calls, clock);
    EXPECT_EQ(console.peek_within(0), 'y');
    EXPECT_EQ(console.receive(), 'y');
    EXPECT_EQ(console.receive(), END_OF_INPUT);
    EXPECT_EQ(console.peek_within(10), END_OF_INPUT);  // and it stays ended
    EXPECT_EQ(calls.keyboard.size(), 1u);
}

TEST_F(DosConsoleTest, ARedirectedInputThatFailsIsALineGone) {
    calls.input_is_device = false;
    calls.read_fails = true;
    DosConsole console(calls, clock);
    EXPECT_EQ(exit_status_of([&] { console.peek_within(0); }), EXIT_HANGUP);
    EXPECT_EQ(exit_status_of([&] { console.receive(); }), EXIT_HANGUP);
}

TEST_F(DosConsoleTest, OutputGoesOutInWhateverPiecesTheDeviceTakes) {
    const std::string page(1000, 'x');
    calls.takes = 7;
    DosConsole console(calls, clock);
    console.send(page);
    EXPECT_EQ(calls.written, page);  // a device: all of it before send returns
}

TEST_F(DosConsoleTest, OutputADeviceStopsTakingIsDropped) {
    for (const int refusal : {0, -1}) {
        SCOPED_TRACE(refusal);
        calls.written.clear();
        calls.takes = 3;
        calls.stops_after = 3;
        calls.refusal = refusal;
        DosConsole console(calls, clock);
        console.send("abcdef");
        console.send("gh");  // and the run goes on
        EXPECT_EQ(calls.written, "abc");
    }
}

TEST_F(DosConsoleTest, OutputToAFileLeavesInWholeBlocks) {
    calls.output_is_device = false;
    DosConsole console(calls, clock);
    console.send(std::string(700, 'x'));
    EXPECT_EQ(calls.written.size(), 512u);
    console.flush();
    EXPECT_EQ(calls.written.size(), 700u);
}

}  // namespace
}  // namespace moxpeek::testing
