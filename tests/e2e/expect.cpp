#include "e2e/expect.hpp"

#include <ctime>

namespace moxpeek::e2e {

std::string date_written(const std::string& output, time_t before, time_t after) {
    const std::string at = "\x1b[6;16H";
    auto start = output.find(at);
    if (start == std::string::npos || output.size() < start + at.size() + 26) {
        return "";
    }
    std::string text = output.substr(start + at.size(), 24);
    if (output.compare(start + at.size() + 24, 2, "\r\n") != 0) {
        return "";
    }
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
    if (!door.wait_for(PROMPT)) {
        ADD_FAILURE() << "no question from the door";
    }
    door.type(keys);
    return door.finish(limit);
}

}  // namespace moxpeek::e2e
