#include "posix/signals.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <optional>

#include "platform/platform.hpp"
#include "posix/posix_internal.hpp"

namespace moxpeek::posix {

namespace {

// ------------------------------------------------------------- saved modes

// At most two terminals: standard input and standard output on different
// ones (or the caller's line handed over as a descriptor, which replaces
// them).
constexpr int MAX_LINE_TERMINALS = 2;

struct LineTerminal {
    int fd = -1;
    struct termios own = {};   // as the door found it
    struct termios door = {};  // as the door runs it
};

LineTerminal line_terminals[MAX_LINE_TERMINALS];
// Written only with every handled signal blocked, so a handler never sees
// an entry half made.
volatile sig_atomic_t line_terminal_count = 0;

// Async-signal-safe: tcsetattr only.
void put_back_own_modes() {
    for (int i = line_terminal_count - 1; i >= 0; --i) {
        tcsetattr(line_terminals[i].fd, TCSANOW, &line_terminals[i].own);
    }
}

void put_back_door_modes() {
    for (int i = 0; i < line_terminal_count; ++i) {
        tcsetattr(line_terminals[i].fd, TCSANOW, &line_terminals[i].door);
    }
}

// Blocks every signal for the life of the object.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

// ----------------------------------------------------------------- signals

// End the run in order.
constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
// End the process by default: the terminal gets its modes back first.
constexpr int FATAL_SIGNALS[] = {
    SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPWR
    SIGPWR,
#endif
    SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,
};

// The state below is program-wide because the signal handlers read it:
// a handler has no other way to reach it. It is the process's, not a
// run's, and lives from install_signal_handling to its restore.
volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t in_write_window = 0;

// The write deadline's timer: created at the first deadline, armed only
// while a write is under way.
bool deadline_timer_made = false;
timer_t deadline_timer;
std::optional<std::uint64_t> write_deadline_ms;

bool installed = false;
int wake_pipe[2] = {-1, -1};

// Every disposition the door changed, to put back at the end.
struct Replaced {
    int signal_number = 0;
    struct sigaction previous = {};
};
constexpr std::size_t MAX_REPLACED =
    std::size(STOP_SIGNALS) + std::size(FATAL_SIGNALS) + 4;  // SIGTSTP, SIGCONT, SIGPIPE, the deadline's
Replaced replaced[MAX_REPLACED];
std::size_t replaced_count = 0;

struct sigaction stop_action;  // SIGTSTP's, put back after each continue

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

extern "C" void on_stop_signal(int signal_number) {
    if (stop_signal == 0) {
        stop_signal = signal_number;
    }
    if (in_write_window) {
        put_back_own_modes();
        _exit(exit_status_for_signal(signal_number));
    }
    int saved_errno = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

extern "C" void on_write_deadline(int) {
    if (in_write_window) {
        put_back_own_modes();
        _exit(EXIT_DONE);
    }
}

extern "C" void on_fatal_signal(int signal_number) {
    put_back_own_modes();
    set_default(signal_number);
    unblock(signal_number);
    raise(signal_number);
    // A fault comes back here only to run the faulting instruction again,
    // which now ends the process by the default action.
}

extern "C" void on_terminal_stop(int signal_number) {
    int saved_errno = errno;
    put_back_own_modes();
    set_default(signal_number);
    unblock(signal_number);
    raise(signal_number);  // the process stops here until it is continued
    sigaction(signal_number, &stop_action, nullptr);
    put_back_door_modes();
    errno = saved_errno;
}

extern "C" void on_continue(int) {
    // Also after a SIGSTOP, which no handler sees.
    int saved_errno = errno;
    put_back_door_modes();
    errno = saved_errno;
}

// Installs `handler` for `signal_number` unless the host left the signal
// ignored.
void take_over(int signal_number, void (*handler)(int), int flags = 0) {
    struct sigaction previous;
    if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    action.sa_flags = flags;  // no SA_RESTART: a blocked write must come back
    sigaction(signal_number, &action, nullptr);
    if (handler == on_terminal_stop) {
        stop_action = action;
    }
    replaced[replaced_count++] = {signal_number, previous};
}

int open_wake_pipe(int fds[2]) {
#ifdef __linux__
    return pipe2(fds, O_CLOEXEC | O_NONBLOCK);
#else
    if (pipe(fds) != 0) {
        return -1;
    }
    for (int i = 0; i < 2; ++i) {
        fcntl(fds[i], F_SETFD, FD_CLOEXEC);
        fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    }
    return 0;
#endif
}

}  // namespace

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
    take_over(SIGTSTP, on_terminal_stop);
    take_over(SIGCONT, on_continue, SA_RESTART);
    // A caller who is gone shows as EPIPE on the write, not as a signal.
    struct sigaction previous_pipe;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous_pipe);
    replaced[replaced_count++] = {SIGPIPE, previous_pipe};
    installed = true;
    return true;
}

void restore_signal_handling() {
    if (!installed) {
        return;
    }
    // A signal that comes after this point acts as the host meant it to on
    // a program without handlers.
    {
        SignalsHeld held;
        for (std::size_t i = 0; i < replaced_count; ++i) {
            sigaction(replaced[i].signal_number, &replaced[i].previous, nullptr);
        }
        replaced_count = 0;
    }
    for (int& fd : wake_pipe) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    if (deadline_timer_made) {
        timer_delete(deadline_timer);
        deadline_timer_made = false;
    }
    write_deadline_ms.reset();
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

// ------------------------------------------------------------ terminal modes

namespace {

bool same_terminal(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev && sa.st_ino == sb.st_ino;
}

void make_raw_input(struct termios& t) {
    t.c_iflag &= ~(ICRNL | INLCR | IGNCR | ISTRIP | IXON);   // Enter is 13, Ctrl-S and Ctrl-Q are keys
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);  // no echo, no editing, Ctrl-C is a key
    t.c_cc[VMIN] = 1;                                        // a read returns with the first byte
    t.c_cc[VTIME] = 0;
}

void make_raw_output(struct termios& t) {
    t.c_oflag &= ~OPOST;  // the door writes its own CR LF; the terminal must not add a CR
}

void take_terminal(int fd, bool input, bool output) {
    if (fd < 0 || !isatty(fd) || line_terminal_count >= MAX_LINE_TERMINALS) {
        return;
    }
    LineTerminal entry;
    entry.fd = fd;
    if (tcgetattr(fd, &entry.own) != 0) {
        return;
    }
    entry.door = entry.own;
    if (input) {
        make_raw_input(entry.door);
    }
    if (output) {
        make_raw_output(entry.door);
    }
    {
        SignalsHeld held;
        line_terminals[line_terminal_count] = entry;
        line_terminal_count = line_terminal_count + 1;
    }
    tcsetattr(fd, TCSANOW, &entry.door);
}

}  // namespace

void enter_line_modes(int input_fd, int output_fd) {
    if (input_fd >= 0 && output_fd >= 0 && isatty(input_fd) && isatty(output_fd) &&
        same_terminal(input_fd, output_fd)) {
        take_terminal(input_fd, true, true);
        return;
    }
    take_terminal(input_fd, true, false);
    take_terminal(output_fd, false, true);
}

void restore_line_modes() {
    SignalsHeld held;
    put_back_own_modes();
    line_terminal_count = 0;
}

bool in_line_modes(int fd) {
    for (int i = 0; i < line_terminal_count; ++i) {
        if (line_terminals[i].fd == fd) {
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------ write deadline

namespace {

// The deadline's own signal: a real-time one, so that no signal a host
// may send (SIGALRM from an alarm it set, say) is taken for it.
int deadline_signal() {
    return SIGRTMIN;
}

void set_timer(std::uint64_t at_ms) {
    struct itimerspec when = {};
    when.it_value.tv_sec = static_cast<time_t>(at_ms / 1000);
    when.it_value.tv_nsec = static_cast<long>(at_ms % 1000) * 1000000L;
    if (at_ms == 0) {
        when.it_value.tv_nsec = 0;  // disarmed
    }
    timer_settime(deadline_timer, TIMER_ABSTIME, &when, nullptr);
}

}  // namespace

void set_write_deadline(std::uint64_t deadline_ms) {
    if (!installed) {
        return;
    }
    if (!deadline_timer_made) {
        take_over(deadline_signal(), on_write_deadline);
        struct sigevent event = {};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = deadline_signal();
        if (timer_create(CLOCK_MONOTONIC, &event, &deadline_timer) != 0) {
            return;  // no timer to be had: writes keep only the stop signals' limit
        }
        deadline_timer_made = true;
    }
    write_deadline_ms = deadline_ms;
}

// -------------------------------------------------------------- write window

WriteWindow::WriteWindow(Moment moment) {
    if (deadline_timer_made && write_deadline_ms) {
        const std::uint64_t now = PosixClock().monotonic_ms();
        set_timer(std::max(*write_deadline_ms, now + WRITE_GRACE_MS * (now >= *write_deadline_ms)));
    }
    in_write_window = 1;
    // A signal before this point is seen here; one after it, by the handler.
    if (stop_signal != 0 && moment == InTheRun) {
        in_write_window = 0;
        end_if_stop_requested();
    }
}

WriteWindow::~WriteWindow() {
    in_write_window = 0;
    if (deadline_timer_made && write_deadline_ms) {
        set_timer(0);
    }
}

}  // namespace moxpeek::posix
