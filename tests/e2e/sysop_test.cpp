// The sysop's side of the real door: --help, --version and --check as
// command-line programs answer, and the system log line of a run that
// cannot go on, caught on a log socket of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "e2e/expect.hpp"
#include "support/drop_files.hpp"

namespace moxpeek::e2e {
namespace {

TEST(SysopAtAShell, HelpVersionAndCheckAnswerInPlainText) {
    PageInstall install;
    // The drop file is set before the table below is built, because the --check row copies its
    // path into the arguments and into the line the report must begin with.
    install.drop_file = install.dir.write("DOOR.SYS", testing::door_sys());
    const struct {
        std::vector<std::string> args;
        std::string begins;
        std::string holds;
    } cases[] = {
        {{"--help"}, "Usage: moxpeek ", "--check"},
        {{"--version"}, "moxPeek v1.1\n", "Compiled under"},
        {{"--check", install.drop_file},
         "Drop file:      " + install.drop_file + "\n",
         "\nA caller's run would succeed.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        for (Line line : {Line::Pipes, Line::Terminal}) {
            SCOPED_TRACE(line_name(line));
            DoorProcess door(line, c.args, install.dir.path());
            Finished end = door.finish(5s);
            EXPECT_EQ(end.status, 0);
            // A terminal left as it was adds its own CR to each line feed.
            std::string text = end.output;
            if (line == Line::Terminal) {
                // Only the output flags are compared, since they hold the setting that turns a
                // line feed into CR LF. The loop below depends on that setting being left on.
                EXPECT_EQ(door.terminal_modes().c_oflag, cooked_modes().c_oflag) << "the terminal's modes were changed";
                // Erases the CR of each pair until none is left, so "a\r\nb\r\n" becomes "a\nb\n".
                // The search restarts at the beginning each time, so "\r\r\n" shrinks to "\n" too.
                // It is therefore the run on pipes, compared as it came, that shows a CR the door
                // itself put before a line feed.
                for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
                    text.erase(at, 1);
                }
            }
            EXPECT_EQ(text.substr(0, c.begins.size()), c.begins);
            EXPECT_NE(text.find(c.holds), std::string::npos) << text;
            EXPECT_EQ(text.find('\r'), std::string::npos) << "lines end as a shell's do";
        }
    }
}

// Runs through StartOptions::in_child and swaps standard output for a device that opens normally
// but fails each write with "no space left". The door meets the error only when its output is
// really written, which for buffered output can be as late as the last flush.
void output_to_a_full_disk() {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    close(full);
}

TEST(SysopAtAShell, AnAnswerThatCannotBeWrittenIsNoSuccess) {
    PageInstall install;
    install.drop_file = install.dir.write("DOOR.SYS", testing::door_sys());
    StartOptions options;
    options.in_child = output_to_a_full_disk;
    // Only the first element spells out its type; the bare braces after it take theirs from it, so
    // a row put in front must name the type as well. The same three commands end with status 0 in
    // the test above, so the 2 expected here comes from the failed output alone.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--version"}, {"--check", install.drop_file}}) {
        SCOPED_TRACE(args.front());
        DoorProcess door(Line::Pipes, args, install.dir.path(), {}, options);
        Finished end = door.finish(5s);
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.status, 2) << "the sysop was told nothing and the door said it did";
    }
}

// Puts standard input on a device that is no terminal, pipe or socket and that reports end of
// input at the first read.
void input_from_dev_null() {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    close(null);
}

TEST(SysopAtAShell, TheCheckOfAHandedLineIsTheSameWhereverItRuns) {
    // The sysop's shell has none of the descriptors a host hands the door.
    PageInstall install;
    install.drop_file = install.dir.write("DOOR32.SYS", testing::door32_sys({{1, "2"}, {2, "7"}}));
    StartOptions null_input;
    null_input.in_child = input_from_dev_null;
    std::vector<std::string> reports;
    // The terminal run comes first, so reports[0] is the reference the two pipe runs are compared
    // with. Each pass adds a report even when its status is wrong, so the three indexes below
    // exist in any case.
    for (auto [line, options] :
         {std::pair{Line::Terminal, StartOptions{}}, {Line::Pipes, StartOptions{}}, {Line::Pipes, null_input}}) {
        DoorProcess door(line, {"--check", install.drop_file}, install.dir.path(), {}, options);
        Finished end = door.finish(5s);
        EXPECT_EQ(end.status, 0) << end.output;
        std::string text = end.output;
        // The terminal adds a CR to each line feed and the pipes do not, so the reports can be
        // compared only once those are removed.
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
            text.erase(at, 1);
        }
        reports.push_back(text);
    }
    EXPECT_NE(reports[0].find("Caller's line:  The drop file names the telnet connection at descriptor 7"),
              std::string::npos)
        << reports[0];
    EXPECT_EQ(reports[1], reports[0]);
    EXPECT_EQ(reports[2], reports[0]);
}

// The last line of --check's report.
std::string verdict_of(const std::string& report) {
    // Trailing line ends go first, or the search for the last line feed would find the closing one
    // and return an empty string. "a\r\nb\r\n" is cut to "a\r\nb" and gives "b". With no line feed
    // left, rfind returns npos, npos + 1 wraps to 0, and the whole text is returned, so an empty
    // report gives an empty verdict.
    std::string text = report;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text.substr(text.rfind('\n') + 1);
}

TEST(SysopAtAShell, EveryVerdictComesTrueInARealRun) {
    // For each drop file: --check's last line, and the status of a real run
    // (a yes, then a key) started on a terminal and on pipes.
    const std::string succeeds = "A caller's run would succeed.";
    const struct {
        const char* name;
        const char* file;  // another host's file, or the door's own with `own` over its lines
        // When this is not empty it is written under `file` and `own` is ignored. When both are
        // empty, the drop file that PageInstall made is used unchanged.
        std::string text;
        std::map<int, std::string> own;
        // May contain the word DROP in place of the drop file's path, which is not known until the
        // row's own install exists.
        std::string verdict;
        int on_a_terminal, on_pipes;
        // False for rows whose run ends before the question, so that the loop doesn't wait for a
        // prompt that will not come.
        bool asks = true;  // the question is put
    } cases[] = {
        {"the door's own", OWN_DROP_FILE, "", {}, succeeds, 0, 0},
        {"the door's own, user 1 and numbers on lines 2 and 3: no renaming advice",
         OWN_DROP_FILE,
         "",
         {{2, "38400"}, {3, "8"}, {10, "ADA LOVELACE"}},
         succeeds,
         0,
         0},
        {"DOOR.SYS one line late: no time limit",
         "DOOR.SYS",
         testing::door_sys({{18, "01/01/90"}}),
         {},
         succeeds,
         0,
         0},
        {"DOOR32.SYS on a telnet socket",
         "DOOR32.SYS",
         testing::door32_sys({{1, "2"}, {2, "7"}}),
         {},
         "A run started on a terminal with no socket at descriptor 7 (nothing open there, a pipe or a file), or on a "
         "terminal the host made for the door (the door or its parent leading the session) with a TCP connection "
         "there would succeed; started otherwise, descriptor 7 must be the caller's connection or the run fails "
         "(status 2).",
         0,
         2},
        {"DOOR32.SYS of a kind of line the door cannot use",
         "DOOR32.SYS",
         testing::door32_sys({{1, "5"}, {2, "9"}}),
         {},
         "A run started on a terminal would succeed; started otherwise, the run fails (status 2): the drop file "
         "names a kind of line the door cannot use.",
         0,
         2},
        {"DOOR32.SYS local, no DOOR_SOCKET_FD",
         "DOOR32.SYS",
         testing::door32_sys({{1, "0"}}),
         {},
         "A run started on a terminal, a pipe or a socket would succeed. Started on none of them, a run takes the "
         "socket DOOR_SOCKET_FD names where the host sets that variable (and fails, status 2, where it names none), "
         "and standard input and output where it does not.",
         0,
         0},
        {"an empty drop file",
         "DOOR.SYS",
         "\r\n\r\n",
         {},
         "A run would fail: unable to read data from DROP: the file holds no lines: the host wrote no drop file, or "
         "not this one.",
         2,
         2,
         false},
        {"the gate closed",
         OWN_DROP_FILE,
         "",
         {{14, "0"}},
         "A run would turn the caller away silently (status 1).",
         1,
         1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh install for each row keeps one row's drop file from reaching the next.
        PageInstall install;
        if (!c.text.empty()) {
            install.drop_file = install.dir.write(c.file, c.text);
        } else if (!c.own.empty()) {
            install.set_drop_file(c.own);
        }
        std::string verdict = c.verdict;
        // Only the first DROP is replaced, and the match is case-sensitive, so the words "drop
        // file" in the other verdicts stay as they are. The 4 is the length of the placeholder.
        if (const auto at = verdict.find("DROP"); at != std::string::npos) {
            verdict.replace(at, 4, install.drop_file);
        }
        for (Line line : {Line::Pipes, Line::Terminal}) {
            SCOPED_TRACE(line_name(line));
            // The check runs on the same kind of line as the real run after it, yet one verdict is
            // expected on both: it has to describe the terminal and the other starts together, not
            // just the line the check happens to run on.
            Finished check = DoorProcess(line, {"--check", install.drop_file}, install.dir.path()).finish(5s);
            EXPECT_EQ(verdict_of(check.output), verdict) << check.output;
            DoorProcess door = install.start(line);
            // The arrival is a condition and not an assertion, because a run expected to fail on
            // one kind of line may end without asking. The DOOR32.SYS row for descriptor 7, for
            // example, expects 0 on a terminal and 2 on pipes. The exit status below decides the
            // row either way.
            if (c.asks && arrived(door, PROMPT)) {
                door.type("y");
                // The key is held back until the page asks for it, so that it answers the key wait
                // and not something earlier.
                if (arrived(door, "PRESS A KEY", 2s)) {
                    door.type("x");
                }
            }
            Finished run = door.finish(5s);
            EXPECT_EQ(run.status, line == Line::Terminal ? c.on_a_terminal : c.on_pipes) << escaped(run.output);
        }
    }
}

// Neither pipe() nor dup2() marks its descriptors close-on-exec, so descriptor 7 is still open
// when the door's program starts. If the read end already is 7, dup2 leaves it as it is.
void pipe_at_descriptor_7() {
    int ends[2];
    if (pipe(ends) == 0) {
        dup2(ends[0], 7);
    }
}

TEST(SysopAtAShell, TheVerdictOnTheCallersLineComesTrue) {
    // A DOOR32.SYS telnet line whose descriptor is a pipe (as MaximusNG
    // leaves a number its own pipe took), the door on a terminal: the run
    // takes the terminal, and the verdict said it would.
    PageInstall install;
    install.drop_file = install.dir.write("DOOR32.SYS", testing::door32_sys({{1, "2"}, {2, "7"}}));
    StartOptions piped;
    // Both the check and the real run get this same setup, so the verdict and the run are judged
    // on the same descriptors.
    piped.in_child = pipe_at_descriptor_7;
    const Finished check =
        DoorProcess(Line::Terminal, {"--check", install.drop_file}, install.dir.path(), {}, piped).finish(5s);
    EXPECT_NE(check.output.find("A run started on a terminal with no socket at descriptor 7"), std::string::npos)
        << check.output;
    DoorProcess door(Line::Terminal, {install.drop_file}, install.dir.path(), {}, piped);
    ASSERT_TRUE(arrived(door, PROMPT));
    door.type("y");
    ASSERT_TRUE(arrived(door, "PRESS A KEY", 2s));
    door.type("x");
    EXPECT_EQ(door.finish(5s).status, 0);

    // DOOR32.SYS local, standard input on no line, DOOR_SOCKET_FD unset: the
    // run takes standard input and output, as the verdict says, and ends
    // with their input.
    install.drop_file = install.dir.write("DOOR32.SYS", testing::door32_sys({{1, "0"}}));
    StartOptions nothing;
    nothing.in_child = input_from_dev_null;
    // No key is typed: the first read of /dev/null reports end of input, and the run still has to
    // end with status 0.
    const Finished local = DoorProcess(Line::Pipes, {install.drop_file}, install.dir.path(), {}, nothing).finish(5s);
    EXPECT_EQ(local.status, 0) << escaped(local.output);
}

TEST(SysopAtAShell, AsRootTheHostsAccountIsTried) {
    // Root reads any file; the host's account, the drop file's owner, may
    // not: a user file only root can read fails that account's runs.
    struct passwd* nobody = getpwnam("nobody");
    // Root is needed to give the drop file to another account, and the check tries a second
    // account only when it runs as root itself.
    if (geteuid() != 0 || !nobody) {
        GTEST_SKIP() << "needs root, and an account named nobody";
    }
    PageInstall install;
    ASSERT_EQ(chown(install.drop_file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    // Both directories are opened to everyone so that USER.LST's own mode is the only thing that
    // changes between the passes. Otherwise the refusal could come from a directory, and the
    // readable pass would fail as well.
    chmod(install.dir.path().c_str(), 0755);
    chmod(install.data_directory.c_str(), 0755);
    const std::string users = install.data_directory + "USER.LST";
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "a user file anyone reads" : "a user file only root reads");
        // The test runs as root, so mode 0600 leaves the file to root alone, while 0644 lets
        // nobody read it.
        chmod(users.c_str(), readable ? 0644 : 0600);
        const Finished check = DoorProcess(Line::Pipes, {"--check", install.drop_file}, install.dir.path()).finish(5s);
        EXPECT_NE(check.output.find("Checked as:     root, who reads any file; the drop file belongs to nobody"),
                  std::string::npos)
            << check.output;
        if (readable) {
            EXPECT_EQ(check.status, 0) << check.output;
            EXPECT_NE(check.output.find("the verdict holds for it."), std::string::npos) << check.output;
        } else {
            // The status follows the host's account and not root: the report says a run as root
            // would succeed, and the check still ends with 2.
            EXPECT_EQ(check.status, 2) << check.output;
            EXPECT_NE(check.output.find("A run as root would succeed; a run as nobody would fail: unable to read " +
                                        users + ": Permission denied."),
                      std::string::npos)
                << check.output;
        }
    }
}

TEST(SysopAtAShell, CheckSaysWhatWouldFail) {
    PageInstall install;
    // The drop file and the user file stay in place, so the absent screen file is the one reason
    // left for the run to fail.
    std::remove((install.dir.path() + "/MOXPEEK.ANS").c_str());
    Finished end = DoorProcess(Line::Pipes, {"--check", install.drop_file}, install.dir.path()).finish(5s);
    EXPECT_EQ(end.status, 2);
    EXPECT_NE(end.output.find("A run would fail: unable to display MOXPEEK.ANS."), std::string::npos) << end.output;
    EXPECT_NE(end.output.find("MOXPEEK.ANS not found in " + install.dir.path() + " (any case): No such file"),
              std::string::npos)
        << end.output;
}

// A datagram socket at DIR/dev/log, which the door's run sees as /dev/log:
// it runs in a mount namespace of its own with DIR/dev over /dev.
class LogSocket {
public:
    explicit LogSocket(const ScratchDir& dir) {
        const std::string devices = dir.make_dir("dev");
        // A bind mount needs an existing target, so an empty file is made here for the wrapper's
        // first mount.
        dir.write("dev/null", "");
        fd_ = socket(AF_UNIX, SOCK_DGRAM, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::string path = devices + "/log";
        // The path and its closing NUL must fit the fixed array in the address. A longer path
        // leaves bound_ false, which makes usable() false and the test skip.
        if (path.size() < sizeof address.sun_path) {
            std::strcpy(address.sun_path, path.c_str());
            bound_ = bind(fd_, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0;
        }
        // DoorProcess is given this as the command to run the door under. The directory after the
        // script becomes the shell's $0, and the arguments that follow it, the door's command,
        // become "$@". The steps are joined by &&, so the door is not started if a mount fails,
        // and exec puts it in the shell's own process.
        wrapper_ = {"unshare",
                    "-m",
                    "sh",
                    "-c",
                    "mount --bind /dev/null \"$0/dev/null\" && mount --bind \"$0/dev\" /dev && exec \"$@\"",
                    dir.path()};
    }
    ~LogSocket() { close(fd_); }
    // A copy would hold the same descriptor, and the second destructor would close a number that
    // may by then belong to something else.
    LogSocket(const LogSocket&) = delete;
    LogSocket& operator=(const LogSocket&) = delete;

    // The trial command finds out whether a mount namespace can be had at all. It is run only when
    // the socket was bound.
    bool usable() const { return bound_ && system("unshare -m true 2>/dev/null") == 0; }
    const std::vector<std::string>& wrapper() const { return wrapper_; }
    // The lines logged so far.
    std::vector<std::string> lines() const {
        std::vector<std::string> got;
        char message[4096];
        // Each datagram is one log message. MSG_DONTWAIT makes recv fail instead of blocking once
        // the queue is empty, which ends the loop. Reading removes the messages, so a second call
        // returns only what was logged since the first, const though the method is.
        for (ssize_t n; (n = recv(fd_, message, sizeof message, MSG_DONTWAIT)) > 0;) {
            got.emplace_back(message, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int fd_ = -1;
    bool bound_ = false;
    std::vector<std::string> wrapper_;
};

TEST(SystemLog, ARunThatCannotGoOnTellsTheSysop) {
    if (wrapped_by("qemu")) {
        GTEST_SKIP() << "the emulator needs the machine's /dev";
    }
    PageInstall install;
    LogSocket log(install.dir);
    if (!log.usable()) {
        GTEST_SKIP() << "no mount namespace to be had here (it takes root)";
    }
    const std::string missing = install.dir.path() + "/NOSUCH.SYS";
    DoorProcess door(Line::Pipes, {missing}, install.dir.path(), log.wrapper());
    Finished end = door.finish(10s);
    EXPECT_EQ(end.status, 2);
    EXPECT_EQ(end.output, "\r\n## Error:  unable to read data from " + missing + ". \r\n") << "the caller's bytes";
    const auto lines = log.lines();
    // This must stop the test on failure, since front() of an empty vector is undefined.
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines.front();
    // A syslog priority is the facility times 8 plus the severity: user is 1 and error is 3, so 1
    // * 8 + 3 = 11.
    EXPECT_EQ(line.substr(0, 4), "<11>") << "facility user, priority error: " << line;
    EXPECT_NE(line.find(" moxpeek["), std::string::npos) << line;
    const struct passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);
    // The log carries the system's reason, the directory, the account and the drop file, whereas
    // the caller's bytes checked above name only the file that could not be read.
    EXPECT_NE(line.find("unable to read data from " + missing + ": No such file or directory (the door ran in " +
                        install.dir.path() + " as " + account->pw_name + "; drop file " + missing + ")"),
              std::string::npos)
        << line;

    // A good run logs nothing.
    DoorProcess good(Line::Pipes, {install.drop_file}, install.dir.path(), log.wrapper());
    ASSERT_TRUE(arrived(good, PROMPT));
    good.type("n");
    EXPECT_EQ(good.finish().status, 0);
    // The failed run's line was already taken from the socket by the earlier lines() call, so
    // anything found here would come from the good run.
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace moxpeek::e2e
