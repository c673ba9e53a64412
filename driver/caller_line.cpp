#include "driver/caller_line.hpp"

#include <limits>
#include <optional>

#include "hostdata/numbers.hpp"
#include "platform/platform.hpp"
#include "platform/telnet_line.hpp"

namespace moxpeek {

namespace {

constexpr const char* DOOR_SOCKET_VARIABLE = "DOOR_SOCKET_FD";

std::optional<std::uint32_t> digits_of(const std::optional<std::string>& text) {
    return text ? digits_alone(*text) : std::nullopt;
}

std::string descriptor(int handle) {
    return "descriptor " + std::to_string(handle);
}

std::string handed_line_words(const CallerLine& line) {
    switch (line.type) {
    case LineType::Serial:
        return "the serial line at " + descriptor(line.handle) + ", run in raw mode";
    case LineType::Telnet:
        return "the telnet connection at " + descriptor(line.handle) + ", spoken as telnet";
    case LineType::Raw:
        return "the connection at " + descriptor(line.handle) + ", its bytes as they are";
    case LineType::Standard:
    case LineType::Unusable:
        break;
    }
    return "";
}

const std::string STANDARD = "standard input and output (telnet commands dropped from what the caller types)";

// A terminal on standard input, with DOOR32.SYS naming a socket (types 2
// and 3): which of the two is the caller's. Nothing: the socket.
// - Mystic on Linux and Magicka (stdio = true) start the door, or a script
//   that runs it, on a terminal of their own making that they relay the
//   caller's TCP socket to, and may leave that socket open in the door.
// - MaximusNG's xtern_run closes its socket for the door: the terminal.
// - Magicka (stdio = false) runs the door with its own standard input and
//   output (the sysop's terminal, where nobody reads) and the caller's TCP
//   socket named; MaximusNG's xtern_door32 names the Unix socket to its
//   telnet front end, on the terminal that front end only watches.
std::optional<std::string> terminal_over_socket(LineOpener& lines, int handle) {
    switch (lines.handle_kind(handle)) {
    case HandleKind::None:
        return "standard input is a terminal, and the drop file's " + descriptor(handle) +
               " is no socket (the host closed it for the door)";
    case HandleKind::TcpConnection:
        if (lines.session_made_for_door()) {
            return std::string(
                "standard input is a terminal made for the door (it or its parent leads the "
                "session), which the host relays the drop file's socket to");
        }
        return std::nullopt;
    case HandleKind::OtherSocket:
        break;
    }
    return std::nullopt;
}

// DOOR32.SYS's local type: ViSiON/3 says "local" and starts its socket
// doors with standard input and output on /dev/null and the caller on the
// socket DOOR_SOCKET_FD names; the host speaks for the caller, so it is
// raw. A variable that names no such socket is a line the door cannot use.
ChosenLine environment_socket(const Platform& p) {
    ChosenLine chosen{CallerLine{}, STANDARD, ""};
    const auto text = p.environment ? p.environment->get(DOOR_SOCKET_VARIABLE) : std::nullopt;
    if (!text || !p.lines) {
        return chosen;
    }
    const auto fd = digits_of(text);
    if (!fd || *fd > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        chosen.refusal = std::string(DOOR_SOCKET_VARIABLE) + " is no descriptor number";
        return chosen;
    }
    const CallerLine socket{LineType::Raw, static_cast<int>(*fd)};
    if (const std::string refused = p.lines->refusal(LineType::Raw, socket.handle); !refused.empty()) {
        chosen.refusal = std::string(DOOR_SOCKET_VARIABLE) + " names no line: " + refused;
        return chosen;
    }
    chosen.line = socket;
    chosen.why = handed_line_words(socket) +
                 ": the drop file says local, standard input is no line, and DOOR_SOCKET_FD names it";
    return chosen;
}

}  // namespace

ChosenLine choose_caller_line(LineChoice choice) {
    const Platform& p = platform();
    if (choice == LineChoice::Standard) {
        return {CallerLine{}, STANDARD + ": --line=stdio", ""};
    }
    const CallerLine named = host.line;
    const StandardInput standard = p.lines ? p.lines->standard_input() : StandardInput::Other;
    ChosenLine chosen{named, "", ""};
    if (named.terminal_wins && standard == StandardInput::Terminal && choice == LineChoice::ByRule && p.lines) {
        const bool known = named.type == LineType::Telnet || named.type == LineType::Raw;
        const auto why = known ? terminal_over_socket(*p.lines, named.handle)
                               : std::optional<std::string>(
                                     "standard input is a terminal, which wins over a line "
                                     "of a kind the door cannot use");
        if (why) {
            return {CallerLine{}, STANDARD + ": " + *why, ""};
        }
    }
    if (named.type == LineType::Standard) {
        if (named.environment_socket && standard == StandardInput::Other) {
            return environment_socket(p);
        }
        chosen.why = STANDARD;
        return chosen;
    }
    if (named.type == LineType::Unusable) {
        chosen.refusal = "a kind of line the door cannot use";
    } else if (!p.lines) {
        chosen.refusal = "this system hands over no lines";
    } else {
        chosen.refusal = p.lines->refusal(named.type, named.handle);
    }
    chosen.why = chosen.refusal.empty() ? handed_line_words(named) : "";
    return chosen;
}

ChosenLine describe_caller_line(LineChoice choice) {
    const CallerLine named = host.line;
    if (choice == LineChoice::Standard) {
        return {CallerLine{}, STANDARD + ": --line=stdio", ""};
    }
    if (named.type == LineType::Standard) {
        std::string why = STANDARD;
        if (named.environment_socket) {
            why +=
                "; started with standard input neither a terminal, a pipe nor a socket, the socket "
                "DOOR_SOCKET_FD names, raw";
        }
        return {named, why, ""};
    }
    if (named.type == LineType::Unusable) {
        return {named, "", "a kind of line the door cannot use"};
    }
    if (named.handle < 0) {
        return {named, "", "no descriptor the host can have handed over"};
    }
    std::string why = "the drop file names " + handed_line_words(named);
    if (named.terminal_wins && choice == LineChoice::ByRule) {
        why +=
            "; started on a terminal the host made for the door (the door or its parent leading the "
            "session), with a TCP connection or nothing open at " +
            descriptor(named.handle) + ", standard input and output instead";
    }
    return {named, why, ""};
}

std::unique_ptr<Console> open_caller_line(const ChosenLine& chosen, std::string& why) {
    if (!chosen.refusal.empty()) {
        why = chosen.refusal;
        return nullptr;
    }
    const Platform& p = platform();
    const CallerLine& line = chosen.line;
    if (line.type == LineType::Standard) {
        return std::make_unique<TelnetConsole>(*p.console, TelnetMode::InputOnly);
    }
    auto handed = p.lines ? p.lines->open_line(line.type, line.handle) : nullptr;
    if (!handed) {
        why = "the line could not be opened";
    }
    return handed;
}

}  // namespace moxpeek
