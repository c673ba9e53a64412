// The POSIX layer: the door's platform on Linux and other POSIX systems.
//
// The caller is on standard input and output, which may be a terminal, a
// pipe pair, a socket or (for output) a regular file.
#pragma once

#include <memory>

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

    // Puts the terminal modes and the signal handling back; safe to call
    // more than once.
    void restore();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    Platform platform_;
    bool restored_ = false;
};

}  // namespace moxpeek::posix
