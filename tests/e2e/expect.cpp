/*
 * Turns the door's captured bytes into answers a test can compare. Dates and values are found by
 * the cursor move written before them, and the first match counts, so a later write to the same
 * place goes unseen. What is missing comes back as an empty string or a marker text, and failure
 * messages show control bytes in readable form.
 */
#include "e2e/expect.hpp"

#include <ctime>

namespace moxpeek::e2e {

time_t door_clock_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

std::string date_written(const std::string& output, time_t before, time_t after) {
    const std::string at = "\x1b[6;16H";
    auto start = output.find(at);
    // The date takes 24 characters and its CR LF two more, so 26 bytes must follow the move; a
    // date cut short counts as absent.
    if (start == std::string::npos || output.size() < start + at.size() + 26) {
        return "";
    }
    std::string text = output.substr(start + at.size(), 24);
    if (output.compare(start + at.size() + 24, 2, "\r\n") != 0) {
        return "";
    }
    // Formats every second of the range in UTC, both ends included, and compares the text, so
    // nothing has to be parsed.
    for (time_t t = before; t <= after; ++t) {
        struct tm utc;
        gmtime_r(&t, &utc);
        char expected[32];
        std::strftime(expected, sizeof expected, "%a %b %d %H:%M:%S %Y", &utc);
        if (text == expected) {
            return text;
        }
    }
    return "";
}

std::string escaped(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        // A backslash is escaped too, as \x5C, so it can't pass for the start of an escape; ESC
        // becomes \x1B.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    return text;
}

::testing::AssertionResult arrived(DoorProcess& door, std::string_view marker, std::chrono::milliseconds limit,
                                   int count) {
    if (door.wait_for(marker, limit, count)) {
        return ::testing::AssertionSuccess();
    }
    const std::string& got = door.output();
    const std::size_t tail = 400;
    return ::testing::AssertionFailure() << "expected \"" << escaped(marker) << "\"" << (count > 1 ? " " : "")
                                         << (count > 1 ? std::to_string(count) + " times" : "") << " within "
                                         << limit.count() << " ms; " << got.size() << " bytes arrived"
                                         << (got.size() > tail ? ", the last of them" : "") << ": \""
                                         << escaped(got.size() > tail ? got.substr(got.size() - tail) : got) << "\"";
}

std::string value_at(const std::string& output, const std::string& position) {
    auto start = output.find(position);
    if (start == std::string::npos) {
        return "<not written>";
    }
    start += position.size();
    auto end = output.find('\x1b', start);
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

Finished run_with_keys(const HostInstall& install, const std::string& keys, Line line,
                       std::chrono::milliseconds limit) {
    DoorProcess door = install.start(line);
    // Not a fatal assertion, which a function returning a value can't use: the keys are still
    // typed and the run still finished.
    EXPECT_TRUE(arrived(door, PROMPT)) << "no question from the door";
    door.type(keys);
    return door.finish(limit);
}

}  // namespace moxpeek::e2e
