#include "posix/signals.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <iterator>

#include "platform/platform.hpp"
#include "posix/line_modes.hpp"
#include "posix/signal_internal.hpp"

namespace moxpeek::posix {

namespace {

// End the run in order.
constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// Every other signal whose default is to end the process (or dump it),
// but SIGKILL, which no handler sees, and SIGPIPE, which the door ignores.
// The real-time signals are added where they are installed.
constexpr int FATAL_SIGNALS[] = {
    SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The state below is program-wide because the signal handlers read it:
// a handler has no other way to reach it. It is the process's, not a
// run's, and lives from install_signal_handling to its restore.
volatile sig_atomic_t stop_signal = 0;
int wake_pipe[2] = {-1, -1};
bool installed = false;

// Every disposition the door changed, to put back at the end, last first
// (a signal taken twice gets its first one back). Not read by handlers.
struct Replaced {
    int signal_number = 0;
    struct sigaction previous = {};
};
constexpr std::size_t MAX_REPLACED = 2 * 64 + 8;
Replaced replaced[MAX_REPLACED];
std::size_t replaced_count = 0;

extern "C" void on_stop_signal(int signal_number) {
    if (stop_signal == 0) {
        stop_signal = signal_number;
    }
    if (signal_internal::inside_write()) {
        put_back_own_modes();
        _exit(exit_status_for_signal(signal_number));
    }
    int saved_errno = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

extern "C" void on_fatal_signal(int signal_number) {
    signal_internal::end_as_signal(signal_number);
}

bool install(int signal_number, struct sigaction& action, signal_internal::IfIgnored if_ignored) {
    struct sigaction previous;
    if (replaced_count >= MAX_REPLACED || sigaction(signal_number, nullptr, &previous) != 0) {
        return false;
    }
    if (previous.sa_handler == SIG_IGN && if_ignored == signal_internal::IfIgnored::Leave) {
        return false;
    }
    sigfillset(&action.sa_mask);
    if (sigaction(signal_number, &action, nullptr) != 0) {
        return false;
    }
    replaced[replaced_count++] = {signal_number, previous};
    return true;
}

int open_wake_pipe(int fds[2]) {
#ifdef __linux__
    return pipe2(fds, O_CLOEXEC | O_NONBLOCK);
#else
    if (pipe(fds) != 0) {
        return -1;
    }
    for (int i = 0; i < 2; ++i) {
        if (fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0 ||
            fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK) != 0) {
            close(fds[0]);
            close(fds[1]);
            return -1;
        }
    }
    return 0;
#endif
}

}  // namespace

namespace signal_internal {

bool take_over(int signal_number, void (*handler)(int), int flags, IfIgnored if_ignored) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    return install(signal_number, action, if_ignored);
}

bool take_over(int signal_number, void (*handler)(int, siginfo_t*, void*), int flags, IfIgnored if_ignored) {
    struct sigaction action = {};
    action.sa_sigaction = handler;
    action.sa_flags = flags | SA_SIGINFO;
    return install(signal_number, action, if_ignored);
}

void set_default(int signal_number) {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
}

void unblock(int signal_number) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal_number);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
}

void end_as_signal(int signal_number) {
    put_back_own_modes();
    set_default(signal_number);
    unblock(signal_number);
    raise(signal_number);
    // A fault comes back here only to run the faulting instruction again,
    // which now ends the process by the default action.
}

bool signal_handling_installed() {
    return installed;
}

}  // namespace signal_internal

int exit_status_for_signal(int signal_number) {
    switch (signal_number) {
    case SIGHUP:
        return EXIT_HANGUP;
    case SIGINT:
        return EXIT_BREAK;
    default:
        return EXIT_TERMINATED;
    }
}

bool install_signal_handling() {
    using namespace signal_internal;
    if (installed) {
        return true;
    }
    stop_signal = 0;
    if (open_wake_pipe(wake_pipe) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        return false;
    }
    SignalsHeld held;
    replaced_count = 0;
    for (int signal_number : STOP_SIGNALS) {
        take_over(signal_number, on_stop_signal);
    }
    for (int signal_number : FATAL_SIGNALS) {
        take_over(signal_number, on_fatal_signal, SA_NODEFER);
    }
    take_over_deadline_signal();
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        if (signal_number != deadline_signal()) {
            take_over(signal_number, on_fatal_signal, SA_NODEFER);
        }
    }
    take_over_job_control();
    // A caller who is gone shows as EPIPE on the write, not as a signal.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    install(SIGPIPE, ignore, IfIgnored::Take);
    installed = true;
    return true;
}

void restore_signal_handling() {
    if (!installed) {
        return;
    }
    // The timer goes first, so that no expiry is left pending for a
    // disposition that no longer expects it.
    signal_internal::forget_write_deadline();
    // A signal that comes after this point acts as the host meant it to on
    // a program without handlers.
    {
        signal_internal::SignalsHeld held;
        while (replaced_count > 0) {
            --replaced_count;
            sigaction(replaced[replaced_count].signal_number, &replaced[replaced_count].previous, nullptr);
        }
    }
    for (int& fd : wake_pipe) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    installed = false;
}

int signal_wake_fd() {
    return wake_pipe[0];
}

bool is_signal_descriptor(int fd) {
    return fd >= 0 && (fd == wake_pipe[0] || fd == wake_pipe[1]);
}

bool stop_signal_received() {
    return stop_signal != 0;
}

void end_if_stop_requested() {
    if (stop_signal != 0) {
        end_program(exit_status_for_signal(stop_signal));
    }
}

}  // namespace moxpeek::posix
