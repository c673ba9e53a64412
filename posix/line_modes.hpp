// The terminal modes of the caller's line.
//
// The modes the door changes are kept in one place, readable from a signal
// handler: the normal restore at the end of a run and every emergency
// restore (a stop signal inside a blocked write, a job-control stop, a
// signal that ends the process) put back the same saved copy.
#pragma once

namespace moxpeek::posix {

// Puts the line's terminal (or terminals) into the door's modes and saves
// their own: raw keys on the input, no output processing on the output.
// Standard input and output on one terminal count once. False, with errno
// set, when a terminal refused the door's modes; it keeps its own and is
// not counted as the door's.
bool enter_line_modes(int input_fd, int output_fd);
// Gives every saved terminal its own modes back; safe to call again. False
// when a terminal refused them (errno says why).
bool restore_line_modes();
// True when `fd` is a terminal the door has put into its modes.
bool in_line_modes(int fd);

// For signal handlers (async-signal-safe, tcsetattr only): every saved
// terminal's own modes, or the door's again after a stop.
bool put_back_own_modes();
void put_back_door_modes();

}  // namespace moxpeek::posix
