// The terminal channel: every byte to the caller and every key from them.
//
// Output is DOS text: each line feed leaves as CR LF, every other byte
// unchanged. Writes go out at once, except inside a frame (see Frame),
// whose bytes leave together no later than the next pause, key test or key
// read, so the caller never waits on bytes the door has already written.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cp437.hpp"

namespace moxpeek {

// Cleared, and the cursor at the top left: ANSI-BBS terminals home it on
// a clear, but ECMA-48 ones (xterm, PuTTY, tmux, the Linux console) leave
// it where it was, and art that does not place the cursor first would be
// drawn from there.
inline constexpr std::string_view CLEAR_SCREEN = "\x1b[2J\x1b[H";
inline constexpr std::string_view COLOR_VALUES = "\x1b[1;34;40m";  // bold, blue on black
inline constexpr std::string_view COLOR_SWEEP = "\x1b[1;36;40m";   // bold, cyan on black
inline constexpr std::string_view COLOR_RESET = "\x1b[0;0;40m";    // attributes off, black background

inline constexpr int CTRL_C = 3;

// The caller's character set. The door's own bytes (its texts, the screen
// file) are code page 437; to a UTF-8 caller every byte from 0x80 up
// leaves as its UTF-8 character, the rest as it is.
void set_charset(Charset charset);

// What a bounded key wait does before each poll after the first of a
// console that only polls (Console::waits_for_keys): give the time slice
// back. Multitasker detection sets it; nothing by default. (The first
// poll's release is the caller's, made before its key read.)
void set_poll_release(void (*release)());

// Writes text; each line feed leaves as CR LF.
void put_text(std::string_view text);
// Writes UTF-8 text (a host's value that is UTF-8 already): as it is to a
// UTF-8 caller, in code page 437 to any other ("?" for what it lacks).
void put_utf8_text(std::string_view text);
// Writes text whose line feeds are already CR LF, as it is.
void put_dos_text(std::string_view text);
// Writes one byte (a zero byte too); a line feed leaves as CR LF.
void put_char(char c);

// Writes a fatal message: "\n## Error:  ", the text, ". \n".
void put_error(std::string_view text);

// Moves the cursor; the column comes first here, the sequence has the row first.
void goto_xy(int column, int row);
void cursor_left(int n);

// Output written while a Frame lives leaves in one write: at the next
// pause or key wait, or when the frame ends. Frames nest; a frame left by
// an exception ends all the same. The write at a frame's normal end may
// end the run (ProgramExit, a line that has gone), as any write may.
class Frame {
public:
    Frame();
    ~Frame() noexcept(false);
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
};
// Ends the output of a run: closes any open frame and hands over
// everything written so far.
void finish_output();
// Forgets any frame and time limit: the channel as a run starts it.
void reset_terminal_channel();

// Waits for a key and returns its byte, without echo; Ctrl-C is an ordinary
// key here. Returns END_OF_INPUT once the caller's input has ended, and
// TIME_UP once the caller's time has run out.
int read_key();
// True when a key is waiting (or input has ended, or the caller's time has
// run out, so that a wait for a key never outlasts them). Never waits,
// consumes nothing, except a waiting Ctrl-C: that is the break, and ends
// the program with EXIT_BREAK.
bool key_waiting();
// The caller has `seconds` left from now: no wait for a key, and no write
// to the line installed now, outlasts them.
void set_time_limit(std::uint64_t seconds);
// True once the caller's time has run out.
bool time_is_up();
// Waits `ms` milliseconds, or until the caller's time runs out if sooner.
void delay(unsigned ms);

}  // namespace moxpeek
