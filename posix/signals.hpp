// Signals for the door's run: SIGTERM, SIGINT and SIGHUP end it in order.
//
// The handler only records the signal and wakes the door through a pipe of
// its own, whose reading end every wait polls beside what it waits for; the
// wait then sees the signal and ends the run through the normal way out,
// which restores the terminal and flushes output.
//
// A write to a line that does not drain could block for ever. The handler
// interrupts it (no SA_RESTART); and a signal that lands inside a write,
// or just before it starts, restores the terminal modes itself and exits
// at once, since the write might never come back.
#pragma once

#include <termios.h>

#include <csignal>

namespace moxpeek::posix {

void install_signal_handling();
void restore_signal_handling();

// Readable once a stop signal has arrived: poll it in every wait.
int signal_wake_fd();

// Ends the run (ProgramExit) if a stop signal has arrived.
void end_if_stop_requested();

// Terminal modes the emergency exit puts back: up to two descriptors.
void remember_terminal_mode(int fd, const struct termios& original);
void forget_terminal_modes();

// Marks a write that may block; ends the run first if a stop signal has
// already arrived.
class WriteWindow {
public:
    WriteWindow();
    ~WriteWindow();
    WriteWindow(const WriteWindow&) = delete;
    WriteWindow& operator=(const WriteWindow&) = delete;
};

int exit_status_for_signal(int signal_number);

}  // namespace moxpeek::posix
