// The POSIX layer's own answers, through the door's logic.
#include <gtest/gtest.h>

#include "multitask/multitask.hpp"
#include "posix/posix_internal.hpp"
#include "support/fake_platform.hpp"

namespace moxpeek::testing {
namespace {

class PosixLayerTest : public FakePlatformTest {};

TEST_F(PosixLayerTest, DosServicesAnswerAsPlainDos) {
    posix::PlainDos plain;
    install_platform({&console, &clock, &files, &plain});
    detect_multitaskers();
    EXPECT_EQ(multitasker_flags, 0);
    release_time_slice();
    EXPECT_TRUE(log.events.empty()) << "no pause, no write";
}

}  // namespace
}  // namespace moxpeek::testing
