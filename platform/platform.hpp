// The door's view of the machine it runs on.
//
// Everything the door needs from an operating system goes through the small
// interfaces below: bytes to and from the caller, the clock, reading files and
// the DOS services that multitasker detection asks. Each platform layer
// (posix/, windows/, dos/) implements them for a real run of its build;
// tests install fakes. Only the platform layers call the operating system:
// their own folders, and the one file system POSIX and DOS share
// (descriptor_files), which those two build in. The rest of this folder is
// the interfaces and logic built on them alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moxpeek {

// ---------------------------------------------------------------- exit codes

inline constexpr int EXIT_DONE = 0;  // declined, or page shown and a key pressed
inline constexpr int EXIT_USAGE_OR_GATE = 1;
inline constexpr int EXIT_NO_DATA = 2;       // a host file or the screen file failed
inline constexpr int EXIT_HANGUP = 129;      // SIGHUP, or the caller's line can no longer be written
inline constexpr int EXIT_BREAK = 130;       // Ctrl-C during the key wait, or SIGINT
inline constexpr int EXIT_TERMINATED = 143;  // SIGTERM

// Thrown to end the run from deep inside an operation; the entry point
// catches it, so the terminal is restored and output flushed on the way out.
struct ProgramExit {
    int status;
};

[[noreturn]] inline void end_program(int status) {
    throw ProgramExit{status};
}

// ------------------------------------------------------------------- console

inline constexpr int END_OF_INPUT = -1;
inline constexpr int NOTHING_WAITING = -2;
inline constexpr int TIME_UP = -3;  // the caller's time ran out (the terminal channel's, not a console's)

// The caller's line: standard output and standard input, or a descriptor
// the host handed over. Every call may end the run (ProgramExit): a line
// that has hung up or gone, or a stop signal from the host.
class Console {
public:
    virtual ~Console() = default;
    // Writes the bytes exactly as given. On an interactive line every byte
    // has been handed to the descriptor when this returns.
    virtual void send(std::string_view bytes) = 0;
    // Hands over anything held back (only output to a regular file is).
    virtual void flush() = 0;
    // Waits for one byte from the caller; END_OF_INPUT once input has ended.
    virtual int receive() = 0;
    // What receive() would return next, without taking it, waiting up to
    // `ms` milliseconds (0: not at all) for a byte to arrive: a byte,
    // END_OF_INPUT, or NOTHING_WAITING.
    virtual int peek_within(unsigned ms) = 0;
    // No write may go on past `deadline_ms` on the monotonic clock (the
    // caller's time): one that would ends the run as their time running
    // out does, and what it could not deliver is dropped.
    virtual void limit_writes(std::uint64_t deadline_ms) { (void)deadline_ms; }
    // False for a console that cannot wait for a key but by polling (DOS's
    // status check): a wait with a bound then polls it itself, peek_within(0)
    // at a time, and gives the time slice back before each poll.
    virtual bool waits_for_keys() const { return true; }
    // True for keys typed on a keyboard (the DOS or Windows console), which
    // no host relays telnet commands through: they are the caller's keys
    // as they come.
    virtual bool is_keyboard() const { return false; }
};

// --------------------------------------------------------------------- clock

struct LocalTime {
    int year = 1970;  // four digits
    int month = 0;    // 0 = January
    int day = 1;      // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;  // 0 = Sunday
};

// The clock. A pause may end the run (ProgramExit) when a stop signal
// comes in it.
class Clock {
public:
    virtual ~Clock() = default;
    // Waits at least `ms` milliseconds without using the processor.
    virtual void sleep_ms(unsigned ms) = 0;
    // Milliseconds from some fixed start; never goes back.
    virtual std::uint64_t monotonic_ms() = 0;
    // The local date and time now; nothing when the system cannot tell.
    virtual std::optional<LocalTime> local_now() = 0;
    // Seconds since 1970-01-01 00:00:00 UTC now; nothing when the system
    // cannot tell.
    virtual std::optional<std::int64_t> utc_now() = 0;
};

// --------------------------------------------------------------------- files

// A file opened for reading only.
class ReadFile {
public:
    virtual ~ReadFile() = default;
    // Reads up to n bytes; fewer only at the end of the file or when the
    // read fails (error() then says why).
    virtual std::size_t read(void* buffer, std::size_t n) = 0;
    // Moves to byte `position` from the start; a position past the end is
    // allowed and reads nothing. False when the system refuses (error()).
    virtual bool seek(std::uint64_t position) = 0;
    // The size the file system reports for the open file; 0, with error()
    // saying why, when it reports none.
    virtual std::uint64_t size() = 0;
    // Why the last read or seek that failed did, in the system's words
    // ("Input/output error"); empty while none has.
    virtual std::string error() const = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Opens a readable regular file; null for anything else (missing,
    // unreadable, a directory, a device, a pipe).
    virtual std::unique_ptr<ReadFile> open(const std::string& path) = 0;
    // True when something (a file, a directory, anything) has this name.
    virtual bool exists(const std::string& path) = 0;
    // The names in a directory ("" is the current one); empty when it
    // cannot be read.
    virtual std::vector<std::string> list(const std::string& directory) = 0;
    // Why `path` does not open as a readable regular file, in the system's
    // words ("No such file or directory", "not a regular file"); empty
    // when it opens.
    virtual std::string failure_reason(const std::string& path) = 0;
    // The door's current directory, where it looks for the screen file.
    virtual std::string current_directory() = 0;
    // The characters that end a directory's part of a path: '/' here; DOS
    // and Windows take '\\' and a drive's ':' too ("C:\\BBS\\DOOR.SYS").
    virtual const char* separators() const { return "/"; }
    // The one the system writes between a directory and a name.
    virtual char separator() const { return '/'; }
    // `name` in `directory`, as the system writes the path: the separator
    // between them unless the directory ends in one (or is empty).
    std::string join(const std::string& directory, const std::string& name) const;
    // True when `path` ends in a separator (a directory's "C:\\BBS\\").
    bool ends_in_separator(const std::string& path) const;

    // Where the door runs with rights no host's account has (root): the
    // account that owns `path`, and why that account could not open
    // `file` for reading, in the system's words ("" when it could). Empty
    // where the door runs as anyone else, or the system cannot tell.
    virtual std::string owner_when_all_powerful(const std::string& path) {
        (void)path;
        return "";
    }
    virtual std::string unreadable_as(const std::string& account, const std::string& file) {
        (void)account;
        (void)file;
        return "";
    }
};

// -------------------------------------------------------------- DOS services

// The registers an interrupt call passes and returns.
struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t es = 0;
};

class DosServices {
public:
    virtual ~DosServices() = default;
    // Calls software interrupt `number` with `regs`, which it updates.
    virtual void interrupt(std::uint8_t number, Registers& regs) = 0;
};

// --------------------------------------------------------- handed-over lines

// The kinds of line a caller can be on: standard input and output, or a
// descriptor the host hands over. Telnet lines are spoken as telnet; Raw
// ones (rlogin, or a host that speaks telnet for the door itself) carry
// bytes as they are; a Serial line is a terminal (a COM port), run in raw
// mode.
enum class LineType { Standard, Serial, Telnet, Raw };

// What standard input is, as far as choosing the caller's line goes.
enum class StandardInput { Terminal, Pipe, Socket, Other };

// What a descriptor a drop file names is, as far as choosing goes: none
// (not open, or no socket at all), a connected TCP socket (a caller's own
// connection), or another socket (a Unix one, say: a host's own way in).
enum class HandleKind { None, TcpConnection, OtherSocket };

class LineOpener {
public:
    virtual ~LineOpener() = default;
    // The caller's line of that type on descriptor `handle`, ready to use
    // (a telnet line spoken as telnet) and owned by whoever opens it, in
    // place of standard input and output, which are left as they were; null
    // when `handle` is no open descriptor of that kind. Its input ending is
    // the caller gone.
    virtual std::unique_ptr<Console> open_line(LineType type, int handle) = 0;
    // Why open_line would refuse `handle` ("not a connected stream socket");
    // empty when it would take it. Changes nothing.
    virtual std::string refusal(LineType type, int handle) = 0;
    virtual StandardInput standard_input() = 0;
    virtual HandleKind handle_kind(int handle) = 0;
    // True when the door leads its own session, or its parent does: a
    // terminal on standard input was then made for the door (a host's
    // forkpty, and the door or a script that runs it), not one the host
    // itself runs on.
    virtual bool session_made_for_door() = 0;
};

// ---------------------------------------------------------------- system log

// The sysop's log: one line for each run that could not go on.
// The sysop's log. Never blocks: a log that cannot take a line now loses it.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void error(const std::string& line) = 0;
    // A line that reports no failure: how the run keeps to something.
    virtual void notice(const std::string& line) = 0;
    // The account the door runs as, for the sysop; empty when unknown.
    virtual std::string account() = 0;
};

// ---------------------------------------------------------------- environment

class Environment {
public:
    virtual ~Environment() = default;
    // The variable's value; nothing when it is not set.
    virtual std::optional<std::string> get(const char* name) = 0;
};

// ------------------------------------------------------------------ platform

// What the door says of the system it runs on, in the usage text, --help
// and --check: each platform layer's own words.
// The words a POSIX system has for a terminal the host made for the door:
// the POSIX layer's, and a platform's that gives no words of its own (a
// test's).
inline constexpr const char* TERMINAL_MADE_FOR_DOOR =
    "the host made for the door (the door or its parent leading the session)";

struct SystemWords {
    const char* runs_on = "";         // "POSIX systems": "this build runs on ..."
    const char* host_line = "";       // how a host of this system starts the door
    const char* help_ending = "";     // --help's last sentences: the exit statuses and the log
    const char* default_screen = "";  // where the sysop finds the default MOXPEEK.ANS
    const char* handle = nullptr;     // what a host hands the door a line by: "descriptor"
    const char* terminal = nullptr;   // what a person types on at standard input: "terminal"
    // Where the system can tell that the host made the door's terminal for
    // it (LineOpener::session_made_for_door), the words that say so, after
    // "terminal"; null where it never can.
    const char* made_for_door = nullptr;
    // The columns of the sysop's screen that --check's lines must keep to,
    // where nothing can page or wrap them for the sysop (DOS); 0: none.
    int report_columns = 0;
    // The sysop's console draws bytes 80h to 9Fh as code page 437's
    // letters (DOS, the Windows console), never as controls.
    bool draws_code_page_437 = false;
};

struct Platform {
    Console* console = nullptr;
    Clock* clock = nullptr;
    FileSystem* files = nullptr;
    DosServices* dos = nullptr;
    LineOpener* lines = nullptr;         // none: only standard input and output
    Environment* environment = nullptr;  // none: nothing is set
    SystemLog* log = nullptr;            // none: nothing is logged
    const SystemWords* words = nullptr;  // none: the door says nothing of its system
};

void install_platform(const Platform& p);
const Platform& platform();

}  // namespace moxpeek
