// Finding DOS multitaskers through scripted DOS services, and which release
// each combination gets.
#include "multitask/multitask.hpp"

#include <gtest/gtest.h>

#include "driver/run.hpp"
#include "screen/prompt.hpp"
#include "screen/terminal.hpp"
#include "support/fake_platform_test.hpp"

namespace moxpeek::testing {
namespace {

using Calls = std::vector<std::string>;

class MultitaskTest : public FakePlatformTest {
protected:
    // Plain DOS 5: no OS/2, a live multiplex vector answering nothing,
    // no DESQview.
    void plain_dos() {
        // Answers are kept by interrupt number and the AX of the call. AL holds the major version,
        // here 5.
        dos.answers[{0x21, 0x3000}] = {.ax = 0x0005};
        // ES:BX is the handler's address. It only has to be something other than 0000:0000, which
        // is what makes detection go on to call interrupt 2Fh.
        dos.answers[{0x21, 0x352f}] = {.ax = 0x352f, .bx = 0x0123, .es = 0xf000};
        // An AL of FFh is DOS refusing the date it was asked to set: CX and DX hold letters, not a
        // date. DESQview is taken as present when AL is anything else, as with 2B00h below.
        dos.answers[{0x21, 0x2b01}] = {.ax = 0x2bff, .cx = 0x4445, .dx = 0x5351};
    }
};

TEST_F(MultitaskTest, Detection) {
    // For 1600h the whole of AX counts as a signed number, and its remainder by 256 must be above
    // 1. 0A03h is 2563, remainder 3: Windows. FFFFh is -1, remainder -1: none, though AL alone
    // would be 255. For the version, an AL of 20 (14h) means OS/2 and 9 still DOS.
    const struct {
        const char* name;
        std::uint16_t version_ax;   // returned by 3000h; AL is the major number
        bool null_vector;           // interrupt 2Fh vector is 0000:0000
        std::uint16_t windows_ax;   // returned by 1600h
        std::uint16_t desqview_ax;  // returned by 2B01h
        std::uint16_t flags;
        // Interrupt and AX of each call, in order. The vector has to be fetched before 2Fh is
        // called, since a call through a null vector would run whatever lies at address 0.
        Calls calls;
    } cases[] = {
        {"plain DOS", 0x0005, false, 0x1600, 0x2bff, 0, {"21:3000", "21:352f", "2f:1600", "21:2b01"}},
        {"null vector: 2Fh never called", 0x0005, true, 0x0a03, 0x2bff, 0, {"21:3000", "21:352f", "21:2b01"}},
        {"Windows 3.10", 0x0005, false, 0x0a03, 0x2bff, MT_WINDOWS, {"21:3000", "21:352f", "2f:1600", "21:2b01"}},
        {"AL 1 is not enhanced mode", 0x0005, false, 0x0001, 0x2bff, 0, {"21:3000", "21:352f", "2f:1600", "21:2b01"}},
        {"0080h: remainder 128",
         0x0005,
         false,
         0x0080,
         0x2bff,
         MT_WINDOWS,
         {"21:3000", "21:352f", "2f:1600", "21:2b01"}},
        {"1680h: remainder 128",
         0x0005,
         false,
         0x1680,
         0x2bff,
         MT_WINDOWS,
         {"21:3000", "21:352f", "2f:1600", "21:2b01"}},
        {"FFFFh: remainder -1", 0x0005, false, 0xffff, 0x2bff, 0, {"21:3000", "21:352f", "2f:1600", "21:2b01"}},
        {"FF80h: remainder -128", 0x0005, false, 0xff80, 0x2bff, 0, {"21:3000", "21:352f", "2f:1600", "21:2b01"}},
        {"OS/2 2.x", 0x1e14, false, 0x1600, 0x2bff, MT_OS2, {"21:3000", "21:352f", "2f:1600", "21:2b01"}},
        {"version 9 is DOS", 0x0009, false, 0x1600, 0x2bff, 0, {"21:3000", "21:352f", "2f:1600", "21:2b01"}},
        {"DESQview alone", 0x0005, false, 0x1600, 0x2b00, MT_DESQVIEW, {"21:3000", "21:352f", "2f:1600", "21:2b01"}},
        {"DESQview under Windows",
         0x0005,
         false,
         0x0a03,
         0x2b00,
         MT_WINDOWS | MT_DESQVIEW,
         {"21:3000", "21:352f", "2f:1600", "21:2b01"}},
        {"all three", 0x0014, false, 0x0a03, 0x2b00, 7, {"21:3000", "21:352f", "2f:1600", "21:2b01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Detection is judged by the flags alone, so one left from the case before would be taken
        // for a find.
        multitasker_flags = 0;
        dos.calls.clear();
        // Also puts back the live vector that the null-vector case replaces.
        plain_dos();
        dos.answers[{0x21, 0x3000}].ax = c.version_ax;
        if (c.null_vector) {
            // BX and ES are left out and so are zero, the null vector.
            dos.answers[{0x21, 0x352f}] = {.ax = 0x352f};
        }
        dos.answers[{0x2f, 0x1600}] = {.ax = c.windows_ax};
        dos.answers[{0x21, 0x2b01}].ax = c.desqview_ax;
        detect_multitaskers();
        EXPECT_EQ(multitasker_flags, c.flags);
        EXPECT_EQ(dos.calls, c.calls);
    }
}

TEST_F(MultitaskTest, DesqviewCheckAsksForDesq) {
    Registers seen;
    struct Recorder final : DosServices {
        Registers* seen;
        // Copies the registers as they were at the call and gives no answer, so what is seen is
        // what detection itself put there.
        void interrupt(std::uint8_t number, Registers& regs) override {
            if (number == 0x21 && regs.ax == 0x2b01) {
                *seen = regs;
            }
        }
    } recorder;
    recorder.seen = &seen;
    begin_run({&console, &clock, &files, &recorder});
    detect_desqview();
    EXPECT_EQ(seen.cx, 0x4445);  // "DE"
    EXPECT_EQ(seen.dx, 0x5351);  // "SQ"
}

TEST_F(MultitaskTest, WhatAReleaseDoesUnderEachMultitasker) {
    const Calls desqview_pause = {"int 15:101a", "int 15:1000", "int 15:1025"};
    const Calls idle = {"int 2f:1680"};
    const Calls pause_then_idle = {"sleep 17", "int 2f:1680"};
    // OS/2 together with another flag comes first, then OS/2 or Windows alone, and DESQview's own
    // calls are used only when it is the sole one found. With Windows and DESQview both set, just
    // the idle call is made.
    const struct {
        const char* found;
        std::uint16_t flags;
        Calls calls;
    } cases[] = {
        {"none: nothing is given up", 0, {}},
        {"DESQview: its own pause", MT_DESQVIEW, desqview_pause},
        {"Windows: the idle call", MT_WINDOWS, idle},
        {"OS/2: the idle call", MT_OS2, idle},
        {"DESQview in a Windows box: Windows answers", MT_DESQVIEW | MT_WINDOWS, idle},
        {"OS/2 with DESQview: a short sleep shared out, then the idle call", MT_DESQVIEW | MT_OS2, pause_then_idle},
        {"OS/2 with Windows: the same", MT_WINDOWS | MT_OS2, pause_then_idle},
        {"all three: the same", MT_DESQVIEW | MT_WINDOWS | MT_OS2, pause_then_idle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.found);
        log.events.clear();
        // Set directly, so this test depends on the choice of release alone and not on how the
        // flags were found.
        multitasker_flags = c.flags;
        release_time_slice();
        EXPECT_EQ(log.events, c.calls);
    }
}

TEST_F(MultitaskTest, APolledQuestionGivesTheSliceBackBeforeEveryPoll) {
    // A console that only polls (DOS's status check), a caller with a
    // second left who never answers: every poll of the question is a key
    // read, each after one release under whichever multitasker was found.
    const struct {
        const char* found;
        std::uint16_t version_ax, windows_ax, desqview_ax;  // DOS's answers to 3000h, 1600h, 2B01h
        std::string release;                                // the release's last call
    } cases[] = {
        {"OS/2", 0x1e14, 0x1600, 0x2bff, "int 2f:1680"},
        {"Windows in enhanced mode", 0x0005, 0x0a03, 0x2bff, "int 2f:1680"},
        {"DESQview", 0x0005, 0x1600, 0x2b00, "int 15:1025"},
        {"OS/2 and DESQview", 0x1e14, 0x1600, 0x2b00, "int 2f:1680"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.found);
        begin_run({&console, &clock, &files, &dos});
        plain_dos();
        dos.answers[{0x21, 0x3000}] = {.ax = c.version_ax};
        dos.answers[{0x2f, 0x1600}] = {.ax = c.windows_ax};
        // The whole answer is replaced, so CX and DX are given again; the other cases of detection
        // change only AX.
        dos.answers[{0x21, 0x2b01}] = {.ax = c.desqview_ax, .cx = 0x4445, .dx = 0x5351};
        detect_multitaskers();
        // With no flag set a release does nothing, and the counts below would blame the question
        // for what detection missed.
        ASSERT_NE(multitasker_flags, 0) << "no multitasker found";
        console.clear();
        console.waits = false;
        clock.now_ms = 0;
        set_time_limit(1);
        // Cleared after detection, so the log holds only what the question itself does.
        log.events.clear();
        EXPECT_FALSE(ask_yes_no()) << "the time running out answers no";
        std::size_t polls = 0, released = 0;
        for (std::size_t i = 0; i < log.events.size(); ++i) {
            if (log.events[i] == "peek") {
                ++polls;
                // Only the event directly before the poll counts. Matching the last call of a
                // release is enough for those made of several, and the test on i keeps the first
                // event from looking before the log's start.
                released += i > 0 && log.events[i - 1] == c.release;
            }
        }
        // With OS/2 and DESQview each release sleeps 17 ms, which leaves about 1000 / 17 = 58
        // polls in the second. The lower bound is needed because no polls at all would satisfy the
        // equality below.
        EXPECT_GE(polls, 50u) << "a second of polls, less the releases' own pauses";
        EXPECT_EQ(released, polls) << "a poll without a release before it";
    }
}

}  // namespace
}  // namespace moxpeek::testing
