/*
 * Puts the fixture's fakes in place before each test and takes them out again before they are
 * destroyed.
 */
#include "support/fake_platform_test.hpp"

#include "driver/run.hpp"
#include "hostdata/host_data.hpp"
#include "multitask/multitask.hpp"
#include "screen/terminal.hpp"

namespace moxpeek::testing {

void FakePlatformTest::SetUp() {
    begin_run({&console, &clock, &files, &dos});
}

void FakePlatformTest::TearDown() {
    finish_output();
    install_platform({});
}

}  // namespace moxpeek::testing
