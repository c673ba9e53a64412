// Life on a real line: callers who go away, hosts that signal, files named
// as POSIX hosts name them, damaged host files, and a door that never
// writes a file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "e2e/expect.hpp"

namespace moxpeek::e2e {
namespace {

// ------------------------------------------------------------ lines that end

TEST(SlowLine, WritesThatCannotBeTakenAtOnceAreNotLost) {
    // A non-blocking output that the host drains late: the screen file is
    // far larger than the pipe holds, and must arrive whole all the same.
    PageInstall install;
    const std::string art(4 << 20, '\xb2');
    install.set_screen(art);
    DoorProcess door = install.start(Line::NonBlockingPipes);
    ASSERT_TRUE(arrived(door, PROMPT));
    door.type("yx");
    std::this_thread::sleep_for(300ms);  // the door meets a full pipe
    Finished end = door.finish(20s);
    EXPECT_EQ(end.status, 0);
    ASSERT_GT(end.output.size(), PROMPT.size() + CLEARED.size() + art.size());
    EXPECT_TRUE(end.output.compare(PROMPT.size() + CLEARED.size(), art.size(), art) == 0);
    EXPECT_EQ(end.output.substr(end.output.size() - KEY_WAIT_END.size()), KEY_WAIT_END);
}

TEST(SlowLine, QuestionAndAnswerOnNonBlockingPipes) {
    PageInstall install;
    DoorProcess door = install.start(Line::NonBlockingPipes);
    ASSERT_TRUE(arrived(door, PROMPT));
    std::this_thread::sleep_for(100ms);
    door.type("n");
    Finished end = door.finish(3s);
    EXPECT_EQ(end.output, PROMPT + "\r\n\r\n");
    EXPECT_EQ(end.status, 0);
}

TEST(SlowLine, AStopSignalEndsAWriteThatNeverDrains) {
    // No time limit here: the host's signal alone ends the write, and the
    // terminal still gets its modes back.
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        PageInstall install;
        install.set_screen(std::string(8 << 20, 'x'));
        DoorProcess door = install.start(Line::Terminal);
        ASSERT_TRUE(arrived(door, PROMPT));
        door.type("y");
        std::this_thread::sleep_for(300ms);  // the door meets a full line
        door.signal(sig);
        Finished end = door.finish_unread(5s);
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.status, 128 + sig);
        EXPECT_EQ(door.terminal_modes().c_lflag, cooked_modes().c_lflag) << "modes not restored";
    }
}

TEST(SlowLine, CtrlSAndCtrlQAreKeys) {
    // With flow control left on, Ctrl-S would stop the door's output and
    // hold it in its next write.
    for (const char* key : {"\x13", "\x11"}) {
        SCOPED_TRACE(escaped(key));
        PageInstall install;
        DoorProcess door = install.start(Line::Terminal);
        ASSERT_TRUE(reach_key_wait(door));
        door.type(key);
        Finished end = door.finish(5s);
        EXPECT_EQ(end.status, 0);
        std::string after;
        EXPECT_GE(whole_passes(end.output, after), 1u);
        EXPECT_EQ(after, KEY_WAIT_END);
    }
}

TEST(FileOutput, AWriteTheFileRefusesFailsTheRun) {
    // A file that may not grow (ulimit -f 0): the final flush of the
    // buffered question fails; with SIGXFSZ ignored the write says so.
    if (wrapped_by("valgrind")) {
        GTEST_SKIP() << "valgrind writes files of its own";
    }
    for (bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ at its default");
        PageInstall install;
        const std::string file = install.dir.path() + "/out.bin";
        StartOptions options;
        options.in_child = [] {
            struct rlimit none = {0, 0};
            setrlimit(RLIMIT_FSIZE, &none);
        };
        if (ignored) {
            options.ignored = {SIGXFSZ};
        }
        DoorProcess door(Line::Pipes, {install.drop_file}, install.dir.path(),
                         {"sh", "-c", "exec \"$0\" \"$@\" > \"" + file + "\""}, options);
        door.type("n");
        Finished end = door.finish(5s);
        EXPECT_EQ(end.status, ignored ? 129 : 128 + SIGXFSZ);
    }
}

// ----------------------------------------------------------- names on POSIX

TEST(PosixNames, LowerCaseFilesAndADirectoryWithoutItsSeparator) {
    HostInstall install;
    install.dir.write("data/user.lst", UserRecord{}.bytes + sample_caller().bytes);
    install.dir.write("moxpeek.ans", "lower-case art");
    std::string data_directory = install.data_directory.substr(0, install.data_directory.size() - 1);
    install.set_drop_file({{18, data_directory}});
    Finished end = run_with_keys(install, "yx");
    EXPECT_EQ(value_at(end.output, CLEARED), "lower-case art");
    EXPECT_EQ(value_at(end.output, "\x1b[9;20H"), "Ada Lovelace #1");
    EXPECT_EQ(end.status, 0);

    // The message still names the file as the host's text gives it.
    std::remove((install.dir.path() + "/data/user.lst").c_str());
    end = run_with_keys(install, "y");
    EXPECT_EQ(end.output, PROMPT + "\r\n## Error:  unable to read data from " + data_directory + "USER.LST. \r\n");
    EXPECT_EQ(end.status, 2);
}

TEST(PosixNames, AnExactNameThatIsNoFileKeepsOtherSpellingsOut) {
    HostInstall install;
    install.dir.make_dir("data/USER.LST");
    install.dir.write("data/user.lst", UserRecord{}.bytes + sample_caller().bytes);
    install.set_screen("art");
    Finished end = run_with_keys(install, "y");
    EXPECT_EQ(end.output,
              PROMPT + "\r\n## Error:  unable to read data from " + install.data_directory + "USER.LST. \r\n");
    EXPECT_EQ(end.status, 2);

    // The user file is found now; a directory named as the screen file
    // keeps its lower-case spelling out in the same way.
    ASSERT_EQ(rmdir((install.data_directory + "USER.LST").c_str()), 0);
    ASSERT_EQ(std::rename((install.data_directory + "user.lst").c_str(), (install.data_directory + "USER.LST").c_str()),
              0);
    std::remove((install.dir.path() + "/MOXPEEK.ANS").c_str());
    install.dir.make_dir("MOXPEEK.ANS");
    install.dir.write("moxpeek.ans", "lower-case art");
    end = run_with_keys(install, "y");
    EXPECT_EQ(end.output, PROMPT + CLEARED + "\r\n## Error:  unable to display MOXPEEK.ANS. \r\n");
    EXPECT_EQ(end.status, 2);
}

TEST(LargeFiles, AUserFileOverTwoGibibytes) {
    // Sparse: the records the door reads, then a hole up to past 2 GiB.
    HostInstall install;
    install.set_users({UserRecord{}, sample_caller()});
    const std::string path = install.data_directory + "USER.LST";
    ASSERT_EQ(truncate(path.c_str(), (off_t{1} << 31) + 4096), 0);
    install.set_screen("");
    Finished end = run_with_keys(install, "yx");
    EXPECT_EQ(value_at(end.output, "\x1b[9;20H"), "Ada Lovelace #1");
    EXPECT_EQ(end.status, 0);
}

// ---------------------------------------------------- hostile, damaged input

std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (auto& b : bytes) {
        b = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

TEST(DamagedInput, DropFilesThatAreNotWhatTheyShouldBe) {
    const struct {
        const char* name;
        std::string drop;
        int status;  // the data directory these give holds no USER.LST: 2 once the gate is passed
        bool asked = true;
    } cases[] = {
        {"binary garbage", random_bytes(4096, 1), 2},
        {"garbage with line ends",
         [] {
             std::string s = random_bytes(8192, 2);
             for (std::size_t i = 0; i < s.size(); i += 37) {
                 s[i] = '\n';
             }
             return s;
         }(),
         2},
        // No lines at all: refused before the question, as an empty file is.
        {"NUL bytes everywhere", std::string(2000, '\0'), 2, false},
        {"no line ends at all", std::string(5000, '7'), 2},
        {"lines of tens of thousands of characters", std::string(40000, 'x') + "\r\n" + std::string(60000, '/') + "\n",
         2},
        {"line 18 that fills the directory buffer", drop_file_text({{18, std::string(200, 'd')}, {14, "1"}}), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostInstall install;
        install.drop_file = install.dir.write("DOOR.SYS", c.drop);  // named as other hosts name theirs, too
        install.set_screen("");
        DoorProcess door = install.start(Line::Pipes);
        if (c.asked) {
            EXPECT_TRUE(arrived(door, PROMPT, 3s)) << "the gate stays open";
            door.type("yx");
        }
        Finished end = door.finish(5s);
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(end.output.find(PROMPT) != std::string::npos, c.asked);
        EXPECT_NE(end.output.find("## Error:  unable to read data from "), std::string::npos);
        EXPECT_EQ(end.errors, "");
    }
}

TEST(DamagedInput, UserNumbersOfEveryExtreme) {
    const struct {
        const char* line1;
        const char* shown;  // after "#", or "" for an empty record
        bool empty_record;
    } cases[] = {
        {"0", "0", false},  {"+1", "1", false},   {"-0", "0", false},     {"-1", "65535", true},
        {"1x", "1", false}, {"\t 1", "1", false}, {"9999", "9999", true}, {"-999", "64537", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line1);
        HostInstall install;
        install.set_screen("");
        install.set_users({sample_caller(), sample_caller()});
        install.set_drop_file({{1, c.line1}});
        Finished end = run_with_keys(install, "yx", Line::Pipes);
        std::string name = c.empty_record ? "" : "Ada Lovelace";
        EXPECT_EQ(value_at(end.output, "\x1b[9;20H"), name + " #" + c.shown);
        EXPECT_EQ(end.status, 0);
    }
}

TEST(DamagedInput, UserFilesOfOddSizes) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1023}, std::size_t{1025}, std::size_t{1536}}) {
        SCOPED_TRACE(size);
        HostInstall install;
        install.set_screen("");
        install.set_user_file((UserRecord{}.bytes + sample_caller().bytes).substr(0, size));
        Finished end = run_with_keys(install, "yx", Line::Pipes);
        EXPECT_EQ(end.status, 0);
        // Record 1 holds what of it the file has: the name is cut where the file ends.
        std::string name = std::string("Ada Lovelace").substr(0, size > 1024 ? size - 1024 : 0);
        EXPECT_EQ(value_at(end.output, "\x1b[9;20H"), name + " #1");
    }
}

TEST(DamagedInput, ScreenFilesEmptyAndVeryLarge) {
    for (std::size_t size : {std::size_t{0}, std::size_t{20} << 20}) {
        SCOPED_TRACE(size);
        PageInstall install;
        std::string art = random_bytes(size, 3);
        install.set_screen(art);
        std::string shown;
        for (char c : art) {
            if (c == '\n') {
                shown += '\r';
            }
            shown += c;
        }
        Finished end = run_with_keys(install, "yx", Line::Pipes, 30s);
        EXPECT_EQ(end.status, 0);
        ASSERT_GE(end.output.size(), PROMPT.size() + CLEARED.size() + shown.size());
        EXPECT_TRUE(end.output.compare(PROMPT.size() + CLEARED.size(), shown.size(), shown) == 0)
            << "the screen file, whole";
    }
}

// ------------------------------------------------------- nothing is written

// The file-system calls of one door session under strace, one per line.
std::vector<std::string> traced_file_calls(const PageInstall& install, bool answer_yes) {
    const std::string trace = install.dir.path() + "/calls.trace";
    DoorProcess door(Line::Terminal, {install.drop_file}, install.dir.path(),
                     tracer("open,openat,openat2,creat,truncate,ftruncate,rename,renameat,renameat2,unlink,unlinkat,"
                            "mkdir,mkdirat,link,linkat,symlink,symlinkat",
                            trace));
    EXPECT_TRUE(arrived(door, PROMPT, 10s));
    if (answer_yes) {
        door.type("y");
        EXPECT_TRUE(arrived(door, PASS_START, 10s));
        door.type("k");
    } else {
        door.type("n");
    }
    EXPECT_EQ(door.finish().status, 0);
    std::ifstream in(trace);
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);) {
        calls.push_back(line);
    }
    return calls;
}

int opens_of(const std::vector<std::string>& calls, const std::string& name) {
    int n = 0;
    for (const auto& call : calls) {
        bool named =
            call.find("/" + name + "\"") != std::string::npos || call.find("\"" + name + "\"") != std::string::npos;
        n += named && call.find("= -1") == std::string::npos;
    }
    return n;
}

TEST(NothingWritten, NoFileIsOpenedForWriting) {
    if (const std::string why = why_no_trace("writes files of its own, which the trace would count"); !why.empty()) {
        GTEST_SKIP() << why;
    }
    PageInstall install;
    const auto calls = traced_file_calls(install, true);
    for (const auto& call : calls) {
        SCOPED_TRACE(call);
        EXPECT_NE(call.find("open"), std::string::npos) << "a call that changes the file system";
        for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC"}) {
            EXPECT_EQ(call.find(flag), std::string::npos);
        }
    }
    EXPECT_EQ(opens_of(calls, OWN_DROP_FILE), 2) << "the gate, then the values";
    EXPECT_EQ(opens_of(calls, "USER.LST"), 1);
    EXPECT_EQ(opens_of(calls, "MOXPEEK.ANS"), 1);
}

TEST(NothingWritten, ADeclinedRunReadsOnlyTheDropFile) {
    if (const std::string why = why_no_trace("writes files of its own, which the trace would count"); !why.empty()) {
        GTEST_SKIP() << why;
    }
    PageInstall install;
    const auto calls = traced_file_calls(install, false);
    EXPECT_EQ(opens_of(calls, OWN_DROP_FILE), 1);
    EXPECT_EQ(opens_of(calls, "USER.LST"), 0);
    EXPECT_EQ(opens_of(calls, "MOXPEEK.ANS"), 0);
    for (const auto& call : calls) {
        EXPECT_EQ(call.find(install.dir.path() + "/data"), std::string::npos) << call;
    }
}

}  // namespace
}  // namespace moxpeek::e2e
