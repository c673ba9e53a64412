// The Windows layer: the door's platform on Windows, where a door is a
// console program. The caller is on the console or standard input and
// output (pipes as they are), or on a socket or COM port the host handed
// over by its handle (DOOR32.SYS).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace moxpeek::windows {

// Owns everything the door changes about its process for a run: the
// console's modes and code pages, the console's control handler, Windows
// Sockets. All of it is put back by restore(), which the destructor calls
// too.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Platform& platform() const { return platform_; }
    // What the session could not set up, when the door must not run;
    // empty when all is ready.
    const std::string& failure() const { return failure_; }

    void restore();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    Platform platform_;
    std::string failure_;
};

// Writes text for a sysop at a shell to standard output as it is; false
// when it could not all be written.
bool print_plain(std::string_view text);

}  // namespace moxpeek::windows
