/*
 * Turns handle numbers written by a host into usable lines, and builds and takes down the set of
 * Windows objects a run works with. A number is checked by refusal(), which sends a serial handle
 * to is_serial_port() and a socket handle through usable_socket(); open_line() repeats that check
 * before wrapping the handle in a WinConsole. Sockets found on the way are kept in one
 * process-wide map, so later questions about a number reach the same socket. Session installs stop
 * handling before it creates its parts, then hands out pointers into them.
 */
#include "platform/session.hpp"

#include <map>

#include "platform/plain_dos.hpp"
#include "platform/telnet_line.hpp"
#include "windows/win_internal.hpp"

namespace moxpeek::windows {

// -------------------------------------------------------- handed-over lines

namespace {

// Set only by a successful WSAStartup, so a failed start is tried again on the next call.
bool sockets_started = false;

bool start_sockets() {
    if (!sockets_started) {
        WSADATA data;
        sockets_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    return sockets_started;
}

// The sockets this process took over, by the number the host wrote.
std::map<int, SOCKET> taken_sockets;

bool is_stream(SOCKET s) {
    int type = 0;
    int length = sizeof type;
    return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0 && type == SOCK_STREAM;
}

bool is_connected(SOCKET s) {
    sockaddr_storage peer;
    int length = sizeof peer;
    return getpeername(s, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

}  // namespace

// Gives the same socket for a number each time: the map first, then the number itself as a socket,
// then a duplicate. Zero, negative numbers and a failed Winsock start give INVALID_SOCKET.
SOCKET usable_socket(int handle) {
    if (handle <= 0 || !start_sockets()) {
        return INVALID_SOCKET;
    }
    // Without this lookup, each call that needs a duplicate would make another descriptor.
    if (auto it = taken_sockets.find(handle); it != taken_sockets.end()) {
        return it->second;
    }
    auto inherited = static_cast<SOCKET>(handle);
    int type = 0;
    int length = sizeof type;
    if (getsockopt(inherited, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0) {
        taken_sockets[handle] = inherited;  // Windows: the inherited handle is a socket like any other
        return inherited;
    }
    // Only "not a socket" leads on to duplication; another error ends the attempt here.
    if (WSAGetLastError() != WSAENOTSOCK) {
        return INVALID_SOCKET;
    }
    // Wine keeps a list of the sockets each process made (by accept or
    // WSASocket) and refuses most calls on an inherited one; a socket
    // duplicated into this process from it takes every call. On Windows
    // the getsockopt above succeeds and this never runs.
    WSAPROTOCOL_INFOA info;
    if (WSADuplicateSocketA(inherited, GetCurrentProcessId(), &info) != 0) {
        return INVALID_SOCKET;
    }
    // Family, type and protocol are taken from `info`, so the new descriptor refers to the same
    // underlying connection.
    const SOCKET own = WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, 0);
    if (own == INVALID_SOCKET) {
        return INVALID_SOCKET;
    }
    taken_sockets[handle] = own;
    return own;
}

// A console is a character device too, so the file type alone does not settle it; GetCommState
// succeeds only for a communications device.
bool is_serial_port(HANDLE handle) {
    DCB state = {};
    state.DCBlength = sizeof state;
    return GetFileType(handle) == FILE_TYPE_CHAR && GetCommState(handle, &state);
}

// An empty string means the line is accepted. A datagram socket under number 512 gives "handle 512
// is not a connected stream socket".
std::string WinLines::refusal(LineType type, int handle) {
    if (type == LineType::Standard) {
        return "no line the host can hand over";
    }
    if (handle <= 0) {
        return "no handle the host can have handed over";
    }
    const std::string named = "handle " + std::to_string(handle);
    if (type == LineType::Serial) {
        return is_serial_port(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)))
                   ? ""
                   : named + " is not a serial port";
    }
    const SOCKET s = usable_socket(handle);
    if (s == INVALID_SOCKET) {
        return named + " is not a socket";
    }
    if (!is_stream(s) || !is_connected(s)) {
        return named + " is not a connected stream socket";
    }
    return "";
}

// Returns null for whatever refusal() rejects. For a socket, that check has already filled the
// map, so usable_socket() below finds the same descriptor again.
std::unique_ptr<Console> WinLines::open_line(LineType type, int handle) {
    if (!refusal(type, handle).empty()) {
        return nullptr;
    }
    if (type == LineType::Serial) {
        HANDLE port = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
        return std::make_unique<WinConsole>(WinConsole::Kind::Serial, port, port);
    }
    return spoken_as(type, std::make_unique<WinConsole>(WinConsole::Kind::Socket, INVALID_HANDLE_VALUE,
                                                        INVALID_HANDLE_VALUE, usable_socket(handle)));
}

StandardInput WinLines::standard_input() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        return StandardInput::Other;
    }
    // Asked before the file type, because a console would otherwise fall into the default case and
    // count as Other.
    if (GetConsoleMode(input, &mode)) {
        return StandardInput::Terminal;
    }
    switch (GetFileType(input)) {
    // Windows reports sockets as pipes here, so a socket option query tells them apart. If Winsock
    // cannot start, the answer is Pipe.
    case FILE_TYPE_PIPE: {
        int type = 0;
        int length = sizeof type;
        const bool socket = start_sockets() && getsockopt(reinterpret_cast<SOCKET>(input), SOL_SOCKET, SO_TYPE,
                                                          reinterpret_cast<char*>(&type), &length) == 0;
        return socket ? StandardInput::Socket : StandardInput::Pipe;
    }
    default:
        return StandardInput::Other;
    }
}

// TcpConnection needs an IPv4 or IPv6 local address, a stream type and a connected peer; a socket
// missing one of these is OtherSocket.
HandleKind WinLines::handle_kind(int handle) {
    const SOCKET s = usable_socket(handle);
    if (s == INVALID_SOCKET) {
        return HandleKind::None;
    }
    sockaddr_storage own;
    int length = sizeof own;
    const bool internet = getsockname(s, reinterpret_cast<sockaddr*>(&own), &length) == 0 &&
                          (own.ss_family == AF_INET || own.ss_family == AF_INET6);
    return internet && is_stream(s) && is_connected(s) ? HandleKind::TcpConnection : HandleKind::OtherSocket;
}

}  // namespace moxpeek::windows

// ------------------------------------------------------------------ session

namespace moxpeek {

using namespace windows;

namespace {

// Folds null, which means no standard handle, into INVALID_HANDLE_VALUE, the one value WinConsole
// takes for an absent side.
HANDLE standard(DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h == nullptr ? INVALID_HANDLE_VALUE : h;
}

}  // namespace

// The system's words in the usage text, --help and --check.
const SystemWords WINDOWS_WORDS = {
    .runs_on = "Windows",
    .host_line = "On a Windows host: moxpeek DROPFILE, run in the directory of MOXPEEK.ANS.",
    .help_ending =
        "Exit statuses: 0 done, 1 no drop file or the gate closed, 2 a file or line\n"
        "that cannot be used, 129 hung up, 130 Ctrl-C or Ctrl-Break, 143 logoff\n"
        "or shutdown. Errors go to the caller and to the Application event log\n"
        "(source moxpeek). See MOXPEEK.TXT.\n",
    .default_screen = "the MOXPEEK.ANS in the door's zip",
    .handle = "handle",
    .terminal = "console",
    .made_for_door = nullptr,  // a console tells nothing of who made it
    .draws_code_page_437 = true,
};

struct Session::Parts {
    Parts() : console(WinConsole::Kind::Standard, standard(STD_INPUT_HANDLE), standard(STD_OUTPUT_HANDLE)) {}
    WinConsole console;
    WinClock clock;
    WinFileSystem files;
    PlainDos dos;
    WinLines lines;
    WinEnvironment environment;
    EventLogReporter event_log;
    // Keeps a reference to `event_log`, which must therefore stay declared above it.
    WinLog log{event_log};
};

Session::Session() {
    install_stop_handling();
    if (!stop_event()) {
        failure_ = "unable to make the door's stop event: " + system_words(GetLastError());
    }
    // `platform_` holds raw pointers into this heap object, so it has to live as long as the
    // platform is used. It is built even after a failure above, which callers learn of from
    // `failure_`.
    parts_ = std::make_unique<Parts>();
    platform_ = {&parts_->console, &parts_->clock,       &parts_->files, &parts_->dos,
                 &parts_->lines,   &parts_->environment, &parts_->log,   &WINDOWS_WORDS};
}

Session::~Session() {
    restore();
}

// Modes go back while the control handler is still installed; in the other order, a Ctrl-C in
// between could end the process with the console still changed. A second call finds the saved
// flags cleared and leaves the modes alone.
void Session::restore() {
    restore_console_state();
    restore_stop_handling();
}

bool print_plain(std::string_view plain) {
    // A sysop at a Windows prompt: each line ends CR LF.
    const std::string lines = with_crlf_line_ends(plain);
    std::string_view text(lines);
    HANDLE out = standard(STD_OUTPUT_HANDLE);
    while (!text.empty()) {
        DWORD wrote = 0;
        // At most 1 MiB goes into one write: 2,500,000 bytes are offered as 1,048,576, 1,048,576
        // and 402,848 when each write completes.
        const auto want = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1 << 20));
        // A write that succeeds with zero bytes counts as failure, or the loop would never end.
        if (out == INVALID_HANDLE_VALUE || !WriteFile(out, text.data(), want, &wrote, nullptr) || wrote == 0) {
            return false;
        }
        // Advances by what was written, not what was asked, so a short write resumes at the right
        // byte.
        text.remove_prefix(wrote);
    }
    return true;
}

}  // namespace moxpeek
