// cp437-view: runs a program on a pseudo-terminal of its own and shows its
// code page 437 output on this UTF-8 terminal, as a BBS caller's terminal
// would show it. Keys pass through unchanged; escape sequences and other
// control bytes pass unchanged; only the bytes 0x80 to 0xFF are translated.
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

namespace {

constexpr char16_t UPPER_HALF[128] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7, 0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee,
    0x00ec, 0x00c4, 0x00c5, 0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9, 0x00ff, 0x00d6,
    0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192, 0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa,
    0x00ba, 0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510, 0x2514,
    0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f, 0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256c, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b, 0x256a, 0x2518, 0x250c,
    0x2588, 0x2584, 0x258c, 0x2590, 0x2580, 0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229, 0x2261, 0x00b1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00f7, 0x2248, 0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
};

void append_utf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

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
    int master;
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("cp437-view: forkpty");
        return 71;
    }
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror("cp437-view: exec");
        _exit(127);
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
            std::string shown;
            for (ssize_t i = 0; i < n; ++i) {
                auto byte = static_cast<unsigned char>(chunk[i]);
                if (byte < 0x80) {
                    shown += static_cast<char>(byte);
                } else {
                    append_utf8(shown, UPPER_HALF[byte - 0x80]);
                }
            }
            write_all(STDOUT_FILENO, shown.data(), shown.size());
        }
        if (fds[1].revents) {
            ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0) {
                input_open = false;
            } else {
                write_all(master, chunk, static_cast<size_t>(n));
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
