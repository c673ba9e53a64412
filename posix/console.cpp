#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "posix/line_modes.hpp"
#include "posix/posix_internal.hpp"
#include "posix/signals.hpp"
#include "posix/write_deadline.hpp"

namespace moxpeek::posix {

namespace {

bool is_regular_file(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Waits until `fd` is ready for `events` or `timeout_ms` passes; a stop
// signal ends the run instead. When `watched` is a descriptor, a hang-up or
// error on it ends the run too: the caller's output side is gone. Returns
// the events of `fd` (0 when the time ran out).
short wait_for(int fd, short events, int timeout_ms, int watched = -1) {
    // A signal that is no stop signal (the write deadline's timer, say)
    // must not stretch the wait: it resumes with what is left of it.
    PosixClock clock;
    const std::uint64_t until = clock.monotonic_ms() + static_cast<std::uint64_t>(std::max(timeout_ms, 0));
    for (int left = timeout_ms;;) {
        end_if_stop_requested();
        struct pollfd p[3] = {{fd, events, 0}, {signal_wake_fd(), POLLIN, 0}, {watched, 0, 0}};
        int n = poll(p, watched >= 0 ? 3 : 2, left);
        if (n < 0) {
            if (errno != EINTR) {
                // No memory for the wait, say: a wait that cannot be made
                // must not turn into a read or write that blocks unbounded.
                throw std::system_error(errno, std::generic_category(), "unable to wait for the caller's line");
            }
            if (timeout_ms > 0) {
                const std::uint64_t now = clock.monotonic_ms();
                left = now >= until ? 0 : static_cast<int>(until - now);
            }
            continue;
        }
        end_if_stop_requested();
        if (p[2].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            end_program(EXIT_HANGUP);
        }
        if (n > 0 && p[0].revents == 0) {
            continue;  // only the watched descriptor stirred
        }
        return n == 0 ? 0 : p[0].revents;
    }
}

}  // namespace

PosixConsole::PosixConsole(int input_fd, int output_fd, bool handed)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      block_buffered_(output_fd >= 0 && is_regular_file(output_fd)),
      handed_(handed),
      input_ended_(input_fd < 0) {}

PosixConsole::~PosixConsole() {
    if (handed_) {
        linger();
    }
}

void PosixConsole::limit_writes(std::uint64_t deadline_ms) {
    set_write_deadline(deadline_ms);
}

void PosixConsole::enter_modes() {
    if (modes_entered_) {
        return;
    }
    modes_entered_ = true;
    if (!enter_line_modes(input_fd_, output_fd_)) {
        if (errno == EIO) {
            end_program(EXIT_HANGUP);  // a terminal that has hung up takes no modes
        }
        throw std::runtime_error(std::string("unable to put the caller's terminal into raw mode: ") +
                                 std::strerror(errno));
    }
}

void PosixConsole::send(std::string_view bytes) {
    enter_modes();
    if (output_fd_ < 0) {
        end_program(EXIT_HANGUP);  // closed before the door started: nobody reads
    }
    if (!block_buffered_) {
        write_out(bytes);
        return;
    }
    file_blocks_.add(bytes, [this](std::string_view block) { write_out(block); });
}

void PosixConsole::flush() {
    file_blocks_.flush([this](std::string_view rest) { write_out(rest); });
}

void PosixConsole::write_out(std::string_view bytes) {
    // A line that does not drain would hold this write, or the wait for
    // room on a non-blocking line, for ever: the stop signals and the
    // write deadline reach both. A file never holds a write.
    std::optional<WriteWindow> window;
    if (!block_buffered_) {
        window.emplace();
    }
    while (!bytes.empty()) {
        const ssize_t n = write(output_fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            wrote_ = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A line that takes bytes only slowly: wait until it has room.
            if (wait_for(output_fd_, POLLOUT, -1) & (POLLERR | POLLNVAL)) {
                end_program(EXIT_HANGUP);
            }
        } else {
            // EPIPE, EIO, ECONNRESET and the like: nobody is there to read
            // (a file: it takes no more).
            end_program(EXIT_HANGUP);
        }
    }
}

void PosixConsole::fetch(int timeout_ms) {
    enter_modes();
    while (!has_input() && !input_ended_) {
        // While waiting for a key, also notice a caller whose side of the
        // output has gone: no key can come that would be worth answering.
        short ready = wait_for(input_fd_, POLLIN, timeout_ms, block_buffered_ ? -1 : output_fd_);
        if (ready == 0) {
            return;
        }
        if (ready & POLLNVAL) {
            input_ended_ = true;
            return;
        }
        ssize_t n = read(input_fd_, input_, sizeof input_);
        if (n > 0) {
            input_at_ = 0;
            input_length_ = static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (timeout_ms == 0) {
                return;
            }
        } else if (n < 0 || handed_ || in_line_modes(input_fd_)) {
            // A read that fails (EIO, ECONNRESET) is a line gone, on every
            // kind of line: no answer, least of all a no. A terminal in raw
            // mode has no end-of-file key: its input ends only when the
            // line hangs up, whatever the output is. A line handed over by
            // its descriptor ends when the caller has gone (a TCP
            // connection closed, a relay gone).
            end_program(EXIT_HANGUP);
        } else {
            input_ended_ = true;  // the end of a pipe or socket
        }
    }
}

void PosixConsole::linger() {
    // After a stop signal (a hang-up above all) nobody waits for the bytes.
    if (!wrote_ || output_fd_ < 0 || !isatty(output_fd_) || stop_signal_received()) {
        return;
    }
    struct pollfd line = {output_fd_, POLLOUT, 0};
    if (poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        return;  // hung up: nobody to wait for
    }
    {
        // A line that never drains must not hold the door past the
        // caller's time, nor past a stop signal.
        WriteWindow window(WriteWindow::AtTheEnd);
        tcdrain(output_fd_);
    }
    struct timespec pause = {0, static_cast<long>(LINGER_MS) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

int PosixConsole::peek_within(unsigned ms) {
    fetch(static_cast<int>(std::min(ms, 60u * 60u * 1000u)));
    if (has_input()) {
        return input_[input_at_];
    }
    return input_ended_ ? END_OF_INPUT : NOTHING_WAITING;
}

int PosixConsole::receive() {
    fetch(-1);
    if (!has_input()) {
        return END_OF_INPUT;
    }
    return input_[input_at_++];
}

}  // namespace moxpeek::posix
