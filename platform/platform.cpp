#include "platform/platform.hpp"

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

}  // namespace moxpeek
