// What the signal-handling files of the POSIX layer share among
// themselves: each concern (the stop and fatal signals, job control, the
// write deadline, the terminal modes) owns its own state in its own file;
// the handlers reach each other's through the calls below, every one of
// them async-signal-safe unless it says otherwise.
#pragma once

#include <signal.h>

namespace moxpeek::posix::signal_internal {

// Blocks every signal for the life of the object.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

// Whether take_over leaves a signal the door's parent set to be ignored.
enum class IfIgnored { Leave, Take };

// Installs `action` for `signal_number` (every signal blocked inside the
// handler, no SA_RESTART: a blocked write must come back) and records what
// it replaces, for restore_signal_handling to put back. False when the
// host left the signal ignored and `if_ignored` says to leave it, or when
// the system refuses the signal. Not for handlers.
bool take_over(int signal_number, void (*handler)(int), int flags = 0, IfIgnored if_ignored = IfIgnored::Leave);
bool take_over(int signal_number, void (*handler)(int, siginfo_t*, void*), int flags = 0,
               IfIgnored if_ignored = IfIgnored::Leave);

void set_default(int signal_number);
void unblock(int signal_number);

// Restores the terminal modes and ends the process as `signal_number`
// would by default. Comes back only for a fault, to run the faulting
// instruction again.
void end_as_signal(int signal_number);

// True while a write (or a drain) that may block is under way: a stop
// signal or the write deadline then ends the process at once.
bool inside_write();

// Job control (job_control.cpp): SIGTSTP and SIGCONT. Not for handlers.
void take_over_job_control();

// True between install_signal_handling and its restore.
bool signal_handling_installed();

// The write deadline (write_deadline.cpp): its own signal; its handler,
// taken at install unless the host left the signal ignored (the deadline
// takes it then, when it is set); its timer deleted and its state cleared
// when the signal handling is put back. Not for handlers.
int deadline_signal();
void take_over_deadline_signal();
void forget_write_deadline();

}  // namespace moxpeek::posix::signal_internal
