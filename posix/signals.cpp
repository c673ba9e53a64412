#include "posix/signals.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.hpp"

namespace moxpeek::posix {

namespace {

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t in_write_window = 0;

bool installed = false;
int wake_pipe[2] = {-1, -1};
struct sigaction previous[3];
struct sigaction previous_pipe;

struct SavedMode {
    int fd = -1;
    struct termios mode = {};
};
SavedMode saved_modes[2];
volatile sig_atomic_t saved_count = 0;

extern "C" void on_stop_signal(int signal_number) {
    // Only async-signal-safe calls here.
    if (stop_signal == 0) {
        stop_signal = signal_number;
    }
    if (in_write_window) {
        for (int i = 0; i < saved_count; ++i) {
            tcsetattr(saved_modes[i].fd, TCSANOW, &saved_modes[i].mode);
        }
        _exit(exit_status_for_signal(signal_number));
    }
    int saved_errno = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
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
    stop_signal = 0;
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
    }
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
    // A stop signal that comes after this point acts as the host meant it
    // to on a program without handlers.
    for (int i = 0; i < 3; ++i) {
        sigaction(STOP_SIGNALS[i], &previous[i], nullptr);
    }
    sigaction(SIGPIPE, &previous_pipe, nullptr);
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

void forget_terminal_modes() {
    saved_count = 0;
}

WriteWindow::WriteWindow() {
    in_write_window = 1;
    // A signal before this point is seen here; one after it, by the handler.
    if (stop_signal != 0) {
        in_write_window = 0;
        end_if_stop_requested();
    }
}

WriteWindow::~WriteWindow() {
    in_write_window = 0;
}

}  // namespace moxpeek::posix
