// A test fixture with the fakes installed.
#pragma once

#include <gtest/gtest.h>

#include "support/fake_platform.hpp"

namespace moxpeek::testing {

// Installs the fakes with empty host data and flags for each test.
class FakePlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    EventLog log;
    FakeClock clock{log};
    FakeConsole console{log, clock};
    FakeFileSystem files;
    FakeDos dos{log};
};

}  // namespace moxpeek::testing
