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

std::string FileSystem::join(const std::string& directory, const std::string& name) const {
    if (directory.empty() || ends_in_separator(directory)) {
        return directory + name;
    }
    return directory + separator() + name;
}

bool FileSystem::ends_in_separator(const std::string& path) const {
    return !path.empty() && std::string_view(separators()).find(path.back()) != std::string_view::npos;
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
