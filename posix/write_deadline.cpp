#include "posix/write_deadline.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.hpp"
#include "posix/line_modes.hpp"
#include "posix/signal_internal.hpp"
#include "posix/signals.hpp"

namespace moxpeek::posix {

namespace {

// Program-wide because the deadline's handler reads it. The timer is the
// process's, made at the first deadline of a run and deleted when the
// signal handling is put back.
volatile sig_atomic_t in_write_window = 0;
volatile sig_atomic_t deadline_passed = 0;  // the timer fired
volatile sig_atomic_t timer_made = 0;
timer_t deadline_timer;
bool timer_tried = false;   // made or refused: asked once a run
bool signal_taken = false;  // the deadline's signal has the door's handler

// Only the door's own timer ends a write on this signal: the kernel marks
// its expiries SI_TIMER and carries the value the timer was made with.
// The same signal sent by anyone else ends the door as any other signal
// that ends a process does.
extern "C" void on_realtime_signal(int signal_number, siginfo_t* info, void*) {
    const bool ours = timer_made && info != nullptr && info->si_code == SI_TIMER &&
                      info->si_value.sival_ptr == static_cast<void*>(&deadline_timer);
    if (!ours) {
        signal_internal::end_as_signal(signal_number);
        return;
    }
    deadline_passed = 1;
    if (in_write_window) {
        put_back_own_modes();
        _exit(EXIT_DONE);
    }
}

void arm(const struct itimerspec& when, int flags) {
    timer_settime(deadline_timer, flags, &when, nullptr);
}

}  // namespace

namespace signal_internal {

// A real-time one, so that no signal a host may send (SIGALRM from an
// alarm it set, say) is taken for it.
int deadline_signal() {
    return SIGRTMIN;
}

bool inside_write() {
    return in_write_window != 0;
}

void take_over_deadline_signal() {
    signal_taken = take_over(deadline_signal(), on_realtime_signal, SA_SIGINFO);
}

void forget_write_deadline() {
    if (timer_made) {
        timer_delete(deadline_timer);
        timer_made = 0;
    }
    timer_tried = false;
    signal_taken = false;
    deadline_passed = 0;
    in_write_window = 0;
}

}  // namespace signal_internal

void set_write_deadline(std::uint64_t deadline_ms) {
    using namespace signal_internal;
    if (!signal_handling_installed()) {
        return;
    }
    if (!timer_tried) {
        timer_tried = true;
        // The timer's signal is the door's own whatever its parent left: a
        // host that blocks or ignores signals around its children must not
        // take the caller's time limit away.
        if (!signal_taken) {
            signal_taken = take_over(deadline_signal(), on_realtime_signal, SA_SIGINFO, IfIgnored::Take);
        }
        unblock(deadline_signal());
        struct sigevent event = {};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = deadline_signal();
        event.sigev_value.sival_ptr = static_cast<void*>(&deadline_timer);
        if (!signal_taken || timer_create(CLOCK_MONOTONIC, &event, &deadline_timer) != 0) {
            return;
        }
        timer_made = 1;
    }
    if (!timer_made) {
        return;
    }
    deadline_passed = 0;
    struct itimerspec when = {};
    when.it_value.tv_sec = static_cast<time_t>(deadline_ms / 1000);
    when.it_value.tv_nsec = static_cast<long>(deadline_ms % 1000) * 1000000L;
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) {
        when.it_value.tv_nsec = 1;  // a zero would disarm it
    }
    arm(when, TIMER_ABSTIME);
}

WriteWindow::WriteWindow(Moment moment) {
    in_write_window = 1;
    // From here the deadline's handler ends a blocked write; a deadline
    // that passed before is seen here, and the write gets its grace.
    if (deadline_passed) {
        struct itimerspec grace = {};
        grace.it_value.tv_nsec = static_cast<long>(WRITE_GRACE_MS) * 1000000L;
        arm(grace, 0);
    }
    // A stop signal before this point is seen here; one after it, by the handler.
    if (stop_signal_received() && moment == InTheRun) {
        in_write_window = 0;
        end_if_stop_requested();
    }
}

WriteWindow::~WriteWindow() {
    in_write_window = 0;
}

}  // namespace moxpeek::posix
