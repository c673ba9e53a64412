// Signals and terminal modes for the door's run.
//
// The terminal modes the door changes are kept in one place, readable from
// a signal handler: the normal restore at the end of a run and every
// emergency restore (a stop signal inside a blocked write, a job-control
// stop, a signal that ends the process) put back the same saved copy.
//
// SIGTERM, SIGINT and SIGHUP end the run in order: the handler only records
// the signal and wakes the door through a pipe of its own, whose reading end
// every wait polls beside what it waits for; the wait then sees the signal
// and ends the run through the normal way out, which restores the terminal
// and flushes output.
//
// A write to a line that does not drain could block for ever. The handler
// interrupts it (no SA_RESTART); and a signal that lands inside a write,
// or just before it starts, restores the terminal modes itself and exits
// at once, since the write might never come back.
//
// When the caller's time is set, a timer ends a write that is still
// blocked when the time runs out (see set_write_deadline).
//
// SIGTSTP gives the terminal its modes back before the door stops, and the
// continue puts the door's own back. Every other signal that ends a process
// by default restores the modes and then ends the process as that signal
// would have. A signal the host set to be ignored stays ignored.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstdint>

namespace moxpeek::posix {

// False, with errno set, when the wake-up pipe cannot be had (no
// descriptors left): the door must not run without it.
bool install_signal_handling();
void restore_signal_handling();

// Readable once a stop signal has arrived: poll it in every wait.
int signal_wake_fd();
// True for a descriptor the signal handling opened itself.
bool is_signal_descriptor(int fd);

// Ends the run (ProgramExit) if a stop signal has arrived.
void end_if_stop_requested();

// ------------------------------------------------------------ terminal modes

// Puts the line's terminal (or terminals) into the door's modes and saves
// their own: raw keys on the input, no output processing on the output.
// Standard input and output on one terminal count once.
void enter_line_modes(int input_fd, int output_fd);
// Gives every saved terminal its own modes back; safe to call again.
void restore_line_modes();
// True when `fd` is a terminal the door has put into its modes.
bool in_line_modes(int fd);

// True once a stop signal (SIGTERM, SIGINT, SIGHUP) has arrived.
bool stop_signal_received();

// ------------------------------------------------------------ write deadline

// From now on no write outlasts `deadline_ms` on the monotonic clock: a
// write still blocked then ends the process with EXIT_DONE, as the
// caller's time running out ends a run, after the terminal modes are put
// back; what it could not deliver is dropped. A write that starts after
// the deadline gets a short grace of its own (WRITE_GRACE_MS), so that a
// line that still drains takes the door's last bytes.
void set_write_deadline(std::uint64_t deadline_ms);
inline constexpr unsigned WRITE_GRACE_MS = 250;

// Marks a write (or a drain) that may block: a stop signal inside it, or
// the write deadline, ends the process at once, since the call might never
// come back. Ends the run first if a stop signal has already arrived,
// except AtTheEnd, where the run has ended already.
class WriteWindow {
public:
    enum Moment { InTheRun, AtTheEnd };
    explicit WriteWindow(Moment moment = InTheRun);
    ~WriteWindow();
    WriteWindow(const WriteWindow&) = delete;
    WriteWindow& operator=(const WriteWindow&) = delete;
};

int exit_status_for_signal(int signal_number);

}  // namespace moxpeek::posix
