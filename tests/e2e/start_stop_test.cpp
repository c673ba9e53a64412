// Odd ways a host starts and stops the door: standard descriptors closed,
// job control, signals that end a process and signals left ignored.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "e2e/expect.hpp"

namespace moxpeek::e2e {
namespace {

// Polls the door's terminal until `wanted` says yes, for up to `limit`.
template <typename Wanted>
bool modes_become(const DoorProcess& door, Wanted wanted, std::chrono::milliseconds limit = 3s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (wanted(door.terminal_modes())) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(ClosedAtStart, AClosedInputHasEndedAndAClosedOutputHasGone) {
    PageInstall install;
    const struct {
        const char* name;
        std::vector<int> closed;
        int status;
        std::string output;
    } cases[] = {
        {"input closed: the question is answered as Enter", {0}, 0, PROMPT + "\r\n\r\n"},
        {"output closed: the line has gone", {1}, 129, ""},
        {"both closed", {0, 1}, 129, ""},
        {"error output closed changes nothing", {2}, 0, PROMPT + "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.closed == std::vector<int>{2} && wrapped_by("valgrind")) {
            continue;  // valgrind itself does not start without its standard error
        }
        StartOptions options;
        options.closed = c.closed;
        DoorProcess door = install.start(Line::Pipes, options);
        if (c.closed == std::vector<int>{2}) {
            ASSERT_TRUE(arrived(door, PROMPT));
            door.end_input();
        }
        Finished end = door.finish(5s);
        EXPECT_TRUE(end.exited) << "the door waited for ever";
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(end.output, c.output);
    }
}

TEST(JobControl, StoppedTheTerminalIsCookedAndContinuedTheDoorGoesOn) {
    if (wrapped_by("valgrind")) {
        GTEST_SKIP() << "under valgrind a client's own SIGTSTP does not stop it";
    }
    PageInstall install;
    StartOptions options;
    options.job_control = true;
    for (bool in_key_wait : {false, true}) {
        SCOPED_TRACE(in_key_wait ? "key wait" : "question");
        DoorProcess door = install.start(Line::Terminal, options);
        ASSERT_TRUE(reach_wait(door, in_key_wait));
        const struct termios cooked = cooked_modes();

        door.signal_foreground(SIGTSTP);
        EXPECT_TRUE(modes_become(door, [&](const struct termios& m) { return same_modes(m, cooked); }))
            << "the terminal keeps the door's modes while it is stopped";
        auto deadline = std::chrono::steady_clock::now() + 3s;
        while (door.foreground_state() != 'T' && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(door.foreground_state(), 'T') << "the door did not stop";

        door.signal_foreground(SIGCONT);
        EXPECT_TRUE(modes_become(door, [](const struct termios& m) { return (m.c_lflag & (ICANON | ECHO)) == 0; }))
            << "the door runs on without its modes";
        const std::size_t before = door.output().size();
        door.type(in_key_wait ? "\r" : "y");  // no echo, and Enter stays a CR
        if (!in_key_wait) {
            ASSERT_TRUE(arrived(door, PASS_START));
            EXPECT_EQ(door.output().substr(before, CLEARED.size()), CLEARED) << "the key was echoed";
            door.type("\r");
        }
        Finished end = door.finish(5s);
        EXPECT_EQ(end.status, 0);
        ASSERT_GE(end.output.size(), KEY_WAIT_END.size());
        EXPECT_EQ(end.output.substr(end.output.size() - KEY_WAIT_END.size()), KEY_WAIT_END);
        EXPECT_EQ(end.output.find("\r\r"), std::string::npos);
        EXPECT_TRUE(same_modes(door.terminal_modes(), cooked));
    }
}

TEST(FatalSignals, TheTerminalGetsItsModesBackAndTheSignalEndsTheDoor) {
    PageInstall install;
    const struct termios cooked = cooked_modes();
    const int signals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                           SIGPWR,  SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,   SIGALRM};
    for (int sig : signals) {
        const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
        if (fault && wrapped_by("valgrind")) {
            continue;  // valgrind takes a fault signal sent by kill for its own
        }
        for (bool in_key_wait : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (in_key_wait ? " in the key wait" : " at the question"));
            DoorProcess door = install.start(Line::Terminal);
            ASSERT_TRUE(reach_wait(door, in_key_wait));
            door.signal(sig);
            EXPECT_TRUE(modes_become(door, [&](const struct termios& m) { return same_modes(m, cooked); }));
            Finished end = door.finish(5s);
            EXPECT_TRUE(end.exited);
            EXPECT_EQ(end.status, 128 + sig) << "the host sees another end than the signal's";
        }
    }
}

TEST(FatalSignals, EveryOtherSignalThatEndsAProcessToo) {
    // The rest of signals 1 to 64 whose default ends the process: a
    // sandbox's SIGSYS, the real-time signals (SIGRTMIN too, on a run with
    // no time limit, where the door's timer does not use it).
    PageInstall install;
    const struct termios cooked = cooked_modes();
    std::vector<int> signals = {SIGSYS, SIGTRAP, SIGSTKFLT, SIGIO, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
    for (int sig : signals) {
        if ((sig == SIGSYS || sig == SIGTRAP || sig == SIGSTKFLT || sig >= SIGRTMAX - 1) && wrapped_by("valgrind")) {
            continue;  // valgrind keeps these for itself
        }
        if (sig == SIGRTMAX && wrapped_by("qemu")) {
            continue;  // qemu-user keeps the highest real-time signal for itself
        }
        SCOPED_TRACE(strsignal(sig));
        DoorProcess door = install.start(Line::Terminal);
        ASSERT_TRUE(reach_key_wait(door));
        door.signal(sig);
        EXPECT_TRUE(modes_become(door, [&](const struct termios& m) { return same_modes(m, cooked); }));
        Finished end = door.finish(5s);
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.status, 128 + sig) << "the host sees another end than the signal's";
    }
}

TEST(FatalSignals, AnAlarmLeftByTheHostEndsTheDoorWithItsModesBack) {
    PageInstall install;
    StartOptions options;
    options.alarm_seconds = 1;
    DoorProcess door = install.start(Line::Terminal, options);
    ASSERT_TRUE(reach_key_wait(door));
    Finished end = door.finish(5s);
    EXPECT_EQ(end.status, 128 + SIGALRM);
    EXPECT_TRUE(same_modes(door.terminal_modes(), cooked_modes()));
}

TEST(IgnoredSignals, StayIgnored) {
    PageInstall install;
    StartOptions options;
    options.ignored = {SIGUSR1, SIGTERM, SIGQUIT};
    DoorProcess door = install.start(Line::Pipes, options);
    ASSERT_TRUE(arrived(door, PROMPT));
    for (int sig : options.ignored) {
        door.signal(sig);
    }
    std::this_thread::sleep_for(100ms);
    door.type("n");
    Finished end = door.finish(5s);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.output, PROMPT + "\r\n\r\n");
}

// A host that hangs the caller up by SIGHUP but keeps the terminal open
// (ENiGMA does): nothing to wait for, so the door does not pause before it
// exits. Its pauses are the only sleeps a run at the question makes.
TEST(HangUpSignal, TheDoorExitsWithoutLingering) {
    if (const std::string why = why_no_trace("sleeps of its own, which the trace would count"); !why.empty()) {
        GTEST_SKIP() << why;
    }
    PageInstall install;
    const std::string trace = install.dir.path() + "/sleeps.trace";
    DoorProcess door(Line::Terminal, {install.drop_file}, install.dir.path(),
                     tracer("nanosleep,clock_nanosleep", trace));
    ASSERT_TRUE(arrived(door, PROMPT, 10s));
    // The door is the tracer's child (env has become strace).
    std::ifstream children("/proc/" + std::to_string(door.pid()) + "/task/" + std::to_string(door.pid()) + "/children");
    pid_t traced = 0;
    ASSERT_TRUE(children >> traced);
    kill(traced, SIGHUP);
    EXPECT_EQ(door.finish().status, 129);
    // The door's own sleeps: an emulator running it has threads of its own.
    std::ifstream in(trace);
    for (std::string call; std::getline(in, call);) {
        if (std::atol(call.c_str()) == traced) {
            EXPECT_EQ(call.find("sleep("), std::string::npos) << call;
        }
    }
}

// So few descriptors that the door's own signal pipe cannot be had: the
// door says so, and blames no host file.
TEST(FewDescriptors, TheDoorSaysWhatFailed) {
    if (wrapped_by("valgrind") || wrapped_by("qemu")) {
        GTEST_SKIP() << "the wrapper needs descriptors of its own";
    }
#ifdef MOXPEEK_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
    PageInstall install;
    StartOptions options;
    options.in_child = [] {
        for (int fd = 3; fd < 1024; ++fd) {
            close(fd);  // whatever the test runner left open
        }
        struct rlimit four = {4, 4};  // standard input, output, error, and one more
        setrlimit(RLIMIT_NOFILE, &four);
    };
    Finished end = install.start(Line::Pipes, options).finish(5s);
    EXPECT_EQ(end.output, "\r\n## Error:  unable to open the door's signal pipe: Too many open files. \r\n");
    EXPECT_EQ(end.status, 2);
}

}  // namespace
}  // namespace moxpeek::e2e

namespace moxpeek::e2e {
namespace {

TEST(Harness, ARowThatEndsEarlyLeavesNoProcess) {
    // The door two processes below its session's leader, as a host's
    // script and a shell put it, on pipes (no terminal's hang-up ends it):
    // a row that fails while it waits must not leave the door (or the
    // shells) running on for minutes.
    pid_t session = -1;
    {
        PageInstall install;
        StartOptions options;
        options.processes_above = 2;
        DoorProcess door = install.start(Line::Pipes, options);
        ASSERT_TRUE(arrived(door, PROMPT));
        session = door.pid();
        EXPECT_EQ(processes_of_session(session).size(), 3u) << "two shells and the door";
    }
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!processes_of_session(session).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(processes_of_session(session).empty()) << "the door's session lives on";
}

}  // namespace
}  // namespace moxpeek::e2e
