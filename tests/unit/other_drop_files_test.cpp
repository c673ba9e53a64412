// Other hosts' drop files: which file is which, how their lines are read,
// the page each one gives, their gates, the caller's time, and the telnet
// line of DOOR32.SYS.
#include "hostdata/other_drop_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "driver/run.hpp"
#include "hostdata/drop_file.hpp"
#include "platform/telnet_line.hpp"
#include "screen/prompt.hpp"
#include "support/drop_files.hpp"
#include "support/fake_platform_test.hpp"
#include "support/screen_bytes.hpp"
#include "support/user_records.hpp"

namespace moxpeek::testing {
namespace {

// The text goes through a fake file, so the tests use the same reading as a run does. The file
// system is gone when this returns, so the lines have to hold their own copy of the text.
DropLines lines_of(const std::string& text) {
    FakeFileSystem files;
    files.files["f"] = text;
    DropLines lines;
    lines.read(*files.open("f"));
    return lines;
}

TEST(DropFileFormat, FromTheNameAndTheFirstLines) {
    const struct {
        const char* path;
        std::string text;
        DropFormat format;
    } cases[] = {
        {"/bbs/node1/DOOR.SYS", door_sys(), DropFormat::DoorSys},
        {"door.sys", door_sys({{1, "com1:"}}), DropFormat::DoorSys},
        {"DOOR.SYS", door_sys({{1, "COM0"}}), DropFormat::DoorSys},
        {"DOOR.SYS", door_sys({{1, "COM0:STDIO"}}), DropFormat::DoorSys},
        {"DOOR.SYS", door_sys({{1, "12"}}), DropFormat::Own},  // a user number: the door's own
        {"DOOR.SYS", "", DropFormat::Own},
        {"/bbs/DOOR.SYS.bak", door_sys(), DropFormat::Own},
        {"DROP.TXT", door_sys(), DropFormat::Own},
        {"/bbs/DOOR32.SYS", door32_sys(), DropFormat::Door32Sys},
        {"door32.sys", door32_sys({{1, "2"}, {2, "-1"}}), DropFormat::Door32Sys},
        {"DOOR32.SYS", door32_sys({{1, "22"}}), DropFormat::Own},
        {"DOOR32.SYS", door32_sys({{2, "socket"}}), DropFormat::Own},
        {"DORINFO1.DEF", dorinfo_def(), DropFormat::DorInfo},
        {"/bbs/dorinfoa.def", dorinfo_def({{4, "com0"}}), DropFormat::DorInfo},
        {"DORINFO12.DEF", dorinfo_def(), DropFormat::Own},
        {"DORINFO_.DEF", dorinfo_def(), DropFormat::Own},
        {"DORINFO1.DEF", dorinfo_def({{4, "38400"}}), DropFormat::Own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The names of the formats are compared, so a failure prints words and not an enumerator's
        // number.
        EXPECT_STREQ(format_name(recognise_drop_file(format_by_name(c.path), lines_of(c.text))), format_name(c.format));
    }
}

TEST(DropFileFormat, NamedByTheHostsOwnKindOfPath) {
    // DOS and Windows hosts name the file with a drive and backslashes; on
    // POSIX a backslash is part of a name.
    const struct {
        const char* separators;
        const char* path;
        std::string text;
        DropFormat format;
    } cases[] = {
        {"/\\:", "C:\\BBS\\NODE1\\DOOR.SYS", door_sys(), DropFormat::DoorSys},
        {"/\\:", "C:DORINFO1.DEF", dorinfo_def(), DropFormat::DorInfo},
        {"/\\:", "D:\\WC/door32.sys", door32_sys(), DropFormat::Door32Sys},
        {"/", "C:\\BBS\\NODE1\\DOOR.SYS", door_sys(), DropFormat::Own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FakeFileSystem files;
        files.path_separators = c.separators;
        Platform p;
        p.files = &files;
        // format_by_name takes only the path, so the separators it splits at come from the
        // platform installed here.
        install_platform(p);
        EXPECT_STREQ(format_name(recognise_drop_file(format_by_name(c.path), lines_of(c.text))), format_name(c.format));
    }
    // The installed platform points at the fake of the last pass, which no longer exists after the
    // loop. An empty platform keeps later tests from reaching it.
    install_platform(Platform{});
}

TEST(DropLines, LineEndsCtrlZLongLinesAndNumbers) {
    const std::string long_line(10000, 'x');
    // The literal is broken after the Ctrl-Z because the "a" of "after" would otherwise be read as
    // a hex digit of the escape.
    DropLines l = lines_of("a\r\nb\n\r\n  42 apples\n" + long_line +
                           "\r\n99999999999\nno digits\n\t7\nz\x1a"
                           "after");
    EXPECT_EQ(*l.text(1), "a");
    // number() and integer() differ in what may follow the digits. "  42 apples" is 42 to
    // number(), which skips blanks and stops at the first other character. integer() wants the
    // whole line to be a number, with blanks around it allowed, so " -5 " is -5 and "5x" is
    // nothing.
    EXPECT_EQ(*l.text(2), "b");
    EXPECT_EQ(*l.text(3), "");
    EXPECT_EQ(l.number(4), 42u);
    EXPECT_EQ(l.text(5)->size(), DropLines::MAX_LINE_LENGTH) << "a long line is cut";
    EXPECT_EQ(l.number(6), 4294967295u) << "too large stays at the largest";
    EXPECT_EQ(l.number(7), std::nullopt);
    EXPECT_EQ(l.number(8), 7u);
    EXPECT_EQ(*l.text(9), "z");
    EXPECT_EQ(l.text(10), nullptr) << "a Ctrl-Z ends the file";
    EXPECT_EQ(l.number(3), std::nullopt);

    // A last line without a line end is kept whole here, unlike in the door's own format, whose
    // reader drops the last character read.
    DropLines last = lines_of("1\nno line end");
    EXPECT_EQ(*last.text(2), "no line end");
    EXPECT_EQ(last.integer(1), 1);
    EXPECT_EQ(lines_of(" -5 \n").integer(1), -5);
    EXPECT_EQ(lines_of("5x\n").integer(1), std::nullopt);
}

TEST(DropLines, AFileWithoutLinesIsReadNoFurtherThanItsBound) {
    // A file of NULs has no line end to stop at: the reader stops at its
    // byte bound, not at the end of however much there is.
    const std::string nuls(4 * DropLines::MAX_BYTES, '\0');
    // A file that keeps its position in sight, so that the test can tell how far the reader went
    // and not only what it kept. It refers to the text and does not copy it, so the text has to
    // outlive it.
    struct Counting final : ReadFile {
        explicit Counting(const std::string& data) : data_(data) {}
        std::size_t read(void* buffer, std::size_t n) override {
            const std::size_t take = std::min(n, data_.size() - position_);
            std::memcpy(buffer, data_.data() + position_, take);
            position_ += take;
            return take;
        }
        bool seek(std::uint64_t position) override { return position_ = position, true; }
        std::uint64_t size() override { return data_.size(); }
        std::string error() const override { return ""; }
        const std::string& data_;
        std::size_t position_ = 0;
    } file(nuls);
    DropLines lines;
    lines.read(file);
    // The 512 bytes allow for a reader that fetches blocks and notices its bound only after the
    // last one. Reading to the end would leave the position at four times MAX_BYTES.
    EXPECT_LE(file.position_, DropLines::MAX_BYTES + 512);
    EXPECT_EQ(*lines.text(1), "") << "a NUL ends the line's text";
}

// ------------------------------------------------------------- whole runs

class OtherHostTest : public FakePlatformTest {
protected:
    // One whole run of the door, returning its exit status. In the default keys "y" answers the
    // question and "k" ends the key wait. A test that types its own keys beforehand passes "" so
    // that nothing is put behind them.
    int run(const std::string& path, const std::string& text, const std::string& keys = "yk") {
        files.files[path] = text;
        files.files["MOXPEEK.ANS"] = "art";
        console.type(keys);
        const char* argv[] = {"moxpeek", path.c_str()};
        return run_door(2, argv);
    }
    // The page's values: what the door wrote after the screen file, up to
    // the key wait.
    std::string values() const {
        // The screen file is just "art", which marks where the values begin, 3 bytes further on.
        // Without it, or without the key wait's cursor move, the result is empty, so a test that
        // wants only to know whether a page was shown compares with "".
        auto start = console.output.find("art");
        auto end = console.output.find("\x1b[22;35H");
        return start == std::string::npos || end == std::string::npos
                   ? ""
                   : console.output.substr(start + 3, end - start - 3);
    }
};

const std::string PAGE_START = "\x1b[1;34;40m";
// The escape sequence puts the cursor at row 6, column 16, row first, as in the other places
// below. The date is the fake clock's, so it is the same in each run.
const std::string TODAY = "\x1b[6;16HSat Jul 08 14:03:09 1995\r\n";

TEST_F(OtherHostTest, EachFormatShowsWhatItCarriesAndNothingElse) {
    const struct {
        const char* name;
        const char* path;
        std::string text;
        std::string values;
    } cases[] = {
        {"DOOR.SYS", "/bbs/DOOR.SYS", door_sys(),
         PAGE_START + TODAY +
             "\x1b[9;20HADA LOVELACE #2"  // 10 and 26
             "\x1b[10;23HLONDON, UK"      // 11
             "\x1b[11;26H17"              // 52 messages left: posted
             "\x1b[12;24H38400bps"        // 2
             "\x1b[13;25H2048K"           // 48 KB uploaded
             "\x1b[14;25H15360K"          // 49 KB downloaded
             "\x1b[17;22H212"             // 16 times on
             "\x1b[13;63H30"              // 15 security level
             "\x1b[15;63H5"               // 28 files uploaded
             "\x1b[16;63H48"              // 29 files downloaded
             "\x1b[17;59H12/22/26"},      // 17 last date called
        {"DOOR.SYS of 31 lines, LF alone, COM0 without its colon", "/bbs/door.sys",
         door_sys({{1, "COM0"}, {18, ""}}, 31, "\n"),
         PAGE_START + TODAY +
             "\x1b[9;20HADA LOVELACE #2\x1b[10;23HLONDON, UK\x1b[12;24H38400bps\x1b[17;22H212"
             "\x1b[13;63H30\x1b[15;63H5\x1b[16;63H48\x1b[17;59H12/22/26"},
        {"DOOR.SYS with numbers past 16 bits and placeholders", "/bbs/DOOR.SYS",
         door_sys({{15, "300"}, {16, "4000000000"}, {49, "0"}, {48, "0"}, {26, ""}, {17, ""}, {52, ""}}),
         PAGE_START + TODAY +
             "\x1b[9;20HADA LOVELACE\x1b[10;23HLONDON, UK\x1b[12;24H38400bps\x1b[13;25H0K\x1b[14;25H0K"
             "\x1b[17;22H4000000000\x1b[13;63H300\x1b[15;63H5\x1b[16;63H48\x1b[17;59H"},
        {"DOOR32.SYS", "/bbs/DOOR32.SYS", door32_sys(),
         PAGE_START + "\x1b[5;23HMystic 1.12" + TODAY +
             "\x1b[9;20HAda #2"  // the alias
             "\x1b[12;24H38400bps\x1b[13;63H30"},
        {"DOOR32.SYS without an alias, LF alone", "/bbs/door32.sys", door32_sys({{7, ""}}, "\n"),
         PAGE_START + "\x1b[5;23HMystic 1.12" + TODAY + "\x1b[9;20HAda Lovelace #2\x1b[12;24H38400bps\x1b[13;63H30"},
        {"DORINFO1.DEF", "/bbs/DORINFO1.DEF", dorinfo_def(),
         PAGE_START + "\x1b[5;23HMOXIE BBS" + TODAY +
             "\x1b[9;20HADA LOVELACE\x1b[10;23HLONDON, UK\x1b[12;24H38400bps\x1b[13;63H30"},
        {"DORINFO with the rate on line 6 and no last name", "/bbs/dorinfo2.def",
         dorinfo_def({{5, "0"}, {6, "19200 BAUD,N,8,1"}, {8, ""}}, "\n"),
         PAGE_START + "\x1b[5;23HMOXIE BBS" + TODAY +
             "\x1b[9;20HADA\x1b[10;23HLONDON, UK\x1b[12;24H19200bps\x1b[13;63H30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin_run({&console, &clock, &files, &dos});
        console.output.clear();
        // The fake's list of opened files would otherwise still hold those of the row before, and
        // the exact comparison below would fail.
        files.opened.clear();
        EXPECT_EQ(run(c.path, c.text), 0);
        EXPECT_EQ(values(), c.values);
        EXPECT_EQ(files.opened, (std::vector<std::string>{c.path, "MOXPEEK.ANS"})) << "no USER.LST, one reading";
    }
}

// One value of the page, as the door wrote it: from its place to the next
// escape sequence.
std::string value_at(const std::string& values, const std::string& place) {
    const auto at = values.find(place);
    if (at == std::string::npos) {
        // A word of its own for a place that was not written at all, as an empty string is what a
        // place written with no text gives.
        return "<not written>";
    }
    const auto start = at + place.size();
    // The last value of a page has no escape sequence after it. find then gives npos, the length
    // becomes larger than the string, and substr stops at the end.
    return values.substr(start, values.find('\x1b', start) - start);
}

// DOOR.SYS with one line too many after line 16, as some hosts write it,
// and with line 5 left out, as icy_board does.
std::string door_sys_with_extra_line() {
    std::string text = door_sys({{18, "7200"}});
    return text.insert(text.find("12/22/26\r\n"), "extra\r\n");
}
std::string door_sys_without_line_5() {
    std::string text = door_sys();
    return text.erase(text.find("38400\r\nY\r\n"), 7);
}

TEST_F(OtherHostTest, TheCallersTimeByOneRule) {
    // DOOR.SYS: line 18's seconds when it is a number above 0, else line
    // 19's minutes; a date on line 18 that no repair explains: no time.
    // DOOR32.SYS line 9 and DORINFO line 12: minutes, wholly a number.
    const struct {
        const char* name;
        const char* path;
        std::string text;
        std::optional<std::uint64_t> limit;
    } cases[] = {
        {"seconds on line 18", "/bbs/DOOR.SYS", door_sys({{18, "5400"}, {19, "45"}}), 5400},
        {"line 18 0: line 19's minutes", "/bbs/DOOR.SYS", door_sys({{18, "0"}, {19, "45"}}), 2700},
        {"line 18 blank", "/bbs/DOOR.SYS", door_sys({{18, "  "}, {19, "45"}}), 2700},
        {"line 18 not wholly a number", "/bbs/DOOR.SYS", door_sys({{18, "90 secs"}, {19, " 45 "}}), 2700},
        {"line 18 a date: one line late, no time", "/bbs/DOOR.SYS", door_sys({{18, "01/01/90"}, {19, "3600"}}),
         std::nullopt},
        {"both lines 0", "/bbs/DOOR.SYS", door_sys({{18, "0"}, {19, "0"}}), std::nullopt},
        {"seconds capped at 32767, ten hours on line 19", "/bbs/DOOR.SYS", door_sys({{18, "32767"}, {19, "600"}}),
         36000},
        {"32767 seconds, and fewer minutes on line 19", "/bbs/DOOR.SYS", door_sys({{18, "32767"}, {19, "90"}}), 32767},
        {"a line too many after line 16: line 18 read from line 19", "/bbs/DOOR.SYS", door_sys_with_extra_line(), 7200},
        {"line 5 left out: line 18 read from line 17", "/bbs/DOOR.SYS", door_sys_without_line_5(), 5400},
        {"DOOR32.SYS minutes with blanks", "/bbs/DOOR32.SYS", door32_sys({{9, " 30 "}}), 1800},
        {"DOOR32.SYS a date for minutes", "/bbs/DOOR32.SYS", door32_sys({{9, "12/25/2026"}}), std::nullopt},
        {"DORINFO 0 minutes", "/bbs/DORINFO1.DEF", dorinfo_def({{12, "0"}}), std::nullopt},
        {"DORINFO a date for minutes", "/bbs/DORINFO1.DEF", dorinfo_def({{12, "1-1-90"}}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin_run({&console, &clock, &files, &dos});
        files.files[c.path] = c.text;
        ASSERT_EQ(take_drop_file(c.path), Gate::Open);
        EXPECT_EQ(host.time_limit_seconds, c.limit);
    }
}

// One value per row, with the rest of the page left unchecked. The name starts at column 20 and
// may run to column 79, which is 60 characters: a name of 57 has just room for " #2", while one of
// 100 is cut to 60 and its number goes.
TEST_F(OtherHostTest, LinesAsHostsWriteThem) {
    // A password hash holding a line feed: line 14 in two.
    std::string split_password = door_sys();
    split_password.replace(split_password.find("0SECRET"), 7, "0SE\nCRET");
    const struct {
        const char* name;
        const char* path;
        std::string text;
        const char* place;
        std::string shown;
    } cases[] = {
        {"DOOR.SYS without its DTE rate: security from line 15", "/bbs/DOOR.SYS", door_sys_without_line_5(),
         "\x1b[13;63H", "30"},
        {"DOOR.SYS without its DTE rate: the name", "/bbs/DOOR.SYS", door_sys_without_line_5(), "\x1b[9;20H",
         "ADA LOVELACE #2"},
        {"DOOR.SYS line 5 Y but line 19 no graphics mode", "/bbs/DOOR.SYS", door_sys({{5, "Y"}}), "\x1b[13;63H", "30"},
        {"a line too many after line 16: the user number from line 26", "/bbs/DOOR.SYS", door_sys_with_extra_line(),
         "\x1b[9;20H", "ADA LOVELACE #2"},
        {"a line too many after line 16: the kilobytes uploaded from line 48", "/bbs/DOOR.SYS",
         door_sys_with_extra_line(), "\x1b[13;25H", "2048K"},
        {"a line too many after line 16: the last call from line 17", "/bbs/DOOR.SYS", door_sys_with_extra_line(),
         "\x1b[17;59H", "12/22/26"},
        {"a password in two lines: the security level", "/bbs/DOOR.SYS", split_password, "\x1b[13;63H", "30"},
        {"a password in two lines: the calls", "/bbs/DOOR.SYS", split_password, "\x1b[17;22H", "212"},
        {"a byte-order mark before line 1", "/bbs/DOOR.SYS", "\xef\xbb\xbf" + door_sys(), "\x1b[9;20H",
         "ADA LOVELACE #2"},
        {"DOOR32.SYS after a byte-order mark", "/bbs/DOOR32.SYS", "\xef\xbb\xbf" + door32_sys(), "\x1b[13;63H", "30"},
        {"DOS text mode's CR CR LF", "/bbs/DOOR.SYS", door_sys({}, 52, "\r\r\n"), "\x1b[9;20H", "ADA LOVELACE #2"},
        {"a NUL ends a text", "/bbs/DOOR.SYS", door_sys({{10, std::string("ADA\0junk", 8)}}), "\x1b[9;20H", "ADA #2"},
        {"a long name cut whole at column 79", "/bbs/DOOR.SYS", door_sys({{10, std::string(100, 'n')}}), "\x1b[9;20H",
         std::string(60, 'n')},
        {"a name that just fits with its number", "/bbs/DOOR.SYS", door_sys({{10, std::string(57, 'n')}}), "\x1b[9;20H",
         std::string(57, 'n') + " #2"},
        {"DORINFO rate without BAUD", "/bbs/DORINFO1.DEF", dorinfo_def({{5, "38400"}}), "\x1b[12;24H", "38400bps"},
        {"DORINFO rate with a lower-case baud", "/bbs/DORINFO1.DEF", dorinfo_def({{5, "38400 baud,N,8,1"}}),
         "\x1b[12;24H", "38400bps"},
        {"DORINFO rate on line 6, in lower case", "/bbs/DORINFO1.DEF", dorinfo_def({{5, "0"}, {6, "19200 baud,N,8,1"}}),
         "\x1b[12;24H", "19200bps"},
        {"DORINFO rate only on line 6", "/bbs/DORINFO1.DEF", dorinfo_def({{5, "COM1"}, {6, "2400"}}), "\x1b[12;24H",
         "2400bps"},
        {"DOOR32.SYS line 1 with a blank after it", "/bbs/DOOR32.SYS", door32_sys({{1, "0 "}}), "\x1b[9;20H", "Ada #2"},
        {"DOOR32.SYS line 1 with a tab and a blank", "/bbs/DOOR32.SYS", door32_sys({{1, " 0\t"}}), "\x1b[9;20H",
         "Ada #2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin_run({&console, &clock, &files, &dos});
        console.output.clear();
        EXPECT_EQ(run(c.path, c.text), 0);
        // value_at gives "<not written>" when there was no page at all, so a run that stopped
        // early is told apart from a wrong value.
        EXPECT_EQ(value_at(values(), c.place), c.shown);
    }
}

TEST_F(OtherHostTest, LongTextsStopAtTheLastColumn) {
    EXPECT_EQ(run("/bbs/DOOR.SYS", door_sys({{17, std::string(200, 'c')}})), 0);
    const std::string comment = "\x1b[17;59H" + std::string(21, 'c');  // columns 59 to 79
    // Without this check a page shorter than the comment would make the subtraction below wrap
    // round to a huge position. The comment is the last value written, so it is compared with the
    // end of the page.
    ASSERT_GE(values().size(), comment.size());
    EXPECT_EQ(values().substr(values().size() - comment.size()), comment);
}

TEST_F(OtherHostTest, TheSysopsBoardNameWinsOverTheFiles) {
    // DOOR.SYS carries none; DOOR32.SYS line 4 names the host's software,
    // DORINFO line 1 and the door's own line 22 a name the host wrote.
    files.files["MOXPEEK.ANS"] = "art";
    // 1024 zero bytes stand for record 0, which puts the sample caller in record 1. Only the
    // door's own drop file leads to this file.
    files.files["/bbs/data/USER.LST"] = std::string(1024, '\0') + sample_caller().bytes;
    const struct {
        const char* path;
        std::string text;
    } cases[] = {
        {"/bbs/DOOR.SYS", door_sys()},
        {"/bbs/DOOR32.SYS", door32_sys({{4, "Synchronet BBS for Linux  Version 3.22a"}})},
        {"/bbs/DORINFO1.DEF", dorinfo_def()},
        {"/bbs/MOXPEEK.DRP", own_drop_file({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        files.files[c.path] = c.text;
        begin_run({&console, &clock, &files, &dos});
        console.clear();
        console.type("yk");
        const char* argv[] = {"moxpeek", "--system=Grimwood BBS", c.path};
        EXPECT_EQ(run_door(3, argv), 0);
        // The name is looked for directly after the start of the page and directly before the
        // date, so a second board name written between them would fail too.
        EXPECT_NE(console.output.find(PAGE_START + "\x1b[5;23HGrimwood BBS" + TODAY), std::string::npos)
            << console.output;
        EXPECT_EQ(console.output.find("Synchronet"), std::string::npos);
    }
}

// A closed gate ends the run with status 1 before anything is sent: the keys waiting here stay
// unread, and a caller without ANSI sees no stray codes. The values are compared without regard to
// case or to blanks around them.
TEST_F(OtherHostTest, GateClosedByACallerWithoutAnsi) {
    const struct {
        const char* path;
        std::string text;
    } cases[] = {
        {"/bbs/DOOR.SYS", door_sys({{20, "NG"}})},
        {"/bbs/DOOR.SYS", door_sys({{20, "7E"}})},
        {"/bbs/DOOR32.SYS", door32_sys({{10, "0"}})},
        {"/bbs/DORINFO1.DEF", dorinfo_def({{10, "0"}})},
        // As hosts write them: words, blanks around the value.
        {"/bbs/DOOR32.SYS", door32_sys({{10, "ASCII"}})},
        {"/bbs/DOOR32.SYS", door32_sys({{10, " ascii\t"}})},
        {"/bbs/DOOR32.SYS", door32_sys({{10, " 0 "}})},
        {"/bbs/DOOR.SYS", door_sys({{20, " NG "}})},
        {"/bbs/DOOR.SYS", door_sys({{20, "\t7E"}})},
        {"/bbs/DORINFO1.DEF", dorinfo_def({{10, " 0"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        begin_run({&console, &clock, &files, &dos});
        EXPECT_EQ(run(c.path, c.text), 1);
        EXPECT_EQ(console.output, "");
    }
    // RIP, Avatar and the like carry ANSI too, and so does MaximusNG's word.
    begin_run({&console, &clock, &files, &dos});
    // Answering "n" ends the run at the question with status 0, which a closed gate, with its 1,
    // cannot give. No page is needed to tell that the gate was open.
    EXPECT_EQ(run("/bbs/DOOR.SYS", door_sys({{20, "RIP"}}), "n"), 0);
    begin_run({&console, &clock, &files, &dos});
    EXPECT_EQ(run("/bbs/DOOR32.SYS", door32_sys({{10, "ANSI"}}), "n"), 0);
}

TEST_F(OtherHostTest, TheCallersTimeEndsEitherWait) {
    // Two minutes left, and a caller who never answers.
    EXPECT_EQ(run("/bbs/DOOR32.SYS", door32_sys({{9, "2"}}), ""), 0);
    // An unanswered question ends with two line ends and no page, and the status is 0: running out
    // of time is not an error.
    EXPECT_EQ(console.output.substr(console.output.size() - 4), "\r\n\r\n");
    EXPECT_GE(clock.now_ms, 120000u);
    EXPECT_LT(clock.now_ms, 121000u);
    // Waited for a second at most at a time, so that the limit holds on
    // a clock that jumps (a suspended machine, a set clock).
    std::size_t waits = 0;
    for (const std::string& event : log.events) {
        // The fake console logs each bounded wait as "peek " and its milliseconds. rfind from
        // position 0 tests for that beginning only, and the number starts at character 5.
        if (event.rfind("peek ", 0) == 0) {
            ++waits;
            EXPECT_LE(std::stoul(event.substr(5)), 1000u) << event;
        }
    }
    // Two minutes in waits of a second at most take 120 of them, so fewer would mean that time
    // passed in some other way.
    EXPECT_GE(waits, 120u);

    // 90 seconds left: the question answered at once, then no key.
    begin_run({&console, &clock, &files, &dos});
    // The limits below are checked as plain clock readings, so the clock must start from 0 again
    // after the two minutes of the run before.
    clock.now_ms = 0;
    console.output.clear();
    EXPECT_EQ(run("/bbs/DOOR.SYS", door_sys({{18, "90"}}), "y"), 0);
    EXPECT_EQ(console.output.substr(console.output.size() - KEY_WAIT_END.size()), KEY_WAIT_END);
    EXPECT_GE(clock.now_ms, 90000u);
    // The key wait draws its frames SWEEP_DELAY_MS apart, so it may notice the end of the time up
    // to one frame late, a finer bound than the second allowed at the question.
    EXPECT_LT(clock.now_ms, 90000u + SWEEP_DELAY_MS) << "the key wait outlasted the caller's time by a frame";

    // No time given (or zero): no limit, as in the door's own file.
    begin_run({&console, &clock, &files, &dos});
    clock.now_ms = 0;
    console.type("y");
    // The key comes after 10,000 seconds, more than two and three quarter hours. Taken as a limit,
    // 0 minutes would have ended the wait long before it.
    console.type("k", 10'000'000);
    EXPECT_EQ(run("/bbs/DORINFO1.DEF", dorinfo_def({{12, "0"}}), ""), 0);
    EXPECT_GE(clock.now_ms, 10'000'000u);
}

// Built with its length, because the report holds NULs, and the first would end the literal after
// three bytes. If the bytes were taken as keys, the "N" would answer the question with no.
const std::string NAWS_78_BY_25("\xff\xfa\x1f\x00\x4e\x00\x19\xff\xf0", 9);  // 78 is "N"
const std::string IAC_NOP = "\xff\xf1";

TEST_F(OtherHostTest, TelnetCommandsOnStandardInputAreNoKeys) {
    // A window-size report holding an "N", a 0xFF key (ignored at the
    // question), then yes; an option request in the key wait, the key later.
    console.type(NAWS_78_BY_25 + "\xff\xff" + "y" + std::string("\xff\xfd\x00", 3));
    console.type("k", 5000);
    EXPECT_EQ(run("/bbs/DOOR.SYS", door_sys(), ""), 0);
    EXPECT_NE(values(), "") << "the page was shown";
    // The option request typed behind the "y" is waiting when the key wait begins. If one of its
    // three bytes counted as a key, the page would end at once, long before 5 seconds.
    EXPECT_GE(clock.now_ms, 5000u) << "the page ended before the key";
    EXPECT_EQ(console.output.substr(console.output.size() - KEY_WAIT_END.size()), KEY_WAIT_END);
    EXPECT_EQ(console.output.find("\xff"), std::string::npos) << "standard output is written as it was";
}

// The same two bytes are read in two ways, by whether the console is a keyboard. On a keyboard the
// first is a key and ends the wait at 5 seconds. On a terminal they open a subnegotiation with
// nothing in it, and the key at 6 seconds must get through: "k" ends the page as usual, a Ctrl-C
// ends the run with EXIT_BREAK.
TEST_F(OtherHostTest, NoTwoBytesHoldTheKeyWait) {
    // On a keyboard (the DOS and Windows consoles) 0xFF and 0xFA are keys
    // typed with Alt and the number pad; on standard input elsewhere they
    // begin a subnegotiation, which the key typed a second later ends.
    const struct {
        const char* name;
        bool keyboard;
        std::string later;  // typed in the key wait
        int status;
    } cases[] = {
        {"a keyboard: 0xFF 0xFA ends the wait", true, "\xff\xfa", 0},
        {"a terminal: 0xFF 0xFA, then a key", false, "\xff\xfa", 0},
        {"a terminal: 0xFF 0xFA, then Ctrl-C", false, "\xff\xfa\x03", EXIT_BREAK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin_run({&console, &clock, &files, &dos});
        clock.now_ms = 0;
        console.clear();
        console.keyboard = c.keyboard;
        console.type("y");
        console.type(c.later.substr(0, 2), 5000);
        console.type(c.later.size() > 2 ? c.later.substr(2) : "k", 6000);
        EXPECT_EQ(run("/bbs/DOOR.SYS", door_sys(), ""), c.status);
        EXPECT_NE(values(), "") << "the page was shown";
        // A keyboard's run has to be over before the key at 6 seconds is typed, or it was that key
        // which ended it. A terminal gets two seconds more than the key's time.
        EXPECT_LT(clock.now_ms, c.keyboard ? 6000u : 8000u);
    }
    // At the question, a keyboard's 0xFF is a key that answers nothing.
    begin_run({&console, &clock, &files, &dos});
    console.clear();
    console.keyboard = true;
    EXPECT_EQ(run("/bbs/DOOR.SYS", door_sys(), "\xffyk"), 0);
    EXPECT_NE(values(), "") << "the yes after 0xFF was taken";
}

TEST_F(OtherHostTest, ProtocolBytesNeverStretchTheCallersTime) {
    // Runs a caller with one minute who sends only protocol bytes: first at the start, then
    // trickle every every_ms. The trickle goes on for three minutes, well past the limit, so a
    // wait that began anew at each byte would still be running when the minute is over, and the
    // upper bound would catch it.
    const auto question_times_out = [&](const std::string& first, const std::string& trickle, unsigned every_ms) {
        begin_run({&console, &clock, &files, &dos});
        clock.now_ms = 0;
        console.clear();
        console.type(first);
        for (std::uint64_t t = every_ms; t < 180000; t += every_ms) {
            console.type(trickle, t);
        }
        // One minute left.
        EXPECT_EQ(run("/bbs/DOOR32.SYS", door32_sys({{9, "1"}}), ""), 0);
        EXPECT_EQ(console.output.substr(console.output.size() - 4), "\r\n\r\n");
        EXPECT_GE(clock.now_ms, 60000u);
        EXPECT_LT(clock.now_ms, 61000u);
    };
    {
        SCOPED_TRACE("a NOP every 700 ms at the question");
        // 700 ms is less than the one second the door waits at a time, so no wait at the question
        // passes undisturbed.
        question_times_out("", IAC_NOP, 700);
    }
    {
        SCOPED_TRACE("an unterminated subnegotiation, a byte every 300 ms");
        // Here the bytes belong to a command that never ends. The pauses of 300 ms are too short
        // to count as silence, so only the caller's time can end the wait.
        question_times_out("\xff\xfa", "x", 300);
    }

    // The key wait: a flood of NOPs, 30 seconds left, and a key in the
    // flood or none.
    for (const bool key : {true, false}) {
        SCOPED_TRACE(key ? "a key at 10 s in a flood of NOPs" : "a flood of NOPs and no key");
        begin_run({&console, &clock, &files, &dos});
        clock.now_ms = 0;
        console.clear();
        console.type("y");
        for (std::uint64_t t = 5; t < 100000; t += 5) {
            // The key is put in ahead of the NOP of the same moment, with protocol bytes on both
            // sides of it. The door must find it there and not put it off until the flood stops.
            if (key && t == 10000) {
                console.type("k", t);
            }
            console.type(IAC_NOP, t);
        }
        EXPECT_EQ(run("/bbs/DOOR.SYS", door_sys({{18, "30"}}), ""), 0);
        EXPECT_EQ(console.output.substr(console.output.size() - KEY_WAIT_END.size()), KEY_WAIT_END);
        // A key is looked for between passes; the time ends the frame it runs out in.
        const std::uint64_t by = key ? 10000 : 30000;
        EXPECT_GE(clock.now_ms, by);
        EXPECT_LT(clock.now_ms, by + (key ? 1400 : SWEEP_DELAY_MS)) << "too long after " << by << " ms";
    }
}

// The run ends with status 2 before the question, although the keys are there. Going on over
// standard input could leave the page with nobody, as the drop file says that the caller is on
// another line.
TEST_F(OtherHostTest, AHandedLineThatCannotBeUsed) {
    // No platform can hand lines over here, and type 4 is a websocket.
    for (const char* type : {"2", "4"}) {
        SCOPED_TRACE(type);
        begin_run({&console, &clock, &files, &dos});
        console.output.clear();
        EXPECT_EQ(run("/bbs/DOOR32.SYS", door32_sys({{1, type}, {2, "5"}})), 2);
        EXPECT_EQ(console.output, "\r\n## Error:  unable to use the caller's line. \r\n");
    }
}

// ------------------------------------------------------ the caller's line

// A host's run with two lines the caller may be on: standard input and
// output, and a handed line at a descriptor of the test's.
struct TwoLines {
    // The order of these members matters: the clock refers to the log, and both consoles to the
    // log and the clock, and members are made in the order they are declared. The consoles share
    // one clock, so time passes for both alike.
    EventLog log;
    FakeClock clock{log};
    FakeConsole standard{log, clock}, handed{log, clock};
    FakeFileSystem files;
    FakeDos dos{log};
    FakeLines lines;
    FakeEnvironment environment;
    const SystemWords* words = nullptr;

    // Takes the arguments without the program's name and puts it in front, as run_door expects it.
    // The platform is emptied afterwards because it points at the fakes in this struct, which may
    // be gone before the next test begins.
    int run(std::vector<const char*> argv) {
        begin_run({&standard, &clock, &files, &dos, &lines, &environment, nullptr, words});
        argv.insert(argv.begin(), "moxpeek");
        const int status = run_door(static_cast<int>(argv.size()), argv.data());
        install_platform({});
        return status;
    }
};

TEST(CallerLine, WhichLineIsTheCallers) {
    enum class Taken { Standard, Handed, Refused };
    const struct {
        const char* name;
        const char* path;
        std::string text;
        StandardInput standard;
        const char* door_socket_fd;  // the environment's DOOR_SOCKET_FD, if set
        int usable;                  // the one descriptor holding a line
        LineType kind;
        Taken taken;
        bool telnet;                                         // spoken as telnet: 0xFF doubled
        HandleKind handle_kind = HandleKind::TcpConnection;  // of the usable descriptor
        bool own_session = true;                             // the door or its parent leads its session
    } cases[] = {
        {"telnet socket, standard input a terminal", "DOOR32.SYS", door32_sys({{1, "2"}, {2, "5"}}),
         StandardInput::Terminal, nullptr, 5, LineType::Raw, Taken::Standard, false},
        {"telnet socket that is no line, standard input a terminal", "DOOR32.SYS", door32_sys({{1, "2"}, {2, "9"}}),
         StandardInput::Terminal, nullptr, 5, LineType::Raw, Taken::Standard, false},
        {"telnet socket, standard input the terminal of a session begun above the door's parent", "DOOR32.SYS",
         door32_sys({{1, "2"}, {2, "5"}}), StandardInput::Terminal, nullptr, 5, LineType::Raw, Taken::Handed, true,
         HandleKind::TcpConnection, false},
        {"a Unix socket, standard input a terminal made for the door", "DOOR32.SYS", door32_sys({{1, "2"}, {2, "5"}}),
         StandardInput::Terminal, nullptr, 5, LineType::Raw, Taken::Handed, true, HandleKind::OtherSocket},
        {"websocket, standard input a terminal", "DOOR32.SYS", door32_sys({{1, "4"}, {2, "5"}}),
         StandardInput::Terminal, nullptr, 5, LineType::Raw, Taken::Standard, false},
        {"telnet socket, standard input a pipe", "DOOR32.SYS", door32_sys({{1, "2"}, {2, "5"}}), StandardInput::Pipe,
         nullptr, 5, LineType::Raw, Taken::Handed, true},
        {"rlogin socket, standard input a socket", "DOOR32.SYS", door32_sys({{1, "3"}, {2, "5"}}),
         StandardInput::Socket, nullptr, 5, LineType::Raw, Taken::Handed, false},
        {"Synchronet's telnet socket", "DOOR32.SYS",
         door32_sys({{1, "2"}, {2, "5"}, {4, "Synchronet BBS for Moxie  Version 3.20"}}), StandardInput::Other, nullptr,
         5, LineType::Raw, Taken::Handed, false},
        {"serial line, standard input a terminal", "DOOR32.SYS", door32_sys({{1, "1"}, {2, "5"}}),
         StandardInput::Terminal, nullptr, 5, LineType::Serial, Taken::Handed, false},
        {"serial line that is no line, standard input a terminal", "DOOR32.SYS", door32_sys({{1, "1"}, {2, "9"}}),
         StandardInput::Terminal, nullptr, 5, LineType::Serial, Taken::Refused, false},
        {"local, DOOR_SOCKET_FD, standard input no line", "DOOR32.SYS", door32_sys(), StandardInput::Other, "3", 3,
         LineType::Raw, Taken::Handed, false},
        {"local, DOOR_SOCKET_FD, standard input a pipe", "DOOR32.SYS", door32_sys(), StandardInput::Pipe, "3", 3,
         LineType::Raw, Taken::Standard, false},
        {"local, DOOR_SOCKET_FD no number", "DOOR32.SYS", door32_sys(), StandardInput::Other, "3x", 3, LineType::Raw,
         Taken::Refused, false},
        {"local, DOOR_SOCKET_FD no line", "DOOR32.SYS", door32_sys(), StandardInput::Other, "9", 3, LineType::Raw,
         Taken::Refused, false},
        {"DOOR.SYS and DOOR_SOCKET_FD", "DOOR.SYS", door_sys(), StandardInput::Other, "3", 3, LineType::Raw,
         Taken::Standard, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoLines host;
        host.lines.standard = c.standard;
        // One descriptor alone holds a line. The rows that name 9 therefore point at nothing
        // usable, which shows whether the door looked at the descriptor or did without it.
        host.lines.usable[c.usable] = {c.kind, &host.handed};
        host.lines.kinds[c.usable] = c.handle_kind;
        host.lines.own_session = c.own_session;
        if (c.door_socket_fd) {
            host.environment.variables["DOOR_SOCKET_FD"] = c.door_socket_fd;
        }
        host.files.files[c.path] = c.text;
        // The 0xFF tells how the line is spoken: doubled for telnet, single otherwise. The check
        // further down includes the escape character that follows it, since a single 0xFF would
        // also be found inside a doubled one.
        host.files.files["MOXPEEK.ANS"] = "a\xff";
        (c.taken == Taken::Handed ? host.handed : host.standard).type("yk");
        const int status = host.run({c.path});
        if (c.taken == Taken::Refused) {
            EXPECT_EQ(status, 2);
            // With the caller's line refused, standard output is the one place left for the
            // message.
            EXPECT_EQ(host.standard.output, "\r\n## Error:  unable to use the caller's line. \r\n");
            continue;
        }
        EXPECT_EQ(status, 0);
        const FakeConsole& line = c.taken == Taken::Handed ? host.handed : host.standard;
        const FakeConsole& other = c.taken == Taken::Handed ? host.standard : host.handed;
        EXPECT_NE(line.output.find("Would you like to view your statistics?"), std::string::npos);
        // Nothing at all may reach the other line, not even a part of the page: whoever is on it
        // is not the caller.
        EXPECT_EQ(other.output, "");
        EXPECT_NE(line.output.find(c.telnet ? "a\xff\xff\x1b" : "a\xff\x1b"), std::string::npos);
    }
}

TEST(CallerLine, ASystemThatCannotTellWhoMadeItsTerminalTakesTheSocket) {
    // A TCP connection named, standard input a terminal the door leads:
    // on POSIX a terminal made for the door, the caller's; a system that
    // cannot tell (a Windows console) takes the connection the drop file
    // names.
    for (const bool tells : {true, false}) {
        SCOPED_TRACE(tells ? "POSIX" : "a console that tells nothing");
        TwoLines host;
        // Only made_for_door differs between the two passes. A null there stands for a system that
        // has no such notion, and the same files and the same terminal then lead to the other
        // line.
        const SystemWords words = {
            .handle = "handle", .terminal = "console", .made_for_door = tells ? TERMINAL_MADE_FOR_DOOR : nullptr};
        host.words = &words;
        host.lines.standard = StandardInput::Terminal;
        host.lines.usable[5] = {LineType::Raw, &host.handed};
        host.files.files["DOOR32.SYS"] = door32_sys({{1, "2"}, {2, "5"}});
        host.files.files["MOXPEEK.ANS"] = "art";
        FakeConsole& caller = tells ? host.standard : host.handed;
        caller.type("yk");
        EXPECT_EQ(host.run({"DOOR32.SYS"}), 0);
        EXPECT_NE(caller.output.find("art"), std::string::npos) << caller.output;
        EXPECT_EQ((tells ? host.handed : host.standard).output, "");
    }
}

// The option overrules what the door would choose by itself. With a terminal and a TCP socket it
// would take the terminal, and "dropfile" gives the socket. With a pipe it would take the socket,
// and "stdio" gives the pipe. An unknown word ends the run with status 2, with no guess at a line.
TEST(CallerLine, TheSysopSettlesIt) {
    const struct {
        const char* option;
        StandardInput standard;
        int status;
        bool handed;  // the page on the descriptor DOOR32.SYS names
    } cases[] = {
        {"--line=dropfile", StandardInput::Terminal, 0, true},
        {"--line=stdio", StandardInput::Pipe, 0, false},
        {"--line=modem", StandardInput::Pipe, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        TwoLines host;
        host.lines.standard = c.standard;
        host.lines.usable[5] = {LineType::Raw, &host.handed};  // a TCP connection, the door leading its session
        host.files.files["DOOR32.SYS"] = door32_sys({{1, "2"}, {2, "5"}});
        host.files.files["MOXPEEK.ANS"] = "art";
        (c.handed ? host.handed : host.standard).type("yk");
        EXPECT_EQ(host.run({c.option, "DOOR32.SYS"}), c.status);
        const FakeConsole& line = c.handed ? host.handed : host.standard;
        // For the refused option the message is looked for on standard output, where handed is
        // false, so the same check serves all three rows.
        EXPECT_NE(line.output.find(c.status == 0 ? "art" : "unknown kind of line modem"), std::string::npos)
            << line.output;
        EXPECT_EQ((c.handed ? host.standard : host.handed).output, "");
    }
}

// ----------------------------------------------------------------- telnet

class TelnetTest : public FakePlatformTest {
protected:
    TelnetConsole telnet{console};
};

// On a telnet line a CR must be followed by LF or NUL. In "\r\r\n" the first CR stands alone and
// gets its NUL, while the second already has its LF. A CR at the end of a send gets its NUL at
// once, and is not held back to see what the next send begins with.
TEST_F(TelnetTest, OutputDoublesIacAndPadsALoneCr) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xff", "\xff\xff"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb", std::string("a\r\0b", 4)},
        {"end\r", std::string("end\r\0", 5)},
        {"\r\r\n", std::string("\r\0\r\n", 4)},
    };
    for (const auto& c : cases) {
        console.output.clear();
        telnet.send(c.in);
        EXPECT_EQ(console.output, c.out) << c.in;
    }
}

// Both forms of Enter, CR NUL and CR LF, come out as a single CR. In the last subnegotiation the
// doubled 0xFF is data, and only the 0xFF 0xF0 after it is the end. A reader that paired the bytes
// wrongly would lose the "n" or give a stray key before it.
TEST_F(TelnetTest, InputDropsCommandsAndSubnegotiations) {
    static const char keys[] =
        "\xff\xfb\x01"                   // IAC WILL ECHO
        "\xff\xfa\x18\x00xterm\xff\xf0"  // IAC SB TERMINAL-TYPE IS xterm IAC SE
        "y"
        "\xff\xf1"                      // IAC NOP
        "\xff\xff"                      // a 0xFF byte
        "\r\0"                          // Enter
        "\r\n"                          // Enter
        "\xff\xfa\x1f\xff\xff\xff\xf0"  // a subnegotiation holding an escaped 0xFF
        "n";
    // The length comes from the array, less the NUL the compiler adds, because the keys hold NULs
    // of their own.
    console.type(std::string(keys, sizeof keys - 1));
    console.input_ends = true;
    EXPECT_EQ(telnet.peek_within(0), 'y');
    EXPECT_EQ(telnet.receive(), 'y');
    EXPECT_EQ(telnet.receive(), 0xff);
    EXPECT_EQ(telnet.receive(), '\r');
    // Looking leaves the key in place, so the next receive() gives this same Enter and not the "n"
    // after it.
    EXPECT_EQ(telnet.peek_within(100), '\r');
    EXPECT_EQ(telnet.receive(), '\r');
    EXPECT_EQ(telnet.receive(), 'n');
    EXPECT_EQ(telnet.receive(), END_OF_INPUT);
}

TEST_F(TelnetTest, OnStandardInputEveryByteAfterACrIsTypedAsItCame) {
    // A raw terminal's Enter is a lone CR: what follows it is the caller's.
    TelnetConsole standard_input(console, TelnetMode::InputOnly);
    console.type(std::string("\r\n\r\0x", 5));
    console.input_ends = true;
    // The NUL after the second CR comes through as key 0, which has to stay distinct from both
    // END_OF_INPUT and an absent key.
    for (int expected : {int{'\r'}, int{'\n'}, int{'\r'}, 0, int{'x'}, END_OF_INPUT}) {
        EXPECT_EQ(standard_input.receive(), expected);
    }
}

// Three things end an unfinished subnegotiation: its proper end, its bound, and a second of
// silence. In the last row the byte 0x1f came before the silence and is dropped, while the CR a
// second later is a key. Without the bound and the silence, two stray bytes would swallow a
// Ctrl-C.
TEST_F(TelnetTest, WhatIsNoCommandIsTheCallers) {
    // IAC and a byte below SE is no command: both are keys. A subnegotiation
    // never ended is dropped only as far as its bound; what follows it, a
    // Ctrl-C among it, is typed.
    const std::string unended = "\xff\xfa" + std::string(TelnetConsole::MAX_SUBNEGOTIATION, 'z');
    // Through receive(), as a wait without a time limit reads, and through
    // peek_within(), as the key wait looks.
    const struct {
        const char* name;
        std::string in;
        std::string later;  // typed a second later
        std::vector<int> keys;
    } cases[] = {
        {"IAC and a letter", "\xffy", "", {0xff, 'y'}},
        {"IAC and a Ctrl-C", "\xff\x03", "", {0xff, 0x03}},
        {"IAC and a NUL", std::string("\xff\0", 2), "", {0xff, 0}},
        {"a subnegotiation past its bound", unended + "x\x03", "", {'x', 0x03}},
        {"a subnegotiation that ends within it", "\xff\xfa\x18" + std::string(100, 'z') + "\xff\xf0k", "", {'k'}},
        {"IAC SB, and keys a second later", "\xff\xfa", "x\x03", {'x', 0x03}},
        {"IAC SB, a byte, and keys a second later", "\xff\xfa\x1f", "\r", {'\r'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsole line(log, clock);
        TelnetConsole standard_input(line, TelnetMode::InputOnly);
        // The times are counted from the clock's present reading, because the clock runs on from
        // row to row.
        line.type(c.in, clock.now_ms);
        line.type(c.later, clock.now_ms + 1000);
        line.input_ends = true;
        std::vector<int> keys;
        for (int key = standard_input.receive(); key != END_OF_INPUT; key = standard_input.receive()) {
            keys.push_back(key);
        }
        EXPECT_EQ(keys, c.keys);

        // The first console has been read to its end, so the second way of reading needs one of
        // its own with the same bytes. Both ways must give the same keys.
        FakeConsole polled(log, clock);
        TelnetConsole peeked(polled, TelnetMode::InputOnly);
        polled.type(c.in, clock.now_ms);
        polled.type(c.later, clock.now_ms + 1000);
        polled.input_ends = true;
        keys.clear();
        // At most 100 waits of 100 ms, ten seconds of the fake clock, which is well past the late
        // keys. A reader that never reported the end would fail the comparison and not hang the
        // test.
        for (int tries = 0; tries < 100; ++tries) {
            const int key = peeked.peek_within(100);
            if (key == END_OF_INPUT) {
                break;
            }
            if (key != NOTHING_WAITING) {
                // The key is taken through receive() after the look has found it, so a look that
                // reports one key while receive() gives another would show in the list.
                keys.push_back(peeked.receive());
            }
        }
        EXPECT_EQ(keys, c.keys);
    }
}

// The option's number here is 3, the same byte as Ctrl-C, so a command not taken whole would break
// off the run. A look that finds only a command reports nothing waiting, and the next look still
// sees the key that comes during its wait.
TEST_F(TelnetTest, ACommandAloneIsNotAKey) {
    console.type("\xff\xfd\x03");  // IAC DO SUPPRESS-GO-AHEAD
    EXPECT_EQ(telnet.peek_within(0), NOTHING_WAITING);
    console.type("k", 50);
    EXPECT_EQ(telnet.peek_within(100), 'k');
}

}  // namespace
}  // namespace moxpeek::testing
