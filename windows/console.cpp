#include <algorithm>
#include <stdexcept>

#include "windows/win_internal.hpp"

namespace moxpeek::windows {

// ------------------------------------------------------------- input pump

InputPump::InputPump(Reader read, void* source) : state_(std::make_shared<State>()) {
    state_->read = read;
    state_->source = source;
    state_->ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    state_->go = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    std::thread(run, state_).detach();
}

void InputPump::run(std::shared_ptr<State> state) {
    for (;;) {
        WaitForSingleObject(state->go, INFINITE);
        const int n = state->read(state->source, state->block, sizeof state->block);
        state->size = n;
        SetEvent(state->ready);
        if (n <= 0) {
            return;
        }
    }
}

InputPump::Got InputPump::wait(DWORD timeout_ms) {
    if (!pending_) {
        HANDLE both[2] = {state_->ready, stop_event()};
        const DWORD woke = WaitForMultipleObjects(2, both, FALSE, timeout_ms);
        end_if_stop_requested();
        if (woke != WAIT_OBJECT_0) {
            return Got::Nothing;
        }
        pending_ = true;
    }
    return state_->size > 0 ? Got::Bytes : state_->size == 0 ? Got::Ended : Got::Failed;
}

void InputPump::taken() {
    pending_ = false;
    SetEvent(state_->go);
}

// ---------------------------------------------------------------- console

namespace {

int read_handle(void* source, char* buffer, int size) {
    DWORD got = 0;
    if (::ReadFile(static_cast<HANDLE>(source), buffer, static_cast<DWORD>(size), &got, nullptr)) {
        return static_cast<int>(got);
    }
    // A pipe whose writer has gone has ended; anything else has failed.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

int read_socket(void* source, char* buffer, int size) {
    const int got = recv(reinterpret_cast<SOCKET>(source), buffer, size, 0);
    return got >= 0 ? got : -1;
}

// Keys as a terminal sends them: the character, or an arrow's sequence.
std::string key_bytes(const KEY_EVENT_RECORD& key) {
    if (key.uChar.AsciiChar != 0) {
        return std::string(key.wRepeatCount ? key.wRepeatCount : 1, key.uChar.AsciiChar);
    }
    switch (key.wVirtualKeyCode) {
    case VK_UP:
        return "\x1b[A";
    case VK_DOWN:
        return "\x1b[B";
    case VK_RIGHT:
        return "\x1b[C";
    case VK_LEFT:
        return "\x1b[D";
    default:
        return "";  // a shift, a control key alone
    }
}

}  // namespace

WinConsole::WinConsole(Kind kind, HANDLE input, HANDLE output, SOCKET socket)
    : kind_(kind), input_handle_(input), output_handle_(output), socket_(socket) {
    DWORD mode;
    console_input_ = kind == Kind::Standard && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
    file_output_ = kind == Kind::Standard && output != INVALID_HANDLE_VALUE && GetFileType(output) == FILE_TYPE_DISK;
    input_ended_ = input == INVALID_HANDLE_VALUE && socket == INVALID_SOCKET;
    if (kind == Kind::Serial && GetCommTimeouts(input, &serial_timeouts_)) {
        // Reads wait for a byte, writes for as long as they take: the waits'
        // own limits (the pump, the write deadline) are the run's.
        serial_timeouts_saved_ = true;
        COMMTIMEOUTS blocking = {};
        SetCommTimeouts(input, &blocking);
    }
    if (kind == Kind::Socket) {
        pump_ = std::make_unique<InputPump>(read_socket, reinterpret_cast<void*>(socket_));
    } else if (!console_input_ && !input_ended_) {
        pump_ = std::make_unique<InputPump>(read_handle, input_handle_);
    }
}

WinConsole::~WinConsole() {
    if (serial_timeouts_saved_) {
        SetCommTimeouts(input_handle_, &serial_timeouts_);  // the port as the host left it
    }
}

void WinConsole::limit_writes(std::uint64_t deadline_ms) {
    set_write_deadline(deadline_ms);
}

void WinConsole::enter_modes() {
    if (modes_entered_ || kind_ != Kind::Standard) {
        modes_entered_ = true;
        return;
    }
    modes_entered_ = true;
    save_console_state(input_handle_, output_handle_);
    DWORD mode;
    if (console_input_ && GetConsoleMode(input_handle_, &mode)) {
        // Keys one at a time, unechoed, Ctrl-C a key like any other.
        mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
        SetConsoleMode(input_handle_, mode);
        SetConsoleCP(437);
    }
    if (output_handle_ != INVALID_HANDLE_VALUE && GetConsoleMode(output_handle_, &mode)) {
        // The door's escape sequences and code page 437 drawn as a
        // terminal draws them; no CR added to a line feed.
        SetConsoleMode(output_handle_, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                           DISABLE_NEWLINE_AUTO_RETURN);
        SetConsoleOutputCP(437);
    }
}

void WinConsole::send(std::string_view bytes) {
    enter_modes();
    if (output_handle_ == INVALID_HANDLE_VALUE && socket_ == INVALID_SOCKET) {
        end_program(EXIT_HANGUP);  // closed before the door started: nobody reads
    }
    write_out(bytes);
}

void WinConsole::flush() {}

void WinConsole::write_out(std::string_view bytes) {
    // A line that does not drain would hold this write for ever: the stops
    // and the write deadline reach it.
    WriteWindow window;
    while (!bytes.empty()) {
        const auto want = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
        int wrote;
        if (socket_ != INVALID_SOCKET) {
            wrote = ::send(socket_, bytes.data(), want, 0);
        } else {
            DWORD n = 0;
            wrote = WriteFile(output_handle_, bytes.data(), static_cast<DWORD>(want), &n, nullptr) ? static_cast<int>(n)
                                                                                                   : -1;
        }
        if (wrote <= 0) {
            end_program(EXIT_HANGUP);  // a broken pipe, a reset connection: nobody is there to read
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

bool WinConsole::fetch_console_keys(DWORD timeout_ms) {
    const std::uint64_t until = GetTickCount64() + (timeout_ms == INFINITE ? 0 : timeout_ms);
    for (;;) {
        INPUT_RECORD records[64];
        DWORD count = 0;
        if (GetNumberOfConsoleInputEvents(input_handle_, &count) && count > 0 &&
            ReadConsoleInputA(input_handle_, records, 64, &count)) {
            for (DWORD i = 0; i < count; ++i) {
                if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown) {
                    input_ += key_bytes(records[i].Event.KeyEvent);
                }
            }
            if (has_input()) {
                return true;
            }
            continue;
        }
        DWORD left = INFINITE;
        if (timeout_ms != INFINITE) {
            const std::uint64_t now = GetTickCount64();
            if (now >= until) {
                return false;
            }
            left = static_cast<DWORD>(until - now);
        }
        HANDLE both[2] = {input_handle_, stop_event()};
        const DWORD woke = WaitForMultipleObjects(2, both, FALSE, left);
        end_if_stop_requested();
        if (woke == WAIT_TIMEOUT) {
            return false;
        }
        if (woke != WAIT_OBJECT_0) {
            end_program(EXIT_HANGUP);  // the console is gone
        }
    }
}

void WinConsole::fetch(DWORD timeout_ms) {
    enter_modes();
    if (has_input() || input_ended_) {
        return;
    }
    input_.clear();
    input_at_ = 0;
    if (console_input_) {
        fetch_console_keys(timeout_ms);
        return;
    }
    switch (pump_->wait(timeout_ms)) {
    case InputPump::Got::Bytes:
        input_.assign(pump_->data(), static_cast<std::size_t>(pump_->size()));
        pump_->taken();
        break;
    case InputPump::Got::Nothing:
        break;
    case InputPump::Got::Failed:
        // A read that fails is a line gone, on every kind of line: no
        // answer, least of all a no.
        end_program(EXIT_HANGUP);
        break;
    case InputPump::Got::Ended:
        if (kind_ != Kind::Standard) {
            end_program(EXIT_HANGUP);  // a handed line's input ends when the caller has gone
        }
        input_ended_ = true;
        break;
    }
}

int WinConsole::peek_within(unsigned ms) {
    fetch(std::min<DWORD>(ms, 60u * 60u * 1000u));
    if (has_input()) {
        return static_cast<unsigned char>(input_[input_at_]);
    }
    return input_ended_ ? END_OF_INPUT : NOTHING_WAITING;
}

int WinConsole::receive() {
    while (!has_input() && !input_ended_) {
        fetch(INFINITE);
    }
    if (!has_input()) {
        return END_OF_INPUT;
    }
    return static_cast<unsigned char>(input_[input_at_++]);
}

}  // namespace moxpeek::windows
