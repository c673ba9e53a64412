// The POSIX layer: the door's platform on Linux and other POSIX systems.
//
// The caller is on standard input and output, which may be a terminal, a
// pipe pair, a socket or (for output) a regular file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace moxpeek::posix {

// Owns everything the door changes about its process for a run: the
// terminal modes of the caller's line and the signal handling. Both are
// put back by restore(), which the destructor calls too.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Platform& platform() const { return platform_; }
    // What the session could not set up, when the door must not run
    // ("unable to open the door's signal pipe: Too many open files"); empty
    // when all is ready.
    const std::string& failure() const { return failure_; }

    // Puts the terminal modes and the signal handling back; safe to call
    // more than once.
    void restore();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    Platform platform_;
    std::string failure_;
    bool restored_ = false;
};

// Writes text for a sysop at a shell to standard output as it is (no
// terminal modes, no CR added); false when it could not all be written.
bool print_plain(std::string_view text);

}  // namespace moxpeek::posix
