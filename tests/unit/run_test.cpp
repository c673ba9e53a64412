// The run sequence's order, seen through the files it opens.
#include "driver/run.hpp"

#include <gtest/gtest.h>

#include "support/fake_platform_test.hpp"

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

TEST_F(RunSequenceTest, ShownPageReadsEachFileOnceInOrder) {
    console.type("yk");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(files.opened,
              (std::vector<std::string>{"/bbs/MOXPEEK.DRP", "/bbs/MOXPEEK.DRP", "/bbs/data/USER.LST", "MOXPEEK.ANS"}));
    EXPECT_EQ(console.output.substr(console.output.size() - 13), "\x1b[0;0;40m\x1b[2J");
}

TEST_F(RunSequenceTest, BreakEndsWithoutResetOrClear) {
    console.type("y");
    console.type("\x03", 5000);
    EXPECT_EQ(run(), EXIT_BREAK);
    EXPECT_EQ(console.output.substr(console.output.size() - 5), "\x1b[11D");
}

}  // namespace
}  // namespace moxpeek::testing
