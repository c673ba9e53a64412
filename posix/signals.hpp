// Signals for the door's run: SIGTERM, SIGINT and SIGHUP end it in order.
//
// The three are blocked while the door works and let in only while it
// waits (ppoll with wait_mask()), so a handler never interrupts anything
// but a wait; the wait then sees stop_requested() and ends the run through
// the normal way out, which restores the terminal and flushes output.
//
// A write to a line that does not drain could block for ever, so the
// signals are let in during such a write too (a WriteWindow); a signal that
// lands there restores the terminal modes itself and exits at once.
#pragma once

#include <termios.h>

#include <csignal>

namespace moxpeek::posix {

void install_signal_handling();
void restore_signal_handling();

// The mask to wait with: the one the door was started with.
const sigset_t* wait_mask();

// Ends the run (ProgramExit) if a stop signal has arrived.
void end_if_stop_requested();

// Terminal modes the emergency exit puts back: up to two descriptors.
void remember_terminal_mode(int fd, const struct termios& original);
void forget_terminal_modes();

class WriteWindow {
public:
    WriteWindow();
    ~WriteWindow();
    WriteWindow(const WriteWindow&) = delete;
    WriteWindow& operator=(const WriteWindow&) = delete;
};

int exit_status_for_signal(int signal_number);

}  // namespace moxpeek::posix
