// The run sequence's order, seen through the files it opens.
#include "driver/run.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/fake_platform_test.hpp"
#include "support/screen_bytes.hpp"

namespace moxpeek::testing {
namespace {

class RunSequenceTest : public FakePlatformTest {
protected:
    int run() {
        const char* argv[] = {"moxpeek", "/bbs/MOXPEEK.DRP"};
        return run_door(2, argv);
    }
    void SetUp() override {
        FakePlatformTest::SetUp();
        std::string drop;
        for (int n = 1; n <= 22; ++n) {
            drop += n == 18 ? "/bbs/data/\r\n" : "1\r\n";
        }
        files.files["/bbs/MOXPEEK.DRP"] = drop;
        files.files["/bbs/data/USER.LST"] = std::string(2048, '\0');
        files.files["MOXPEEK.ANS"] = "art";
    }
};

TEST_F(RunSequenceTest, DeclinedRunReadsOnlyTheGate) {
    console.type("n");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(files.opened, std::vector<std::string>{"/bbs/MOXPEEK.DRP"});
}

TEST_F(RunSequenceTest, ShownPageOpensTheDropFileTwiceThenTheUserAndScreenFiles) {
    console.type("yk");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(files.opened,
              (std::vector<std::string>{"/bbs/MOXPEEK.DRP", "/bbs/MOXPEEK.DRP", "/bbs/data/USER.LST", "MOXPEEK.ANS"}));
    EXPECT_EQ(console.output.substr(console.output.size() - KEY_WAIT_END.size()), KEY_WAIT_END);
}

TEST_F(RunSequenceTest, ACallerGoneAtAnyWriteEndsAsAHangUp) {
    // Whichever write finds nobody there (the one that ends the page's
    // frame among them), the run ends with the hang-up's status.
    console.type("yk");
    ASSERT_EQ(run(), 0);
    const std::size_t writes = console.writes.size();
    ASSERT_GT(writes, 3u);
    for (std::size_t gone = 0; gone < writes; ++gone) {
        SCOPED_TRACE(gone);
        console.clear();
        begin_run({&console, &clock, &files, &dos});
        console.type("yk");
        console.gone_at_write = gone;
        EXPECT_EQ(run(), EXIT_HANGUP);
    }
}

TEST_F(RunSequenceTest, BreakEndsWithoutResetOrClear) {
    console.type("y");
    console.type("\x03", 5000);
    EXPECT_EQ(run(), EXIT_BREAK);
    EXPECT_EQ(console.output.substr(console.output.size() - 5), "\x1b[11D");
}

}  // namespace
}  // namespace moxpeek::testing

namespace moxpeek::testing {
namespace {

// A failure nothing in the run expected still ends in the door's error
// form, with status 2, and the output written before it is kept.
class ThrowingFiles final : public FileSystem {
public:
    std::unique_ptr<ReadFile> open(const std::string&) override { throw std::runtime_error("the disk is on fire"); }
    bool exists(const std::string&) override { return false; }
    std::vector<std::string> list(const std::string&) override { return {}; }
    std::string failure_reason(const std::string&) override { return "on fire"; }
    std::string current_directory() override { return "/"; }
};

TEST_F(FakePlatformTest, AnUnexpectedFailureIsAnErrorEnd) {
    ThrowingFiles throwing;
    begin_run({&console, &clock, &throwing, &dos});
    const char* argv[] = {"moxpeek", "/bbs/MOXPEEK.DRP"};
    EXPECT_EQ(run_door(2, argv), EXIT_NO_DATA);
    EXPECT_EQ(console.output, "\r\n## Error:  the disk is on fire. \r\n");
}

}  // namespace
}  // namespace moxpeek::testing
