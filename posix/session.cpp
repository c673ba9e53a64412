#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/plain_dos.hpp"
#include "platform/session.hpp"
#include "platform/telnet_line.hpp"
#include "posix/line_modes.hpp"
#include "posix/posix_internal.hpp"
#include "posix/signals.hpp"

namespace moxpeek::posix {

namespace {

// Standard input, output and error that were closed when the door started
// get /dev/null in their place, so that no descriptor the door opens (its
// signal pipe, a file) can take their number and become the caller's line.
// Returns which of them were closed.
struct ClosedStandard {
    bool input = false;
    bool output = false;
};

// False, with errno set, when /dev/null cannot be put in the place of one.
bool hold_standard_descriptors(ClosedStandard& closed_ones) {
    bool closed[3] = {};
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        closed[fd] = true;
        const int held = open("/dev/null", O_RDWR);
        if (held < 0) {
            return false;
        }
        if (held != fd) {
            const bool moved = dup2(held, fd) == fd;
            const int saved_errno = errno;
            close(held);
            if (!moved) {
                errno = saved_errno;
                return false;
            }
        }
    }
    closed_ones = {closed[0], closed[1]};
    return true;
}

// A socket the caller can be on: a connected stream (not a listening or
// unconnected socket, not datagrams).
bool is_connected_stream(int fd) {
    int type = 0;
    socklen_t length = sizeof type;
    struct sockaddr_storage peer;
    socklen_t peer_length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM &&
           getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &peer_length) == 0;
}

// A line the host hands over by its descriptor (DOOR32.SYS, or a socket
// named in the environment).
class PosixLines final : public LineOpener {
public:
    std::string refusal(LineType type, int handle) override {
        if (type == LineType::Standard) {
            return "no line the host can hand over";
        }
        if (handle < 0 || is_signal_descriptor(handle)) {
            return "no descriptor the host can have handed over";
        }
        const std::string descriptor = "descriptor " + std::to_string(handle);
        const bool socket = type != LineType::Serial;
        struct stat st;
        if (fstat(handle, &st) != 0) {
            return descriptor + ": " + std::strerror(errno);
        }
        if (socket && !S_ISSOCK(st.st_mode)) {
            return descriptor + " is not a socket";
        }
        if (socket && !is_connected_stream(handle)) {
            return descriptor + " is not a connected stream socket";
        }
        if (!socket && isatty(handle) != 1) {
            return descriptor + " is not a terminal";
        }
        return "";
    }

    std::unique_ptr<Console> open_line(LineType type, int handle) override {
        if (!refusal(type, handle).empty()) {
            return nullptr;
        }
        // Not passed on to anything the door might start.
        if (fcntl(handle, F_SETFD, FD_CLOEXEC) != 0) {
            return nullptr;
        }
        // Standard input and output are not the caller's after all: any
        // modes the door gave them go back at once.
        restore_line_modes();
        return spoken_as(type, std::make_unique<PosixConsole>(handle, handle, true));
    }

    HandleKind handle_kind(int handle) override {
        struct stat st;
        if (handle < 0 || is_signal_descriptor(handle) || fstat(handle, &st) != 0 || !S_ISSOCK(st.st_mode)) {
            return HandleKind::None;
        }
        struct sockaddr_storage own;
        socklen_t length = sizeof own;
        const bool internet = getsockname(handle, reinterpret_cast<struct sockaddr*>(&own), &length) == 0 &&
                              (own.ss_family == AF_INET || own.ss_family == AF_INET6);
        return internet && is_connected_stream(handle) ? HandleKind::TcpConnection : HandleKind::OtherSocket;
    }

    bool session_made_for_door() override {
        const pid_t session = getsid(0);
        return session == getpid() || session == getppid();
    }

    StandardInput standard_input() override {
        struct stat st;
        if (fstat(STDIN_FILENO, &st) != 0) {
            return StandardInput::Other;
        }
        if (isatty(STDIN_FILENO)) {
            return StandardInput::Terminal;
        }
        if (S_ISFIFO(st.st_mode)) {
            return StandardInput::Pipe;
        }
        return S_ISSOCK(st.st_mode) ? StandardInput::Socket : StandardInput::Other;
    }
};

// The system log, facility user, as "moxpeek"; journald or rsyslog keeps
// it. Sent as the C library's syslog() sends, but never blocking: a log
// daemon that is busy or wedged must not hold the caller's node. A line the
// log cannot take now is dropped, and the next that gets through says how
// many were.
class PosixLog final : public SystemLog {
public:
    void error(const std::string& line) override { send_line(LOG_ERR, line); }
    void notice(const std::string& line) override { send_line(LOG_NOTICE, line); }
    std::string account() override {
        const uid_t uid = geteuid();
        std::vector<char> buffer(4096);
        struct passwd entry;
        struct passwd* found = nullptr;
        if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
            return found->pw_name;
        }
        return "uid " + std::to_string(uid);
    }

private:
    static constexpr const char* LOG_SOCKET = "/dev/log";

    void send_line(int severity, const std::string& line) {
        std::string text = line;
        if (dropped_ > 0) {
            text += " [" + std::to_string(dropped_) + (dropped_ == 1 ? " line" : " lines") +
                    " before this one lost: the log took none]";
        }
        // "<PRI>Mmm dd hh:mm:ss moxpeek[PID]: text", as syslog() writes it
        // to the local socket.
        char stamp[32] = "";
        const time_t now = time(nullptr);
        struct tm local = {};
        if (localtime_r(&now, &local)) {
            strftime(stamp, sizeof stamp, "%b %e %H:%M:%S ", &local);
        }
        const std::string message = "<" + std::to_string(LOG_USER | severity) + ">" + stamp + "moxpeek[" +
                                    std::to_string(getpid()) + "]: " + text;
        if (deliver(message)) {
            dropped_ = 0;
        } else {
            ++dropped_;
        }
    }

    // One message to the log's socket (a datagram, or on a stream socket
    // one write), or nothing at all.
    static bool deliver(const std::string& message) {
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, LOG_SOCKET, sizeof address.sun_path - 1);
        for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
            const int fd = socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                return false;
            }
            if (connect(fd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) == 0) {
                // A stream's messages end at their NUL, as syslog() ends them.
                const std::size_t length = message.size() + (type == SOCK_STREAM ? 1 : 0);
                const bool sent =
                    send(fd, message.c_str(), length, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(length);
                close(fd);
                return sent;
            }
            const int error = errno;
            close(fd);
            if (error != EPROTOTYPE) {
                return false;  // no log listening, or one of the other kind
            }
        }
        return false;
    }

    unsigned long dropped_ = 0;
};

class PosixEnvironment final : public Environment {
public:
    std::optional<std::string> get(const char* name) override {
        const char* value = getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
};

}  // namespace

}  // namespace moxpeek::posix

namespace moxpeek {

using namespace posix;

// The system's words in the usage text, --help and --check.
const SystemWords POSIX_WORDS = {
    .runs_on = "POSIX systems",
    .host_line = "On a POSIX host: moxpeek DROPFILE, run in the directory of MOXPEEK.ANS.",
    .help_ending =
        "Exit statuses: 0 done, 1 no drop file or the gate closed, 2 a file or line\n"
        "that cannot be used, 129 hung up, 130 Ctrl-C or SIGINT, 143 SIGTERM.\n"
        "Errors go to the caller and to the system log: journalctl -t moxpeek, or\n"
        "grep moxpeek /var/log/syslog where rsyslog keeps it. See moxpeek(1).\n",
    .default_screen = MOXPEEK_DEFAULT_SCREEN,
    .handle = "descriptor",
    .terminal = "terminal",
    .made_for_door = TERMINAL_MADE_FOR_DOOR,
};

struct Session::Parts {
    explicit Parts(ClosedStandard closed)
        : console(closed.input ? -1 : STDIN_FILENO, closed.output ? -1 : STDOUT_FILENO) {}
    PosixConsole console;
    PosixClock clock;
    PosixFileSystem files;
    PlainDos dos;
    PosixLines lines;
    PosixEnvironment environment;
    PosixLog log;
};

Session::Session() {
    ClosedStandard closed;
    if (!hold_standard_descriptors(closed)) {
        failure_ = std::string("unable to hold the closed standard descriptors: ") + std::strerror(errno);
    }
    parts_ = std::make_unique<Parts>(closed);
#ifdef __linux__
    // The sweep's pauses are short and many; the kernel's default slack of
    // 50 us on each would stretch a pass by several milliseconds.
    prctl(PR_SET_TIMERSLACK, 1UL);
#endif
    if (failure_.empty() && !install_signal_handling()) {
        failure_ = std::string("unable to open the door's signal pipe: ") + std::strerror(errno);
    }
    platform_ = {&parts_->console, &parts_->clock,       &parts_->files, &parts_->dos,
                 &parts_->lines,   &parts_->environment, &parts_->log,   &POSIX_WORDS};
}

Session::~Session() {
    restore();
}

void Session::restore() {
    if (!restored_) {
        restored_ = true;
        parts_->console.linger();
    }
    if (!restore_line_modes()) {
        parts_->log.error(std::string("unable to put the terminal's own modes back: ") + std::strerror(errno));
    }
    restore_signal_handling();
}

bool print_plain(std::string_view text) {
    // A non-blocking output that is full is waited on, a minute at most
    // without room: the sysop reads the text, slowly perhaps.
    constexpr int STALL_MS = 60 * 1000;
    while (!text.empty()) {
        const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd room = {STDOUT_FILENO, POLLOUT, 0};
            int ready;
            while ((ready = poll(&room, 1, STALL_MS)) < 0 && errno == EINTR) {
            }
            if (ready <= 0 || (room.revents & (POLLERR | POLLNVAL))) {
                return false;
            }
            continue;
        }
        if (n <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace moxpeek
