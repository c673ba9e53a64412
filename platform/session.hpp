// The door's session with the machine it runs on: the platform layer of the
// build (posix/, windows/ or dos/) implements it, and only the entry point
// uses it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace moxpeek {

// Owns everything the door changes about its process for a run (the
// caller's terminal or console modes, the handling of signals or console
// events, sockets) and puts all of it back once: restore(), which the
// destructor calls too.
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

    // Puts everything back; safe to call more than once.
    void restore();

    struct Parts;  // the platform layer's own

private:
    std::unique_ptr<Parts> parts_;
    Platform platform_;
    std::string failure_;
    bool restored_ = false;
};

// Writes text for a sysop at a shell to standard output, its lines ended
// as the system's own programs end theirs (LF on POSIX, CR LF on Windows
// and DOS), with no terminal modes; false when it could not all be written.
bool print_plain(std::string_view text);

// The text with CR LF for each line feed not already after a CR: a sysop's
// text on Windows and DOS.
std::string with_crlf_line_ends(std::string_view text);

}  // namespace moxpeek
