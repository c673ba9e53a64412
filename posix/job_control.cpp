// Job control: a shell's Ctrl-Z (SIGTSTP) gives the terminal its own modes
// back before the door stops, and the continue puts the door's back.
#include <errno.h>
#include <signal.h>

#include "posix/line_modes.hpp"
#include "posix/signal_internal.hpp"

namespace moxpeek::posix::signal_internal {

namespace {

// SIGTSTP's handler as the door installed it, put back after each stop;
// program-wide because the handler reinstalls it. Written before the
// handler can run.
struct sigaction stop_action;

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

}  // namespace

void take_over_job_control() {
    if (take_over(SIGTSTP, on_terminal_stop)) {
        sigaction(SIGTSTP, nullptr, &stop_action);
    }
    take_over(SIGCONT, on_continue, SA_RESTART);
}

}  // namespace moxpeek::posix::signal_internal
