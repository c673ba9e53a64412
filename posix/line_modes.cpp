#include "posix/line_modes.hpp"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "posix/signal_internal.hpp"

namespace moxpeek::posix {

namespace {

// At most two terminals: standard input and standard output on different
// ones (or the caller's line handed over as a descriptor, which replaces
// them).
constexpr int MAX_LINE_TERMINALS = 2;

struct LineTerminal {
    int fd = -1;
    struct termios own = {};   // as the door found it
    struct termios door = {};  // as the door runs it
};

// Program-wide because the signal handlers put these modes back. Entries
// are written only with every signal blocked, so a handler never sees one
// half made.
LineTerminal line_terminals[MAX_LINE_TERMINALS];
volatile sig_atomic_t line_terminal_count = 0;

// The terminal calls, again when a signal interrupts them (a handler of
// the door's, or a host's job control). Safe in a signal handler.
int get_modes(int fd, struct termios& t) {
    int result;
    while ((result = tcgetattr(fd, &t)) != 0 && errno == EINTR) {
    }
    return result;
}

int set_modes(int fd, const struct termios& t) {
    int result;
    while ((result = tcsetattr(fd, TCSANOW, &t)) != 0 && errno == EINTR) {
    }
    return result;
}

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

// False when the terminal would not take the door's modes.
bool take_terminal(int fd, bool input, bool output) {
    if (fd < 0 || !isatty(fd) || line_terminal_count >= MAX_LINE_TERMINALS) {
        return true;
    }
    LineTerminal entry;
    entry.fd = fd;
    if (get_modes(fd, entry.own) != 0) {
        return false;
    }
    entry.door = entry.own;
    if (input) {
        make_raw_input(entry.door);
    }
    if (output) {
        make_raw_output(entry.door);
    }
    // Saved before the change, so that a signal in between puts it back.
    {
        signal_internal::SignalsHeld held;
        line_terminals[line_terminal_count] = entry;
        line_terminal_count = line_terminal_count + 1;
    }
    if (set_modes(fd, entry.door) != 0) {
        signal_internal::SignalsHeld held;
        line_terminal_count = line_terminal_count - 1;
        return false;
    }
    return true;
}

}  // namespace

bool put_back_own_modes() {
    bool all = true;
    for (int i = line_terminal_count - 1; i >= 0; --i) {
        all = set_modes(line_terminals[i].fd, line_terminals[i].own) == 0 && all;
    }
    return all;
}

void put_back_door_modes() {
    for (int i = 0; i < line_terminal_count; ++i) {
        set_modes(line_terminals[i].fd, line_terminals[i].door);
    }
}

bool enter_line_modes(int input_fd, int output_fd) {
    if (input_fd >= 0 && output_fd >= 0 && isatty(input_fd) && isatty(output_fd) &&
        same_terminal(input_fd, output_fd)) {
        return take_terminal(input_fd, true, true);
    }
    return take_terminal(input_fd, true, false) && take_terminal(output_fd, false, true);
}

bool restore_line_modes() {
    signal_internal::SignalsHeld held;
    const bool put_back = put_back_own_modes();
    line_terminal_count = 0;
    return put_back;
}

bool in_line_modes(int fd) {
    for (int i = 0; i < line_terminal_count; ++i) {
        if (line_terminals[i].fd == fd) {
            return true;
        }
    }
    return false;
}

}  // namespace moxpeek::posix
