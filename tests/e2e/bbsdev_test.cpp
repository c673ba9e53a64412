// BBSDEV.DRP as its hosts hand it over (named by BBSDEV_DRP, or as the
// argument), the caller on standard input and output or on a socket, and a
// UTF-8 caller's whole page against the code page 437 one.
#include <gtest/gtest.h>
#include <iconv.h>

#include <ctime>

#include "e2e/expect.hpp"
#include "support/drop_files.hpp"

namespace moxpeek::e2e {
namespace {

using testing::bbsdev_drp;
using testing::door_sys;

// "YYYY-MM-DDTHH:MM:SSZ", `seconds` from now.
std::string utc_in(long seconds) {
    // The text carries whole seconds, so the fraction of the current one is lost; a negative
    // `seconds` gives a moment already past, as -60 does for the caller who is logged off.
    const time_t when = door_clock_now() + seconds;
    struct tm utc;
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A caller with 90 minutes left.
std::string bbsdev(testing::Lines over = {}) {
    // The spare 20 seconds keep the minutes steady: 5420 s is 90.3 minutes, and a door that starts
    // half a minute later still rounds 5390 s to 90.
    over.emplace(11, utc_in(90 * 60 + 20));
    return bbsdev_drp(over);
}

StartOptions named_by_environment(const std::string& path) {
    StartOptions options;
    options.environment = {"BBSDEV_DRP=" + path};
    return options;
}

// The page's values for the sample BBSDEV.DRP to a code page 437 caller.
const std::string VALUES = "\x1b[9;20HAda\x1b[13;63H30\x1b[22;35H";

TEST(BbsDev, NamedByTheEnvironmentOrTheArgument) {
    for (bool by_argument : {false, true}) {
        SCOPED_TRACE(by_argument ? "the argument" : "BBSDEV_DRP, no argument");
        HostInstall install;
        install.set_screen("art");
        const std::string path = install.dir.write("bbsdev.drp", bbsdev());
        DoorProcess door(Line::Terminal, by_argument ? std::vector<std::string>{path} : std::vector<std::string>{},
                         install.dir.path(), {}, named_by_environment(by_argument ? "" : path));
        ASSERT_TRUE(arrived(door, PROMPT));
        door.type("y");
        ASSERT_TRUE(arrived(door, PASS_START));
        door.type("k");
        Finished end = door.finish();
        EXPECT_EQ(end.status, 0);
        // 82h is the accented e of code page 437, which a caller with that character set gets as
        // one byte.
        EXPECT_EQ(value_at(end.output, "\x1b[5;23H"), "Caf\x82 Mox");
        const std::string page = before_key_wait(end.output);
        // The tail is compared, so these must be the last places drawn, with the cursor left at
        // row 22, column 35 for the key wait.
        EXPECT_EQ(page.substr(page.size() - VALUES.size()), VALUES);
    }
}

TEST(BbsDev, TheCallerOnASocket) {
    HostInstall install;
    // Telnet would double the FFh and put a byte after a bare CR, so these two show whether
    // anything is escaped on the way.
    install.set_screen("a\xff\rb");
    // The 5 in the drop file must match hand_over_fd below, since it tells the door which
    // descriptor the caller is on.
    install.drop_file = install.dir.write("BBSDEV.DRP", bbsdev({{2, "socket"}, {3, "5"}}));
    StartOptions options;
    options.hand_over_fd = 5;
    // Descriptors 0 and 1 get a socket of their own, so output that strays there can be told from
    // the caller's at the end.
    options.standard = StartOptions::Standard::Socket;
    DoorProcess door = install.start(Line::Socket, options);
    ASSERT_TRUE(arrived(door, PROMPT));
    door.type("y");
    ASSERT_TRUE(arrived(door, PASS_START));
    // Starts right behind the question, so an echo of the typed y would fail it; the 4 counts the
    // screen's a, FFh, CR and b.
    EXPECT_EQ(door.output().substr(PROMPT.size(), CLEARED.size() + 4), CLEARED + "a\xff\rb")
        << "raw: the host speaks for the caller";
    door.type("k");
    EXPECT_EQ(door.finish().status, 0);
    EXPECT_EQ(door.standard_output(), "");
}

TEST(BbsDev, GateTimeAndFilesThatAreNone) {
    const struct {
        const char* name;
        std::string text;
        int status;
        std::string output;
    } cases[] = {
        {"no ANSI", bbsdev({{8, "N"}}), 1, ""},
        {"logged off already", bbsdev_drp({{11, utc_in(-60)}}), 0, PROMPT + "\r\n\r\n"},
        {"a bare CR", bbsdev({{16, "Sys\rop"}}), 2, ""},
        {"major version 2", bbsdev({{1, "2.0"}}), 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostInstall install;
        install.set_screen("art");
        install.drop_file = install.dir.write("BBSDEV.DRP", c.text);
        const auto start = std::chrono::steady_clock::now();
        Finished end = install.start(Line::Terminal).finish(5s);
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(end.output,
                  c.status == 2 ? "\r\n## Error:  unable to read data from " + install.drop_file + ". \r\n" : c.output);
        // Well below the 5 s given to finish, so a door that waits for a key or for time to pass
        // fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    }
}

TEST(BbsDev, ALogoffTimeAFewSecondsAhead) {
    HostInstall install;
    install.drop_file = install.dir.write("BBSDEV.DRP", bbsdev_drp({{11, utc_in(3)}}));
    const auto start = std::chrono::steady_clock::now();
    Finished end = install.start(Line::Terminal).finish(8s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(end.output, PROMPT + "\r\n\r\n");
    EXPECT_EQ(end.status, 0);
    // The logoff time is cut to whole seconds: written at 10.9 s it says 13, which is 2.1 s ahead,
    // so the wait may fall nearly a second short of 3.
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 5s);
}

// ----------------------------------------------------------- UTF-8 callers

// Code page 437 as UTF-8 by the C library's own converter: a table of its
// own, not the door's.
std::string iconv_cp437_to_utf8(const std::string& bytes) {
    iconv_t convert = iconv_open("UTF-8", "IBM437");
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        return "<no converter>";
    }
    // UTF-8 takes at most 4 bytes a character, so the output has room for any input; the unused
    // rest is cut off below.
    std::string out(bytes.size() * 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    char* to = out.data();
    std::size_t in_left = bytes.size(), out_left = out.size();
    const std::size_t done = iconv(convert, &in, &in_left, &to, &out_left);
    iconv_close(convert);
    if (done == static_cast<std::size_t>(-1)) {
        return "<not converted>";
    }
    out.resize(out.size() - out_left);
    return out;
}

// Every byte of the upper half, and escape sequences among them.
std::string every_glyph() {
    std::string art = "\x1b[1;1H\x1b[0;1;33m";
    for (int b = 0x80; b <= 0xff; ++b) {
        art += static_cast<char>(b);
        // A line ends after 9Fh, BFh, DFh and FFh, which gives four rows of 32 glyphs.
        if (b % 32 == 31) {
            art += "\x1b[0m\n";
        }
    }
    return art;
}

// A run's every byte, the date at row 6 (which differs between runs) as X.
std::string whole_run(const HostInstall& install, std::vector<std::string> args) {
    DoorProcess door(Line::Terminal, std::move(args), install.dir.path());
    // EXPECT, since GoogleTest's ASSERT returns without a value and this function has one to
    // return.
    EXPECT_TRUE(arrived(door, "\x1b[0;1;33m): "));  // the question's last bytes, in either character set
    door.type("y");
    EXPECT_TRUE(arrived(door, "PRESS A KEY"));
    door.type("k");  // taken when the first pass ends
    Finished end = door.finish();
    EXPECT_EQ(end.status, 0);
    const auto at = end.output.find("\x1b[6;16H");
    if (at != std::string::npos) {
        // 7 is the length of the cursor sequence and 24 that of a date such as "Sat Jul 08
        // 14:03:09 1995"; X is the same byte in both character sets.
        end.output.replace(at + 7, 24, std::string(24, 'X'));
    }
    return end.output;
}

TEST(Utf8Caller, TheWholePageIsTheCodePage437OneInUtf8) {
    // DBh is the full block, U+2588; the converter's error texts differ from it too, so a library
    // without the table skips the test.
    if (iconv_cp437_to_utf8("\xdb") != "\xe2\x96\x88") {
        GTEST_SKIP() << "the C library here has no code page 437 converter";
    }
    HostInstall install;
    install.set_screen(every_glyph());
    // Two directories, so that both files can keep the name BBSDEV.DRP.
    install.dir.make_dir("cp437");
    install.dir.make_dir("utf8");
    const std::string cp437 = install.dir.write("cp437/BBSDEV.DRP", bbsdev());
    const std::string utf8 = install.dir.write("utf8/BBSDEV.DRP", bbsdev({{12, "UTF-8"}}));
    const std::string as_cp437 = whole_run(install, {cp437});
    // Makes sure an upper-half byte came from the values too, not just from the screen file,
    // before the two runs are compared.
    ASSERT_NE(as_cp437.find("Caf\x82 Mox"), std::string::npos);
    EXPECT_EQ(escaped(whole_run(install, {utf8})), escaped(iconv_cp437_to_utf8(as_cp437)));

    // Any drop file, with the sysop's --charset=utf-8.
    install.drop_file = install.dir.write("DOOR.SYS", door_sys());
    const std::string door_sys_cp437 = whole_run(install, {install.drop_file});
    EXPECT_EQ(escaped(whole_run(install, {"--charset=utf-8", install.drop_file})),
              escaped(iconv_cp437_to_utf8(door_sys_cp437)));
}

}  // namespace
}  // namespace moxpeek::e2e
