#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "posix/posix_internal.hpp"
#include "posix/posix_platform.hpp"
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

ClosedStandard hold_standard_descriptors() {
    bool closed[3] = {};
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        closed[fd] = true;
        int held = open("/dev/null", O_RDWR);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
    return {closed[0], closed[1]};
}

// A line the host hands over by its descriptor (DOOR32.SYS).
class PosixLines final : public LineOpener {
public:
    Console* open_line(HandedLine kind, int handle) override {
        struct stat st;
        if (handle < 0 || is_signal_descriptor(handle) || fstat(handle, &st) != 0) {
            return nullptr;
        }
        const bool fits = kind == HandedLine::Socket ? S_ISSOCK(st.st_mode) : isatty(handle) == 1;
        if (!fits) {
            return nullptr;
        }
        fcntl(handle, F_SETFD, FD_CLOEXEC);
        // Standard input and output are not the caller's after all: any
        // modes the door gave them go back at once.
        restore_line_modes();
        handed_ = std::make_unique<PosixConsole>(handle, handle);
        return handed_.get();
    }

    PosixConsole* handed() { return handed_.get(); }

private:
    std::unique_ptr<PosixConsole> handed_;
};

}  // namespace

struct Session::Parts {
    explicit Parts(ClosedStandard closed)
        : console(closed.input ? -1 : STDIN_FILENO, closed.output ? -1 : STDOUT_FILENO) {}
    PosixConsole console;
    PosixClock clock;
    PosixFileSystem files;
    PlainDos dos;
    PosixLines lines;
};

Session::Session() {
    const ClosedStandard closed = hold_standard_descriptors();
    parts_ = std::make_unique<Parts>(closed);
#ifdef __linux__
    // The sweep's pauses are short and many; the kernel's default slack of
    // 50 us on each would stretch a pass by several milliseconds.
    prctl(PR_SET_TIMERSLACK, 1UL);
#endif
    install_signal_handling();
    platform_ = {&parts_->console, &parts_->clock, &parts_->files, &parts_->dos, &parts_->lines};
}

Session::~Session() {
    restore();
}

void Session::restore() {
    if (!restored_) {
        restored_ = true;
        parts_->console.linger();
        if (PosixConsole* handed = parts_->lines.handed()) {
            handed->linger();
        }
    }
    restore_line_modes();
    restore_signal_handling();
}

}  // namespace moxpeek::posix
