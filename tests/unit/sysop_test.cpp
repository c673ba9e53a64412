// The sysop's side: --check's report for each format and each failure,
// --help and --version, and the system log line of every run that cannot
// go on.
#include <gtest/gtest.h>

#include "driver/check.hpp"
#include "driver/command_line.hpp"
#include "driver/run.hpp"
#include "support/drop_files.hpp"
#include "support/fake_platform_test.hpp"
#include "support/screen_bytes.hpp"
#include "support/user_records.hpp"

namespace moxpeek::testing {
namespace {

// An installation where a caller's run works: a screen file, a user file whose second record is
// the caller's, and the door's own drop file. Tests break or replace one part of it and then look
// at the report that check() returns, or at what run_door leaves on the console and in the system
// log. begin_run hands over the fakes and is called again before each further check or run in a
// test.
class SysopTest : public FakePlatformTest {
protected:
    void SetUp() override {
        FakePlatformTest::SetUp();
        begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
        files.files["MOXPEEK.ANS"] = "\xdb art";
        // Records are 1024 bytes and are found by the user number: record 0 is zeros here, and the
        // caller, number 1, starts at byte 1024.
        files.files["/bbs/data/USER.LST"] = std::string(1024, '\0') + sample_caller().bytes;
        files.files["/bbs/MOXPEEK.DRP"] = own_drop_file({});
    }
    SysopAnswer check(std::vector<const char*> args) {
        // Callers give just the arguments that matter to a case; the program's name and --check go
        // in front, as on a real command line. The check is called directly, not through run_door.
        args.insert(args.begin(), {"moxpeek", "--check"});
        return check_installation(read_command_line(static_cast<int>(args.size()), args.data()));
    }
    // begin_run is given the addresses of these three, so they are members, which live as long as
    // the test that uses them.
    FakeLines lines;
    FakeEnvironment environment;
    FakeLog syslog;
};

// True if the part stands anywhere in the text. Expected texts may therefore stop short, and where
// the end of a line matters they carry the line feed themselves.
bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A line of the report's list of places.
std::string place(const std::string& label, const std::string& value) {
    // A blank as the second character means a number of one digit, which gets a blank in front: "3
    // Caller" becomes " 3 Caller" beside "12 Mail sent". The label is then filled up to 21
    // characters, so it may not be longer than that: the subtraction is unsigned and would wrap.
    const std::string aligned = (label[1] == ' ' ? " " : "") + label;  // the numbers right-aligned
    return "  " + aligned + std::string(21 - aligned.size(), ' ') + value + "\n";
}

// One installation holds several hosts' drop files side by side, and each case checks one of them.
// In all of them the status is 0: a user file of an odd size or without the caller's record earns
// a warning, yet the run would still go through.
TEST_F(SysopTest, TheCheckReportsWhatARunWouldTake) {
    files.files["/bbs/DOOR.SYS"] = door_sys();
    files.files["/bbs/DOOR32.SYS"] = door32_sys({{1, "2"}, {2, "7"}});
    files.files["/bbs/BBSDEV.DRP"] = bbsdev_drp({{12, "UTF-8"}});
    // 1500 bytes are one record and 476 bytes more, and the drop file below asks for record 3, so
    // this one case brings both warnings.
    files.files["/bbs/odd/USER.LST"] = std::string(1500, '\0');
    files.files["/bbs/ODD.DRP"] = own_drop_file({{18, "/bbs/odd"}, {1, "3"}});
    // 2048 bytes hold records 0 and 1. Number 2 is the first that is not there, the edge where a
    // comparison off by one would go unnoticed.
    files.files["/bbs/two/USER.LST"] = std::string(2048, '\0');
    files.files["/bbs/TWO.DRP"] = own_drop_file({{18, "/bbs/two/"}, {1, "2"}});
    files.files["/bbs/WEB/DOOR32.SYS"] = door32_sys({{1, "5"}, {2, "9"}});
    // Descriptor 7 gets a console of its own, apart from the fixture's, so that anything the check
    // sent down the connection would show at the end of the test.
    FakeConsole socket(log, clock);
    lines.usable[7] = {LineType::Raw, &socket};
    // A case that names no verdict takes the default, plain success. The DOOR32.SYS cases spell
    // theirs out, because there the outcome depends on how the run is started. The struct's lines
    // are the expected texts; the fixture's member of that name is the fake that offers
    // descriptors.
    const struct {
        const char* name;
        std::vector<const char*> args;
        std::vector<std::string> lines;
        std::string verdict = "A caller's run would succeed.";
    } cases[] = {
        {"the door's own",
         {"/bbs/MOXPEEK.DRP"},
         {"Format:         the door's own drop file", "User file:      /bbs/data/USER.LST",
          "2 records; the caller's is record 1", "Screen file:    /bbs/doors/moxpeek/MOXPEEK.ANS (5 bytes)",
          place("3 Caller", "Ada Lovelace #1  (USER.LST at 0 and line 1)"),
          place("9 Time online", "90 minutes  (USER.LST at 876)"),
          place("12 Mail sent", "60  (USER.LST at 696 + 722 + 698)"),
          "Character set:  code page 437: the drop file names none, and no --charset is given"}},
        {"DOOR.SYS, for a UTF-8 caller",
         {"--charset=utf-8", "/bbs/DOOR.SYS"},
         {"Format:         DOOR.SYS: named DOOR.SYS, and line 1 begins with COM",
          "Character set:  UTF-8: --charset=utf-8", "Time left:      90 minutes\n",
          place("3 Caller", "ADA LOVELACE #2  (lines 10 and 26)"), place("15 Security level", "30  (line 15)"),
          place("9 Time online", "(DOOR.SYS has none: nothing is written)"),
          place("10 Mail forward", "(DOOR.SYS has none: nothing is written)")}},
        {"DOOR32.SYS on a telnet socket",
         {"/bbs/DOOR32.SYS"},
         {"Caller's line:  The drop file names the telnet connection at descriptor 7, spoken as telnet.\n"
          "                Started on a terminal with no socket at descriptor 7 (nothing open there, a pipe or a "
          "file), or on a terminal the host made for the door"},
         "A run started on a terminal with no socket at descriptor 7 (nothing open there, a pipe or a file), or on a "
         "terminal the host made for the door (the door or its parent leading the session) with a TCP connection "
         "there would succeed; started otherwise, descriptor 7 must be the caller's connection or the run fails "
         "(status 2)."},
        {"DOOR32.SYS of a kind of line the door cannot use, but for a terminal",
         {"/bbs/WEB/DOOR32.SYS"},
         {"Caller's line:  The drop file names a kind of line the door cannot use.\n"
          "                Started on a terminal, a run takes standard input and output instead.\n"},
         "A run started on a terminal would succeed; started otherwise, the run fails (status 2): the drop file "
         "names a kind of line the door cannot use."},
        {"BBSDEV.DRP",
         {"/bbs/BBSDEV.DRP"},
         {"Format:         BBSDEV.DRP", "Character set:  UTF-8: line 12 of the BBSDEV.DRP names it",
          place("15 Security level", "30  (line 17)"), place("3 Caller", "Ada  (line 4)")}},
        {"a user file of no whole number of records, a record past its end",
         {"/bbs/ODD.DRP"},
         {"warning: its size, 1500 bytes, is no whole number", "warning: record 3 is not in the file"}},
        {"a record just past the end",
         {"/bbs/TWO.DRP"},
         {"2 records; the caller's is record 2", "warning: record 2 is not in the file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
        const SysopAnswer answer = check(c.args);
        EXPECT_EQ(answer.status, 0) << answer.text;
        for (const auto& line : c.lines) {
            EXPECT_TRUE(holds(answer.text, line)) << "no \"" << line << "\" in:\n" << answer.text;
        }
        // The empty line before and the line feed after make the verdict a paragraph of its own,
        // matched whole: a verdict with words added at either end would not pass.
        EXPECT_TRUE(holds(answer.text, "\n\n" + c.verdict + "\n")) << answer.text;
    }
    EXPECT_EQ(console.output, "") << "the check wrote to the caller's line";
    // The connection at descriptor 7 was described in the report, but nothing may have been
    // written to it.
    EXPECT_EQ(socket.output, "");
}

TEST_F(SysopTest, TheCallersLineInThePlatformsWords) {
    // As on Windows: lines handed over by handle, a console to type on, and
    // no console that tells who made it, so that a terminal made for the
    // door is a start the door never meets.
    files.files["/bbs/DOOR32.SYS"] = door32_sys({{1, "2"}, {2, "7"}});
    // The report takes its nouns from here. Fields left out keep their defaults.
    const SystemWords words = {.runs_on = "a test system", .handle = "handle", .terminal = "console"};
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog, &words});
    const SysopAnswer answer = check({"/bbs/DOOR32.SYS"});
    EXPECT_TRUE(holds(answer.text,
                      "Caller's line:  The drop file names the telnet connection at handle 7, spoken as telnet.\n"
                      "                Started on a console with no socket at handle 7 (nothing open there, a pipe "
                      "or a file), a run takes standard input and output instead.\n"))
        << answer.text;
    // The verdict has to use the same words as the "Caller's line" paragraph, as the two describe
    // the same choice of line.
    EXPECT_TRUE(holds(answer.text,
                      "\n\nA run started on a console with no socket at handle 7 (nothing open there, a pipe or a "
                      "file) would succeed; started otherwise, handle 7 must be the caller's connection or the run "
                      "fails (status 2).\n"))
        << answer.text;
    // One "descriptor" left in a fixed sentence of the report would show up here.
    EXPECT_FALSE(holds(answer.text, "descriptor")) << answer.text;
    EXPECT_FALSE(holds(answer.text, "made for the door")) << answer.text;
}

// Each failure must give status 2 and name its cause after "A run would fail: ". The installation
// is otherwise whole, so no second fault can stand in for the one a case is about.
TEST_F(SysopTest, TheCheckNamesWhatWouldFail) {
    // In the test of successes a DOOR32.SYS of this kind passes, because a run started on a
    // terminal takes standard input and output. The case below adds --line=dropfile, which rules
    // that out, and the same kind of line becomes a failure.
    files.files["/bbs/DOOR32.SYS"] = door32_sys({{1, "5"}, {2, "9"}});
    // Nothing in the fake files lies under /nowhere/, so the drop file reads well and the user
    // file is the one that cannot be opened.
    files.files["/bbs/NOUSERS.DRP"] = own_drop_file({{18, "/nowhere/"}});
    files.files["/bbs/BBSDEV.DRP"] = bbsdev_drp({{1, "2.0"}});
    // The verdicts are looked for as parts of the report, so some of them stop before the system's
    // reason.
    const struct {
        const char* name;
        std::vector<const char*> args;
        std::string verdict;
    } cases[] = {
        {"no drop file", {"/bbs/NONE.SYS"}, "unable to read data from /bbs/NONE.SYS: No such file or directory"},
        {"a drop file named in another case",
         {"/bbs/door32.sys"},
         "unable to read data from /bbs/door32.sys: No such file or directory (/bbs/DOOR32.SYS is there: a run "
         "opens the drop file by the name given, and names differ by case here)."},
        {"an invalid BBSDEV.DRP", {"/bbs/BBSDEV.DRP"}, "not a valid file of the format its name says"},
        {"a kind of line the door cannot use, settled by the sysop",
         {"--line=dropfile", "/bbs/DOOR32.SYS"},
         "unable to use the caller's line: a kind of line the door cannot use"},
        {"no user file", {"/bbs/NOUSERS.DRP"}, "unable to read data from /nowhere/USER.LST"},
        {"an unknown character set", {"--charset=ebcdic", "/bbs/MOXPEEK.DRP"}, "unknown character set ebcdic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
        const SysopAnswer answer = check(c.args);
        EXPECT_EQ(answer.status, 2);
        EXPECT_TRUE(holds(answer.text, "A run would fail: ")) << answer.text;
        EXPECT_TRUE(holds(answer.text, c.verdict)) << answer.text;
    }
    // The screen file goes only now: the cases above needed it in place so that each failed for
    // its own reason.
    files.files.erase("MOXPEEK.ANS");
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
    const SysopAnswer no_screen = check({"/bbs/MOXPEEK.DRP"});
    EXPECT_EQ(no_screen.status, 2);
    EXPECT_TRUE(holds(no_screen.text, "MOXPEEK.ANS not found in /bbs/doors/moxpeek")) << no_screen.text;
    // The failure does not cut the report short: a sysop with no screen file still sees what each
    // place would be filled with.
    EXPECT_TRUE(holds(no_screen.text, place("3 Caller", "Ada Lovelace #1  (USER.LST at 0 and line 1)")))
        << "the places are still listed";

    // A screen file a run cannot read to its end fails the run: so the check.
    files.files["MOXPEEK.ANS"] = std::string(5000, '\xb1');
    // The file opens, and 3000 of its 5000 bytes can be read. A check that only opened it, or
    // looked only at its beginning, would miss the fault.
    files.fails_at["MOXPEEK.ANS"] = 3000;
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
    const SysopAnswer bad_screen = check({"/bbs/MOXPEEK.DRP"});
    EXPECT_EQ(bad_screen.status, 2);
    EXPECT_TRUE(holds(bad_screen.text, "It cannot be read to its end: Input/output error.")) << bad_screen.text;
    EXPECT_TRUE(holds(bad_screen.text, "A run would fail: unable to display MOXPEEK.ANS.")) << bad_screen.text;
    // The screen file can be read to its end again, so that the closed gate is all the next check
    // has to tell.
    files.fails_at.clear();

    // A closed gate is no failure of the installation.
    files.files["/bbs/GATE.DRP"] = own_drop_file({{14, "0"}});
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
    const SysopAnswer gate = check({"/bbs/GATE.DRP"});
    EXPECT_EQ(gate.status, 0);
    EXPECT_TRUE(holds(gate.text, "Gate:           closed: line 14 begins with 0")) << gate.text;
    EXPECT_EQ(console.output, "");
}

TEST_F(SysopTest, WhatTheHostsFilesHoldReachesTheSysopsTerminalHarmless) {
    // A caller's alias with an 8-bit CSI (U+009B) and an ESC in it: on a
    // UTF-8 terminal either would start an escape sequence.
    environment.variables["LANG"] = "C.UTF-8";
    // The literal is split after \x9b because the 2 that follows is a hex digit and would be taken
    // into the escape.
    files.files["/bbs/BBSDEV.DRP"] = bbsdev_drp({{4,
                                                  "Ada\xc2\x9b"
                                                  "2J\x1b[0m"},
                                                 {12, "UTF-8"}});
    const SysopAnswer answer = check({"/bbs/BBSDEV.DRP"});
    // The C1 control is spelled out as its code point and the ESC as ^[. What followed them, "2J"
    // and "[0m", stays as ordinary text, so the sysop can see what the alias held.
    EXPECT_TRUE(holds(answer.text, place("3 Caller", "Ada<U+009B>2J^[[0m  (line 4)"))) << answer.text;
    EXPECT_FALSE(holds(answer.text, "\xc2\x9b")) << "a C1 control reached the terminal";

    // A data directory that sets the window's title and clears the screen,
    // and an 8-bit CSI, wherever the report names them, in either locale.
    files.files["/bbs/HOSTILE.DRP"] = own_drop_file({{18,
                                                      "/bbs/\x1b]0;pwned\x07\x1b[2J\x9b"
                                                      "2J/"}});
    // The locale tells the report which kind of terminal it writes for, and the same hostile
    // directory must come out harmless in both. begin_run comes after the variable is set, so each
    // pass is a run with its own locale.
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        environment.variables["LANG"] = locale;
        begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
        const std::string text = check({"/bbs/HOSTILE.DRP"}).text;
        // ESC is shown as ^[ and BEL as ^G, in caret notation, so the title sequence and the clear
        // can be read but not obeyed.
        EXPECT_TRUE(holds(text, "unable to read data from /bbs/^[]0;pwned^G^[[2J")) << text;
        // The whole report is gone through, not only the sentence matched above, as the directory
        // is named elsewhere in it too. The line feed is the one control below 0x20 that may
        // appear.
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_FALSE((byte < 0x20 && c != '\n') || (byte >= 0x80 && byte <= 0x9f && locale[2] != 'U'))
                << "byte " << int{byte} << " raw in:\n"
                << text;
        }
        // A C1 control in UTF-8 is two bytes, C2 and the control's own, so the pair is looked for
        // as well.
        EXPECT_FALSE(holds(text, "\xc2\x9b"));
    }
}

TEST_F(SysopTest, TheTimeLeftAsThePageRoundsIt) {
    const struct {
        const char* seconds;
        const char* said;
    } cases[] = {{"60", "Time left:      1 minute\n"}, {"5320", "Time left:      89 minutes\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        files.files["/bbs/DOOR.SYS"] = door_sys({{18, c.seconds}});
        begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
        EXPECT_TRUE(holds(check({"/bbs/DOOR.SYS"}).text, c.said));
    }
}

// Files as hosts really get them wrong: empty, marked, shifted by a line, copied under another
// name, with lines too long. Each row of the table checks one file for one sentence, so a file
// with several things to say has several rows.
TEST_F(SysopTest, SetupsSysopsBreakAreSaidPlainly) {
    files.files["/bbs/empty/DOOR.SYS"] = "";
    files.files["/bbs/UNREAD.DRP"] = own_drop_file({{18, "/bbs/locked/"}});
    files.unopenable = {"/bbs/locked/USER.LST"};  // there, but no file the door can read
    // A logoff time that has passed ends the caller's run, but it is no fault of the installation,
    // and the status is 0.
    files.files["/bbs/late/BBSDEV.DRP"] = bbsdev_drp({{11, "1990-01-01T00:00:00Z"}});
    files.files["/bbs/short/DOOR.SYS"] = door_sys({}, 31);
    files.files["/bbs/two-node1-DOOR.SYS"] = door_sys();
    // The length is given because the text has a NUL in it: built from the pointer alone the
    // string would end after 6 of its 9 bytes. What follows the Ctrl-Z is not part of the file, so
    // it does not count as a line.
    files.files["/bbs/blank/DOOR.SYS"] = std::string("\r\n \t\r\n\0\n\x1a", 9) + "past the Ctrl-Z";
    // A sample whose first lines are numbers, as those of DOOR32.SYS are too. The warning about
    // look-alikes must not fire on the door's own format.
    files.files["/bbs/SAMPLE.DRP"] = own_drop_file({{1, "1"}, {2, "38400"}, {3, "8"}, {10, "ADA LOVELACE"}});
    files.files["/bbs/copy-of-door32.txt"] = door32_sys({{1, "1"}, {2, "0"}});
    files.files["/bbs/shifted/DOOR.SYS"] = door_sys({{18, "01/01/90"}, {19, "5400"}});
    std::string one_line_late = door_sys({{18, "7200"}});
    one_line_late.insert(one_line_late.find("12/22/26"), "an extra line\r\n");
    files.files["/bbs/late/DOOR.SYS"] = one_line_late;
    files.files["/bbs/marked/DOOR.SYS"] = "\xef\xbb\xbf" + door_sys();
    files.files["/bbs/MARKED.DRP"] = "\xef\xbb\xbf" + own_drop_file({});
    files.files["/bbs/empty-line/DOOR.SYS"] = door_sys({{52, ""}});
    files.files["/bbs/FAR.DRP"] =
        own_drop_file({{17, std::string(90, 'x')}, {18, "/bbs/data/" + std::string(78, 'd')}});
    files.files["/bbs/zero/DOOR.SYS"] = door_sys({{18, "0"}, {19, "45"}});
    // The directory is given without its final slash. The report says that this is how the host
    // writes it, so that the sysop does not take it for a mistake.
    files.files["/bbs/harbor-light/CHAIN.TXT"] = chain_txt("/bbs/data");
    // The content is the door's own format and only the name belongs to another host. The name
    // alone brings the warning, and the file is still read, with status 0.
    files.files["/bbs/PCBOARD.SYS"] = own_drop_file({});
    files.files["/bbs/NUMBERS.DRP"] = own_drop_file({{1, "0"}, {2, "0"}, {3, "x"}, {10, "1"}});
    files.files["/bbs/LONG.DRP"] = own_drop_file({{18, "/bbs/data/" + std::string(90, 'd')}});
    // The status is 2 where a run would fail, 1 where the command line itself is wrong, and 0
    // otherwise, warnings or not.
    const struct {
        const char* name;
        std::vector<const char*> args;
        std::string said;
        int status;
        std::string not_said = "";
    } cases[] = {
        {"nothing but line ends, blanks and NULs before a Ctrl-Z",
         {"/bbs/blank/DOOR.SYS"},
         "A run would fail: unable to read data from /bbs/blank/DOOR.SYS: the file holds no lines",
         2},
        {"the sample drop file, user 1: no look-alike",
         {"/bbs/SAMPLE.DRP"},
         "A caller's run would succeed.",
         0,
         "name it"},
        {"the door's own lines with numbers where DOOR32.SYS has its kind of line, but no rate",
         {"/bbs/NUMBERS.DRP"},
         "A caller's run would succeed.",
         0,
         "DOOR32.SYS"},
        {"DOOR32.SYS lines under another name",
         {"/bbs/copy-of-door32.txt"},
         "warning: its lines look like DOOR32.SYS: name it DOOR32.SYS",
         2},
        {"DOOR.SYS with dates on lines 17 and 18",
         {"/bbs/shifted/DOOR.SYS"},
         "warning: line 18 holds a date, as line 17 should",
         0},
        {"DOOR.SYS with dates on lines 17 and 18 sets no limit",
         {"/bbs/shifted/DOOR.SYS"},
         "Time left:      no time limit",
         0},
        {"DOOR.SYS with a line too many",
         {"/bbs/late/DOOR.SYS"},
         "warning: one line too many before line 18 (line 17, where the host wrote a line more than DOOR.SYS has): "
         "read without it.",
         0},
        {"DOOR.SYS with a line too many: its time", {"/bbs/late/DOOR.SYS"}, "Time left:      120 minutes\n", 0},
        {"DOOR.SYS with a line too many: its values",
         {"/bbs/late/DOOR.SYS"},
         place("7 Uploaded", "2048K  (line 48)"),
         0},
        {"DOOR.SYS after a byte-order mark",
         {"/bbs/marked/DOOR.SYS"},
         "The file begins with a UTF-8 byte-order mark (EF BB BF), which a run reads past.",
         0},
        {"DOOR.SYS after a byte-order mark: its values",
         {"/bbs/marked/DOOR.SYS"},
         place("3 Caller", "ADA LOVELACE #2  (lines 10 and 26)"),
         0},
        {"the door's own after a byte-order mark: user 1",
         {"/bbs/MARKED.DRP"},
         "2 records; the caller's is record 1",
         0},
        {"a line the host wrote empty",
         {"/bbs/empty-line/DOOR.SYS"},
         place("5 Messages posted", "(line 52 is empty: nothing is written)"),
         0},
        {"line 17 and 18 longer than a run reads at once",
         {"/bbs/FAR.DRP"},
         "warning: a run takes the data directory \"xxxxxxxxxx\" from the rest of line 17 (90 characters), after "
         "what an earlier read took, not from line 18: a line before it is longer than a run reads at once (79 "
         "characters), and takes two reads.",
         2},
        {"DOOR.SYS line 18 0, line 19 45", {"/bbs/zero/DOOR.SYS"}, "Time left:      45 minutes\n", 0},
        {"the door's own as its host writes it",
         {"/bbs/harbor-light/CHAIN.TXT"},
         "Format:         the door's own drop file: named CHAIN.TXT, as its host writes it\n",
         0,
         "another host's"},
        {"the door's own as its host writes it: the time from line 16",
         {"/bbs/harbor-light/CHAIN.TXT"},
         "Time left:      255 minutes, from line 16\n",
         0},
        {"the door's own as its host writes it: line 18 without its separator",
         {"/bbs/harbor-light/CHAIN.TXT"},
         "Line 18 ends without its final separator, as its host writes it",
         0},
        {"another host's file the door does not read",
         {"/bbs/PCBOARD.SYS"},
         "warning: PCBOARD.SYS is another host's drop file, which the door does not read",
         0},
        {"the user file's directory from line 18",
         {"/bbs/SAMPLE.DRP"},
         "User file:      /bbs/data/USER.LST (line 18 names the directory /bbs/data/;",
         0},
        {"line 18 longer than a run takes",
         {"/bbs/LONG.DRP"},
         "warning: a run takes the data directory \"/bbs/data/ddd",
         2},
        {"an empty DOOR.SYS",
         {"/bbs/empty/DOOR.SYS"},
         "A run would fail: unable to read data from /bbs/empty/DOOR.SYS: the file holds no lines",
         2},
        {"a USER.LST that cannot be read",
         {"/bbs/UNREAD.DRP"},
         "A run would fail: unable to read data from /bbs/locked/USER.LST: a directory, not a file.",
         2},
        {"a logoff time past", {"/bbs/late/BBSDEV.DRP"}, "A caller's run would end at once", 0},
        {"a 31-line DOOR.SYS",
         {"/bbs/short/DOOR.SYS"},
         place("7 Uploaded", "(line 48, past the end of this 31-line file: nothing is written)"),
         0},
        {"an option the door does not have", {"--bogus", "/bbs/short/DOOR.SYS"}, "Unknown option --bogus", 1},
        {"no drop file", {}, "No drop file", 1},
        {"a copy of DOOR.SYS under another name",
         {"/bbs/two-node1-DOOR.SYS"},
         "warning: its lines look like DOOR.SYS: name it DOOR.SYS",
         0},  // read as the door's own, its line 14 ("0SECRET") closes the gate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
        const SysopAnswer answer = check(c.args);
        EXPECT_EQ(answer.status, c.status) << answer.text;
        EXPECT_TRUE(holds(answer.text, c.said)) << "no \"" << c.said << "\" in:\n" << answer.text;
        // The empty default means there is nothing to look for. It has to be skipped, because an
        // empty string is found in every text and the check below would always fail.
        if (!c.not_said.empty()) {
            EXPECT_FALSE(holds(answer.text, c.not_said)) << answer.text;
        }
    }
}

// Runs the same check with and without a width, so that wrapping is seen to come from the
// platform's words and not to be built into the report.
TEST_F(SysopTest, OnAScreenOfFixedWidthEveryLineFitsIt) {
    // DOS's: 80 columns that wrap at once, where | MORE cannot narrow a line.
    files.files["/bbs/DOOR.SYS"] = door_sys({{18, "01/01/90"}});  // a long warning too
    // 79 and not 80: a line that filled the last column would already have wrapped, and its own
    // line end would then leave a blank row.
    const SystemWords words = {
        .runs_on = "a test system", .handle = "handle", .terminal = "console", .report_columns = 79};
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog, &words});
    const std::string text = check({"/bbs/DOOR.SYS"}).text;
    std::size_t longest = 0;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        // A last line without a line feed is measured as well: its end is the end of the text.
        end = std::min(text.find('\n', at), text.size());
        longest = std::max(longest, end - at);
    }
    EXPECT_LE(longest, 79u) << text;
    // Each line's rest stands under its text.
    EXPECT_TRUE(holds(text,
                      "Caller's line:  The caller is on standard input and output (telnet commands\n"
                      "                dropped from what the caller types).\n"))
        << text;
    // "warning: " is nine characters long, so the rest of a wrapped warning begins after nine
    // blanks.
    EXPECT_TRUE(holds(text, "\n         ")) << "a warning's rest under its words:\n" << text;
    // Without a width, lines stay whole.
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
    EXPECT_TRUE(holds(check({"/bbs/DOOR.SYS"}).text,
                      "Caller's line:  The caller is on standard input and output (telnet commands dropped"));
}

TEST_F(SysopTest, AScreenFileInUtf8IsWarnedAbout) {
    files.files["MOXPEEK.ANS"] = "\x1b[1;1H\xe2\x96\x88\xe2\x96\x91 art";  // UTF-8 blocks, no code page 437 byte
    // No begin_run is needed for this first check, as SetUp has just done it.
    EXPECT_TRUE(holds(check({"/bbs/MOXPEEK.DRP"}).text, "warning: the screen file looks like UTF-8"));
    // In UTF-8 the byte 0xDB must be followed by one from 0x80 to 0xBF. Here another 0xDB follows,
    // so the art cannot pass for UTF-8, although every byte of it is an 8-bit one.
    files.files["MOXPEEK.ANS"] = "\x1b[1;1H\xdb\xdb\xb0\xb1 art";  // blocks and shades of code page 437
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
    EXPECT_FALSE(holds(check({"/bbs/MOXPEEK.DRP"}).text, "looks like UTF-8"));
}

// The check plays the screen file through the screen model for both kinds of terminal and several
// heights, and warns only of the ones where something goes wrong. The cases therefore name the
// kind and the rows that must be mentioned, and under not_said those that must not be.
TEST_F(SysopTest, TheScreenFileAsEachKindOfTerminalDrawsIt) {
    // `count` rows of `width` columns, each ended by `end` but the last.
    const auto rows = [](int count, int width, const char* end = "\n") {
        std::string art;
        for (int row = 1; row <= count; ++row) {
            // The last row gets no line end, so 25 rows have 24 of them. On a screen of 24 rows
            // the 24th line end is given on the bottom row and scrolls; on 25 rows nothing does.
            art += std::string(static_cast<std::size_t>(width), '\xdb') + (row < count ? end : "");
        }
        return art;
    };
    // These two are the middle of a sentence: a warning names one kind of terminal or joins both
    // with "and", and the cases add the number of rows and the fault.
    const std::string ansi_bbs = "on an ANSI-BBS terminal (SyncTERM, ANSI.SYS) of ";
    const std::string vt = "a VT terminal (xterm, PuTTY, tmux) of ";
    files.files["/bbs/SHORT/DOOR.SYS"] = door_sys({{21, "23"}});  // the caller's page length
    files.files["/bbs/LONG/DOOR.SYS"] = door_sys({{21, "25"}});
    files.files["/bbs/SHORT.DRP"] = own_drop_file({{10, "23"}});
    // The first case traced: the line feed leads to the start of row 2, ESC[3C moves on to column
    // 4, and the five letters of Hello fill columns 4 to 8, so the art reaches row 2 and column 8.
    const struct {
        const char* name;
        std::string screen;
        const char* drop;
        std::vector<std::string> said;
        std::vector<std::string> not_said;
    } cases[] = {
        {"art that does not place the cursor",
         "\xdb\xdb\n\x1b[3CHello",
         "/bbs/MOXPEEK.DRP",
         {"The art reaches row 2 and column 8 of an 80-column screen (ANSI-BBS, 25 rows)."},
         {"warning"}},
        {"a SAUCE record",
         with_sauce("\x1b[1;1Hart\n", 1),
         "/bbs/MOXPEEK.DRP",
         {"SAUCE record (not sent): \"Grimwood caller card\" by Ada of Moxie, 80 columns",
          "The art reaches row 1 and column 3"},
         {"warning"}},
        {"a SAUCE record and the line feed a text editor added",
         with_sauce("\x1b[1;1Hart\n", 1) + "\n",
         "/bbs/MOXPEEK.DRP",
         {"SAUCE record (not sent)", "The art reaches row 1 and column 3"},
         {"warning"}},
        {"80-column rows, each followed by a line end",
         rows(22, 80, "\r\n"),
         "/bbs/MOXPEEK.DRP",
         {ansi_bbs + "24 or 25 rows, the art's row 1 fills column 80 and then ends its line: the terminal is on the "
                     "next row already, so the line end leaves a blank row"},
         {"VT terminal"}},
        {"a right border placed with ESC[80G, then a line end",
         [] {
             std::string art;
             for (int row = 1; row <= 22; ++row) {
                 // Each row is 7 bytes long but still ends in column 80, because ESC[80G puts the
                 // second border there. Counting a line's bytes would not find the fault;
                 // following the cursor does.
                 art += "\xba\x1b[80G\xba\n";
             }
             return art;
         }(),
         "/bbs/MOXPEEK.DRP",
         {ansi_bbs + "24 or 25 rows, the art's row 1 fills column 80 and then ends its line"},
         {"VT terminal"}},
        {"24 rows, the last filled to column 80, no line end after it",
         rows(23, 79) + "\n" + std::string(80, '\xdb'),
         "/bbs/MOXPEEK.DRP",
         {ansi_bbs + "24 rows, writing the bottom-right cell (the art's row 24, column 80) scrolls the screen"},
         {"VT terminal", "25 rows, writing"}},
        {"25 rows of 79 columns: too tall for 24 rows, whatever the caller's page length",
         rows(25, 79),
         "/bbs/LONG/DOOR.SYS",
         {ansi_bbs + "24 rows, and " + vt + "24 rows, the line end after the art's row 24 scrolls the screen"},
         {"25 rows, the line end"}},
        {"a caller's page length of 23 on the door's own line 10, as CHAIN.TXT's host writes it",
         rows(25, 79),
         "/bbs/SHORT.DRP",
         {ansi_bbs + "23 rows, and " + vt + "23 rows, the line end after the art's row 23 scrolls the screen"},
         {}},
        {"a caller's page length of 23",
         rows(25, 79),
         "/bbs/SHORT/DOOR.SYS",
         {ansi_bbs + "23 rows, and " + vt + "23 rows, the line end after the art's row 23 scrolls the screen"},
         {}},
        {"a line that wraps, then short ones: rows, not lines, are counted",
         std::string(100, 'w') + "\n" +
             [] {
                 std::string lines;
                 for (int n = 2; n <= 31; ++n) {
                     lines += "line " + std::to_string(n) + "\n";
                 }
                 return lines;
             }(),
         "/bbs/MOXPEEK.DRP",
         {ansi_bbs + "24 rows, and " + vt + "24 rows, the line end after the art's row 24 scrolls the screen",
          "The art reaches row 32"},
         {}},
        {"columns placed with ESC[nG",
         "\x1b[10Gx\x1b[70Gy\n",
         "/bbs/MOXPEEK.DRP",
         {"The art reaches row 1 and column 70"},
         {"warning"}},
        {"a row placed past the bottom stays on it",
         "\x1b[40;1Hx\x1b[99Bx",
         "/bbs/MOXPEEK.DRP",
         {"The art reaches row 25 and column 2"},
         {"warning"}},
        {"a Ctrl-Z inside a row",
         "row one\nrow\x1a two\n",
         "/bbs/MOXPEEK.DRP",
         {ansi_bbs + "24 or 25 rows, the Ctrl-Z in the art's row 2 is drawn (as an arrow)"},
         {"VT terminal"}},
        {"a Ctrl-Z that ends the file, as TheDraw saves it",
         "art\n\x1a",
         "/bbs/MOXPEEK.DRP",
         {"The Ctrl-Z that ends the file is the end of the art: it is not sent."},
         {"warning"}},
        {"iCE colours asked for by the SAUCE record",
         [] {
             std::string art = with_sauce("\x1b[5;47mart\x1b[0m\n", 0);
             // The SAUCE record is the last 128 bytes, so size - 128 is its start and 105 is the
             // place of the flags within it.
             art[art.size() - 128 + 105] = '\x01';  // TFlags: iCE colours
             return art;
         }(),
         "/bbs/MOXPEEK.DRP",
         {"warning: the SAUCE record asks for iCE colours"},
         {}},
        {"iCE colours: blinking on a bright background",
         "\x1b[5;47mart\x1b[0m\n",
         "/bbs/MOXPEEK.DRP",
         {"the art blinks (ESC[5m) from its row 1: ANSI-BBS terminals show it blinking on a dark background",
          "CSI ?33h, which stays on after the door"},
         {}},
        {"a clear inside the art",
         "top\n\x1b[2Jbottom",
         "/bbs/MOXPEEK.DRP",
         {"the art clears the screen (ESC[2J) at its row 2"},
         {}},
        {"UTF-8 art",
         "\xe2\x96\x88\xe2\x96\x91 art",
         "/bbs/MOXPEEK.DRP",
         {"warning: the screen file looks like UTF-8", "iconv -f UTF-8 -t CP437 MOXPEEK.ANS > MOXPEEK.CP437"},
         {"byte-order mark"}},
        {"UTF-8 art saved with a byte-order mark",
         "\xef\xbb\xbf\xe2\x96\x88\xe2\x96\x91 art",
         "/bbs/MOXPEEK.DRP",
         {"warning: the screen file looks like UTF-8, not code page 437 (it begins with a UTF-8 byte-order mark)",
          "tail -c +4 MOXPEEK.ANS | iconv -f UTF-8 -t CP437 > MOXPEEK.CP437"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file has the same name in all the cases and is replaced for each; the drop file
        // chosen by the case brings the page length.
        files.files["MOXPEEK.ANS"] = c.screen;
        begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
        const SysopAnswer answer = check({c.drop});
        // None of these faults stops a run. They are warnings about how the page will look, and
        // the status stays 0.
        EXPECT_EQ(answer.status, 0) << answer.text;
        for (const auto& words : c.said) {
            EXPECT_TRUE(holds(answer.text, words)) << "no \"" << words << "\" in:\n" << answer.text;
        }
        for (const auto& words : c.not_said) {
            EXPECT_FALSE(holds(answer.text, words)) << answer.text;
        }
    }
    // Where the default is, in the platform's own words.
    files.files.erase("MOXPEEK.ANS");
    // The path of the default screen is only quoted to the sysop. No such file is set up here, so
    // the door must not be looking for it there by itself.
    const SystemWords words = {.runs_on = "a test system",
                               .default_screen = "/usr/share/moxpeek/MOXPEEK.ANS",
                               .handle = "descriptor",
                               .terminal = "terminal"};
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog, &words});
    const SysopAnswer missing = check({"/bbs/MOXPEEK.DRP"});
    EXPECT_TRUE(holds(missing.text,
                      "The door looks for it in the directory it runs in. The default is "
                      "/usr/share/moxpeek/MOXPEEK.ANS: copy it there."))
        << missing.text;
}

// answer_sysop gives an answer if the command line asks for one, and nothing if the run is to go
// on. Help and version come back as text for standard output with a status, and do not touch the
// caller's console.
TEST_F(SysopTest, HelpAndVersionAnswerAsCommandLinePrograms) {
    const char* help[] = {"moxpeek", "--help"};
    const auto answer = answer_sysop(read_command_line(2, help));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ(answer->text.substr(0, 7), "Usage: ");
    EXPECT_FALSE(holds(answer->text, "\r")) << "plain text, not the caller's";
    const char* version[] = {"moxpeek", "--version"};
    EXPECT_EQ(answer_sysop(read_command_line(2, version))->text.substr(0, 13), "moxPeek v1.1\n");
    // Another argument that begins with "--" is no option and no drop file:
    // the run shows the usage, as it does without an argument.
    const char* other[] = {"moxpeek", "--helpful", "/bbs/MOXPEEK.DRP"};
    EXPECT_FALSE(answer_sysop(read_command_line(3, other)));
    // The path after the unknown option is not taken as the drop file either, so a mistyped option
    // cannot start a run with settings the sysop did not mean.
    EXPECT_EQ(read_command_line(3, other).drop_file, std::nullopt);
    EXPECT_EQ(run_door(3, other), 1);
    // Compared from the first byte of the output, so that nothing comes before the error, and the
    // version line that opens the usage follows it directly.
    const std::string named = "\r\n## Error:  unknown option --helpful. \r\n\r\n\r\nmoxPeek v1.1";
    EXPECT_EQ(console.output.substr(0, named.size()), named) << "named before the usage";
    EXPECT_TRUE(holds(console.output, "MOXPEEK %1")) << console.output;
}

// A run that cannot go on tells the caller briefly and the sysop in full: the console gets the
// door's error form, and the log gets exactly one line with the system's reason.
TEST_F(SysopTest, EveryRunThatCannotGoOnIsLogged) {
    files.files["/bbs/NOUSERS.DRP"] = own_drop_file({{18, "/nowhere/"}});
    files.files["/bbs/DOOR32.SYS"] = door32_sys({{1, "2"}, {2, "9"}});
    // Only the user file's case types a key. USER.LST is opened after the caller has said yes,
    // while the other three runs fail before the question is asked.
    const struct {
        const char* name;
        std::vector<const char*> args;
        std::string keys;
        std::string line;
    } cases[] = {
        {"the drop file", {"/bbs/NONE.SYS"}, "", "unable to read data from /bbs/NONE.SYS: No such file or directory"},
        {"the user file", {"/bbs/NOUSERS.DRP"}, "y", "unable to read data from /nowhere/USER.LST: No such file"},
        {"the caller's line", {"/bbs/DOOR32.SYS"}, "", "unable to use the caller's line: descriptor 9 is no line"},
        {"the character set", {"--charset=x", "/bbs/MOXPEEK.DRP"}, "", "unknown character set x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the single line counted below is this run's own.
        syslog.lines.clear();
        console.clear();
        console.type(c.keys);
        begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
        std::vector<const char*> argv = {"moxpeek"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(run_door(static_cast<int>(argv.size()), argv.data()), 2);
        ASSERT_EQ(syslog.lines.size(), 1u);
        EXPECT_TRUE(holds(syslog.lines[0], c.line)) << syslog.lines[0];
        // Where, as whom, with which drop file (and node, where the file names one).
        const std::string where = std::string("(the door ran in /bbs/doors/moxpeek as bbs; drop file ") + c.args.back();
        EXPECT_TRUE(holds(syslog.lines[0], where)) << syslog.lines[0];
        // Two truths are compared, so this works both ways: the node must be in the line for
        // DOOR32.SYS and must be missing for every other file.
        EXPECT_EQ(holds(syslog.lines[0], ", node 1)"), std::string(c.args.back()) == "/bbs/DOOR32.SYS")
            << syslog.lines[0];
    }
    // The screen file, after the screen was cleared: the caller's bytes are the door's error form.
    syslog.lines.clear();
    console.clear();
    console.type("y");
    files.files.erase("MOXPEEK.ANS");
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
    const char* argv[] = {"moxpeek", "/bbs/MOXPEEK.DRP"};
    EXPECT_EQ(run_door(2, argv), 2);
    // From the clear on, the output has to match to its end: no part of a page, no key wait, just
    // the error.
    EXPECT_EQ(console.output.substr(console.output.find(CLEARED)),
              CLEARED + "\r\n## Error:  unable to display MOXPEEK.ANS. \r\n");
    ASSERT_EQ(syslog.lines.size(), 1u);
    // "No such file or directory" goes to the log alone; the caller's text above has only the name
    // of the file.
    EXPECT_TRUE(holds(syslog.lines[0], "unable to display MOXPEEK.ANS: No such file or directory"));

    // A screen file whose read fails partway: no page, status 2 with the reason.
    syslog.lines.clear();
    console.clear();
    console.type("y");
    files.files["MOXPEEK.ANS"] = std::string(100000, '\xb1');
    // The read fails 70000 bytes into 100000, so a good part of the art has been read by then. The
    // run still has to end with the error and status 2.
    files.fails_at["MOXPEEK.ANS"] = 70000;
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
    EXPECT_EQ(run_door(2, argv), 2);
    EXPECT_TRUE(holds(console.output, "\r\n## Error:  unable to display MOXPEEK.ANS. \r\n"));
    ASSERT_EQ(syslog.lines.size(), 1u);
    EXPECT_TRUE(holds(syslog.lines[0], "unable to display MOXPEEK.ANS: Input/output error")) << syslog.lines[0];
    files.fails_at.clear();

    // Bytes of 0x80 and up (a path in code page 437) and control bytes
    // are written \xHH: the system log stays text that grep reads.
    syslog.lines.clear();
    console.clear();
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
    const char* odd[] = {"moxpeek", "/bbs/K\x8eHLER\x1b/NONE.SYS"};
    EXPECT_EQ(run_door(2, odd), 2);
    ASSERT_EQ(syslog.lines.size(), 1u);
    // The backslashes are doubled in the source: the log holds the four characters \x8E where the
    // path had one byte.
    EXPECT_TRUE(holds(syslog.lines[0], "unable to read data from /bbs/K\\x8EHLER\\x1B/NONE.SYS: No such file"))
        << syslog.lines[0];

    // A drop file whose read fails, on every platform's files: no shorter
    // file (its gate closed here), but an error with the system's reason.
    for (const char* path : {"/bbs/BAD.DRP", "/bbs/bad/DOOR.SYS"}) {
        // Both formats are tried, the door's own and DOOR.SYS, as each has its own gate that a
        // shortened file might seem to close or leave open.
        SCOPED_TRACE(path);
        syslog.lines.clear();
        console.clear();
        files.files[path] = std::string(path).find("DOOR.SYS") != std::string::npos ? door_sys({{20, "NG"}})
                                                                                    : own_drop_file({{14, "0"}});
        // Byte 10 comes before the line that closes the gate in either file. Had the failed read
        // been taken for the end of the file, the run would have gone on with what little it had,
        // and not ended with this error.
        files.fails_at[path] = 10;
        begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
        const char* bad[] = {"moxpeek", path};
        EXPECT_EQ(run_door(2, bad), 2);
        // The output is compared whole, so it also shows that the caller was not asked the
        // question.
        EXPECT_EQ(console.output, std::string("\r\n## Error:  unable to read data from ") + path + ". \r\n");
        ASSERT_EQ(syslog.lines.size(), 1u);
        EXPECT_TRUE(holds(syslog.lines[0], std::string(path) + ": Input/output error")) << syslog.lines[0];
    }
    files.fails_at.clear();

    // An empty drop file: no question, nothing of USER.LST (whose record 0
    // is the sysop's), the file named to the caller and the sysop.
    syslog.lines.clear();
    console.clear();
    // The yes is waiting in case the question is asked after all: the run would then go on to the
    // user file, and the output would no longer be the error alone.
    console.type("y");
    files.files["/bbs/EMPTY.DRP"] = "";
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
    const char* empty[] = {"moxpeek", "/bbs/EMPTY.DRP"};
    EXPECT_EQ(run_door(2, empty), 2);
    EXPECT_EQ(console.output, "\r\n## Error:  unable to read data from /bbs/EMPTY.DRP. \r\n");
    ASSERT_EQ(syslog.lines.size(), 1u);
    // An empty file can be opened and read, so there is no system error to quote; the reason is in
    // the door's own words.
    EXPECT_TRUE(holds(syslog.lines[0], "unable to read data from /bbs/EMPTY.DRP: the file holds no lines"));

    // A run that ends well, or is declined, logs nothing.
    syslog.lines.clear();
    console.clear();
    console.type("n");
    begin_run({&console, &clock, &files, &dos, &lines, &environment, &syslog});
    EXPECT_EQ(run_door(2, argv), 0);
    // The caller's no ends the run with status 0, and the log is kept for runs that failed.
    EXPECT_TRUE(syslog.lines.empty());
}

}  // namespace
}  // namespace moxpeek::testing
