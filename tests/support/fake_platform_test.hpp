// A test fixture with the fakes installed.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "support/fake_platform.hpp"

namespace moxpeek::testing {

// The status with which `call` ends the run (ProgramExit), or nothing when
// it returns.
template <typename Call>
std::optional<int> run_end_of(Call&& call) {
    try {
        call();
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    return std::nullopt;
}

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
