#include "support/fake_platform_test.hpp"

#include "hostdata/host_data.hpp"
#include "multitask/multitask.hpp"
#include "screen/terminal.hpp"

namespace moxpeek::testing {

void FakePlatformTest::SetUp() {
    host = HostData{};
    multitasker_flags = 0;
    install_platform({&console, &clock, &files, &dos});
}

void FakePlatformTest::TearDown() {
    finish_output();
    install_platform({});
}

}  // namespace moxpeek::testing
