// cp437-view: runs a program on a pseudo-terminal of its own and shows its
// code page 437 output on this UTF-8 terminal, as a BBS caller's terminal
// would show it. Keys pass through unchanged; escape sequences and other
// control bytes pass unchanged; only the bytes 0x80 to 0xFF are translated.
// When its own input is no terminal and ends, the program's input ends.
//
//   cp437-view PROGRAM [ARGS...]
//   cp437-view telnet HOST PORT      (a door behind a telnet daemon)
//
// Exits with the program's exit status.
#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/cp437.hpp"

namespace {

bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cp437-view PROGRAM [ARGS...]\n");
        return 64;
    }
    struct winsize size = {25, 80, 0, 0};
    ioctl(STDOUT_FILENO, TIOCGWINSZ, &size);
    // Input that is no terminal (a pipe, a file) reaches the program through
    // a pipe, so that its end reaches the program too; a terminal's keys go
    // through the program's own terminal.
    const bool keyboard = isatty(STDIN_FILENO) == 1;
    int keys[2] = {-1, -1};
    if (!keyboard && pipe(keys) != 0) {
        std::perror("cp437-view: pipe");
        return 71;
    }
    int master;
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("cp437-view: forkpty");
        return 71;
    }
    if (child == 0) {
        if (!keyboard) {
            dup2(keys[0], STDIN_FILENO);
            close(keys[0]);
            close(keys[1]);
        }
        execvp(argv[1], argv + 1);
        std::perror("cp437-view: exec");
        _exit(127);
    }
    int to_program = master;
    if (!keyboard) {
        close(keys[0]);
        to_program = keys[1];
    }

    // Our own terminal passes every key through as it is typed.
    struct termios original;
    bool terminal = tcgetattr(STDIN_FILENO, &original) == 0;
    if (terminal) {
        struct termios raw = original;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    signal(SIGPIPE, SIG_IGN);

    bool input_open = true;
    for (;;) {
        // An input that has ended is left out of the poll altogether: a
        // closed pipe would report its hang-up for ever.
        struct pollfd fds[2] = {{master, POLLIN, 0}, {input_open ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        char chunk[4096];
        if (fds[0].revents) {
            ssize_t n = read(master, chunk, sizeof chunk);
            if (n <= 0) {
                break;  // the program has gone
            }
            const std::string shown = moxpeek::cp437_to_utf8(std::string_view(chunk, static_cast<std::size_t>(n)));
            write_all(STDOUT_FILENO, shown.data(), shown.size());
        }
        if (fds[1].revents) {
            ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0) {
                input_open = false;
                if (to_program != master) {
                    close(to_program);  // the end of input, passed on
                }
            } else {
                write_all(to_program, chunk, static_cast<size_t>(n));
            }
        }
    }
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &original);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
