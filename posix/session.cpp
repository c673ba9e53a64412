#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "posix/posix_internal.hpp"
#include "posix/posix_platform.hpp"
#include "posix/signals.hpp"

namespace moxpeek::posix {

// ------------------------------------------------------------ terminal modes

namespace {

bool same_device(int a, int b) {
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

}  // namespace

void TerminalModes::enter(int input_fd, int output_fd) {
    const bool input_tty = isatty(input_fd);
    const bool output_tty = isatty(output_fd);
    auto take = [this](int fd, bool input, bool output) {
        struct termios original;
        if (tcgetattr(fd, &original) != 0) {
            return;
        }
        struct termios raw = original;
        if (input) {
            make_raw_input(raw);
        }
        if (output) {
            make_raw_output(raw);
        }
        saved_[count_++] = {fd, original};
        remember_terminal_mode(fd, original);
        tcsetattr(fd, TCSANOW, &raw);
    };
    if (input_tty && output_tty && same_device(input_fd, output_fd)) {
        take(input_fd, true, true);
        return;
    }
    if (input_tty) {
        take(input_fd, true, false);
    }
    if (output_tty) {
        take(output_fd, false, true);
    }
}

void TerminalModes::restore() {
    while (count_ > 0) {
        --count_;
        tcsetattr(saved_[count_].fd, TCSANOW, &saved_[count_].mode);
    }
    forget_terminal_modes();
}

// ------------------------------------------------------------------- session

struct Session::Parts {
    PosixConsole console{STDIN_FILENO, STDOUT_FILENO};
    PosixClock clock;
    PosixFileSystem files;
    PlainDos dos;
    TerminalModes modes;
};

Session::Session() : parts_(std::make_unique<Parts>()) {
    // The sweep's pauses are short and many; the kernel's default slack of
    // 50 us on each would stretch a pass by several milliseconds.
    prctl(PR_SET_TIMERSLACK, 1UL);
    install_signal_handling();
    parts_->modes.enter(STDIN_FILENO, STDOUT_FILENO);
    platform_ = {&parts_->console, &parts_->clock, &parts_->files, &parts_->dos};
}

Session::~Session() {
    restore();
}

void Session::restore() {
    parts_->modes.restore();
    restore_signal_handling();
}

}  // namespace moxpeek::posix
