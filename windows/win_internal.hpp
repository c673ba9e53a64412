// The pieces of the Windows layer, put together by Session.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.hpp"

namespace moxpeek::windows {

// "The system's words" for an error code, without its line end.
std::string system_words(DWORD code);

// ------------------------------------------------------------------- stops

// Ctrl-C and Ctrl-Break (where the console makes them events), the
// console's close, logoff and shutdown: the control handler records the
// status the run ends with and sets the stop event, which every wait waits
// on beside what it waits for. One that comes inside a write that may
// block ends the process at once, the console's modes put back first.
void install_stop_handling();
void restore_stop_handling();
HANDLE stop_event();
// Ends the run (ProgramExit) if a stop has come.
void end_if_stop_requested();
bool stop_requested();

// The console's modes and code pages, saved when the door changes them
// and put back once (also from the control handler and the deadline).
void save_console_state(HANDLE input, HANDLE output);
void restore_console_state();

// No write outlasts the deadline (milliseconds on GetTickCount64's clock):
// a write still under way then ends the process with EXIT_DONE, the
// console's modes put back; one that starts after it gets WRITE_GRACE_MS.
void set_write_deadline(std::uint64_t deadline_ms);
inline constexpr unsigned WRITE_GRACE_MS = 250;

class WriteWindow {
public:
    WriteWindow();
    ~WriteWindow();
    WriteWindow(const WriteWindow&) = delete;
    WriteWindow& operator=(const WriteWindow&) = delete;
};

// ------------------------------------------------------------------- input

// Reads a line that has no readiness a wait can see (a pipe, a file, a
// socket, a COM port) on a thread of its own, a block at a time, and hands
// the blocks to the run through an event: the run itself waits on that
// event and the stop event, for as long as it means to, and no longer.
class InputPump {
public:
    // `read` returns the bytes read into the buffer, 0 at the end of the
    // input, -1 when the line has failed (the caller gone).
    using Reader = int (*)(void* source, char* buffer, int size);
    InputPump(Reader read, void* source);
    InputPump(const InputPump&) = delete;
    InputPump& operator=(const InputPump&) = delete;

    enum class Got { Bytes, Nothing, Ended, Failed };
    // Waits up to `timeout_ms` (INFINITE: for ever) for a block; a stop
    // ends the run instead.
    Got wait(DWORD timeout_ms);
    // The block waiting; taking it lets the pump read on.
    const char* data() const { return state_->block; }
    int size() const { return state_->size; }
    void taken();

private:
    // Shared with the reading thread, which may outlive the pump: a read
    // that never comes back is left to the end of the process.
    struct State {
        Reader read;
        void* source;
        HANDLE ready;  // a block (or the end) is there
        HANDLE go;     // the block was taken: read the next
        char block[4096];
        int size = 0;  // > 0 a block; 0 the end; < 0 failed
    };
    static void run(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
    bool pending_ = false;
};

// The caller's line: the console, standard input and output, or a handed
// socket or COM port. `input` may be INVALID_HANDLE_VALUE (none: its input
// has ended), `output` too (nobody reads: the caller has gone).
class WinConsole final : public Console {
public:
    enum class Kind { Standard, Socket, Serial };
    WinConsole(Kind kind, HANDLE input, HANDLE output, SOCKET socket = INVALID_SOCKET);
    ~WinConsole() override;
    WinConsole(const WinConsole&) = delete;
    WinConsole& operator=(const WinConsole&) = delete;

    void send(std::string_view bytes) override;
    void flush() override;
    int receive() override;
    int peek_within(unsigned ms) override;
    void limit_writes(std::uint64_t deadline_ms) override;
    bool is_keyboard() const override { return console_input_; }

private:
    void enter_modes();
    // Fills `input_` if it is empty and a byte comes within `timeout_ms`.
    void fetch(DWORD timeout_ms);
    bool fetch_console_keys(DWORD timeout_ms);
    void write_out(std::string_view bytes);
    bool has_input() const { return input_at_ < input_.size(); }

    Kind kind_;
    HANDLE input_handle_;
    HANDLE output_handle_;
    SOCKET socket_;
    bool console_input_ = false;  // keys from the Windows console
    bool file_output_ = false;    // output to a file: written as it comes, never a caller gone
    bool input_ended_ = false;
    bool modes_entered_ = false;
    COMMTIMEOUTS serial_timeouts_ = {};  // a COM port's own, put back at the end
    bool serial_timeouts_saved_ = false;
    std::unique_ptr<InputPump> pump_;
    std::string input_;
    std::size_t input_at_ = 0;
};

class WinClock final : public Clock {
public:
    void sleep_ms(unsigned ms) override;
    std::uint64_t monotonic_ms() override;
    std::optional<LocalTime> local_now() override;
    std::optional<std::int64_t> utc_now() override;
};

class WinFileSystem final : public FileSystem {
public:
    std::unique_ptr<ReadFile> open(const std::string& path) override;
    bool exists(const std::string& path) override;
    std::vector<std::string> list(const std::string& directory) override;
    std::string failure_reason(const std::string& path) override;
    std::string current_directory() override;
    const char* separators() const override { return "/\\:"; }
    char separator() const override { return '\\'; }
};

class WinEnvironment final : public Environment {
public:
    std::optional<std::string> get(const char* name) override;
};

// The sysop's log: the Application event log, source "moxpeek". Each
// event is the message of this number in moxpeek.exe's message table
// (windows/messages.mc), the door's line its whole text.
inline constexpr unsigned long MOXPEEK_EVENT_RUN_FAILED = 1;

// What the log asks of Windows: one event of `type` (EVENTLOG_ERROR_TYPE,
// EVENTLOG_INFORMATION_TYPE) and message number `id`, its one string the
// line, from source "moxpeek". The log's choices are made above it, so the
// tests see them.
class EventReporter {
public:
    virtual ~EventReporter() = default;
    virtual void report(WORD type, DWORD id, const std::string& line) = 0;
};

// The real one: RegisterEventSource and ReportEvent.
class EventLogReporter final : public EventReporter {
public:
    void report(WORD type, DWORD id, const std::string& line) override;
};

class WinLog final : public SystemLog {
public:
    explicit WinLog(EventReporter& reporter) : reporter_(reporter) {}
    void error(const std::string& line) override;
    void notice(const std::string& line) override;
    std::string account() override;

private:
    EventReporter& reporter_;
};

// The lines a host hands over by their handle's number (DOOR32.SYS).
class WinLines final : public LineOpener {
public:
    std::unique_ptr<Console> open_line(LineType type, int handle) override;
    std::string refusal(LineType type, int handle) override;
    StandardInput standard_input() override;
    HandleKind handle_kind(int handle) override;
    // No host on Windows makes a terminal for its door.
    bool session_made_for_door() override { return false; }
};

// The inherited socket behind a handle's number, one every call of this
// process takes (see sockets.cpp); INVALID_SOCKET when it is none.
SOCKET usable_socket(int handle);
bool is_serial_port(HANDLE handle);

}  // namespace moxpeek::windows
