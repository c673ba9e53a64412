// The write deadline: no write to the caller's line outlasts the caller's
// time.
//
// A write to a line that does not drain could block for ever. When the
// caller's time is set, a timer on a real-time signal of the door's own is
// armed once, at that time; a write (or a wait for the line to take bytes,
// or the final drain) still under way when it fires ends the process with
// EXIT_DONE, as the caller's time running out ends a run, after the
// terminal modes are put back; what it could not deliver is dropped. A
// write that starts after the deadline gets a short grace of its own, so
// that a line that still drains takes the door's last bytes. Outside a
// write the timer's signal only notes that the time is up: a write costs
// no system call beyond its own until then.
#pragma once

#include <cstdint>

namespace moxpeek::posix {

// From now on no write outlasts `deadline_ms` on the monotonic clock (the
// one PosixClock reads). Without a timer to be had, writes keep only the
// stop signals' limit.
void set_write_deadline(std::uint64_t deadline_ms);
inline constexpr unsigned WRITE_GRACE_MS = 250;

// Marks a write (or a drain, or a wait for the line to take bytes) that
// may block: a stop signal inside it, or the write deadline, ends the
// process at once, since the call might never come back. Ends the run
// first if a stop signal has already arrived, except AtTheEnd, where the
// run has ended already.
class WriteWindow {
public:
    enum Moment { InTheRun, AtTheEnd };
    explicit WriteWindow(Moment moment = InTheRun);
    ~WriteWindow();
    WriteWindow(const WriteWindow&) = delete;
    WriteWindow& operator=(const WriteWindow&) = delete;
};

}  // namespace moxpeek::posix
