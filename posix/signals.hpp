// Signals for the door's run.
//
// SIGTERM, SIGINT and SIGHUP end the run in order: the handler only records
// the signal and wakes the door through a pipe of its own, whose reading end
// every wait polls beside what it waits for; the wait then sees the signal
// and ends the run through the normal way out, which restores the terminal
// and flushes output. A write to a line that does not drain could block for
// ever: the handler interrupts it (no SA_RESTART), and a signal that lands
// inside a write, or just before it starts, restores the terminal modes
// itself and exits at once, since the write might never come back.
//
// Every other catchable signal that ends a process by default (SIGQUIT,
// SIGALRM, the user and real-time signals, SIGSYS, a crash) restores the
// modes and then ends the process as that signal would have, but the one
// the write deadline uses (write_deadline.hpp), which is ended so only when
// it comes from someone else. A signal the host set to be ignored stays
// ignored. Job control: job_control.cpp; the terminal modes:
// line_modes.hpp.
#pragma once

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

// True once a stop signal (SIGTERM, SIGINT, SIGHUP) has arrived.
bool stop_signal_received();

int exit_status_for_signal(int signal_number);

}  // namespace moxpeek::posix
