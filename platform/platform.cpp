#include "platform/platform.hpp"

namespace moxpeek {

namespace {
Platform installed;
}

void install_platform(const Platform& p) {
    installed = p;
}

const Platform& platform() {
    return installed;
}

}  // namespace moxpeek
