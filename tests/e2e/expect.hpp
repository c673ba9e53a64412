// Expected bytes and small readers of the door's output for the
// end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "e2e/host_fixture.hpp"
#include "support/key_wait.hpp"
#include "support/screen_bytes.hpp"

namespace moxpeek::e2e {

using testing::sweep_pass;

// The first bytes of each pass of the animation.
inline const std::string PASS_START = "\x1b[1;34;40mPRESS A KEY";

// A host with caller 1 (sample_caller()) and an empty screen file.
struct PageInstall : HostInstall {
    PageInstall() {
        set_users({UserRecord{}, sample_caller()});
        set_screen("");
    }
};

// Bytes as a failure message shows them: printable ASCII as it is, every
// other byte as \xNN.
std::string escaped(std::string_view bytes);

// Waits until the door's output holds `marker` (`count` times); a failure
// shows the bytes that were expected and the last bytes that arrived.
::testing::AssertionResult arrived(DoorProcess& door, std::string_view marker, std::chrono::milliseconds limit = 5s,
                                   int count = 1);

// Answers the question with y and waits until the first pass of the
// animation has begun.
inline ::testing::AssertionResult reach_key_wait(DoorProcess& door) {
    if (auto asked = arrived(door, PROMPT); !asked) {
        return asked;
    }
    door.type("y");
    return arrived(door, PASS_START);
}

// Waits for the question, or with `key_wait` goes on into the key wait.
inline ::testing::AssertionResult reach_wait(DoorProcess& door, bool key_wait) {
    return key_wait ? reach_key_wait(door) : arrived(door, PROMPT);
}

using testing::CLEARED;
using testing::KEY_WAIT_END;

// The time of day as the door reads it (CLOCK_REALTIME): time(), read by
// the kernel's coarser clock, can lag it by a second, so a bound read with
// it may fall before the date the door wrote.
time_t door_clock_now();

// The date-time text the door wrote at row 6 ("Tue Dec 22 16:24:39 2026"),
// checked to lie between `before` and `after`; empty if it is not there.
std::string date_written(const std::string& output, time_t before, time_t after);

// The bytes written at the place that `position` ("\x1b[15;28H") moves to,
// up to the next escape sequence.
std::string value_at(const std::string& output, const std::string& position);

// The output up to where the key wait starts.
inline std::string before_key_wait(const std::string& output) {
    auto at = output.find("\x1b[22;35H");
    return at == std::string::npos ? output : output.substr(0, at + 8);
}

// The whole passes after the key wait's start, and what follows them.
inline std::size_t whole_passes(const std::string& output, std::string& after) {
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

// Starts the door on `line`, answers the question with `keys` once it is
// asked, and waits for the end.
Finished run_with_keys(const HostInstall& install, const std::string& keys, Line line = Line::Terminal,
                       std::chrono::milliseconds limit = 10s);

}  // namespace moxpeek::e2e
