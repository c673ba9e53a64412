// The statistics page byte for byte: the screen file, then the twenty
// values over it, on every kind of line.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <map>

#include "e2e/expect.hpp"

namespace moxpeek::e2e {
namespace {

// The values of sample_caller() as user 1 of "Moxie BBS", with its date.
std::string sample_overlay(const std::string& date) {
    return "\x1b[1;34;40m"        // bold blue
           "\x1b[5;23HMoxie BBS"  // system name
           "\x1b[6;16H" +
           date +
           "\r\n"                       // date and time with its line end
           "\x1b[9;20HAda Lovelace #1"  // name and user number
           "\x1b[10;23HLondon, UK"
           "\x1b[11;26H212"
           "\x1b[12;24H33600bps"
           "\x1b[13;25H15360K"
           "\x1b[14;25H2048K"
           "\x1b[15;28H90 minutes"
           "\x1b[16;25H<not forwarded>"
           "\x1b[17;22H17"
           "\x1b[18;22H60"
           "\x1b[11;52HA"
           "\x1b[12;52H30"
           "\x1b[13;63H7"
           "\x1b[14;70H2"
           "\x1b[15;63H48"
           "\x1b[16;63H5"
           "\x1b[17;59HAnalytical"
           "\x1b[18;61H3"
           "\x1b[22;35H";  // the key wait's place
}

class PageTest : public ::testing::TestWithParam<Line> {};

TEST_P(PageTest, WholeRunForAFullRecord) {
    HostInstall install;
    install.set_users({UserRecord{}, sample_caller()});
    install.set_screen("Line one\nLine two\r\n\x1a\xdb");
    time_t before = door_clock_now();
    Finished end = run_with_keys(install, "Yx", GetParam());  // a key typed ahead: no animation
    time_t after = door_clock_now();
    std::string date = date_written(end.output, before, after);
    ASSERT_NE(date, "") << "no date of this run at row 6";
    EXPECT_EQ(end.output, PROMPT + CLEARED + "Line one\r\nLine two\r\r\n\x1a\xdb" +  // the screen file, LF as CR LF
                              sample_overlay(date) + KEY_WAIT_END);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.errors, "");
}

TEST(PageToAFile, SameBytesWhenOutputIsARegularFile) {
    // Output to a file is block-buffered; it must still be every byte, in
    // order, flushed at the end.
    HostInstall install;
    install.set_users({UserRecord{}, sample_caller()});
    install.set_screen(std::string(3000, '\xb0') + "\n");
    const std::string file = install.dir.path() + "/out.bin";
    DoorProcess door(Line::Pipes, {install.drop_file}, install.dir.path(),
                     {"sh", "-c", "exec \"$0\" \"$@\" > \"" + file + "\""});
    door.type("Yx");
    door.end_input();
    time_t before = door_clock_now();
    Finished end = door.finish();
    time_t after = door_clock_now();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.output, "") << "nothing on the line itself";
    std::ifstream in(file, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string date = date_written(written, before - 1, after);
    ASSERT_NE(date, "");
    EXPECT_EQ(written, PROMPT + CLEARED + std::string(3000, '\xb0') + "\r\n" + sample_overlay(date) + KEY_WAIT_END);
}

INSTANTIATE_TEST_SUITE_P(Lines, PageTest, ::testing::Values(Line::Terminal, Line::Pipes, Line::Socket),
                         [](const auto& info) { return line_name(info.param); });

struct ValueCase {
    const char* name;
    UserRecord record;
    std::string position;
    std::string shown;
};

TEST(PageValues, AsTheRecordHoldsThem) {
    auto caller = [] { return sample_caller(); };
    const ValueCase cases[] = {
        {"90 seconds: 1.5 rounds to 2", caller().f32(876, 90.0f), "\x1b[15;28H", "2 minutes"},
        {"150 seconds: 2.5 rounds to 2", caller().f32(876, 150.0f), "\x1b[15;28H", "2 minutes"},
        {"210 seconds: 3.5 rounds to 4", caller().f32(876, 210.0f), "\x1b[15;28H", "4 minutes"},
        {"30 seconds: 0.5 rounds to 0", caller().f32(876, 30.0f), "\x1b[15;28H", "0 minutes"},
        {"31 seconds", caller().f32(876, 31.0f), "\x1b[15;28H", "1 minutes"},
        {"a negative time", caller().f32(876, -20.0f), "\x1b[15;28H", "-0 minutes"},
        {"forwarded", caller().u16(688, 5).u16(690, 2), "\x1b[16;25H", "5@2"},
        {"not forwarded though a system is set", caller().u16(688, 0).u16(690, 9), "\x1b[16;25H", "<not forwarded>"},
        {"total of 1, 2 and 3", caller().u16(696, 1).u16(722, 2).u16(698, 3), "\x1b[18;22H", "6"},
        {"total past 16 bits", caller().u16(696, 65535).u16(722, 1).u16(698, 0), "\x1b[18;22H", "0"},
        {"a text to the record's end", caller().text(174, std::string(850, 'z')), "\x1b[17;59H", std::string(850, 'z')},
        {"a percent sign", caller().text(0, std::string_view("100%s%d\0", 8)), "\x1b[9;20H", "100%s%d #1"},
        {"a zero character", caller().u8(496, 0), "\x1b[11;52H", std::string(1, '\0')},
    };
    HostInstall install;
    install.set_screen("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install.set_users({UserRecord{}, c.record});
        Finished end = run_with_keys(install, "yx");
        EXPECT_EQ(value_at(end.output, c.position), c.shown);
        EXPECT_EQ(end.status, 0);
    }
}

TEST(PageValues, RecordsThatAreNotThere) {
    // The zero record: empty texts, zeros, "<not forwarded>" and a zero byte.
    const std::string zero_page = std::string("\x1b[1;34;40m\x1b[5;23HMoxie BBS\x1b[6;16H") + "DATE" +
                                  "\r\n\x1b[9;20H #U\x1b[10;23H\x1b[11;26H0\x1b[12;24H0bps\x1b[13;25H0K"
                                  "\x1b[14;25H0K\x1b[15;28H0 minutes\x1b[16;25H<not forwarded>"
                                  "\x1b[17;22H0\x1b[18;22H0\x1b[11;52H" +
                                  '\0' +
                                  "\x1b[12;52H0\x1b[13;63H0\x1b[14;70H0\x1b[15;63H0\x1b[16;63H0\x1b[17;59H"
                                  "\x1b[18;61H0\x1b[22;35H";
    HostInstall install;
    install.set_screen("");
    const struct {
        const char* name;
        std::map<int, std::string> drop_lines;
        std::string shown_number;
        std::size_t records;
    } cases[] = {
        {"past the last record", {{1, "5"}}, "5", 3},
        {"negative: not record 0", {{1, "-1"}}, "65535", 3},
        // Five characters leave line 1's end for the next read, so every
        // later line comes one read early.
        {"most negative", {{1, "32768"}, {17, install.data_directory}, {21, "Moxie BBS"}}, "32768", 3},
        {"empty user file", {{1, "0"}}, "0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install.set_drop_file(c.drop_lines);
        install.set_users(std::vector<UserRecord>(c.records, sample_caller()));
        time_t before = door_clock_now();
        Finished end = run_with_keys(install, "yx");
        std::string date = date_written(end.output, before, door_clock_now());
        std::string expected = zero_page;
        expected.replace(expected.find("DATE"), 4, date);
        expected.replace(expected.find(" #U"), 3, " #" + c.shown_number);
        EXPECT_EQ(end.output, PROMPT + CLEARED + expected + KEY_WAIT_END);
    }
}

TEST(PageValues, ShortUserFileLeavesTheRestZero) {
    // Record 2 of a file that ends 700 bytes into it: the fields from 700 on
    // show as zeros, those before it as the record has them.
    HostInstall install;
    install.set_screen("");
    install.set_drop_file({{1, "2"}});
    std::string file = UserRecord{}.bytes + UserRecord{}.bytes + sample_caller().bytes;
    file.resize(2048 + 700);
    install.set_user_file(file);
    Finished end = run_with_keys(install, "yx");
    EXPECT_EQ(value_at(end.output, "\x1b[9;20H"), "Ada Lovelace #2");
    EXPECT_EQ(value_at(end.output, "\x1b[11;26H"), "212");        // 694, read
    EXPECT_EQ(value_at(end.output, "\x1b[12;24H"), "0bps");       // 718, beyond the end
    EXPECT_EQ(value_at(end.output, "\x1b[15;28H"), "0 minutes");  // 876, beyond the end
    EXPECT_EQ(value_at(end.output, "\x1b[18;22H"), "30");         // 696 and 698 read, 722 not
}

}  // namespace
}  // namespace moxpeek::e2e
