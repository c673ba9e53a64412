#include "posix/signals.hpp"

#include <termios.h>
#include <unistd.h>

#include "platform/platform.hpp"

namespace moxpeek::posix {

namespace {

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t in_write_window = 0;

sigset_t started_mask;
sigset_t stop_set;
bool installed = false;
struct sigaction previous[3];
struct sigaction previous_pipe;

struct SavedMode {
    int fd = -1;
    struct termios mode = {};
};
SavedMode saved_modes[2];
volatile sig_atomic_t saved_count = 0;

extern "C" void on_stop_signal(int signal_number) {
    if (stop_signal == 0) {
        stop_signal = signal_number;
    }
    if (in_write_window) {
        // Only async-signal-safe calls here.
        for (int i = 0; i < saved_count; ++i) {
            tcsetattr(saved_modes[i].fd, TCSANOW, &saved_modes[i].mode);
        }
        _exit(exit_status_for_signal(signal_number));
    }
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

void install_signal_handling() {
    if (installed) {
        return;
    }
    sigemptyset(&stop_set);
    for (int s : STOP_SIGNALS) {
        sigaddset(&stop_set, s);
    }
    sigprocmask(SIG_BLOCK, &stop_set, &started_mask);

    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigfillset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write must come back
    for (int i = 0; i < 3; ++i) {
        sigaction(STOP_SIGNALS[i], &action, &previous[i]);
    }
    // A caller who is gone shows as EPIPE on the write, not as a signal.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous_pipe);
    installed = true;
}

void restore_signal_handling() {
    if (!installed) {
        return;
    }
    // Unblock while our handler is still in place: a stop signal that came
    // after the last wait only sets the flag, and the run's status stands.
    sigprocmask(SIG_SETMASK, &started_mask, nullptr);
    for (int i = 0; i < 3; ++i) {
        sigaction(STOP_SIGNALS[i], &previous[i], nullptr);
    }
    sigaction(SIGPIPE, &previous_pipe, nullptr);
    installed = false;
}

const sigset_t* wait_mask() { return &started_mask; }

void end_if_stop_requested() {
    if (stop_signal != 0) {
        end_program(exit_status_for_signal(stop_signal));
    }
}

void remember_terminal_mode(int fd, const struct termios& original) {
    if (saved_count < 2) {
        saved_modes[saved_count].fd = fd;
        saved_modes[saved_count].mode = original;
        saved_count = saved_count + 1;
    }
}

void forget_terminal_modes() { saved_count = 0; }

WriteWindow::WriteWindow() {
    in_write_window = 1;
    sigprocmask(SIG_SETMASK, &started_mask, nullptr);
}

WriteWindow::~WriteWindow() {
    sigprocmask(SIG_BLOCK, &stop_set, nullptr);
    in_write_window = 0;
}

}  // namespace moxpeek::posix
