// Runs the real door the way a host does: in a scratch host installation,
// with the caller on a pseudo-terminal, a pipe pair or a socket, keys typed
// into it and every byte it writes captured.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace moxpeek::e2e {

using namespace std::chrono_literals;

// NonBlockingPipes: pipes whose ends on the door's side are non-blocking,
// as some hosts leave them. TerminalInput: keys from a terminal that is
// not the door's controlling one, output to a pipe.
// Tcp: a connection over loopback TCP, where Socket is a socket pair.
enum class Line { Terminal, Pipes, Socket, NonBlockingPipes, TerminalInput, Tcp };

// How the host starts the door, beyond its line. Every signal starts at its
// default action, unblocked, unless listed here.
struct StartOptions {
    std::vector<int> closed;   // standard descriptors closed before the door starts
    std::vector<int> ignored;  // signals the host leaves ignored
    std::vector<int> blocked;  // signals the host leaves blocked
    // The caller's line (standard output, or the handed descriptor) left
    // non-blocking, as an event-loop host leaves the socket it hands over.
    bool non_blocking = false;
    unsigned alarm_seconds = 0;  // an alarm the host set before it started the door
    // As a shell runs a job: the door in a process group of its own, in the
    // foreground of its terminal, below a session leader that waits for it.
    bool job_control = false;
    // The door this many processes below the leader of its session (a
    // host's script, a shell that runs a shell): 0, the door leads it.
    int processes_above = 0;
    // As a DOOR32.SYS host hands its line over: the caller's line (a
    // Terminal or a Socket) at this descriptor, and standard input and
    // output on what `standard` says, which the test watches.
    int hand_over_fd = -1;
    enum class Standard {
        Terminal,  // a terminal of their own
        Socket,    // a socket of their own (a host's relay, say)
        DevNull,   // /dev/null, as ViSiON/3 leaves them
    };
    Standard standard = Standard::Terminal;
    // A loopback TCP connection at this descriptor that is not the
    // caller's line, as a host that accepts without close-on-exec leaves
    // its caller's connection in the door while it relays it; the test
    // holds its other end (stray_output).
    int stray_socket_fd = -1;
    std::vector<std::string> environment;  // NAME=value, added for the door
    // Runs in the child just before the door starts, its descriptors in place.
    void (*in_child)() = nullptr;
};

const char* line_name(Line line);
// For test names and messages: the line's name.
void PrintTo(Line line, std::ostream* out);

// A scratch directory that holds a host's files for one test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes `bytes` to `name` below the directory; returns the full path.
    std::string write(const std::string& name, std::string_view bytes) const;
    std::string make_dir(const std::string& name) const;

private:
    std::string path_;
};

struct Finished {
    std::string output;   // every byte the door wrote to standard output
    std::string errors;   // everything on standard error (must stay empty)
    int status = -1;      // exit status, or 128 + signal when killed
    bool exited = false;  // ended by itself within the time allowed
};

// Any program's command line, for starting something other than the door.
struct Command {
    std::vector<std::string> argv;
};

// The live processes of the session `leader` leads, or led (Linux /proc).
std::vector<pid_t> processes_of_session(pid_t leader);

class DoorProcess {
public:
    // Starts the door with `args` (after the program name) in `directory`.
    // `wrapper` runs in front of the door (a tracer, say), its arguments
    // first, and in front of MOXPEEK_TEST_WRAPPER's tool when there is one.
    DoorProcess(Line line, std::vector<std::string> args, const std::string& directory,
                std::vector<std::string> wrapper = {}, StartOptions options = {});
    // Starts `command` instead of the door, on the same kind of line.
    DoorProcess(Line line, const Command& command, const std::string& directory);
    ~DoorProcess();
    DoorProcess(const DoorProcess&) = delete;
    DoorProcess& operator=(const DoorProcess&) = delete;

    void type(std::string_view keys);
    // Reads output until it holds `marker` `count` times (from the start),
    // or `limit` passes. True when the marker was seen.
    bool wait_for(std::string_view marker, std::chrono::milliseconds limit = 5s, int count = 1);
    // The caller's input ends: the pipe or the socket's sending side is
    // closed. On a terminal this hangs up the line (its only way to end).
    void end_input();
    // The caller goes away: the test stops reading the door's output (the
    // pipe's reading end is closed; the socket is closed whole).
    void close_output();
    void signal(int signal_number);
    // Signals the terminal's foreground process group (the door's own, as
    // a shell's job control signals a job).
    void signal_foreground(int signal_number);
    // The state letter of the foreground process ('T' when stopped).
    char foreground_state() const;
    // Waits for the door to end (killing it after `limit`), reading the rest.
    Finished finish(std::chrono::milliseconds limit = 10s);
    // The same without reading any more of its output: a host or caller
    // that has stopped reading. The output is what was read before.
    Finished finish_unread(std::chrono::milliseconds limit = 10s);

    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }
    // The terminal's modes as the door's line now has them (Terminal and
    // TerminalInput only).
    struct termios terminal_modes() const;

    // With a handed-over line: what the door wrote to its standard output
    // so far, and that terminal's modes.
    std::string standard_output();
    // What the door wrote to the stray socket so far.
    std::string stray_output();
    struct termios standard_modes() const;
    void type_on_standard_input(std::string_view keys);

private:
    void start(const Command& command, const std::string& directory, const StartOptions& options = {});
    // Reads what is there within `wait`; false once the door's output ended.
    bool pump(std::chrono::milliseconds wait);

    Line line_;
    pid_t pid_ = -1;
    int to_door_ = -1;    // keys
    int from_door_ = -1;  // output
    int errors_fd_ = -1;
    int standard_fd_ = -1;  // the test's end of standard input and output, when the line is handed over
    int stray_fd_ = -1;     // the test's end of the stray socket
    bool output_ended_ = false;
    std::string output_;
    std::string errors_;
    bool reaped_ = false;
    int wait_status_ = 0;
};

// True when the doors of this test run start under `tool` (the first word
// of MOXPEEK_TEST_WRAPPER's command names it).
bool wrapped_by(const char* tool);

// Why a door cannot be traced here ("strace is not installed", or a
// wrapper that would be traced too: `what_else` says what of it counts);
// empty when it can.
std::string why_no_trace(const char* what_else);
// The wrapper that traces a door's `calls` (strace's -e trace= list) into
// `file`, its children too. LeakSanitizer cannot work under a tracer, so a
// sanitizer build's leak check is left to the other tests.
std::vector<std::string> tracer(const std::string& calls, const std::string& file);

// The terminal modes a fresh pseudo-terminal starts with, for comparison.
struct termios cooked_modes();

// True when two terminals' modes are the same: flags and control characters.
bool same_modes(const struct termios& a, const struct termios& b);

}  // namespace moxpeek::e2e
