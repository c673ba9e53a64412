// BBSDEV.DRP: which files are valid, the page it gives, its gate, the
// caller's time from the logoff time, the caller's line and character set;
// and a UTF-8 caller's bytes, whatever the drop file.
#include <gtest/gtest.h>

#include "driver/run.hpp"
#include "support/drop_files.hpp"
#include "support/fake_platform_test.hpp"
#include "support/screen_bytes.hpp"

namespace moxpeek::testing {
namespace {

class BbsDevTest : public FakePlatformTest {
protected:
    void SetUp() override {
        FakePlatformTest::SetUp();
        files.files["MOXPEEK.ANS"] = "art";
    }
    // Runs the door as `args` ("moxpeek" first) with `keys` typed.
    int run(std::vector<const char*> args, const std::string& keys = "yk") {
        console.type(keys);
        begin_run({&console, &clock, &files, &dos, &lines, &environment});
        return run_door(static_cast<int>(args.size()), args.data());
    }
    int run_file(const std::string& text, const std::string& keys = "yk") {
        files.files["/bbs/BBSDEV.DRP"] = text;
        return run({"moxpeek", "/bbs/BBSDEV.DRP"}, keys);
    }
    // What the door wrote after the screen file, up to the key wait.
    std::string values() const {
        const auto start = console.output.find("art");
        const auto end = console.output.find("\x1b[22;35H");
        return start == std::string::npos || end == std::string::npos
                   ? ""
                   : console.output.substr(start + 3, end - start - 3);
    }

    FakeLines lines;
    FakeEnvironment environment;
};

const std::string TODAY = "\x1b[6;16HSat Jul 08 14:03:09 1995\r\n";
const std::string NOT_VALID = "\r\n## Error:  unable to read data from /bbs/BBSDEV.DRP. \r\n";

TEST_F(BbsDevTest, ThePlacesItCarries) {
    const struct {
        const char* name;
        std::string text;
        std::string values;
    } cases[] = {
        {"a code page 437 caller: the board's name converted", bbsdev_drp(),
         "\x1b[1;34;40m\x1b[5;23HCaf\x82 Mox" + TODAY +
             "\x1b[9;20HAda"    // the alias, without a number
             "\x1b[13;63H30"},  // the access level: the security level
        {"a character code page 437 lacks, an access level in words, no logoff time, LF alone",
         bbsdev_drp({{4, "Ada \xe2\x98\x83"}, {17, "sysop"}, {11, ""}}, "\n"),
         "\x1b[1;34;40m\x1b[5;23HCaf\x82 Mox" + TODAY + "\x1b[9;20HAda ?\x1b[13;63Hsysop"},
        {"a byte-order mark, as Windows editors save the file", "\xef\xbb\xbf" + bbsdev_drp(),
         "\x1b[1;34;40m\x1b[5;23HCaf\x82 Mox" + TODAY + "\x1b[9;20HAda\x1b[13;63H30"},
        {"a later minor with a line more", bbsdev_drp({{1, "1.1"}}) + "more\r\n",
         "\x1b[1;34;40m\x1b[5;23HCaf\x82 Mox" + TODAY + "\x1b[9;20HAda\x1b[13;63H30"},
        {"a board's name that passes column 79, in characters", bbsdev_drp({{15, std::string(60, 'x') + "\xc3\xa9"}}),
         "\x1b[1;34;40m\x1b[5;23H" + std::string(57, 'x') + TODAY + "\x1b[9;20HAda\x1b[13;63H30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        files.opened.clear();
        EXPECT_EQ(run_file(c.text), 0);
        EXPECT_EQ(values(), c.values);
        EXPECT_EQ(files.opened, (std::vector<std::string>{"/bbs/BBSDEV.DRP", "MOXPEEK.ANS"})) << "no USER.LST";
    }
}

TEST_F(BbsDevTest, FilesThatAreNoValidBbsDevDrp) {
    std::string invalid_utf8 = bbsdev_drp({{15, "Caf\xe9"}});
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a bare CR", bbsdev_drp({{4, "A\rda"}})},
        {"major version 2", bbsdev_drp({{1, "2.0"}})},
        {"18 lines", bbsdev_drp().substr(0, bbsdev_drp().rfind("N\r\n"))},
        {"20 lines in version 1.0", bbsdev_drp() + "more\r\n"},
        {"not UTF-8", invalid_utf8},
        {"no alias", bbsdev_drp({{4, ""}})},
        {"no user key", bbsdev_drp({{5, ""}})},
        {"a width of 0", bbsdev_drp({{6, "0"}})},
        {"a height of 65536", bbsdev_drp({{7, "65536"}})},
        {"ANSI neither Y nor N", bbsdev_drp({{8, "yes"}})},
        {"a logoff time of another form", bbsdev_drp({{11, "1995-07-08 15:33:09"}})},
        {"a logoff time of February 31", bbsdev_drp({{11, "2027-02-31T10:00:00Z"}})},
        {"an unknown type of line", bbsdev_drp({{2, "modem"}})},
        {"a socket without a descriptor", bbsdev_drp({{2, "socket"}, {3, "x"}})},
        {"an access level of another kind", bbsdev_drp({{17, "admin"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        EXPECT_EQ(run_file(c.text), 2);
        EXPECT_EQ(console.output, NOT_VALID);
    }
}

TEST_F(BbsDevTest, TheGateAndTheCallersTime) {
    EXPECT_EQ(run_file(bbsdev_drp({{8, "N"}})), 1) << "no ANSI";
    EXPECT_EQ(console.output, "");

    // Logged off already: no time left, the question times out at once.
    console.clear();
    clock.now_ms = 0;
    EXPECT_EQ(run_file(bbsdev_drp({{11, "1995-07-08T14:00:00Z"}}), ""), 0);
    EXPECT_EQ(console.output.substr(console.output.size() - 4), "\r\n\r\n");
    EXPECT_EQ(clock.now_ms, 0u);

    // Two minutes ahead: the key wait ends then.
    console.clear();
    EXPECT_EQ(run_file(bbsdev_drp({{11, "1995-07-08T14:05:09Z"}}), "y"), 0);
    EXPECT_GE(clock.now_ms, 120000u);
    EXPECT_LT(clock.now_ms, 121400u);
    EXPECT_EQ(console.output.substr(console.output.size() - KEY_WAIT_END.size()), KEY_WAIT_END);
}

TEST_F(BbsDevTest, TheCallersLine) {
    FakeConsole socket(log, clock);
    lines.usable[0] = {LineType::Raw, &socket};  // descriptor 0 is a real one here
    socket.type("yk");
    EXPECT_EQ(run_file(bbsdev_drp({{2, "socket"}, {3, "0"}}), ""), 0);
    EXPECT_EQ(console.output, "");
    EXPECT_NE(socket.output.find("Would you like"), std::string::npos);

    for (const char* hardware : {"serial", "winserial", "uart", "fossil"}) {
        SCOPED_TRACE(hardware);
        console.clear();
        lines.standard = StandardInput::Terminal;  // no help: the file says where the caller is
        EXPECT_EQ(run_file(bbsdev_drp({{2, hardware}, {3, "COM1"}})), 2);
        EXPECT_EQ(console.output, "\r\n## Error:  unable to use the caller's line. \r\n");
    }
}

TEST_F(BbsDevTest, NamedByTheEnvironmentWhenThereIsNoArgument) {
    files.files["/bbs/node1/bbsdev.drp"] = bbsdev_drp();
    environment.variables["BBSDEV_DRP"] = "/bbs/node1/bbsdev.drp";
    EXPECT_EQ(run({"moxpeek"}), 0);
    EXPECT_NE(values().find("Caf\x82 Mox"), std::string::npos);

    // Whatever the variable's file is called, it is a BBSDEV.DRP.
    console.clear();
    files.files["/bbs/node1/node1.drp"] = bbsdev_drp();
    environment.variables["BBSDEV_DRP"] = "/bbs/node1/node1.drp";
    EXPECT_EQ(run({"moxpeek"}), 0) << console.output;
    EXPECT_NE(values().find("Caf\x82 Mox"), std::string::npos);
    environment.variables["BBSDEV_DRP"] = "/bbs/node1/bbsdev.drp";

    // Named by the argument, a file of that name in another case is one too.
    console.clear();
    EXPECT_EQ(run({"moxpeek", "/bbs/node1/bbsdev.drp"}), 0);
    EXPECT_NE(values().find("Caf\x82 Mox"), std::string::npos);

    // Unset: the usage text.
    console.clear();
    environment.variables.clear();
    EXPECT_EQ(run({"moxpeek"}), 1);
    EXPECT_NE(console.output.find("MOXPEEK %1"), std::string::npos);
}

TEST_F(BbsDevTest, AUtf8CallerGetsUtf8) {
    for (const char* name : {"UTF-8", "utf8"}) {
        SCOPED_TRACE(name);
        console.clear();
        files.files["MOXPEEK.ANS"] = "\xdb\xb0";
        EXPECT_EQ(run_file(bbsdev_drp({{12, name}, {4, "Ada \xe2\x98\x83"}})), 0);
        // The question's blocks and shades, the screen file, and the host's
        // UTF-8 values as they are.
        EXPECT_EQ(console.output.substr(0, 25), "\r\n\x1b[0;34m\xe2\x96\x84\xe2\x96\x92 \x1b[0;1;34m");
        EXPECT_NE(console.output.find(CLEARED + "\xe2\x96\x88\xe2\x96\x91"), std::string::npos);
        EXPECT_NE(console.output.find("\x1b[5;23HCaf\xc3\xa9 Mox"), std::string::npos);
        EXPECT_NE(console.output.find("\x1b[9;20HAda \xe2\x98\x83"), std::string::npos);
    }
    // A character set the door does not know is code page 437.
    console.clear();
    files.files["MOXPEEK.ANS"] = "\xdb";
    EXPECT_EQ(run_file(bbsdev_drp({{12, "KOI8-R"}})), 0);
    EXPECT_NE(console.output.find(CLEARED + "\xdb"), std::string::npos);
}

TEST_F(BbsDevTest, TheSysopChoosesForFilesThatNameNoCharacterSet) {
    files.files["/bbs/DOOR.SYS"] = door_sys();
    files.files["MOXPEEK.ANS"] = "\xb2";
    EXPECT_EQ(run({"moxpeek", "--charset=utf-8", "/bbs/DOOR.SYS"}), 0);
    EXPECT_NE(console.output.find(CLEARED + "\xe2\x96\x93"), std::string::npos);
    EXPECT_NE(console.output.find("\x1b[9;20HADA LOVELACE #2"), std::string::npos);

    console.clear();
    EXPECT_EQ(run({"moxpeek", "--charset=cp437", "/bbs/DOOR.SYS"}), 0);
    EXPECT_NE(console.output.find(CLEARED + "\xb2"), std::string::npos);

    // The file's own word wins over the sysop's.
    console.clear();
    files.files["/bbs/BBSDEV.DRP"] = bbsdev_drp();
    EXPECT_EQ(run({"moxpeek", "--charset=utf-8", "/bbs/BBSDEV.DRP"}), 0);
    EXPECT_NE(console.output.find(CLEARED + "\xb2"), std::string::npos);

    console.clear();
    EXPECT_EQ(run({"moxpeek", "--charset=latin-1", "/bbs/DOOR.SYS"}), 2);
    EXPECT_EQ(console.output, "\r\n## Error:  unknown character set latin-1 (utf-8 or cp437). \r\n");
}

}  // namespace
}  // namespace moxpeek::testing
