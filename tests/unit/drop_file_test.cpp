// The drop file as the door reads it: the gate on line 14, and the user
// number, data directory and system name from lines 1, 18 and 22, with the
// consequences of bounded line reads on long, short and missing lines.
#include "hostdata/drop_file.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "driver/run.hpp"
#include "hostdata/host_data.hpp"
#include "support/drop_files.hpp"
#include "support/fake_platform_test.hpp"

namespace moxpeek::testing {
namespace {

constexpr const char* PATH = "/bbs/MOXPEEK.DRP";

// A line the map leaves out gets a text of its own number, so that a value read from the wrong
// line shows which line it came from: "L17" where "L18" was due is a shift by one. With last_ended
// false the last line has no line end.
std::string drop_file(std::map<int, std::string> lines, int count = 22, const char* end = "\r\n",
                      bool last_ended = true) {
    return numbered_lines(std::move(lines), count, end, last_ended);
}

class DropFileTest : public FakePlatformTest {};

struct GateCase {
    const char* name;
    std::string text;
    bool open;
};

TEST_F(DropFileTest, GateOnLineFourteen) {
    const std::string long_line(100, 'x');
    const GateCase cases[] = {
        {"zero closes", drop_file({{14, "0"}}), false},
        {"zero and more closes", drop_file({{14, "0 yes"}}), false},
        {"one opens", drop_file({{14, "1"}}), true},
        {"empty line opens", drop_file({{14, ""}}), true},
        {"blank before zero opens", drop_file({{14, " 0"}}), true},
        {"thirteen lines open", drop_file({}, 13), true},
        {"empty file opens", "", true},
        {"line feeds alone", drop_file({{14, "0"}}, 22, "\n"), false},
        {"a long early line makes line 13 the tested one", drop_file({{3, long_line}, {13, "0"}, {14, "1"}}), false},
        {"a long early line hides line 14", drop_file({{3, long_line}, {14, "0"}}), true},
        {"line 13 of 79 characters: its line feed is tested", drop_file({{13, std::string(79, 'x')}, {14, "0"}}), true},
        {"line 13 of 80 characters: its last one is tested", drop_file({{13, std::string(79, 'x') + "0"}, {14, "1"}}),
         false},
        {"Ctrl-Z ends the file before line 14", drop_file({{5, "a\x1a"}, {14, "0"}}), true},
        {"CR bytes vanish", drop_file({{14, "\r\r0"}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files.files[PATH] = c.text;
        EXPECT_EQ(check_drop_file(PATH), c.open ? Gate::Open : Gate::Closed);
    }
    EXPECT_EQ(console.output, "") << "the gate writes nothing";
}

TEST_F(DropFileTest, UnopenableFileEndsTheRunAtTheGate) {
    EXPECT_EQ(check_drop_file("/nowhere/MOXPEEK.DRP"), Gate::Unreadable);
    EXPECT_EQ(console.output, "") << "the reader reports nothing itself";
    // The same path through a whole run: the gate's own reading stays silent, and it is run_door
    // that writes the error and picks the exit status.
    const char* argv[] = {"moxpeek", "/nowhere/MOXPEEK.DRP"};
    EXPECT_EQ(run_door(2, argv), EXIT_NO_DATA) << "the run went on";
    EXPECT_EQ(console.output, "\r\n## Error:  unable to read data from /nowhere/MOXPEEK.DRP. \r\n");
    EXPECT_FALSE(read_drop_file("/nowhere/MOXPEEK.DRP"));
}

struct ValuesCase {
    const char* name;
    std::string text;
    std::int16_t user_number;
    std::string data_directory;
    std::string system_name;
};

TEST_F(DropFileTest, ValuesFromLinesOneEighteenAndTwentyTwo) {
    const std::string dir80 = std::string(79, 'd') + "e";
    const ValuesCase cases[] = {
        {"plain", drop_file({{1, "12"}, {18, "C:\\PCB\\"}, {22, "My BBS"}}), 12, "C:\\PCB\\", "My BBS"},
        {"leading blanks", drop_file({{1, "  12"}}), 12, "L18", "L22"},
        {"no digits", drop_file({{1, "none"}}), 0, "L18", "L22"},
        {"negative", drop_file({{1, "-3"}}), -3, "L18", "L22"},
        {"low 16 bits only", drop_file({{1, "65536"}}), 0, "L17", "L21"},
        {"65535 is -1", drop_file({{1, "65535"}}), -1, "L17", "L21"},
        {"five characters count", drop_file({{1, "123456"}}), 12345, "L17", "L21"},
        {"five blanks give 0", drop_file({{1, "     7"}}), 0, "L17", "L21"},
        {"line 1 of five characters shifts the rest", drop_file({{1, "00042"}}), 42, "L17", "L21"},
        {"line 1 of 84 characters shifts by one", drop_file({{1, std::string(84, '9')}}),
         static_cast<std::int16_t>(99999), "L17", "L21"},
        {"line 1 of 85 characters shifts by two", drop_file({{1, std::string(85, '9')}}),
         static_cast<std::int16_t>(99999), "L16", "L20"},
        {"long line 18", drop_file({{18, dir80 + "tail"}}), 0, std::string(79, 'd'), "L21"},
        {"last line without its line feed", drop_file({{22, "MyBBS"}}, 22, "\r\n", false), 0, "L18", "MyBB"},
        {"line feeds only", drop_file({{22, "MyBBS"}}, 22, "\n"), 0, "L18", "MyBBS"},
        {"twenty lines", drop_file({}, 20), 0, "L18", "L20"},
        {"seventeen lines", drop_file({}, 17), 0, "L17", ""},
        {"empty file", "", 0, "", ""},
        {"Ctrl-Z ends it", drop_file({{1, "7"}, {10, "xy\x1a"}}), 7, "x", ""},
        {"a percent sign is text", drop_file({{22, "100% BBS %s"}}), 0, "L18", "100% BBS %s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from zeros, since some rows expect an empty text or 0 that the row before would
        // otherwise have left behind.
        host = HostData{};
        files.files[PATH] = c.text;
        ASSERT_TRUE(read_drop_file(PATH));
        EXPECT_EQ(host.user_number, c.user_number);
        EXPECT_EQ(std::string(host.data_directory), c.data_directory);
        EXPECT_EQ(std::string(host.system_name), c.system_name);
    }
}

}  // namespace
}  // namespace moxpeek::testing

namespace moxpeek::testing {
namespace {

// The point is what marks the value as seconds: "15283" without one gives no time, and neither do
// a sign, a second point or trailing text. Half a second gives 1, not 0.
TEST_F(DropFileTest, TheCallersTimeAsTheDoorsOwnHostWritesIt) {
    // Line 16: the seconds left with a decimal point, as CHAIN.TXT's host
    // writes them; anything else there is no time at all.
    const struct {
        const char* line_16;
        std::optional<std::uint64_t> seconds;
    } cases[] = {
        {"   15283.00", 15283},
        {"90.", 90},
        {"0.5", 1},
        {"15283", std::nullopt},
        {"0.00", std::nullopt},
        {"1.2.3", std::nullopt},
        {"-5.00", std::nullopt},
        {"5.00 s", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line_16);
        // A new run for each row, because rows that expect no time follow rows that found one.
        begin_run({&console, &clock, &files, &dos});
        files.files[PATH] = drop_file({{1, "1"}, {14, "1"}, {16, c.line_16}});
        ASSERT_EQ(take_drop_file(PATH), Gate::Open);
        EXPECT_EQ(host.time_limit_seconds, c.seconds);
    }
    // After a byte-order mark, every bounded read is as if it were not there.
    begin_run({&console, &clock, &files, &dos});
    files.files[PATH] = "\xef\xbb\xbf" + drop_file({{1, "12345"}, {14, "0"}});
    EXPECT_EQ(take_drop_file(PATH), Gate::Closed);
    EXPECT_TRUE(host.byte_order_mark);
    ASSERT_TRUE(read_drop_file(PATH));
    EXPECT_EQ(host.user_number, 12345);
}

}  // namespace
}  // namespace moxpeek::testing
