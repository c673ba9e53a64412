#include "platform/platform.hpp"

#include "platform/session.hpp"

namespace moxpeek {

namespace {
// The machine the run talks to. Program-wide so that the door's functions
// stay plain functions; main installs the POSIX layer once, tests their
// fakes, and the run puts the caller's line in for its own span.
Platform installed;
}  // namespace

void install_platform(const Platform& p) {
    installed = p;
}

const Platform& platform() {
    return installed;
}

std::string with_crlf_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

}  // namespace moxpeek
