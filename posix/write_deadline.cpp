#include "posix/write_deadline.hpp"

#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.hpp"
#include "platform/run_log.hpp"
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
// Without a timer of its own (none to be had: `ulimit -i 0` leaves no
// queued signal to make one with), the process's interval timer keeps the
// deadline on SIGALRM. That signal carries no mark of its sender once the
// queue is full, so the handler takes it for the deadline only once the
// deadline has come; before it, it is a host's, and ends the door as one.
volatile sig_atomic_t alarm_used = 0;
struct timespec alarm_deadline = {};  // written with SIGALRM blocked, or before it is armed

constexpr long long NS_PER_S = 1000000000LL;

long long nanoseconds(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * NS_PER_S + t.tv_nsec;
}

bool deadline_has_come() {
    // In a signal handler: a clock that cannot be read there ends the
    // write the deadline guards, rather than let it block.
    struct timespec now;
    return clock_gettime(CLOCK_MONOTONIC, &now) != 0 || nanoseconds(now) >= nanoseconds(alarm_deadline);
}

// The deadline has come: a write under way ends the run, as the caller's
// time running out does; outside one it is only noted.
void deadline_reached() {
    deadline_passed = 1;
    if (in_write_window) {
        put_back_own_modes();
        _exit(EXIT_DONE);
    }
}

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
    deadline_reached();
}

extern "C" void on_alarm(int signal_number) {
    if (!alarm_used || !deadline_has_come()) {
        signal_internal::end_as_signal(signal_number);
        return;
    }
    deadline_reached();
}

// Arms the interval timer for `deadline_ns` on the monotonic clock, the
// deadline its handler checks.
bool arm_alarm(long long deadline_ns) {
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return false;  // the clock's failure ends the run where it is read next
    }
    const long long left_ns = std::max(deadline_ns - nanoseconds(now), 1000LL);  // a zero would disarm it
    {
        signal_internal::SignalsHeld held;
        alarm_deadline.tv_sec = static_cast<time_t>(deadline_ns / NS_PER_S);
        alarm_deadline.tv_nsec = static_cast<long>(deadline_ns % NS_PER_S);
    }
    struct itimerval interval = {};
    interval.it_value.tv_sec = static_cast<time_t>(left_ns / NS_PER_S);
    interval.it_value.tv_usec = static_cast<suseconds_t>(left_ns % NS_PER_S / 1000);
    return setitimer(ITIMER_REAL, &interval, nullptr) == 0;
}

// `when`: from now, or (TIMER_ABSTIME) on the monotonic clock. False
// when the timer refuses.
bool arm(const struct itimerspec& when, int flags) {
    if (!alarm_used) {
        return timer_settime(deadline_timer, flags, &when, nullptr) == 0;
    }
    long long deadline_ns = nanoseconds(when.it_value);
    if (!(flags & TIMER_ABSTIME)) {
        struct timespec now;
        if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
            return false;
        }
        deadline_ns += nanoseconds(now);
    }
    return arm_alarm(deadline_ns);
}

// The interval timer in the POSIX timer's place; false when it cannot be
// had either. Says which in the sysop's log.
bool use_alarm_instead(int timer_error) {
    const std::string why = std::string("no timer of the door's own: ") + std::strerror(timer_error);
    if (!signal_internal::take_over(SIGALRM, on_alarm, 0, signal_internal::IfIgnored::Take)) {
        log_for_sysop(LogLevel::Error, "the caller's time limit does not bound writes to the caller's line (" + why +
                                           "; SIGALRM refused)");
        return false;
    }
    signal_internal::unblock(SIGALRM);
    alarm_used = 1;
    log_for_sysop(LogLevel::Notice,
                  "the caller's time limit is kept on writes by the interval timer, SIGALRM (" + why + ")");
    return true;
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
        if (alarm_used) {
            const struct itimerval off = {};
            setitimer(ITIMER_REAL, &off, nullptr);
            alarm_used = 0;
        } else {
            timer_delete(deadline_timer);
        }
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
        if (!signal_taken) {
            return;
        }
        if (timer_create(CLOCK_MONOTONIC, &event, &deadline_timer) != 0 && !use_alarm_instead(errno)) {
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
    if (!arm(when, TIMER_ABSTIME) && !alarm_used) {
        // A timer made but not armed keeps no time: the interval timer does.
        const int error = errno;
        timer_delete(deadline_timer);
        if (!use_alarm_instead(error)) {
            timer_made = 0;
            return;
        }
        arm(when, TIMER_ABSTIME);
    }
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
