// Stops from the console, the console's own modes, and the write deadline.
#include <algorithm>
#include <chrono>
#include <condition_variable>

#include "windows/win_internal.hpp"

namespace moxpeek::windows {

namespace {

// Program-wide because the control handler (on a thread the system starts
// for it) and the deadline's watch read them.
std::atomic<int> stop_status{0};
HANDLE stop = nullptr;
std::atomic<bool> in_write{false};

// The console as the door found it.
struct ConsoleState {
    HANDLE input = INVALID_HANDLE_VALUE, output = INVALID_HANDLE_VALUE;
    DWORD input_mode = 0, output_mode = 0;
    bool input_saved = false, output_saved = false;
    UINT input_code_page = 0, output_code_page = 0;
};
ConsoleState saved;
std::mutex console_lock;  // between the run, the handler and the watch

// Nothing of the run can be trusted to come back here (a write is held):
// the modes go back and the process ends on the spot.
[[noreturn]] void end_now(int status) {
    restore_console_state();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));
}

BOOL WINAPI on_control(DWORD event) {
    int status = EXIT_TERMINATED;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        status = EXIT_BREAK;
        break;
    case CTRL_CLOSE_EVENT:
        status = EXIT_HANGUP;  // the caller's window is gone
        break;
    default:
        break;  // logoff, shutdown
    }
    int none = 0;
    stop_status.compare_exchange_strong(none, status);
    if (in_write) {
        end_now(stop_status);  // the write might never come back
    }
    SetEvent(stop);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The process ends when this returns: give the run its way out.
        Sleep(5000);
    }
    return TRUE;
}

// ------------------------------------------------------------ the deadline

struct Deadline {
    std::mutex lock;
    std::condition_variable changed;
    std::uint64_t at_ms = 0;
    std::uint64_t write_began_ms = 0;  // 0: no write under way
    bool made = false;
    std::thread watch;
};
// Never destroyed: its watch thread waits on it as long as the process
// lives, past the static destructors that run at exit.
Deadline& deadline = *new Deadline;

std::uint64_t now_ms() {
    return GetTickCount64();
}

// Ends a write still under way at the deadline, or one begun after it at
// the end of its grace. Before the deadline it sleeps until it, whatever
// the writes do: no write wakes it then, so a sweep's frames cost no
// switch to this thread.
void watch_writes() {
    std::unique_lock<std::mutex> hold(deadline.lock);
    for (;;) {
        const std::uint64_t now = now_ms();
        if (now < deadline.at_ms) {
            deadline.changed.wait_for(hold, std::chrono::milliseconds(deadline.at_ms - now));
            continue;
        }
        const std::uint64_t began = deadline.write_began_ms;
        if (began == 0) {
            deadline.changed.wait(hold);  // past the deadline, a write that begins says so
            continue;
        }
        const std::uint64_t ends = began >= deadline.at_ms ? began + WRITE_GRACE_MS : deadline.at_ms;
        if (now >= ends) {
            end_now(EXIT_DONE);
        }
        deadline.changed.wait_for(hold, std::chrono::milliseconds(ends - now));
    }
}

}  // namespace

void install_stop_handling() {
    if (!stop) {
        stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    stop_status = 0;
    SetConsoleCtrlHandler(on_control, TRUE);
}

void restore_stop_handling() {
    SetConsoleCtrlHandler(on_control, FALSE);
}

HANDLE stop_event() {
    return stop;
}

bool stop_requested() {
    return stop_status != 0;
}

void end_if_stop_requested() {
    if (const int status = stop_status; status != 0) {
        end_program(status);
    }
}

void save_console_state(HANDLE input, HANDLE output) {
    std::lock_guard<std::mutex> hold(console_lock);
    DWORD mode;
    if (input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) {
        saved.input = input;
        saved.input_mode = mode;
        saved.input_saved = true;
        saved.input_code_page = GetConsoleCP();
    }
    if (output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode)) {
        saved.output = output;
        saved.output_mode = mode;
        saved.output_saved = true;
        saved.output_code_page = GetConsoleOutputCP();
    }
}

void restore_console_state() {
    std::lock_guard<std::mutex> hold(console_lock);
    if (saved.input_saved) {
        SetConsoleMode(saved.input, saved.input_mode);
        SetConsoleCP(saved.input_code_page);
        saved.input_saved = false;
    }
    if (saved.output_saved) {
        SetConsoleMode(saved.output, saved.output_mode);
        SetConsoleOutputCP(saved.output_code_page);
        saved.output_saved = false;
    }
}

void set_write_deadline(std::uint64_t deadline_ms) {
    std::lock_guard<std::mutex> hold(deadline.lock);
    deadline.at_ms = deadline_ms;
    if (!deadline.made) {
        deadline.made = true;
        deadline.watch = std::thread(watch_writes);
        deadline.watch.detach();  // it lives as long as the process
    }
    deadline.changed.notify_all();
}

WriteWindow::WriteWindow() {
    in_write = true;
    if (stop_requested()) {
        in_write = false;
        end_if_stop_requested();
    }
    std::lock_guard<std::mutex> hold(deadline.lock);
    if (deadline.made) {
        deadline.write_began_ms = std::max<std::uint64_t>(now_ms(), 1);
        if (deadline.write_began_ms >= deadline.at_ms) {
            deadline.changed.notify_all();  // the watch waits for a write only once the deadline has passed
        }
    }
}

WriteWindow::~WriteWindow() {
    in_write = false;
    std::lock_guard<std::mutex> hold(deadline.lock);
    deadline.write_began_ms = 0;
}

}  // namespace moxpeek::windows
